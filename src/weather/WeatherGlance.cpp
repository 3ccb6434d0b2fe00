// SPDX-License-Identifier: MIT
#include "WeatherGlance.h"
#include "WindComponents.h"

#include <cstdio>

using namespace std::chrono;

namespace {

std::string components(int direction, int speed, int heading) {
    const WindComponents c = windComponents(direction, speed, heading);
    std::string s = (c.headwind >= 0 ? "headwind " : "tailwind ") +
                    std::to_string(c.headwind >= 0 ? c.headwind : -c.headwind) + " kt, crosswind " +
                    std::to_string(c.crosswind >= 0 ? c.crosswind : -c.crosswind) + " kt";
    if (c.crosswind != 0)
        s += c.crosswind > 0 ? " from the right" : " from the left";
    return s;
}

/// "13:52Z"
std::string clockText(sys_seconds t) {
    const hh_mm_ss<seconds> tod(t - floor<days>(t));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02dZ", int(tod.hours().count()),
                  int(tod.minutes().count()));
    return buf;
}

} // namespace

std::optional<minutes> staleAge(const AirportGlance& airport, sys_seconds now,
                                int staleAfterMinutes) {
    if (!airport.observed)
        return std::nullopt;
    const minutes age = reportAge(*airport.observed, now);
    return isStale(age, staleAfterMinutes) ? std::optional(age) : std::nullopt;
}

std::string windAdvice(const AirportWeather& weather, std::optional<int> gust, int heading) {
    const WindReading wind = readWind(weather.windDir, weather.windSpeed);
    switch (wind.kind) {
    case WindReading::Kind::Unknown:
        return "wind not known";
    case WindReading::Kind::Calm:
        return "wind calm, no components";
    case WindReading::Kind::Variable:
        return "wind variable, no components";
    case WindReading::Kind::Steady:
        break;
    }
    std::string s = components(wind.direction, wind.speed, heading);
    if (gust && *gust > wind.speed)
        s += "\ngusts " + std::to_string(*gust) + " kt: " +
             components(wind.direction, *gust, heading);
    return s;
}

std::string phraseTooltip(std::string_view phrase, std::optional<minutes> staleFor,
                          std::string_view advice) {
    std::string s;
    if (staleFor)
        s += "weather " + formatAge(*staleFor) + " old\n";
    s += phrase;
    if (!advice.empty()) {
        s += '\n';
        s += advice;
    }
    return s;
}

std::string directionTooltip(std::string_view ownText, std::span<const AirportGlance> airports,
                             sys_seconds now, int staleAfterMinutes) {
    std::string s(ownText);
    for (const AirportGlance& a : airports) {
        s += '\n';
        switch (a.origin) {
        case WeatherOrigin::None:
            s += a.icao + ": no report yet";
            break;
        case WeatherOrigin::Borrowed:
            s += a.icao + ": " + a.lender + "'s report (no report of its own)";
            break;
        case WeatherOrigin::OwnReport:
            if (a.observed) {
                const minutes age = reportAge(*a.observed, now);
                s += a.icao + ' ' + timeGroupText(*a.observed) + ", " + formatAge(age) + " old";
                if (isStale(age, staleAfterMinutes))
                    s += ", stale";
            } else {
                s += a.icao + ": report without a readable time";
            }
            s += "\n  " + a.report;
            break;
        }
        if (!a.failure.empty()) {
            s += "\n  last fetch failed: " + a.failure;
            if (a.origin == WeatherOrigin::OwnReport && a.arrived)
                s += "; keeping the report fetched at " + clockText(*a.arrived);
        }
    }
    return s;
}
