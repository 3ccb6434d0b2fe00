// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The characters of a UTF-8 text that may be typed as keys. Control characters (a line feed
/// or a tab that came in with a weather report) are left out, so that no text can press Enter
/// or move the focus in the client; so are malformed byte sequences.
std::u32string typableCharacters(std::string_view utf8);

/// The UTF-16 code units of the typable characters of a UTF-8 text, as SendInput takes them.
std::u16string utf16Units(std::string_view utf8);

/// The X keysym that stands for a character: Latin-1 keysyms equal their code point, every
/// other character has the Unicode keysym 0x01000000 + its code point.
std::uint32_t keysymFor(char32_t c);

/// The characters of `text` for which `onMap` says no, each once, in the order of appearance.
std::u32string missingCharacters(std::u32string_view text,
                                 const std::function<bool(char32_t)>& onMap);

/// Cuts `text` into pieces that each need at most `capacity` distinct missing characters
/// (capacity 0 counts as 1), so every piece can be typed after one keyboard-map change.
std::vector<std::u32string> splitForSpareKeys(std::u32string_view text,
                                              const std::function<bool(char32_t)>& onMap,
                                              std::size_t capacity);

/// Which character is bound to which spare key code. Bindings are kept between texts, so that
/// a client that has not yet read the keys of one text never sees their codes change under
/// them; a code is reused for another character only when every spare code is taken, and then
/// the one bound longest ago goes first.
class SpareKeys {
public:
    explicit SpareKeys(std::vector<int> codes = {});

    std::size_t capacity() const { return m_codes.size(); }

    /// Binds every character of `chars` (at most capacity() of them). Returns the codes whose
    /// binding changed, in ascending order; empty when all were bound already.
    std::vector<int> bind(std::u32string_view chars);

    /// The code bound to `c`, if any.
    std::optional<int> codeFor(char32_t c) const;

    /// The character bound to `code`, if any.
    std::optional<char32_t> charOn(int code) const;

    /// Whether any code is bound.
    bool anyBound() const;

    /// Forgets every binding (after the map was put back).
    void clear();

    const std::vector<int>& codes() const { return m_codes; }

private:
    struct Slot {
        char32_t c = 0;
        std::uint64_t age = 0; // 0: free
    };
    std::vector<int> m_codes;
    std::vector<Slot> m_slots;
    std::uint64_t m_clock = 0;
};
