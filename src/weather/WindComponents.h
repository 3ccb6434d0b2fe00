// SPDX-License-Identifier: MIT
#pragma once

#include "AirportWeather.h"
#include "MetarFields.h"

#include <optional>
#include <string_view>

/// What a wind is, as far as a runway is concerned.
struct WindReading {
    enum class Kind { Unknown, Calm, Variable, Steady };
    Kind kind = Kind::Unknown;
    int direction = 0; ///< degrees, 1..360 (north is 360), Steady only
    int speed = 0;     ///< knots
};

/// The wind of the fields: Unknown when a field is empty or no number, Calm at 0 kt, Variable for
/// VRB; a direction of 000 with some speed is north.
WindReading readWind(std::string_view windDir, std::string_view windSpeed);

/// A wind's components along and across a runway, in whole knots.
struct WindComponents {
    int headwind;  ///< negative: tailwind
    int crosswind; ///< positive: from the right, negative: from the left
    bool operator==(const WindComponents&) const = default;
};

/// The components of `speed` knots from `direction` on a runway of `heading` degrees.
WindComponents windComponents(int direction, int speed, int heading);

/// The gust speed of the report's wind group, in knots; no value without gusts or report.
std::optional<int> reportGust(std::string_view body);

/// The headwind rule for the view: the runway set with the greater headwind component. No value
/// (keep the view) for a wind that is unknown, variable, calm or below `calmLimit` knots, and for
/// a wind whose headwind reads the same on both sets.
std::optional<RunwayView> headwindRuleView(const AirportWeather& weather, int eastwardHeading,
                                           int westwardHeading, int calmLimit);
