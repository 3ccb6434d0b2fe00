// SPDX-License-Identifier: MIT
#pragma once

#include "AirportWeather.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

/// Wind direction, speed and gusts, QNH, altimeter and observation time of the report in `body`,
/// read by its groups. Every field holds only digits (or "VRB" for the direction, and the time's
/// closing "Z") and is empty when its group is missing. No value when the body holds no report
/// (empty, an error page, "NIL").
std::optional<AirportWeather> extractFields(std::string_view body);

/// The same for the report of `station` only: a report of any other station is no report.
std::optional<AirportWeather> extractFields(std::string_view body, std::string_view station);

/// The station code the report in `body` is for; empty when the body holds no report.
std::string reportStation(std::string_view body);

/// The runway direction a wind calls for.
enum class RunwayView { Eastward, Westward };

/// The angle rule: a direction from `westwardFrom` to `westwardTo` degrees (inclusive; when
/// `westwardFrom` is the larger, the range wraps past north) calls for the westward runways, any
/// other number for the eastward ones; no value (keep the view) when it is not a number.
std::optional<RunwayView> windRuleView(std::string_view windDir, int westwardFrom = 180,
                                       int westwardTo = 360);

/// One line of the airports: direction, speed and QNH joined, airports split by " / ".
std::string weatherSummary(std::span<const AirportWeather> weather);

/// Where each airport's values came from.
enum class WeatherOrigin { None, OwnReport, Borrowed };
using WeatherOrigins = std::array<WeatherOrigin, 3>;

/// Takes the fields the report gives; a field it does not give (a sensor out, "/////KT",
/// "Q////") keeps its last good value, so the phrases never lose a known wind or QNH. The wind is
/// one group: a new wind replaces direction, speed and gusts together, so a wind without gusts
/// ends the gusts of the one before.
void mergeFields(AirportWeather& weather, const AirportWeather& report);

/// Stores what one airport's transfer brought, field by field as `mergeFields` does; no report
/// keeps the previous values.
void storeReport(Weather& weather, WeatherOrigins& origins, Airport airport,
                 const std::optional<AirportWeather>& report);

/// Whose report each airport takes while it has none of its own (a row of the same weather).
using WeatherLenders = std::array<std::optional<std::size_t>, 3>;

/// Closed stations (Tegel and Tempelhof have had no report for years) borrow a nearby one: an
/// airport that has had no report of its own, now or ever, takes the report its lender brought
/// in the same round, so that its wind rule and phrases keep working. Only own reports are lent,
/// never borrowed ones.
void lendReports(Weather& weather, WeatherOrigins& origins, const WeatherLenders& lenders,
                 const std::array<std::optional<AirportWeather>, 3>& roundReports);
