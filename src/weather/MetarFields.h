// SPDX-License-Identifier: MIT
#pragma once

#include "AirportWeather.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

/// Wind direction, wind speed and QNH of the report in `body`, read by its groups.
/// Every field holds only digits (or "VRB" for the direction) and is empty when its group is
/// missing. No value when the body holds no report (empty, an error page, "NIL").
std::optional<AirportWeather> extractFields(std::string_view body);

/// The runway direction a wind calls for.
enum class RunwayView { Eastward, Westward };

/// The wind rule for Tegel's direction: 180 to 360 degrees call for the westward runways, any
/// other number for the eastward ones; no value (keep the view) when it is not a number.
std::optional<RunwayView> windRuleView(std::string_view windDir);

/// One line of all three airports: direction, speed and QNH joined, airports split by " / ".
std::string weatherSummary(const Weather& weather);

/// Where each airport's values came from.
enum class WeatherOrigin { None, OwnReport, Borrowed };
using WeatherOrigins = std::array<WeatherOrigin, 3>;

/// Stores what one airport's transfer brought; no report keeps the previous values.
void storeReport(Weather& weather, WeatherOrigins& origins, Airport airport,
                 const std::optional<AirportWeather>& report);

/// The closed stations (Tegel, Tempelhof) have had no report of their own for years: an airport
/// that has none, now or ever, takes Schoenefeld's report of the same round, the nearest Berlin
/// weather, so that Tegel's wind rule and phrases keep working.
void lendNearestReport(Weather& weather, WeatherOrigins& origins,
                       const std::optional<AirportWeather>& eddbReport);
