// SPDX-License-Identifier: MIT
#include "TomlGuard.h"

namespace {

constexpr char32_t kPlane15 = 0xF0000;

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
        const auto [cp, n] = utf8CharAt(text, i);
        if (needsCover(cp))
            appendUtf8(out, kPlane15 + cp);
        else
            out.append(text.substr(i, n));
        i += n ? n : 1; // only well-formed text comes here
    }
    return out;
}

std::string fromTomlCopy(std::string_view copied) {
    std::string out;
    out.reserve(copied.size());
    for (std::size_t i = 0; i < copied.size();) {
        const auto [cp, n] = utf8CharAt(copied, i);
        if (cp >= kPlane15 && cp < kPlane15 + 0x10000 && needsCover(cp - kPlane15))
            appendUtf8(out, cp - kPlane15);
        else
            out.append(copied.substr(i, n));
        i += n ? n : 1; // only well-formed text comes here
    }
    return out;
}

std::optional<TextPlace> firstPlane15Character(std::string_view text) {
    return firstCharacterWhere(text, [](Utf8Char c) {
        return c.codePoint >= kPlane15 && c.codePoint < kPlane15 + 0x10000;
    });
}
