// SPDX-License-Identifier: MIT
#pragma once

#include "Utf8Text.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

/// toml++ 3.3 asks whether a character is white space with a test that has undefined behaviour
/// for most characters from U+00A1 to U+FEFE (every ü, ° and ß among them), and it asks this of
/// characters outside quotes and after a backslash in a multi-line text. So the parser is given
/// a copy in which each such character stands as a private-use character of plane 15
/// (U+F0000 + its code point), which the test answers soundly and the grammar treats alike:
/// neither is white space, a control character or part of a bare key. Every text taken from the
/// parse is turned back with `fromTomlCopy`.

/// The copy of well-formed UTF-8 `text` for the parser. `text` must hold no character of plane
/// 15 (`isPlane15Character`), written or escaped, so the copy turns back unambiguously.
std::string tomlCopy(std::string_view text);

/// A text of the copy (a value, a key, a parser message) as it stood in the original.
std::string fromTomlCopy(std::string_view copied);

/// A character written as an escape (\uXXXX or \UXXXXXXXX) in a text in double quotes.
struct EscapedCharacter {
    TextPlace place; ///< where its backslash stands
    char32_t codePoint = 0;
};

/// The first escaped character of TOML text `text` for which `pred` holds. The parser decodes
/// escapes itself, so what the raw text shows of them is not what the values hold; this reads
/// them as the parser does. Meant for text the parser has accepted.
std::optional<EscapedCharacter> firstEscapeWhere(std::string_view text,
                                                 const std::function<bool(char32_t)>& pred);

/// A text in quotes that TOML text leaves open.
struct UnclosedString {
    TextPlace opened;     ///< where its opening quote stands
    TextPlace ranOut;     ///< the end of its line, or of the file, where a closing quote was due
    bool atEndOfFile = false; ///< it ran out at the end of the file
    std::string_view quote; ///< the quote that would close it: ", """, ' or '''
};

/// The first text in quotes of `text` that is not closed before its line ends (before the file
/// ends, for one in triple quotes).
std::optional<UnclosedString> firstUnclosedString(std::string_view text);
