// SPDX-License-Identifier: MIT
// The weather at a glance: tooltips that say what a press would type and how old the weather
// is, and captions that show stale weather.
#include "Form1WeatherState.h"
#include "WeatherGlance.h"

#include <QHelpEvent>
#include <QPushButton>
#include <QToolTip>

#include <algorithm>
#include <array>

namespace {

/// The caption colour of a button whose phrase reads stale weather: a muted red, readable on the
/// button face and not an alarm.
const QColor kStaleCaption(0xa8, 0x32, 0x2a);

constexpr std::array<std::string_view, 3> kDirectionButtons{"Command42", "Command43", "Command44"};

bool isDirectionButton(std::string_view name) {
    return std::find(kDirectionButtons.begin(), kDirectionButtons.end(), name) !=
           kDirectionButtons.end();
}

/// Which of its row's weather fields the phrase types.
FieldsRead fieldsRead(const PhraseButton& p) {
    auto has = [&](std::string_view field) { return p.text.find(field) != std::string::npos; };
    return {has("{dir}") || has("{speed}"), has("{qnh}")};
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

QString qs(const std::string& s) { return QString::fromStdString(s); }

/// A tooltip as plain text in markup that keeps its lines whole: a profile's phrase or a report
/// must not be read as markup, and Qt wraps a long tooltip at a quarter of the screen.
QString toolTipMarkup(const QString& text) {
    return QStringLiteral("<p style='white-space:pre'>") +
           text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) + QStringLiteral("</p>");
}

} // namespace

void Form1::initGlance() {
    // The panel is seldom the active window (the client has the keyboard), and a glance at a
    // button must work all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    for (const PhraseButton& p : m_phrases)
        button(p.name)->installEventFilter(this);
    for (std::string_view name : kDirectionButtons)
        button(name)->installEventFilter(this);
}

AirportGlance Form1::glance(std::size_t a) const {
    const WeatherState& st = *m_weatherState;
    AirportGlance g;
    g.icao = m_profile.airports[a].icao;
    g.origin = st.origins[a];
    g.failure = st.failures[a];
    // A borrowing airport's weather is as old as the report it borrows.
    std::size_t from = a;
    if (g.origin == WeatherOrigin::Borrowed && st.lenders[a]) {
        from = *st.lenders[a];
        g.lender = m_profile.airports[from].icao;
    }
    if (g.origin != WeatherOrigin::None)
        g.report = st.reports[from];
    return g;
}

std::vector<AirportGlance> Form1::glances() const {
    std::vector<AirportGlance> airports;
    for (std::size_t a = 0; a < m_profile.airports.size() && a < kMaxAirportRows; ++a)
        airports.push_back(glance(a));
    return airports;
}

QString Form1::weatherToolTip(std::string_view name) const {
    const auto now = weatherClock();
    if (isDirectionButton(name))
        return qs(directionTooltip(button(name)->toolTip().toStdString(), glances(), now,
                                   m_profile.staleAfterMinutes));
    const auto p = std::find_if(m_phrases.begin(), m_phrases.end(),
                                [&](const PhraseButton& b) { return b.name == name; });
    if (p == m_phrases.end())
        return {};
    const std::string phrase = composePhrase(*p, weather);
    const FieldsRead read = fieldsRead(*p);
    const auto heading = runwayHeading(m_profile, *p);
    if (!read.wind && !read.qnh && !heading)
        return qs(phrase);
    const AirportGlance g = glance(p->row);
    const std::string advice =
        heading ? windAdvice(weather[p->row], g.report ? g.report->gust : std::nullopt, *heading)
                : "";
    return qs(phraseTooltip(phrase, staleAge(g, read, now, m_profile.staleAfterMinutes), advice));
}

void Form1::showWeatherAge() {
    const auto now = weatherClock();
    const std::vector<AirportGlance> airports = glances();
    for (const PhraseButton& p : m_phrases) {
        const bool stale =
            p.row < airports.size() &&
            staleAge(airports[p.row], fieldsRead(p), now, m_profile.staleAfterMinutes).has_value();
        QPushButton* b = button(p.name);
        QPalette pal = b->palette();
        pal.setColor(QPalette::ButtonText,
                     stale ? kStaleCaption : palette().color(QPalette::ButtonText));
        b->setPalette(pal);
    }
    // A tooltip in view shows what it said when it opened; give it the weather of now. Only our
    // own tooltip is replaced, never one Qt shows for another control.
    if (m_toolTip.owner && QToolTip::isVisible() && QToolTip::text() == m_toolTip.markup)
        showWeatherToolTip(m_toolTip.owner, m_toolTip.pos);
}

bool Form1::showWeatherToolTip(QWidget* w, QPoint globalPos) {
    const QString text = weatherToolTip(w->objectName().toStdString());
    if (text.isEmpty())
        return false;
    m_toolTip = {w, globalPos, toolTipMarkup(text)};
    QToolTip::showText(globalPos, m_toolTip.markup, w);
    return true;
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && showWeatherToolTip(w, static_cast<QHelpEvent*>(event)->globalPos()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}
