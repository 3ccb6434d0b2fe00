// SPDX-License-Identifier: MIT
#include "TomlGuard.h"

namespace {

constexpr char32_t kPlane15 = 0xF0000;

/// The code point at `i` of well-formed UTF-8 and its length in bytes.
std::pair<char32_t, std::size_t> decodeAt(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    n = std::min(n, s.size() - i);
    char32_t cp = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (std::size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return {cp, n};
}

void encode(char32_t cp, std::string& out) {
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

/// The characters TOML counts as white space beyond ASCII, which the parser's test handles and
/// which must stay what they are.
bool isNonAsciiWhitespace(char32_t c) {
    return c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x2060 || c == 0x3000 || c == 0xFEFF;
}

bool needsCover(char32_t c) { return c >= 0xA1 && c <= 0xFFFF && !isNonAsciiWhitespace(c); }

} // namespace

std::string tomlCopy(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    // A byte order mark at the start is the parser's to skip.
    std::size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    out.append(text.substr(0, i));
    while (i < text.size()) {
        const auto [cp, n] = decodeAt(text, i);
        if (needsCover(cp))
            encode(kPlane15 + cp, out);
        else
            out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

std::string fromTomlCopy(std::string_view copied) {
    std::string out;
    out.reserve(copied.size());
    for (std::size_t i = 0; i < copied.size();) {
        const auto [cp, n] = decodeAt(copied, i);
        if (cp >= kPlane15 && cp < kPlane15 + 0x10000 && needsCover(cp - kPlane15))
            encode(cp - kPlane15, out);
        else
            out.append(copied.substr(i, n));
        i += n;
    }
    return out;
}

std::optional<TextPlace> firstPlane15Character(std::string_view text) {
    TextPlace at;
    for (std::size_t i = 0; i < text.size();) {
        const auto [cp, n] = decodeAt(text, i);
        if (cp >= kPlane15 && cp < kPlane15 + 0x10000)
            return at;
        if (cp == '\n') {
            ++at.line;
            at.column = 1;
        } else {
            ++at.column;
        }
        i += n;
    }
    return std::nullopt;
}
