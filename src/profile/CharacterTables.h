// SPDX-License-Identifier: MIT
#pragma once

// Unicode property tables, made by make_character_tables.pl; read through Utf8Text.h.

#include <cstddef>

/// Why a character shows nothing the reader can rely on.
enum class CharacterKind : unsigned char {
    Unassigned,   ///< no character in the tables' Unicode version
    Noncharacter, ///< reserved never to be a character (U+FDD0..U+FDEF, U+xFFFE, U+xFFFF)
    PrivateUse,   ///< means whatever a program or font makes of it
    Separator,    ///< line and paragraph separator
    Format,       ///< general category Cf: bidirectional controls, zero-width characters, ...
    Ignorable,    ///< default-ignorable: variation selectors, fillers, the grapheme joiner
};

struct CodeRange {
    char32_t first, last;
};

struct CharacterRange {
    char32_t first, last;
    CharacterKind kind;
};

/// The Unicode version the tables come from, such as "14.0.0".
extern const char kUnicodeVersion[];

/// Sorted and apart, each table.
extern const CharacterRange kUnseenRanges[];
extern const std::size_t kUnseenRangesSize;
extern const CodeRange kEmojiRanges[];
extern const std::size_t kEmojiRangesSize;
extern const CodeRange kPictographicRanges[];
extern const std::size_t kPictographicRangesSize;
extern const CodeRange kEmojiModifierRanges[];
extern const std::size_t kEmojiModifierRangesSize;
