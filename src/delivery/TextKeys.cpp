// SPDX-License-Identifier: MIT
#include "TextKeys.h"

#include "Utf8Text.h"

#include <algorithm>

// Decodes UTF-8 into the characters that may be typed, and turns characters into the form a window
// system takes. utf16Units() starts from typableCharacters(), so both leave out the same ones;
// keysymFor() and missingCharacters() work on characters already decoded and do not check whether
// they are typable.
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
            // Above 0xFFFF a character takes two surrogates, ten bits in each: 0x1F600 less
            // 0x10000 is 0xF600, which gives 0xD83D and 0xDE00.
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
