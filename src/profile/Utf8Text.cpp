// SPDX-License-Identifier: MIT
#include "Utf8Text.h"

#include "CharacterTables.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// Decodes and encodes UTF-8 one character at a time, tracks line and column, and decides which
// characters a reader cannot see or a user cannot type. The scanning functions step through text
// with utf8CharAt, whose length of 0 marks a malformed place; they then move on by one byte, so a
// scan ends even on broken input. Judgements about characters rest on sorted range tables searched
// by rangeOf. firstUnseenCharacter adds context to them, since a joiner or selector is acceptable
// inside an emoji and not elsewhere. describeCharacter and whyUnseen turn a found code point into
// words for a message.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

} // namespace

// Picks the shortest form by the size of `cp`, puts the top bits in the lead byte and six bits in
// each following byte. U+00FC becomes C3 BC, and U+F00FC becomes F3 B0 83 BC. The value is not
// checked, so callers must pass a code point that UTF-8 can hold.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// `i` must be less than the size of `s`, because the lead byte is read at once. A malformed
// sequence gives length 0, which firstInvalidUtf8 looks for and callers must not add to an index
// as it stands.
Utf8Char utf8CharAt(std::string_view s, std::size_t i) {
    // Plain char may be signed, and bytes from 0x80 up would then be negative and miss the range
    // tests below.
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    char32_t cp = 0;
    if (c < 0x80)
        return {c, 1};
    // C0 and C1 are left out because they could start nothing but overlong forms of ASCII, so
    // two-byte sequences need no overlong test later.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return {};
    }
    // A sequence cut off by the end of the text is malformed; this must be tested before the loop
    // reads the following bytes.
    if (i + n > s.size())
        return {};
    for (std::size_t k = 1; k < n; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if (!isContinuation(cc))
            return {};
        // For C3 BC, `cp` starts as 3 and becomes (3 << 6) | 0x3C = 0xFC.
        cp = (cp << 6) | (cc & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 AF decodes to 0x2F, which belongs in one
    // byte, ED A0 80 to the surrogate U+D800, and F4 90 80 80 to 0x110000, past the last code
    // point.
    const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (overlong || surrogate || cp > 0x10FFFF)
        return {};
    return {cp, n};
}

// A line feed alone starts a new line; a carriage return or a tab counts as one column. Columns
// count code points, not bytes.
TextPlace placeAfter(TextPlace at, char32_t c) {
    return c == '\n' ? TextPlace{at.line + 1, 1} : TextPlace{at.line, at.column + 1};
}

std::optional<TextPlace> firstCharacterWhere(std::string_view text,
                                             const std::function<bool(Utf8Char)>& pred) {
    TextPlace at;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = utf8CharAt(text, i);
        // Tested before the place moves on, so the result is where the character itself stands.
        if (pred(c))
            return at;
        at = placeAfter(at, c.codePoint);
        i += c.length ? c.length : 1;
    }
    return std::nullopt;
}

TextPlace endPlace(std::string_view text) {
    TextPlace end;
    // The predicate never accepts, so the walk covers the whole text and `end` comes to stand just
    // after the last character.
    firstCharacterWhere(text, [&](Utf8Char c) {
        end = placeAfter(end, c.codePoint);
        return false;
    });
    return end;
}

std::optional<TextPlace> firstInvalidUtf8(std::string_view text) {
    return firstCharacterWhere(text, [](Utf8Char c) { return c.length == 0; });
}

// Counts the bytes that begin a character, so "für" has four bytes and gives 3. The number is
// exact for well-formed text.
std::size_t codePointCount(std::string_view utf8) {
    return std::size_t(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return !isContinuation(static_cast<unsigned char>(c));
    }));
}

