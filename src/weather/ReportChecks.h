// SPDX-License-Identifier: MIT
#pragma once

#include "ReportAge.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

/// The first group of the report in `body` that is meant to give a field but cannot be read:
/// a time group with an impossible day, hour or minute; a group of the main part that ends in
/// "KT" (a wind), begins with Q (a QNH) or with A and a digit (an altimeter), but is not of its
/// field's form or holds a byte no report holds (a control character, a byte beyond ASCII). A
/// sensor that is out ("/////KT", "Q////") gives no field and is no fault; nor is a group that
/// stands for no field. No value when every such group reads, or when the body holds no report.
std::optional<std::string> unreadableGroup(std::string_view body);

/// The report an airport holds, as far as a newer one is told from an older one.
struct HeldReport {
    ObservationTime observed;
    std::chrono::sys_seconds read; ///< when it came, which places its time group in its month
};

/// Why the report in `body`, for an airport that holds `held`, is not taken at all; no value
/// when it is. A report that cannot be read whole would mix its fields with those of the one
/// before, and one older than the one held would roll the weather back. Each time group is
/// placed in its month as its age is, the held one as of when it came, the new one as of `now`.
std::optional<std::string> whyReportRefused(std::string_view body,
                                            const std::optional<HeldReport>& held,
                                            std::chrono::sys_seconds now);
