// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

/// A place in a text, counted from 1; columns count characters, not bytes.
struct TextPlace {
    int line = 1;
    int column = 1;
};

/// One character of UTF-8: its code point and its length in bytes.
struct Utf8Char {
    char32_t codePoint = 0;
    std::size_t length = 0; ///< 0: no well-formed character starts here
};

/// The character that starts at byte `i` of `text` (i < text.size()).
Utf8Char utf8CharAt(std::string_view text, std::size_t i);

/// Appends the UTF-8 form of the code point `cp` (at most U+10FFFF) to `out`.
void appendUtf8(std::string& out, char32_t cp);

/// The place of the first character of `text` for which `pred` holds; a malformed byte counts
/// as a character of length 0.
std::optional<TextPlace> firstCharacterWhere(std::string_view text,
                                             const std::function<bool(Utf8Char)>& pred);

/// Where `text` first stops being well-formed UTF-8 (a stray or missing continuation byte, an
/// overlong form, a surrogate, a code point above U+10FFFF); nothing when it is well-formed.
std::optional<TextPlace> firstInvalidUtf8(std::string_view text);

/// Characters (code points) of well-formed UTF-8.
std::size_t codePointCount(std::string_view utf8);

/// Whether the text holds a control character: C0, DEL or C1 (U+0080..U+009F).
bool hasControlCharacter(std::string_view utf8);

/// Four capital letters or digits.
bool isIcaoCode(std::string_view code);
