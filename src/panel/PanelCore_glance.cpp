// SPDX-License-Identifier: MIT
// The weather at a glance: tooltips that say what a press would type and how old the weather
// is, and captions that show stale weather.
#include "PanelCore.h"

#include "ControlTable.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<std::string_view, 3> kDirectionButtons{"Command42", "Command43", "Command44"};

bool isDirectionButton(std::string_view name) {
    return std::find(kDirectionButtons.begin(), kDirectionButtons.end(), name) !=
           kDirectionButtons.end();
}

/// The heading of the runway a take-off or landing button clears; no value for other buttons.
std::optional<int> runwayHeading(const Profile& profile, const PhraseButton& p) {
    if (p.row >= profile.airports.size())
        return std::nullopt;
    for (const GridColumn& c : gridColumns()) {
        if (c.phrase != &RunwaySet::takeoff && c.phrase != &RunwaySet::land)
            continue;
        if (c.east[p.row] == p.name)
            return profile.airports[p.row].east.heading;
        if (c.west[p.row] == p.name)
            return profile.airports[p.row].west.heading;
    }
    return std::nullopt;
}

} // namespace

AirportGlance PanelCore::glance(std::size_t a) const {
    AirportGlance g;
    g.icao = m_profile.airports[a].icao;
    g.origin = m_origins[a];
    g.failure = m_failures[a];
    // A borrowing airport's weather is as old as the report it borrows.
    std::size_t from = a;
    if (g.origin == WeatherOrigin::Borrowed && m_lenders[a]) {
        from = *m_lenders[a];
        g.lender = m_profile.airports[from].icao;
    }
    if (g.origin != WeatherOrigin::None)
        g.report = m_reports[from];
    return g;
}

std::vector<AirportGlance> PanelCore::glances() const {
    std::vector<AirportGlance> airports;
    for (std::size_t a = 0; a < m_profile.airports.size() && a < kMaxAirportRows; ++a)
        airports.push_back(glance(a));
    return airports;
}

std::string PanelCore::toolTip(std::string_view name) const {
    std::string tip = weatherToolTip(name);
    const auto key = hotkeyOf(name);
    if (!key)
        return tip; // empty: the control's own tooltip stands
    if (tip.empty())
        if (const ControlSpec* spec = findControl(name))
            tip = spec->tooltip;
    return tip + (tip.empty() ? "" : "\n") + "Hotkey: " + key->text();
}

std::string PanelCore::weatherToolTip(std::string_view name) const {
    const auto now = m_clock.utcNow();
    if (isDirectionButton(name)) {
        const ControlSpec* spec = findControl(name);
        return directionTooltip(spec ? spec->tooltip : std::string_view(), glances(), now,
                                m_profile.staleAfterMinutes);
    }
    const PhraseButton* p = phraseOf(name);
    if (!p)
        return {};
    const std::string phrase = phraseText(*p);
    const FieldsRead read = fieldsRead(*p, m_profile.windWords);
    const auto heading = runwayHeading(m_profile, *p);
    if (!read.wind && !read.qnh && !read.altimeter && !read.time && !heading)
        return phrase;
    const AirportGlance g = glance(p->row);
    const std::string advice =
        heading ? windAdvice(weather[p->row], g.report ? g.report->gust : std::nullopt, *heading)
                : "";
    const std::string tip =
        phraseTooltip(phrase, staleAge(g, read, now, m_profile.staleAfterMinutes), advice);
    // Said first: a press types nothing until the values are known.
    const std::string missing = missingValues(*p, weather, m_profile.windWords);
    return missing.empty() ? tip : missing + ": a press types nothing\n" + tip;
}

void PanelCore::showWeatherAge() {
    const auto now = m_clock.utcNow();
    const std::vector<AirportGlance> airports = glances();
    for (const PhraseButton& p : m_phrases) {
        const bool stale =
            p.row < airports.size() && staleAge(airports[p.row], fieldsRead(p, m_profile.windWords),
                                                now, m_profile.staleAfterMinutes)
                                           .has_value();
        m_view.setStale(p.name, stale);
    }
    // A tooltip in view shows what it said when it opened; give it the weather of now.
    m_view.refreshToolTip();
}
