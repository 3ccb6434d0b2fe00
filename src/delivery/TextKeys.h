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
