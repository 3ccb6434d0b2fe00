// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The characters of a UTF-8 text that may be typed as keys (`isTypableCharacter`). Control
/// characters (a line feed or a tab that came in with a weather report) are left out, so that no
/// text can press Enter or move the focus in the client; so are the invisible ones that would
/// make the line read otherwise than it looks, and malformed byte sequences.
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

/// A spare key code and one of its shift levels (0 without Shift, 1 with Shift).
struct SpareKey {
    int code = 0;
    int level = 0;
    bool operator==(const SpareKey&) const = default;
};

/// Which character is bound to which spare key code and level. Bindings are kept between
/// texts, so that a client that has not yet read the keys of one text never sees their codes
/// change under them; a key is reused for another character only when every spare key is
/// taken, and then the one bound longest ago goes first.
class SpareKeys {
public:
    /// `levels` characters per code: 2 uses each code's Shift level as well.
    explicit SpareKeys(std::vector<int> codes = {}, int levels = 2);

    std::size_t capacity() const { return m_slots.size(); }

    /// Binds every character of `chars` (at most capacity() of them). Returns the codes whose
    /// binding changed, each once, in ascending order; empty when all were bound already.
    std::vector<int> bind(std::u32string_view chars);

    /// The key bound to `c`, if any.
    std::optional<SpareKey> keyFor(char32_t c) const;

    /// The character bound to that code and level, if any.
    std::optional<char32_t> charOn(int code, int level) const;

    /// Whether any key is bound.
    bool anyBound() const;

    /// Forgets every binding (after the map was put back).
    void clear();

    const std::vector<int>& codes() const { return m_codes; }

private:
    struct Slot {
        char32_t c = 0;
        std::uint64_t age = 0; // 0: free
    };
    SpareKey keyOf(std::size_t slot) const;

    std::vector<int> m_codes;
    int m_levels;
    std::vector<Slot> m_slots; // code by code, each code's levels in turn
    std::uint64_t m_clock = 0;
};
