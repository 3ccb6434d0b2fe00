// SPDX-License-Identifier: MIT
// The weather side of the window: the fetch, the direction views and the refresh schedule.
#include "Form1WeatherState.h"
#include "WindComponents.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <algorithm>
#include <span>

namespace {

/// "Get METAR for " and the profile's codes: "Get METAR for EDDT / EDDI / EDDB" in Berlin.
QString fetchCaption(const Profile& profile) {
    QStringList codes;
    for (const AirportRow& row : profile.airports)
        codes << QString::fromStdString(row.icao);
    return QStringLiteral("Get METAR for ") + codes.join(QStringLiteral(" / "));
}

/// What a report body looks like in a text box: no control characters, line breaks as blanks.
QString shownText(const QByteArray& body) {
    const QString text = QString::fromUtf8(body);
    QString shown;
    shown.reserve(text.size());
    for (QChar c : text) {
        if (c.category() != QChar::Other_Control)
            shown += c;
        else if (c.isSpace())
            shown += u' ';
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
constexpr qsizetype kShownReportChars = 200;

} // namespace

void Form1::WeatherStateDeleter::operator()(WeatherState* s) const { delete s; }

void Form1::initWeather() {
    m_weatherState.reset(new WeatherState(m_metar));
    std::vector<std::string> codes;
    for (std::size_t r = 0; r < m_profile.airports.size() && r < kMaxAirportRows; ++r) {
        codes.push_back(m_profile.airports[r].icao);
        m_weatherState->lenders[r] = m_profile.airports[r].weatherFrom;
    }
    m_weatherState->fetch.setStations(std::move(codes));
    Timer2.setSingleShot(true);
    Timer2.setInterval(2000);
    Timer1.setInterval(60000);
    connect(&Timer2, &QTimer::timeout, this, &Form1::Timer2_Timer);
    connect(&Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    Timer2.start();
    Timer1.start();
}

bool Form1::metarBusy() const { return m_weatherState->fetch.isBusy(); }

void Form1::getmetar(std::function<void()> then) {
    WeatherState& st = *m_weatherState;
    if (st.fetch.isBusy()) {
        if (then)
            then();
        return;
    }
    st.roundReports = {};
    auto onReport = [this](Airport airport, const FetchResult& result) {
        WeatherState& s = *m_weatherState;
        const std::optional<QByteArray>& body = result.body;
        std::optional<AirportWeather> report;
        const std::string_view text =
            body ? std::string_view(body->constData(), std::size_t(body->size())) : "";
        // A report for another station is no report for this airport.
        if (body)
            report = extractFields(text, m_profile.airports[static_cast<std::size_t>(airport)].icao);
        storeReport(weather, s.origins, airport, report);
        const auto row = static_cast<std::size_t>(airport);
        s.roundReports[row] = report;
        if (report) {
            s.reports[row] = receiveReport(s.reports[row],
                                           shownText(*body).left(kShownReportChars).toStdString(),
                                           text, *report, weatherClock());
            s.failures[row].clear();
        } else {
            s.failures[row] = describe(failureOf(result, text));
        }
        // The bottom row's report, Schoenefeld's in Berlin, is the one kept whole.
        if (row + 1 == m_profile.airports.size() && body)
            static_cast<QLineEdit*>(control("Text2"))->setText(shownText(*body));
    };
    auto onFinished = [this, then = std::move(then)] {
        WeatherState& s = *m_weatherState;
        lendReports(weather, s.origins, s.lenders, s.roundReports);
        const std::span<const AirportWeather> rows(weather.data(),
                                                   std::min(weather.size(), m_profile.airports.size()));
        static_cast<QLineEdit*>(control("Text3"))
            ->setText(QString::fromStdString(weatherSummary(rows)));
        setWindowTitle(savedCaption);
        showWeatherAge();
        if (then)
            then();
    };
    st.fetch.start(std::move(onReport), std::move(onFinished));
}

void Form1::showView(bool eastward, bool westward) {
    for (const GridColumn& c : gridColumns())
        for (std::size_t r = 0; r < kMaxAirportRows; ++r) {
            button(c.east[r])->setVisible(rowInProfile(r) && eastward);
            button(c.west[r])->setVisible(rowInProfile(r) && westward);
        }
    // Both sets at once leave no room for the designators.
    const bool labels = eastward != westward;
    for (std::size_t r = 0; r < kMaxAirportRows; ++r) {
        label(kEastLabels[r])->setVisible(rowInProfile(r) && labels && eastward);
        label(kWestLabels[r])->setVisible(rowInProfile(r) && labels && westward);
    }
}

void Form1::coma() { showView(true, false); }
void Form1::comb() { showView(false, true); }
void Form1::comc() { showView(true, true); }

void Form1::windRule() {
    // A wind that decides nothing (variable, calm, not known yet) leaves the view as it is.
    const std::size_t row = std::min({m_profile.viewAirport, weather.size() - 1,
                                      m_profile.airports.size() - 1});
    const AirportWeather& w = weather[row];
    const auto view =
        m_profile.viewRule == ViewRule::Headwind
            ? headwindRuleView(w, m_profile.airports[row].east.heading,
                               m_profile.airports[row].west.heading, m_profile.calmLimit)
            : windRuleView(w.windDir, m_profile.westwardFrom, m_profile.westwardTo);
    if (view)
        *view == RunwayView::Westward ? comb() : coma();
}

void Form1::Timer1_Timer() {
    // Weather grows old between fetches too, and when fetches fail.
    showWeatherAge();
    if (++minuteCount != 10)
        return;
    minuteCount = 0;
    getmetar([this] { windRule(); });
}

void Form1::Timer2_Timer() {
    getmetar([this] {
        windRule();
        Timer2.stop();
        cursorwech();
    });
}

void Form1::Command33_Click() { getmetar(); }

void Form1::directionButton(void (Form1::*view)()) {
    (this->*view)();
    savedCaption = windowTitle();
    setWindowTitle(fetchCaption(m_profile));
    getmetar([this] {
        setWindowTitle(savedCaption);
        cursorwech();
    });
}

void Form1::Command42_Click() { directionButton(&Form1::coma); }
void Form1::Command43_Click() { directionButton(&Form1::comb); }
void Form1::Command44_Click() { directionButton(&Form1::comc); }
