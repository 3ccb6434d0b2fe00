// SPDX-License-Identifier: MIT
#include "MetarFields.h"
#include "MetarGroups.h"
#include "ReportAge.h"

#include <algorithm>
#include <vector>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The emptiness test matters because all_of is true for an empty range; without it windRuleView
// would read a missing direction as 0 degrees.
bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

// Exactly Q and four digits: "Q1013" passes, while "Q////" fails, so the field stays empty and a
// merge keeps the earlier value.
bool isQnh(std::string_view g) { return g.size() == 5 && g[0] == 'Q' && allDigits(g.substr(1)); }
bool isAltimeter(std::string_view g) {
    return g.size() == 5 && g[0] == 'A' && allDigits(g.substr(1));
}

} // namespace

std::string reportStation(std::string_view body) {
    const auto report = splitReport(body);
    return report ? std::string(report->station) : std::string();
}

std::optional<AirportWeather> extractFields(std::string_view body) {
    const auto report = splitReport(body);
    if (!report)
        return std::nullopt;
    AirportWeather fields;
    // A day, hour or minute that cannot be is no time a phrase should say.
    if (parseTimeGroup(report->time))
        fields.time = std::string(report->time.substr(2));
    // The first group that fits wins, since each field is only filled while still empty; windDir
    // stands for the whole wind.
    for (std::string_view g : report->main) {
        if (fields.windDir.empty())
            if (const auto wind = parseWindGroup(g)) {
                fields.windDir = std::string(wind->dir);
                fields.windSpeed = std::string(wind->speed);
                fields.windGust = std::string(wind->gust);
            }
        if (fields.qnh.empty() && isQnh(g))
            fields.qnh = std::string(g.substr(1));
        if (fields.altimeter.empty() && isAltimeter(g))
            fields.altimeter = std::string(g.substr(1));
    }
    return fields;
}

std::optional<AirportWeather> extractFields(std::string_view body, std::string_view station) {
    // A body without a report yields an empty code here. Should `station` be empty too, the call
    // below still returns no value.
    if (reportStation(body) != station)
        return std::nullopt;
    return extractFields(body);
}

std::optional<RunwayView> windRuleView(std::string_view windDir, int westwardFrom,
                                       int westwardTo) {
    // Refuses "VRB" and an empty direction, and the limit of three digits keeps the sum below at
    // 999 or less.
    if (!allDigits(windDir) || windDir.size() > 3)
        return std::nullopt;
    int degrees = 0;
    for (char c : windDir)
        degrees = degrees * 10 + (c - '0');
    // A range from 300 to 60 wraps: 350 passes the first test and 30 the second, while 180 passes
    // neither and gives Eastward.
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
        // Joined without separators: 270, 10 and 1013 become "270101013". Empty fields add
        // nothing.
        s += weather[a].windDir + weather[a].windSpeed + weather[a].qnh;
    }
    return s;
}

void mergeFields(AirportWeather& weather, const AirportWeather& report) {
    // Direction, speed and gusts come from one group: all of it or none.
    if (!report.windDir.empty()) {
        weather.windDir = report.windDir;
        weather.windSpeed = report.windSpeed;
        weather.windGust = report.windGust;
    }
    if (!report.qnh.empty())
        weather.qnh = report.qnh;
    if (!report.altimeter.empty())
        weather.altimeter = report.altimeter;
    if (!report.time.empty())
        weather.time = report.time;
}

void storeReport(Weather& weather, WeatherOrigins& origins, Airport airport,
                 const std::optional<AirportWeather>& report) {
    // The origin stays as it was too, so an airport that once had its own report never starts
    // borrowing.
    if (!report)
        return;
    const auto a = static_cast<std::size_t>(airport);
    mergeFields(weather[a], *report);
    origins[a] = WeatherOrigin::OwnReport;
}

void lendReports(Weather& weather, WeatherOrigins& origins, const WeatherLenders& lenders,
                 const std::array<std::optional<AirportWeather>, 3>& roundReports) {
    // Run this after the round's storeReport calls, which set the origins tested here. Lending
    // reads roundReports rather than `weather`, so loans do not chain: if 0 borrows from 1 and 1
    // from 2, airport 0 never receives 2's report.
    for (std::size_t a = 0; a < weather.size(); ++a) {
        const auto lender = lenders[a];
        if (!lender || *lender >= roundReports.size() || !roundReports[*lender] ||
            origins[a] == WeatherOrigin::OwnReport)
            continue;
        mergeFields(weather[a], *roundReports[*lender]);
        origins[a] = WeatherOrigin::Borrowed;
    }
}
