// SPDX-License-Identifier: MIT
#include "MetarSettings.h"

#include <algorithm>
#include <cctype>

namespace {

/// An absolute address split as far as the checks need it. Stricter than a browser's address
/// bar: what the address standard calls malformed is refused, not repaired.
struct ParsedUrl {
    // Stays false on every early return from parse, even when the scheme is already filled in, so
    // test it before relying on the other fields.
    bool wellFormed = false;
    std::string scheme; ///< lower case
    // Points into the text given to parse, which must outlive this struct. An address in brackets
    // keeps them.
    std::string_view host;
};

// The cast is needed because the cctype functions are undefined for negative char values, which
// bytes from 0x80 up can be.
bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

/// No blanks, no control characters, none of the characters an address never holds raw, and
/// every '%' the start of an escape.
bool hasOnlyAddressCharacters(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c <= 0x20 || c == 0x7f || std::string_view("\"<>\\^`{|}").find(char(c)) !=
                                          std::string_view::npos)
            return false;
        // Both digits must lie inside the text: "%41" passes, while a closing "%4" is refused
        // before anything past the end is read.
        if (c == '%' && (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])))
            return false;
    }
    return true;
}

// An empty host passes here; isFetchableUrl is what refuses it. A colon is not in the set, so
// "a:b:80", split at its last colon, fails on the host "a:b".
bool isRegName(std::string_view host) {
    return std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::string_view("-._~%!$&'()*+,;=").find(c) != std::string_view::npos ||
               static_cast<unsigned char>(c) >= 0x80;
    });
}

ParsedUrl parse(std::string_view url) {
    ParsedUrl p;
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !hasOnlyAddressCharacters(url))
        return p;
    const std::string_view scheme = url.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme[0])) ||
        !std::all_of(scheme.begin(), scheme.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        }))
        return p;
    for (char c : scheme)
        p.scheme += char(std::tolower(static_cast<unsigned char>(c)));
    std::string_view rest = url.substr(colon + 1);
    // Calling "mailto:x" well-formed lets metarSettingsProblem answer that the scheme is wrong,
    // not that the address is malformed.
    if (!rest.starts_with("//")) {
        // No authority: well-formed for schemes that need none, never for http.
        p.wellFormed = p.scheme != "http" && p.scheme != "https";
        return p;
    }
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // User information goes before the port is looked for, as it may hold a colon itself:
    // "user:pw@host:80" leaves "host:80".
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host = authority;
    std::string_view port;
    // A bracketed address has colons of its own, so the port is sought only after the closing
    // bracket: "[::1]:8080" gives the host "[::1]" and the port "8080".
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return p;
        host = authority.substr(0, close + 1);
        const std::string_view inside = authority.substr(1, close - 1);
        if (inside.empty() || !std::all_of(inside.begin(), inside.end(), [](char c) {
                return isHex(c) || c == ':' || c == '.';
            }))
            return p;
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && !after.starts_with(':'))
            return p;
        port = after.empty() ? after : after.substr(1);
    } else {
        // A colon with nothing after it leaves an empty port, which is accepted like a missing
        // one.
        if (const std::size_t c = authority.rfind(':'); c != std::string_view::npos) {
            host = authority.substr(0, c);
            port = authority.substr(c + 1);
        }
        if (!isRegName(host))
            return p;
    }
    // At most five digits keeps the number within what stoi can convert.
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        return p;
    // The empty port must be skipped because stoi throws on it. "65535" passes and "65536" is
    // refused.
    if (!port.empty() && std::stoi(std::string(port)) > 65535)
        return p;
    p.host = host;
    p.wellFormed = true;
    return p;
}

std::string quoted(std::string_view s) {
    std::string out(1, '"');
    out.append(s);
    out += '"';
    return out;
}

} // namespace

// Looks only at the text up to the first colon, by the same scheme rules as parse; the rest may be
// malformed and the scheme is still returned.
std::string urlScheme(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(url[0])))
        return {};
    std::string scheme;
    for (char c : url.substr(0, colon)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
        scheme += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}

bool isFetchableUrl(std::string_view url) {
    const ParsedUrl p = parse(url);
    return p.wellFormed && (p.scheme == "http" || p.scheme == "https") && !p.host.empty();
}

std::string metarUrlFor(std::string_view urlTemplate, std::string_view code) {
    constexpr std::string_view key = "{icao}";
    std::string out;
    std::size_t from = 0;
    // The search resumes in the template behind the placeholder, so inserted text is never
    // searched again. For "a{icao}b" and EDDB, `at` is 1 and `from` becomes 7, giving "aEDDBb"
    // once the tail is added.
    for (std::size_t at; (at = urlTemplate.find(key, from)) != std::string_view::npos;
         from = at + key.size())
        out.append(urlTemplate.substr(from, at - from)).append(code);
    out.append(urlTemplate.substr(from));
    return out;
}

std::optional<std::string> metarSettingsProblem(std::string_view urlTemplate,
                                                int timeoutSeconds) {
    // Also true for a template of nothing but blanks. Checks run in order and only the first
    // problem is returned, the address before the timeout.
    if (urlTemplate.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos)
        return "the METAR address is empty";
    if (urlTemplate.find("{icao}") == std::string_view::npos)
        return "the METAR address " + quoted(urlTemplate) +
               " has no {icao} to put the airport code in";
    // The placeholder must be filled in before checking, since parse refuses raw braces; any plain
    // code would serve.
    const std::string sample = metarUrlFor(urlTemplate, "EDDB");
    if (!isFetchableUrl(sample)) {
        const ParsedUrl p = parse(sample);
        if (p.wellFormed && p.scheme != "http" && p.scheme != "https")
            return "the METAR address " + quoted(urlTemplate) +
                   " is not an http or https address";
        return "the METAR address " + quoted(urlTemplate) +
               " is not a well-formed http or https address";
    }
    // Both bounds are themselves allowed: 1 and 3600 pass, 0 and 3601 do not.
    if (timeoutSeconds < kMinMetarTimeout || timeoutSeconds > kMaxMetarTimeout)
        return "the METAR timeout must be a whole number of seconds from " +
               std::to_string(kMinMetarTimeout) + " to " + std::to_string(kMaxMetarTimeout);
    return std::nullopt;
}
