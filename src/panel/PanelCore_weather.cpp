// SPDX-License-Identifier: MIT
// The weather side of the panel: the fetch, the direction views and the refresh schedule.
#include "PanelCore.h"

#include "ControlTable.h"
#include "FetchFailure.h"
#include "ReportChecks.h"
#include "Utf8Text.h"
#include "WindComponents.h"

#include <algorithm>
#include <utility>
#include <span>

namespace {

/// "Get METAR for " and the profile's codes: "Get METAR for EDDT / EDDI / EDDB" in Berlin.
std::string fetchCaption(const Profile& profile) {
    std::string caption = "Get METAR for ";
    for (std::size_t r = 0; r < profile.airports.size(); ++r)
        caption += (r ? " / " : "") + profile.airports[r].icao;
    return caption;
}

/// What a report body looks like in a text box: no control characters, line breaks and tabs as
/// blanks, a byte that is no UTF-8 as the replacement character; at most `limit` characters.
std::string shownText(std::string_view body, std::size_t limit = std::string::npos) {
    std::string shown;
    shown.reserve(std::min(body.size(), limit));
    std::size_t count = 0;
    for (std::size_t i = 0; i < body.size() && count < limit;) {
        const Utf8Char c = utf8CharAt(body, i);
        if (c.length == 0) {
            appendUtf8(shown, U'\uFFFD');
            ++count;
            ++i;
            continue;
        }
        const char32_t cp = c.codePoint;
        const bool control = isControlCharacter(cp);
        const bool space = (cp >= 0x09 && cp <= 0x0d) || cp == 0x1c || cp == 0x1d || cp == 0x1e ||
                           cp == 0x1f || cp == 0x85;
        if (!control) {
            shown.append(body.substr(i, c.length));
            ++count;
        } else if (space) {
            shown += ' ';
            ++count;
        }
        i += c.length;
    }
    return shown;
}

/// Why a transfer brought no report: its own failure, or what the body held instead.
FetchFailure failureOf(const FetchResult& result, std::string_view body) {
    if (result.failure)
        return *result.failure;
    return {reportStation(body).empty() ? FetchFailure::Kind::NoReport
                                        : FetchFailure::Kind::OtherStation};
}

/// A tooltip line, not a page: a report is a few dozen characters.
constexpr std::size_t kShownReportChars = 200;

} // namespace

void PanelCore::getmetar(std::function<void()> then) {
    if (m_metar.isBusy()) {
        if (then)
            then();
        return;
    }
    m_roundReports = {};
    auto onFinished = [this, then = std::move(then)] {
        lendReports(weather, m_origins, m_lenders, m_roundReports);
        const std::span<const AirportWeather> rows(
            weather.data(), std::min(weather.size(), m_profile.airports.size()));
        m_view.setText("Text3", weatherSummary(rows));
        m_view.setCaption(savedCaption);
        showWeatherAge();
        if (then)
            then();
    };
    m_metar.start([this](Airport a, const FetchResult& r) { onReport(a, r); },
                  std::move(onFinished));
}

void PanelCore::onReport(Airport airport, const FetchResult& result) {
    const auto row = static_cast<std::size_t>(airport);
    if (row >= m_profile.airports.size())
        return;
    const std::string_view text = result.body ? std::string_view(*result.body) : "";
    std::optional<AirportWeather> report;
    // A report for another station is no report for this airport.
    if (result.body)
        report = extractFields(text, m_profile.airports[row].icao);
    std::optional<std::string> refused;
    if (report) {
        std::optional<HeldReport> held;
        if (m_reports[row] && m_reports[row]->observed)
            held = HeldReport{*m_reports[row]->observed, m_reports[row]->arrived};
        refused = whyReportRefused(text, held, m_clock.utcNow());
        if (refused)
            report.reset();
    }
    storeReport(weather, m_origins, airport, report);
    m_roundReports[row] = report;
    if (report) {
        m_reports[row] = receiveReport(m_reports[row], shownText(text, kShownReportChars), text,
                                       *report, m_clock.utcNow());
        m_failures[row].clear();
    } else {
        m_failures[row] = refused ? *refused : describe(failureOf(result, text));
    }
    // The bottom row's report, Schoenefeld's in Berlin, is the one kept whole.
    if (row + 1 == m_profile.airports.size() && result.body)
        m_view.setText("Text2", shownText(text));
}

void PanelCore::showView(bool eastward, bool westward) {
    for (const GridColumn& c : gridColumns())
        for (std::size_t r = 0; r < kMaxAirportRows; ++r) {
            show(c.east[r], rowInProfile(r) && eastward);
            show(c.west[r], rowInProfile(r) && westward);
        }
    // Both sets at once leave no room for the designators.
    const bool labels = eastward != westward;
    for (std::size_t r = 0; r < kMaxAirportRows; ++r) {
        show(kEastLabels[r], rowInProfile(r) && labels && eastward);
        show(kWestLabels[r], rowInProfile(r) && labels && westward);
    }
}

void PanelCore::coma() { showView(true, false); }
void PanelCore::comb() { showView(false, true); }
void PanelCore::comc() { showView(true, true); }

void PanelCore::windRule() {
    // A wind that decides nothing (variable, calm, not known yet) leaves the view as it is.
    const std::size_t row =
        std::min({m_profile.viewAirport, weather.size() - 1, m_profile.airports.size() - 1});
    const AirportWeather& w = weather[row];
    const auto view =
        m_profile.viewRule == ViewRule::Headwind
            ? headwindRuleView(w, m_profile.airports[row].east.heading,
                               m_profile.airports[row].west.heading, m_profile.calmLimit)
            : windRuleView(w.windDir, m_profile.westwardFrom, m_profile.westwardTo);
    if (view)
        *view == RunwayView::Westward ? comb() : coma();
}

void PanelCore::Timer1_Timer() {
    // Weather grows old between fetches too, and when fetches fail.
    showWeatherAge();
    if (++minuteCount != 10)
        return;
    minuteCount = 0;
    getmetar([this] { windRule(); });
}

void PanelCore::Timer2_Timer() {
    getmetar([this] {
        windRule();
        if (m_timer2)
            m_clock.cancel(std::exchange(m_timer2, 0));
        cursorwech();
    });
}

void PanelCore::Command33_Click() { getmetar(); }

void PanelCore::directionButton(void (PanelCore::*view)()) {
    (this->*view)();
    savedCaption = m_view.caption();
    m_view.setCaption(fetchCaption(m_profile));
    getmetar([this] {
        m_view.setCaption(savedCaption);
        cursorwech();
    });
}

void PanelCore::Command42_Click() { directionButton(&PanelCore::coma); }
void PanelCore::Command43_Click() { directionButton(&PanelCore::comb); }
void PanelCore::Command44_Click() { directionButton(&PanelCore::comc); }
