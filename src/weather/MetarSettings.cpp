// SPDX-License-Identifier: MIT
#include "MetarSettings.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

std::string schemeOf(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    for (char c : url.substr(0, colon))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
    return lower(url.substr(0, colon));
}

} // namespace

bool isFetchableUrl(std::string_view url) {
    const std::string scheme = schemeOf(url);
    if (scheme != "http" && scheme != "https")
        return false;
    std::string_view rest = url.substr(scheme.size() + 1);
    if (!rest.starts_with("//"))
        return false;
    rest.remove_prefix(2);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    const std::string_view host = authority.substr(authority.rfind('@') + 1);
    if (host.empty() || host.front() == ':')
        return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '<' || c == '>' || c == '\\' ||
            c == '^' || c == '`' || c == '{' || c == '|' || c == '}' || c == 0x7f)
            return false;
    return true;
}

std::optional<std::string> metarSettingsProblem(std::string_view urlTemplate, int timeoutSeconds) {
    if (urlTemplate.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return "the METAR address is empty";
    const std::string shown(urlTemplate);
    if (urlTemplate.find("{icao}") == std::string_view::npos)
        return "the METAR address \"" + shown + "\" has no {icao} to put the airport code in";
    std::string sample = shown;
    for (std::size_t at; (at = sample.find("{icao}")) != std::string::npos;)
        sample.replace(at, 6, "EDDB");
    if (!isFetchableUrl(sample)) {
        const std::string scheme = schemeOf(sample);
        if (!scheme.empty() && scheme != "http" && scheme != "https")
            return "the METAR address \"" + shown + "\" is not an http or https address";
        return "the METAR address \"" + shown + "\" is not a well-formed http or https address";
    }
    if (timeoutSeconds < kMinMetarTimeout || timeoutSeconds > kMaxMetarTimeout)
        return "the METAR timeout must be a whole number of seconds from " +
               std::to_string(kMinMetarTimeout) + " to " + std::to_string(kMaxMetarTimeout);
    return std::nullopt;
}
