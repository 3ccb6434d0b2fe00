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

/// A character that shows nothing a reader can rely on, wherever it stands: one unassigned in
/// the panel's Unicode version (`unicodeVersion`), a noncharacter, a private-use character (any
/// plane), the line and paragraph separators, every format character (general category Cf: the
/// bidirectional controls, the zero-width characters, the byte order mark, the tags) and every
/// other default-ignorable one (variation selectors, fillers, the grapheme joiner). Not among
/// them: the zero-width joiner and the two emoji presentation selectors (`isEmojiJoiner`), which
/// are judged by their neighbours.
bool isInvisibleCharacter(char32_t c);

/// U+200D, U+FE0E or U+FE0F: emoji are made of them, and anywhere else they hide in a text
/// (`firstUnseenCharacter`). The other joiners and selectors are invisible outright: the texts a
/// controller sends are German and English, which need none of them.
bool isEmojiJoiner(char32_t c);

/// A character of plane 15, private use (U+F0000..U+FFFFF): the profile's parser lends that
/// plane to stand for other characters.
bool isPlane15Character(char32_t c);

/// Whether a text the panel types may hold `c` at all: no control character, nothing invisible.
/// An emoji joiner passes here; whether it stands where it may is `firstUntypableCharacter`'s.
bool isTypableCharacter(char32_t c);

/// A character at its byte offset in a text.
struct PlacedCharacter {
    std::size_t offset = 0;
    char32_t codePoint = 0;
};

/// The first character of well-formed UTF-8 `utf8` that shows nothing reliable where it stands:
/// an invisible character, a zero-width joiner not between two pictographs (a skin tone or an
/// emoji presentation selector may follow the first), a presentation selector not after an
/// emoji. Control characters are not looked at.
std::optional<PlacedCharacter> firstUnseenCharacter(std::string_view utf8);

/// The first character of well-formed UTF-8 `utf8` that may not be typed: a control character,
/// or one `firstUnseenCharacter` finds; a malformed byte counts as U+0000.
std::optional<char32_t> firstUntypableCharacter(std::string_view utf8);

/// Why a character that `firstUnseenCharacter` finds has no place in a text, in words that follow
/// a colon: "it changes how the text reads without being seen", "it has no agreed look".
std::string whyUnseen(char32_t c);

/// The Unicode version the character properties come from, such as "14.0.0".
const char* unicodeVersion();

/// A character named in plain words for a message: "U+202E (right-to-left override)".
std::string describeCharacter(char32_t c);

/// Four capital letters or digits.
bool isIcaoCode(std::string_view code);
