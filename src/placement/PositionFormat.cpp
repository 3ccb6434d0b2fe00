// SPDX-License-Identifier: MIT
#include "PositionFormat.h"

#include <charconv>
#include <cmath>

namespace {

// Turns two window coordinates into text and back. Writing gives two lines through
// formatPositionNumber; reading cuts the text with nextLine, and parsePositionLine trims and
// checks each line before std::from_chars sees it. Both conversions ignore the locale, so the
// decimal point does not change with the user's settings. A first line that fails ends the
// reading, which leaves both values empty.
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

/// Splits off the next line; `ended` tells whether it had a line ending.
std::string_view nextLine(std::string_view& rest, bool& ended) {
    const std::size_t end = rest.find_first_of("\r\n");
    if (end == std::string_view::npos) {
        std::string_view line = rest;
        rest = {};
        ended = false;
        return line;
    }
    std::string_view line = rest.substr(0, end);
    std::size_t skip = 1;
    // CR LF counts as one ending; taken as two, it would put an empty line between Top and Left,
    // and Left would be lost.
    if (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n')
        skip = 2;
    rest.remove_prefix(end + skip);
    ended = true;
    return line;
}

} // namespace

std::string formatPositionNumber(float value) {
    if (value == 0.0f)
        value = 0.0f; // a negative zero prints as zero
    char digits[64];
    // Fixed notation, shortest form that reads back to the same value: no exponent, and a
    // fraction only when the value has one.
    const auto r = std::to_chars(digits, digits + sizeof digits, std::fabs(value),
                                 std::chars_format::fixed);
    std::string out(1, std::signbit(value) ? '-' : ' ');
    if (r.ec == std::errc())
        out.append(digits, r.ptr);
    return out;
}

std::string formatPositionFile(float top, float left) {
    return formatPositionNumber(top) + " \r\n" + formatPositionNumber(left) + " \r\n";
}

std::optional<float> parsePositionLine(std::string_view line) {
    std::string_view s = trimBlanks(line);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Only a plain decimal: no second sign, no "inf" or "nan", no hexadecimal.
    if (s.empty() || s.size() > 64 || !(isDigit(s.front()) || s.front() == '.' || s.front() == ','))
        return std::nullopt;
    // As large as the longest text the test above lets through, so the copy below stays inside it.
    char buf[64];
    bool sawDigit = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == 'x' || c == 'X' || c == 'p' || c == 'P')
            return std::nullopt;
        sawDigit = sawDigit || isDigit(c);
        // std::from_chars knows only '.', so "12,5" becomes "12.5". With two separators, as in
        // "1.234,5", it stops at the second one, and the test for the end of the text refuses the
        // line.
        buf[i] = c == ',' ? '.' : c;
    }
    if (!sawDigit)
        return std::nullopt;
    float value = 0.0f;
    const auto r = std::from_chars(buf, buf + s.size(), value, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != buf + s.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

SavedPosition parsePositionFile(std::string_view content, bool truncated) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (content.substr(0, bom.size()) == bom)
        content.remove_prefix(bom.size());

    SavedPosition pos;
    bool ended = false;
    const std::string_view first = nextLine(content, ended);
    // In a cut text "102" may be the start of "10290", so an unended line is not taken.
    if (truncated && !ended)
        return pos;
    pos.top = parsePositionLine(first);
    if (!pos.top)
        return pos;
    const std::string_view second = nextLine(content, ended);
    if (truncated && !ended)
        return pos;
    pos.left = parsePositionLine(second);
    return pos;
}
