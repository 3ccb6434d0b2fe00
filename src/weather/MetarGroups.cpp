// SPDX-License-Identifier: MIT
#include "MetarGroups.h"

#include <algorithm>

namespace {

// Cuts a report into groups without copying its text: the groups are views into the caller's
// `body`, which must outlive them. splitReport finds the station and time, then keeps what follows
// up to the first trend or remark; parseWindGroup tests a single group and takes it apart.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

/// The body's groups, up to a closing "=".
std::vector<std::string_view> groupsOf(std::string_view body) {
    std::vector<std::string_view> groups;
    std::size_t i = 0;
    while (i < body.size()) {
        while (i < body.size() && isBlank(body[i]))
            ++i;
        std::size_t j = i;
        while (j < body.size() && !isBlank(body[j]) && body[j] != '=')
            ++j;
        // Blanks at the end leave j equal to i, which must not add an empty group.
        if (j > i)
            groups.push_back(body.substr(i, j - i));
        // "Q1013= EDDB" gives "Q1013" alone.
        if (j < body.size() && body[j] == '=')
            break;
        i = j;
    }
    return groups;
}

/// A location indicator: a letter and three letters or digits.
bool isStation(std::string_view g) {
    return g.size() == 4 && isUpper(g[0]) &&
           std::all_of(g.begin() + 1, g.end(), [](char c) { return isUpper(c) || isDigit(c); });
}

bool isTime(std::string_view g) { return g.size() == 7 && allDigits(g.substr(0, 6)) && g[6] == 'Z'; }

bool endsMainPart(std::string_view g) {
    return g == "RMK" || g == "TEMPO" || g == "BECMG" || g == "NOSIG";
}

bool isKnots(std::string_view s) { return s.size() >= 2 && s.size() <= 3 && allDigits(s); }

} // namespace

std::optional<ReportGroups> splitReport(std::string_view body) {
    const std::vector<std::string_view> groups = groupsOf(body);
    std::size_t i = 0;
    // Leading words are skipped; a four-letter word counts as a station only with a time such as
    // "121150Z" right after it.
    while (i + 1 < groups.size() && !(isStation(groups[i]) && isTime(groups[i + 1])))
        ++i;
    if (i + 1 >= groups.size())
        return std::nullopt;
    ReportGroups report{groups[i], groups[i + 1], {}};
    i += 2;
    while (i < groups.size() && (groups[i] == "AUTO" || groups[i] == "COR"))
        ++i;
    if (i < groups.size() && groups[i] == "NIL")
        return std::nullopt;
    // Wind or QNH after "TEMPO" or "BECMG" is a forecast and must not pass for the present
    // weather.
    for (; i < groups.size() && !endsMainPart(groups[i]); ++i)
        report.main.push_back(groups[i]);
    return report;
}

std::optional<WindGroup> parseWindGroup(std::string_view g) {
    // Three characters of direction, two of speed and "KT" make seven; this also keeps the
    // subtraction below from wrapping.
    if (g.size() < 7 || !g.ends_with("KT"))
        return std::nullopt;
    WindGroup wind;
    wind.dir = g.substr(0, 3);
    // "/////KT" is a sensor that is out; "99999KT" or "40010KT" point nowhere.
    if (wind.dir != "VRB" && !(allDigits(wind.dir) && wind.dir <= std::string_view("360")))
        return std::nullopt;
    // "24015G27KT" leaves "15G27": speed "15", gust "27".
    const std::string_view rest = g.substr(3, g.size() - 5);
    const std::size_t gust = rest.find('G');
    // Without a 'G', `gust` is npos and the speed is all of `rest`.
    wind.speed = rest.substr(0, gust);
    if (!isKnots(wind.speed))
        return std::nullopt;
    // A 'G' with no valid number after it rejects the whole group, speed included.
    if (gust != std::string_view::npos) {
        wind.gust = rest.substr(gust + 1);
        if (!isKnots(wind.gust))
            return std::nullopt;
    }
    return wind;
}
