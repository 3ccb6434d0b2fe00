// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

/// When a report was observed, as its day-and-time group says: day of the month, hour and
/// minute, UTC. The month and year are not in the report; they follow from the time it is read.
struct ObservationTime {
    int day;
    int hour;
    int minute;
    bool operator==(const ObservationTime&) const = default;
};

/// The time group "ddhhmmZ" read; no value for another form or an impossible day, hour or minute.
std::optional<ObservationTime> parseTimeGroup(std::string_view group);

/// The observation time of the report in `body`; no value when it holds no report.
std::optional<ObservationTime> observationTime(std::string_view body);

/// The clocks of the reporting station and of this machine may differ by this much: a time group
/// up to this far ahead is taken as of now, not as a month old.
inline constexpr std::chrono::minutes kClockSkew{10};

/// The instant of `obs` as seen at `now`: the latest date with that day of the month, at that
/// time, that is not more than kClockSkew after `now`. A time group far ahead is therefore of an
/// earlier month, and so old, which is what stale weather should look like.
std::chrono::sys_seconds observationInstant(ObservationTime obs, std::chrono::sys_seconds now);

/// How long ago `obs` was observed, in whole minutes; never below zero.
std::chrono::minutes reportAge(ObservationTime obs, std::chrono::sys_seconds now);

/// Whether weather of that age is older than the limit.
inline bool isStale(std::chrono::minutes age, int staleAfterMinutes) {
    return age > std::chrono::minutes(staleAfterMinutes);
}

/// An age in the form a glance reads: "12 min", "2 h 05 min", "3 d 04 h".
std::string formatAge(std::chrono::minutes age);

/// The time group as the report writes it, "211350Z".
std::string timeGroupText(ObservationTime obs);
