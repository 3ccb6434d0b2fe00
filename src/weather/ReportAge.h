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

/// A time group up to this far ahead of this machine's clock is of this day: the machine's clock
/// is slow, or set to the wrong zone, and the report is as fresh as reports come. Six hours take
/// in a clock off by a few hours and stay well short of a day ahead, which only a report of last
/// month shows. A group further ahead is of an earlier month, and so old: stale weather should
/// look stale.
inline constexpr std::chrono::hours kMaxClockLag{6};

/// The instant of `obs` as seen at `now`: the latest date with that day of the month, at that
/// time, that is not more than kMaxClockLag after `now`.
std::chrono::sys_seconds observationInstant(ObservationTime obs, std::chrono::sys_seconds now);

/// How long ago `obs` was observed, in whole minutes; zero for a group ahead of `now`, which is
/// therefore never stale.
std::chrono::minutes reportAge(ObservationTime obs, std::chrono::sys_seconds now);

/// How far `obs` lies ahead of `now`, in whole minutes; zero for a group that is not ahead.
std::chrono::minutes clockLead(ObservationTime obs, std::chrono::sys_seconds now);

/// The age of a report as a glance reads it: "12 min old", or, for a group ahead of this
/// machine's clock, how far: "7 min ahead of this computer's clock".
std::string ageText(ObservationTime obs, std::chrono::sys_seconds now);

/// Whether weather of that age is older than the limit.
inline bool isStale(std::chrono::minutes age, int staleAfterMinutes) {
    return age > std::chrono::minutes(staleAfterMinutes);
}

/// An age in the form a glance reads: "12 min", "2 h 05 min", "3 d 04 h".
std::string formatAge(std::chrono::minutes age);

/// The time group as the report writes it, "211350Z".
std::string timeGroupText(ObservationTime obs);
