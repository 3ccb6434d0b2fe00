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

/// Why the report in `body`, for an airport whose newest report held was observed at `held`,
/// is not taken at all; no value when it is. A report that cannot be read whole would mix its
/// fields with those of the one before, and one older than the one held would roll the
/// weather back: `now` places both time groups in their month, as their ages do.
std::optional<std::string> whyReportRefused(std::string_view body,
                                            std::optional<ObservationTime> held,
                                            std::chrono::sys_seconds now);