namespace {

// Finds the first range whose last value is not below `c`, then checks that it has begun by `c`.
// In kNames, U+0601 lands in 0600 to 0605, while U+0700 stops at 070F and gives null. The table
// must be sorted and free of overlaps.
template <class Range> const Range* rangeOf(const Range* table, std::size_t size, char32_t c) {
    const Range* end = table + size;
    const Range* it =
        std::lower_bound(table, end, c, [](const Range& r, char32_t v) { return r.last < v; });
    return it != end && it->first <= c ? it : nullptr;
}

const CharacterRange* unseenRange(char32_t c) {
    return rangeOf(kUnseenRanges, kUnseenRangesSize, c);
}
bool isEmoji(char32_t c) {
    return rangeOf(kEmojiRanges, kEmojiRangesSize, c);
}
bool isPictograph(char32_t c) {
    return rangeOf(kPictographicRanges, kPictographicRangesSize, c);
}
bool isSkinTone(char32_t c) {
    return rangeOf(kEmojiModifierRanges, kEmojiModifierRangesSize, c);
}

// Has `first` and `last` like the other range types, so rangeOf can search it too.
struct NamedRange {
    char32_t first, last;
    const char* name;
};

// Sorted. Names for the characters a message is likely to meet; the others are named by kind.
constexpr NamedRange kNames[] = {
    {0x00AD, 0x00AD, "soft hyphen"},
    {0x034F, 0x034F, "combining grapheme joiner"},
    {0x0600, 0x0605, "Arabic number sign"},
    {0x061C, 0x061C, "Arabic letter mark"},
    {0x06DD, 0x06DD, "Arabic end of ayah"},
    {0x070F, 0x070F, "Syriac abbreviation mark"},
    {0x0890, 0x0891, "Arabic currency mark"},
    {0x08E2, 0x08E2, "Arabic disputed end of ayah"},
    {0x115F, 0x1160, "Hangul filler"},
    {0x17B4, 0x17B5, "Khmer inherent vowel"},
    {0x180B, 0x180D, "Mongolian free variation selector"},
    {0x180E, 0x180E, "Mongolian vowel separator"},
    {0x180F, 0x180F, "Mongolian free variation selector"},
    {0x200B, 0x200B, "zero-width space"},
    {0x200C, 0x200C, "zero-width non-joiner"},
    {0x200D, 0x200D, "zero-width joiner"},
    {0x200E, 0x200E, "left-to-right mark"},
    {0x200F, 0x200F, "right-to-left mark"},
    {0x2028, 0x2028, "line separator"},
    {0x2029, 0x2029, "paragraph separator"},
    {0x202A, 0x202A, "left-to-right embedding"},
    {0x202B, 0x202B, "right-to-left embedding"},
    {0x202C, 0x202C, "pop directional formatting"},
    {0x202D, 0x202D, "left-to-right override"},
    {0x202E, 0x202E, "right-to-left override"},
    {0x2060, 0x2060, "word joiner"},
    {0x2061, 0x2064, "invisible operator"},
    {0x2066, 0x2066, "left-to-right isolate"},
    {0x2067, 0x2067, "right-to-left isolate"},
    {0x2068, 0x2068, "first strong isolate"},
    {0x2069, 0x2069, "pop directional isolate"},
    {0x206A, 0x206F, "deprecated format character"},
    {0x3164, 0x3164, "Hangul filler"},
    {0xFE00, 0xFE0D, "variation selector"},
    {0xFE0E, 0xFE0E, "text presentation selector"},
    {0xFE0F, 0xFE0F, "emoji presentation selector"},
    {0xFEFF, 0xFEFF, "zero-width no-break space, or byte order mark"},
    {0xFFA0, 0xFFA0, "halfwidth Hangul filler"},
    {0xFFF9, 0xFFFB, "interlinear annotation character"},
    {0x110BD, 0x110BD, "Kaithi number sign"},
    {0x110CD, 0x110CD, "Kaithi number sign above"},
    {0x13430, 0x13438, "Egyptian hieroglyph format control"},
    {0x1BCA0, 0x1BCA3, "shorthand format control"},
    {0x1D173, 0x1D17A, "musical symbol format control"},
    {0xE0001, 0xE007F, "tag character"},
    {0xE0100, 0xE01EF, "variation selector"},
};

const char* nameOf(char32_t c) {
    const NamedRange* r = rangeOf(std::begin(kNames), std::size(kNames), c);
    return r ? r->name : nullptr;
}

const char* controlName(char32_t c) {
    switch (c) {
    case 0x00: return "null";
    case 0x09: return "tab";
    case 0x0A: return "line feed";
    case 0x0D: return "carriage return";
    case 0x1B: return "escape";
    case 0x7F: return "delete";
    case 0x85: return "next line";
    default: return "control character";
    }
}

/// Whether the joiner or selector at `offset` belongs to an emoji: a selector right after an
/// emoji, a joiner between two pictographs, the first of which may carry a skin tone and an
/// emoji presentation selector.
bool joinsEmoji(std::string_view s, std::size_t offset, char32_t c) {
    // Well-formed UTF-8 is read backwards by skipping continuation bytes.
    const auto before = [&](std::size_t at) -> std::optional<PlacedCharacter> {
        if (at == 0)
            return std::nullopt;
        std::size_t i = at - 1;
        // Stops at the start of the text even if no lead byte was found.
        while (i > 0 && isContinuation(static_cast<unsigned char>(s[i])))
            --i;
        return PlacedCharacter{i, utf8CharAt(s, i).codePoint};
    };
    auto prev = before(offset);
    // A selector affects just the character right before it, so nothing further back or ahead is
    // looked at.
    if (c != 0x200D)
        return prev && isEmoji(prev->codePoint);
    // Going backwards, the presentation selector comes before the skin tone, so they are skipped
    // in this order. In U+1F469 U+1F3FD U+200D U+1F4BB there is no selector; the skin tone is
    // skipped and the two pictographs on either side of the joiner are compared.
    if (prev && prev->codePoint == 0xFE0F)
        prev = before(prev->offset);
    if (prev && isSkinTone(prev->codePoint))
        prev = before(prev->offset);
    const std::size_t next = offset + 3; // U+200D takes three bytes
    return prev && isPictograph(prev->codePoint) && next < s.size() &&
           isPictograph(utf8CharAt(s, next).codePoint);
}

} // namespace

