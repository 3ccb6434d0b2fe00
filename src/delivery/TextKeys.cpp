// SPDX-License-Identifier: MIT
#include "TextKeys.h"

#include "Utf8Text.h"

#include <algorithm>

std::u32string typableCharacters(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const Utf8Char c = utf8CharAt(s, i);
        if (c.length == 0) {
            ++i; // a stray continuation byte, a cut or overlong form, a surrogate
            continue;
        }
        if (isTypableCharacter(c.codePoint))
            out.push_back(c.codePoint);
        i += c.length;
    }
    return out;
}

std::u16string utf16Units(std::string_view utf8) {
    std::u16string out;
    for (char32_t c : typableCharacters(utf8)) {
        if (c < 0x10000) {
            out.push_back(char16_t(c));
        } else {
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        }
    }
    return out;
}

std::uint32_t keysymFor(char32_t c) {
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF))
        return c;
    return 0x01000000u + c;
}

std::u32string missingCharacters(std::u32string_view text,
                                 const std::function<bool(char32_t)>& onMap) {
    std::u32string out;
    for (char32_t c : text)
        if (out.find(c) == std::u32string::npos && !onMap(c))
            out.push_back(c);
    return out;
}

std::vector<std::u32string> splitForSpareKeys(std::u32string_view text,
                                              const std::function<bool(char32_t)>& onMap,
                                              std::size_t capacity) {
    capacity = std::max<std::size_t>(capacity, 1);
    std::vector<std::u32string> pieces;
    std::u32string piece;
    std::u32string missing;
    for (char32_t c : text) {
        if (!onMap(c) && missing.find(c) == std::u32string::npos) {
            if (missing.size() == capacity) {
                pieces.push_back(std::move(piece));
                piece.clear();
                missing.clear();
            }
            missing.push_back(c);
        }
        piece.push_back(c);
    }
    if (!piece.empty())
        pieces.push_back(std::move(piece));
    return pieces;
}

SpareKeys::SpareKeys(std::vector<int> codes, int levels)
    : m_codes(std::move(codes)), m_levels(std::max(levels, 1)),
      m_slots(m_codes.size() * std::size_t(m_levels)) {}

SpareKey SpareKeys::keyOf(std::size_t slot) const {
    return {m_codes[slot / std::size_t(m_levels)], int(slot % std::size_t(m_levels))};
}

std::vector<int> SpareKeys::bind(std::u32string_view chars) {
    std::vector<int> changed;
    const auto needed = [&](char32_t c) { return chars.find(c) != std::u32string_view::npos; };
    for (char32_t c : chars) {
        auto bound = std::find_if(m_slots.begin(), m_slots.end(),
                                  [&](const Slot& s) { return s.age && s.c == c; });
        if (bound != m_slots.end()) {
            bound->age = ++m_clock;
            continue;
        }
        // A free slot first; otherwise the oldest binding this text does not need.
        auto best = m_slots.end();
        for (auto it = m_slots.begin(); it != m_slots.end(); ++it) {
            if (it->age == 0) {
                best = it;
                break;
            }
            if (!needed(it->c) && (best == m_slots.end() || it->age < best->age))
                best = it;
        }
        if (best == m_slots.end())
            break; // more characters than keys: the caller splits texts so this never happens
        best->c = c;
        best->age = ++m_clock;
        changed.push_back(keyOf(std::size_t(best - m_slots.begin())).code);
    }
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    return changed;
}

std::optional<SpareKey> SpareKeys::keyFor(char32_t c) const {
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].age && m_slots[i].c == c)
            return keyOf(i);
    return std::nullopt;
}

std::optional<char32_t> SpareKeys::charOn(int code, int level) const {
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].age && keyOf(i) == SpareKey{code, level})
            return m_slots[i].c;
    return std::nullopt;
}

bool SpareKeys::anyBound() const {
    return std::any_of(m_slots.begin(), m_slots.end(), [](const Slot& s) { return s.age != 0; });
}

void SpareKeys::clear() {
    for (Slot& s : m_slots)
        s = Slot{};
}
