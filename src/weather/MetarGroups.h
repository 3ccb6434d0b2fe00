// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string_view>
#include <vector>

/// A report cut into its groups: the station, the day-and-time group, and the groups of the main
/// part that follow (after AUTO and COR, up to the first remark or trend).
struct ReportGroups {
    std::string_view station;
    std::string_view time; ///< "ddhhmmZ"
    std::vector<std::string_view> main;
};

/// The report in `body`, or no value when it holds none (empty, an error page, "NIL"). Anything
/// before the station (a "METAR" or "SPECI" word, a date line) is not part of the report.
std::optional<ReportGroups> splitReport(std::string_view body);

/// A wind group dddff(f)(Gff(f))KT, ddd three digits from 000 to 360 or VRB, cut into its parts.
struct WindGroup {
    std::string_view dir;
    std::string_view speed;
    std::string_view gust; ///< empty without gusts
};
std::optional<WindGroup> parseWindGroup(std::string_view group);