bool isControlCharacter(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool isInvisibleCharacter(char32_t c) {
    return unseenRange(c) != nullptr;
}

bool isEmojiJoiner(char32_t c) {
    return c == 0x200D || c == 0xFE0E || c == 0xFE0F;
}

bool isPlane15Character(char32_t c) { return c >= 0xF0000 && c <= 0xFFFFF; }

bool isTypableCharacter(char32_t c) {
    return !isControlCharacter(c) && !isInvisibleCharacter(c);
}

std::optional<PlacedCharacter> firstUnseenCharacter(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Char c = utf8CharAt(utf8, i);
        // The table is asked first, so the emoji exception can help only joiners and selectors
        // that kUnseenRanges does not list.
        if (isInvisibleCharacter(c.codePoint) ||
            (isEmojiJoiner(c.codePoint) && !joinsEmoji(utf8, i, c.codePoint)))
            return PlacedCharacter{i, c.codePoint};
        i += c.length ? c.length : 1;
    }
    return std::nullopt;
}

// Returns whichever comes first in the text, a control character or an unseen one. The loop looks
// for controls just up to the unseen character: with a tab at offset 1 and an unseen character at
// offset 3, the tab is returned.
std::optional<char32_t> firstUntypableCharacter(std::string_view utf8) {
    const auto unseen = firstUnseenCharacter(utf8);
    for (std::size_t i = 0; i < utf8.size() && (!unseen || i < unseen->offset);) {
        const Utf8Char c = utf8CharAt(utf8, i);
        if (isControlCharacter(c.codePoint))
            return c.codePoint;
        i += c.length ? c.length : 1;
    }
    if (unseen)
        return unseen->codePoint;
    return std::nullopt;
}

std::string whyUnseen(char32_t c) {
    // Comes before the table lookup because these characters are a problem through their position,
    // not their kind.
    if (isEmojiJoiner(c))
        return "outside an emoji it changes how the text reads without being seen";
    const CharacterRange* r = unseenRange(c);
    if (r && r->kind == CharacterKind::Unassigned)
        return std::string("it is no character of Unicode ") + kUnicodeVersion +
               ", so no one can tell how it shows";
    if (r && (r->kind == CharacterKind::PrivateUse || r->kind == CharacterKind::Noncharacter))
        return "it has no agreed look";
    return "it changes how the text reads without being seen";
}

const char* unicodeVersion() {
    return kUnicodeVersion;
}

std::string describeCharacter(char32_t c) {
    char code[16];
    // Pads to at least four digits, giving U+00AD, and longer values keep all theirs. Eight digits
    // would still fit in `code`.
    std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
    std::string s = code;
    const char* name = isControlCharacter(c) ? controlName(c) : nameOf(c);
    // The kind from the table is a fallback for characters without a name of their own; one found
    // in neither is described by its number alone.
    if (!name)
        if (const CharacterRange* r = unseenRange(c))
            switch (r->kind) {
            case CharacterKind::Unassigned:
                name = "unassigned";
                break;
            case CharacterKind::Noncharacter:
                name = "noncharacter";
                break;
            case CharacterKind::PrivateUse:
                name = "private use";
                break;
            case CharacterKind::Separator:
            case CharacterKind::Format:
                name = "format character";
                break;
            case CharacterKind::Ignorable:
                name = "invisible character";
                break;
            }
    if (name)
        s += std::string(" (") + name + ")";
    return s;
}

// Compares with fixed ASCII ranges, so the locale plays no part and lower case fails: "EDDF"
// passes, "eddf" and "EDD" do not.
bool isIcaoCode(std::string_view code) {
    return code.size() == 4 && std::all_of(code.begin(), code.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}
