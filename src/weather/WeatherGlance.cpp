// SPDX-License-Identifier: MIT
#include "WeatherGlance.h"
#include "WindComponents.h"

#include <algorithm>
#include <cstdio>

using namespace std::chrono;

namespace {

std::string components(int direction, int speed, int heading) {
    const WindComponents c = windComponents(direction, speed, heading);
    // The sign picks the word and only the magnitude is printed. Wind 280 at 15 kt on heading 250
    // gives "headwind 13 kt, crosswind 8 kt from the right".
    std::string s = (c.headwind >= 0 ? "headwind " : "tailwind ") +
                    std::to_string(c.headwind >= 0 ? c.headwind : -c.headwind) + " kt, crosswind " +
                    std::to_string(c.crosswind >= 0 ? c.crosswind : -c.crosswind) + " kt";
    // A crosswind that rounds to zero has no side to name.
    if (c.crosswind != 0)
        s += c.crosswind > 0 ? " from the right" : " from the left";
    return s;
}

/// "13:52Z"
std::string clockText(sys_seconds t) {
    // Taking off the start of the day leaves the time of day, in UTC like sys_seconds itself.
    const hh_mm_ss<seconds> tod(t - floor<days>(t));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02dZ", int(tod.hours().count()),
                  int(tod.minutes().count()));
    return buf;
}

} // namespace

ReceivedReport receiveReport(const std::optional<ReceivedReport>& previous, std::string shown,
                             std::string_view body, const AirportWeather& fields, sys_seconds now) {
    ReceivedReport r = previous.value_or(ReceivedReport{});
    r.shown = std::move(shown);
    r.observed = observationTime(body);
    r.arrived = now;
    if (!fields.windDir.empty()) {
        r.windObserved = r.observed;
        r.gust = reportGust(body);
    }
    if (!fields.qnh.empty())
        r.qnhObserved = r.observed;
    if (!fields.altimeter.empty())
        r.altimeterObserved = r.observed;
    return r;
}

std::optional<minutes> staleAge(const AirportGlance& airport, FieldsRead fields, sys_seconds now,
                                int staleAfterMinutes) {
    if (!airport.report)
        return std::nullopt;
    std::optional<minutes> oldest;
    auto consider = [&](bool read, const std::optional<ObservationTime>& t) {
        if (read && t)
            oldest = std::max(oldest.value_or(minutes(0)), reportAge(*t, now));
    };
    consider(fields.wind, airport.report->windObserved);
    consider(fields.qnh, airport.report->qnhObserved);
    consider(fields.altimeter, airport.report->altimeterObserved);
    consider(fields.time, airport.report->observed);
    return oldest && isStale(*oldest, staleAfterMinutes) ? oldest : std::nullopt;
}

std::string windAdvice(const AirportWeather& weather, std::optional<int> gust, int heading) {
    const WindReading wind = readWind(weather.windDir, weather.windSpeed);
    // Only a steady wind leaves the switch; the other kinds have no direction to work out
    // components from.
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
    // A gust no higher than the wind speed would add nothing, so it gets no line.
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
    // The line break belongs to the advice, so a phrase without wind does not end in an empty
    // line.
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
        const ReceivedReport* r = a.report ? &*a.report : nullptr;
        if (a.origin == WeatherOrigin::Borrowed) {
            s += a.icao + ": " + a.lender + "'s report (no report of its own)";
        } else if (a.origin == WeatherOrigin::None || !r) {
            s += a.icao + ": no report yet";
        } else {
            if (r->observed) {
                s += a.icao + ' ' + timeGroupText(*r->observed) + ", " +
                     ageText(*r->observed, now);
                if (isStale(reportAge(*r->observed, now), staleAfterMinutes))
                    s += ", stale";
            } else {
                s += a.icao + ": report without a readable time";
            }
            s += "\n  " + r->shown;
            // A field the newest report lacked is still the one of an earlier report.
            if (r->windObserved && r->windObserved != r->observed)
                s += "\n  wind kept from " + timeGroupText(*r->windObserved);
            if (r->qnhObserved && r->qnhObserved != r->observed)
                s += "\n  QNH kept from " + timeGroupText(*r->qnhObserved);
            if (r->altimeterObserved && r->altimeterObserved != r->observed)
                s += "\n  altimeter kept from " + timeGroupText(*r->altimeterObserved);
        }
        if (!a.failure.empty()) {
            s += "\n  last fetch failed: " + a.failure;
            if (a.origin == WeatherOrigin::OwnReport && r)
                s += "; keeping the report fetched at " + clockText(r->arrived);
        }
    }
    return s;
}
