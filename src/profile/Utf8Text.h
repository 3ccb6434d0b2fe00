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

/// The place after character `c` that stands at `at`.
TextPlace placeAfter(TextPlace at, char32_t c);

/// The place after the last character of `text`, where anything added at its end would stand.
TextPlace endPlace(std::string_view text);

/// The place of the first character of `text` for which `pred` holds; a malformed byte counts
/// as a character of length 0.
std::optional<TextPlace> firstCharacterWhere(std::string_view text,
                                             const std::function<bool(Utf8Char)>& pred);

/// Where `text` first stops being well-formed UTF-8 (a stray or missing continuation byte, an
/// overlong form, a surrogate, a code point above U+10FFFF); nothing when it is well-formed.
std::optional<TextPlace> firstInvalidUtf8(std::string_view text);

/// Characters (code points) of well-formed UTF-8.
std::size_t codePointCount(std::string_view utf8);

/// C0, DEL or C1 (U+0080..U+009F).
bool isControlCharacter(char32_t c);

/// A character that changes how a text reads without being seen: the bidirectional controls,
/// the zero-width characters, the line and paragraph separators, the byte order mark and every
/// other format character (general category Cf), and the fillers that show nothing. The
/// zero-width joiner and the variation selectors are not among them: emoji need them, and
/// neither moves, hides or adds a letter. The tag characters (U+E0000..U+E007F) are: they would
/// let a text carry ASCII that no one sees, and only three flags need them.
bool isInvisibleCharacter(char32_t c);

/// A character of plane 15, private use (U+F0000..U+FFFFF): it has no agreed look, and the
/// profile's parser lends that plane to stand for other characters.
bool isPlane15Character(char32_t c);

/// Whether a text the panel types may hold `c`: no control character, nothing invisible, no
/// character of plane 15. The profile refuses every text with another character, and delivery
/// types none, so what is typed is what the user read.
bool isTypableCharacter(char32_t c);

/// The first character of well-formed UTF-8 `utf8` that may not be typed; a malformed byte counts
/// as U+0000.
std::optional<char32_t> firstUntypableCharacter(std::string_view utf8);

/// A character named in plain words for a message: "U+202E (right-to-left override)".
std::string describeCharacter(char32_t c);

/// Four capital letters or digits.
bool isIcaoCode(std::string_view code);
