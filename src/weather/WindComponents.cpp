// SPDX-License-Identifier: MIT
#include "WindComponents.h"
#include "MetarGroups.h"

#include <cmath>
#include <numbers>

namespace {

std::optional<int> number(std::string_view s) {
    if (s.empty() || s.size() > 3)
        return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

/// Whole knots, halves away from zero: 15 kt at 30 degrees is 7.5 kt across, which the sine
/// gives a hair below; the micro-knot step takes that noise out first.
int wholeKnots(double knots) { return int(std::lround(std::round(knots * 1e6) / 1e6)); }

} // namespace

WindReading readWind(std::string_view windDir, std::string_view windSpeed) {
    using Kind = WindReading::Kind;
    const auto speed = number(windSpeed);
    if (!speed)
        return {};
    if (*speed == 0)
        return {Kind::Calm, 0, 0};
    if (windDir == "VRB")
        return {Kind::Variable, 0, *speed};
    const auto dir = number(windDir);
    if (!dir || *dir > 360)
        return {};
    return {Kind::Steady, *dir == 0 ? 360 : *dir, *speed};
}

WindComponents windComponents(int direction, int speed, int heading) {
    const double angle = (direction - heading) * std::numbers::pi / 180.0;
    return {wholeKnots(speed * std::cos(angle)), wholeKnots(speed * std::sin(angle))};
}

std::optional<RunwayView> headwindRuleView(const AirportWeather& weather, int eastwardHeading,
                                           int westwardHeading, int calmLimit) {
    const WindReading wind = readWind(weather.windDir, weather.windSpeed);
    if (wind.kind != WindReading::Kind::Steady || wind.speed < calmLimit)
        return std::nullopt;
    // Whole knots, as the tooltips show them: a wind that reads the same on both sets decides
    // nothing.
    const int east = windComponents(wind.direction, wind.speed, eastwardHeading).headwind;
    const int west = windComponents(wind.direction, wind.speed, westwardHeading).headwind;
    if (east == west)
        return std::nullopt;
    return east > west ? RunwayView::Eastward : RunwayView::Westward;
}

std::optional<int> reportGust(std::string_view body) {
    const auto report = splitReport(body);
    if (!report)
        return std::nullopt;
    for (std::string_view g : report->main)
        if (const auto wind = parseWindGroup(g))
            return wind->gust.empty() ? std::nullopt : number(wind->gust);
    return std::nullopt;
}
