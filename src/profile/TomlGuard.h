// SPDX-License-Identifier: MIT
#pragma once

#include "Utf8Text.h"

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
/// 15 (see `firstPlane15Character`), so the copy turns back unambiguously.
std::string tomlCopy(std::string_view text);

/// A text of the copy (a value, a key, a parser message) as it stood in the original.
std::string fromTomlCopy(std::string_view copied);

/// Where `text` first holds a character of plane 15 (U+F0000..U+FFFFF, private use).
std::optional<TextPlace> firstPlane15Character(std::string_view text);
