// SPDX-License-Identifier: MIT
#include "ReportChecks.h"
#include "MetarGroups.h"

#include <algorithm>
#include <iterator>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

bool isPrintable(char c) {
    return c > ' ' && c < 0x7f;
}

/// A field's sensor out: its value written with slashes for what it does not know ("/////",
/// "///05" of a wind without its direction).
bool isMissing(std::string_view value) {
    return value.find('/') != std::string_view::npos &&
           std::all_of(value.begin(), value.end(),
                       [](char c) { return c == '/' || c == 'G' || isDigit(c); });
}

/// A pressure group: its letter and four digits.
bool readsAsPressure(std::string_view g) {
    return g.size() == 5 && allDigits(g.substr(1));
}

/// Whether the group stands for a field, its damage aside: a wind in knots, a QNH, an altimeter.
bool isFieldGroup(std::string_view g) {
    // Q stands first in no other group of the main part; A does in no group with a digit next.
    return g.ends_with("KT") || g.starts_with('Q') ||
           (g.size() > 1 && g[0] == 'A' && isDigit(g[1]));
}

bool readsAsField(std::string_view g) {
    if (g.ends_with("KT"))
        return parseWindGroup(g) || isMissing(g.substr(0, g.size() - 2));
    return readsAsPressure(g) || isMissing(g.substr(1));
}

bool unreadable(std::string_view g) {
    std::string printable;
    std::copy_if(g.begin(), g.end(), std::back_inserter(printable), isPrintable);
    // A byte no report holds, inside a field's group, is a damaged report: what reads of it
    // may not be what was sent.
    return isFieldGroup(printable) && (printable.size() != g.size() || !readsAsField(g));
}

/// A group as the user may read it: what no report holds as "?", and not the length of a page.
std::string shownGroup(std::string_view g) {
    constexpr std::size_t kShown = 24;
    std::string s;
    for (char c : g.substr(0, kShown))
        s += isPrintable(c) ? c : '?';
    if (g.size() > kShown)
        s += "...";
    return s;
}

} // namespace

std::optional<std::string> unreadableGroup(std::string_view body) {
    const auto report = splitReport(body);
    if (!report)
        return std::nullopt;
    if (!parseTimeGroup(report->time))
        return shownGroup(report->time);
    for (std::string_view g : report->main)
        if (unreadable(g))
            return shownGroup(g);
    return std::nullopt;
}

std::optional<std::string> whyReportRefused(std::string_view body,
                                            const std::optional<HeldReport>& held,
                                            std::chrono::sys_seconds now) {
    if (const auto group = unreadableGroup(body))
        return "the report's group \"" + *group + "\" cannot be read, so none of it was taken";
    const auto observed = observationTime(body);
    if (observed && held &&
        observationInstant(*observed, now) < observationInstant(held->observed, held->read))
        return "the service sent an older report (" + timeGroupText(*observed) +
               ") than the one kept (" + timeGroupText(held->observed) + ")";
    return std::nullopt;
}
