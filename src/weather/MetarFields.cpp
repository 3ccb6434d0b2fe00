// SPDX-License-Identifier: MIT
#include "MetarFields.h"

#include <algorithm>
#include <vector>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

/// The report's groups, up to a closing "=".
std::vector<std::string_view> groupsOf(std::string_view body) {
    std::vector<std::string_view> groups;
    std::size_t i = 0;
    while (i < body.size()) {
        while (i < body.size() && isBlank(body[i]))
            ++i;
        std::size_t j = i;
        while (j < body.size() && !isBlank(body[j]) && body[j] != '=')
            ++j;
        if (j > i)
            groups.push_back(body.substr(i, j - i));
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

/// Day, hour and minute, then Z.
bool isTime(std::string_view g) { return g.size() == 7 && allDigits(g.substr(0, 6)) && g[6] == 'Z'; }

bool endsMainPart(std::string_view g) {
    return g == "RMK" || g == "TEMPO" || g == "BECMG" || g == "NOSIG";
}

/// dddff(f)(Gff(f))KT with ddd three digits or VRB.
bool parseWind(std::string_view g, AirportWeather& out) {
    if (g.size() < 7 || !g.ends_with("KT"))
        return false;
    const std::string_view dir = g.substr(0, 3);
    if (dir != "VRB" && !allDigits(dir))
        return false;
    std::string_view rest = g.substr(3, g.size() - 5);
    const std::size_t gust = rest.find('G');
    const std::string_view speed = rest.substr(0, gust);
    if (speed.size() < 2 || speed.size() > 3 || !allDigits(speed))
        return false;
    if (gust != std::string_view::npos) {
        const std::string_view g2 = rest.substr(gust + 1);
        if (g2.size() < 2 || g2.size() > 3 || !allDigits(g2))
            return false;
    }
    out.windDir = std::string(dir);
    out.windSpeed = std::string(speed);
    return true;
}

bool isQnh(std::string_view g) { return g.size() == 5 && g[0] == 'Q' && allDigits(g.substr(1)); }

} // namespace

std::optional<AirportWeather> extractFields(std::string_view body) {
    const std::vector<std::string_view> groups = groupsOf(body);
    // The report starts where a station is followed by its time group; anything before it (a
    // "METAR" or "SPECI" word, a date line some services put first) is not part of it.
    std::size_t i = 0;
    while (i + 1 < groups.size() && !(isStation(groups[i]) && isTime(groups[i + 1])))
        ++i;
    if (i + 1 >= groups.size())
        return std::nullopt;
    i += 2;
    while (i < groups.size() && (groups[i] == "AUTO" || groups[i] == "COR"))
        ++i;
    if (i < groups.size() && groups[i] == "NIL")
        return std::nullopt;

    AirportWeather fields;
    bool haveWind = false;
    for (; i < groups.size() && !endsMainPart(groups[i]); ++i) {
        if (!haveWind)
            haveWind = parseWind(groups[i], fields);
        if (fields.qnh.empty() && isQnh(groups[i]))
            fields.qnh = std::string(groups[i].substr(1));
    }
    return fields;
}

std::optional<RunwayView> windRuleView(std::string_view windDir, int westwardFrom,
                                       int westwardTo) {
    if (!allDigits(windDir) || windDir.size() > 3)
        return std::nullopt;
    int degrees = 0;
    for (char c : windDir)
        degrees = degrees * 10 + (c - '0');
    const bool westward = westwardFrom <= westwardTo
                              ? degrees >= westwardFrom && degrees <= westwardTo
                              : degrees >= westwardFrom || degrees <= westwardTo;
    return westward ? RunwayView::Westward : RunwayView::Eastward;
}

std::string weatherSummary(std::span<const AirportWeather> weather) {
    std::string s;
    for (std::size_t a = 0; a < weather.size(); ++a) {
        if (a > 0)
            s += " / ";
        s += weather[a].windDir + weather[a].windSpeed + weather[a].qnh;
    }
    return s;
}

void storeReport(Weather& weather, WeatherOrigins& origins, Airport airport,
                 const std::optional<AirportWeather>& report) {
    if (!report)
        return;
    const auto a = static_cast<std::size_t>(airport);
    weather[a] = *report;
    origins[a] = WeatherOrigin::OwnReport;
}

void lendReports(Weather& weather, WeatherOrigins& origins, const WeatherLenders& lenders,
                 const std::array<std::optional<AirportWeather>, 3>& roundReports) {
    for (std::size_t a = 0; a < weather.size(); ++a) {
        const auto lender = lenders[a];
        if (!lender || *lender >= roundReports.size() || !roundReports[*lender] ||
            origins[a] == WeatherOrigin::OwnReport)
            continue;
        weather[a] = *roundReports[*lender];
        origins[a] = WeatherOrigin::Borrowed;
    }
}
