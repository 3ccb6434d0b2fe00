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

namespace {

/// Walks TOML text character by character, keeping the place.
class Cursor {
public:
    // A byte order mark is no character of the text: the parser counts columns after it.
    explicit Cursor(std::string_view text)
        : m_text(text), m_i(text.starts_with("\xEF\xBB\xBF") ? 3 : 0) {}

    bool atEnd() const { return m_i >= m_text.size(); }
    char peek() const { return m_text[m_i]; }
    std::string_view rest() const { return m_text.substr(m_i); }
    TextPlace place() const { return m_at; }

    void step() {
        const Utf8Char c = utf8CharAt(m_text, m_i);
        m_at = placeAfter(m_at, c.codePoint);
        m_i += c.length ? c.length : 1;
    }
    void skip(std::size_t n) {
        for (std::size_t k = 0; k < n && !atEnd(); ++k)
            step();
    }

private:
    std::string_view m_text;
    std::size_t m_i;
    TextPlace m_at;
};

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

/// The code point of the escape at the start of `s` ("\u00FC", "\U0001F600"), if it is one.
std::optional<char32_t> unicodeEscape(std::string_view s) {
    if (s.size() < 2 || (s[1] != 'u' && s[1] != 'U'))
        return std::nullopt;
    const std::size_t digits = s[1] == 'u' ? 4 : 8;
    if (s.size() < 2 + digits)
        return std::nullopt;
    char32_t cp = 0;
    for (std::size_t k = 0; k < digits; ++k) {
        const int v = hexValue(s[2 + k]);
        if (v < 0)
            return std::nullopt;
        cp = (cp << 4) | char32_t(v);
    }
    return cp;
}

struct ScanResult {
    std::optional<EscapedCharacter> escape;
    std::optional<UnclosedString> unclosed;
};

/// Reads the texts in quotes the way the TOML grammar delimits them: comments run to the line's
/// end, a basic text ("…" or """…""") takes backslash escapes, a literal one ('…' or '''…''')
/// none. Outside quotes and comments the grammar has no quote characters, so nothing else needs
/// to be understood. Stops at the first escape `stopAt` accepts, or at the first open text.
ScanResult scanStrings(std::string_view text, const std::function<bool(char32_t)>& stopAt) {
    Cursor c(text);
    while (!c.atEnd()) {
        const char ch = c.peek();
        if (ch == '#') {
            while (!c.atEnd() && c.peek() != '\n')
                c.step();
            continue;
        }
        if (ch != '"' && ch != '\'') {
            c.step();
            continue;
        }
        const TextPlace opened = c.place();
        const bool basic = ch == '"';
        const std::string_view triple = basic ? "\"\"\"" : "'''";
        const bool multiLine = c.rest().starts_with(triple);
        const std::string_view quote = multiLine ? triple : triple.substr(0, 1);
        c.skip(quote.size());
        for (;;) {
            if (c.atEnd() || (!multiLine && (c.peek() == '\n' || c.peek() == '\r')))
                return {std::nullopt, UnclosedString{opened, c.place(), c.atEnd(), quote}};
            const char k = c.peek();
            if (basic && k == '\\') {
                if (const auto cp = unicodeEscape(c.rest()); cp && stopAt && stopAt(*cp))
                    return {EscapedCharacter{c.place(), *cp}, std::nullopt};
                c.skip(2); // whatever is escaped, a quote or a backslash among them, is text
                continue;
            }
            if (k != quote[0]) {
                c.step();
                continue;
            }
            if (!multiLine) {
                c.step();
                break;
            }
            // Up to two quotes may stand right before the closing three.
            std::size_t run = 0;
            while (run < 5 && c.rest().size() > run && c.rest()[run] == k)
                ++run;
            c.skip(run);
            if (run >= 3)
                break;
        }
    }
    return {};
}

} // namespace

std::optional<EscapedCharacter> firstEscapeWhere(std::string_view text,
                                                 const std::function<bool(char32_t)>& pred) {
    return scanStrings(text, pred).escape;
}

std::optional<UnclosedString> firstUnclosedString(std::string_view text) {
    return scanStrings(text, {}).unclosed;
}
