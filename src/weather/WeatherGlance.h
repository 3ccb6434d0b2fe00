// SPDX-License-Identifier: MIT
#pragma once

#include "AirportWeather.h"
#include "MetarFields.h"
#include "ReportAge.h"

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

/// An airport's own newest report, as a glance needs it.
struct ReceivedReport {
    std::string shown; ///< the report's text as the user may read it
    std::optional<ObservationTime> observed;
    std::chrono::sys_seconds arrived{};
    std::optional<int> gust; ///< knots
    /// A report that lacks a field (a sensor out) leaves the earlier value in use: these are the
    /// times of the reports the wind, the QNH and the altimeter in use come from.
    std::optional<ObservationTime> windObserved;
    std::optional<ObservationTime> qnhObserved;
    std::optional<ObservationTime> altimeterObserved{};
};

/// The report that has come, with the fields it gives; the wind, QNH and altimeter it lacks keep
/// the times (and the gusts) of `previous`.
ReceivedReport receiveReport(const std::optional<ReceivedReport>& previous, std::string shown,
                             std::string_view body, const AirportWeather& fields,
                             std::chrono::sys_seconds now);

/// What a glance at an airport's weather shows: the report its values come from (its own, or
/// the lender's while it borrows), and how its last transfer went.
struct AirportGlance {
    std::string icao;
    WeatherOrigin origin = WeatherOrigin::None;
    std::string lender; ///< whose report a Borrowed airport has
    std::optional<ReceivedReport> report;
    std::string failure; ///< why the last transfer brought no report, in plain words; empty if it did
};

/// Which of an airport's fields a phrase types.
struct FieldsRead {
    bool wind = false;
    bool qnh = false;
    bool altimeter = false;
    bool time = false; ///< the report's time group
};

/// The age of the fields a phrase reads when the oldest of them is older than the limit; no
/// value when they are fresh or their age is not known.
std::optional<std::chrono::minutes> staleAge(const AirportGlance& airport, FieldsRead fields,
                                             std::chrono::sys_seconds now, int staleAfterMinutes);

/// Headwind or tailwind and crosswind of the wind on a runway of `heading`, and of the gusts when
/// there are any: "headwind 15 kt, crosswind 4 kt from the left". Variable, calm and unknown wind
/// say so and give no components.
std::string windAdvice(const AirportWeather& weather, std::optional<int> gust, int heading);

/// A phrase button's tooltip: the age of stale weather first, then the phrase, then the wind
/// advice (empty for phrases without wind).
std::string phraseTooltip(std::string_view phrase, std::optional<std::chrono::minutes> staleFor,
                          std::string_view advice);

/// A direction button's tooltip: its own text, then each airport's report, its age or whose
/// report it borrows, and the last failure.
std::string directionTooltip(std::string_view ownText, std::span<const AirportGlance> airports,
                             std::chrono::sys_seconds now, int staleAfterMinutes);
