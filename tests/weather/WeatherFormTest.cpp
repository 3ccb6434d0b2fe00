// SPDX-License-Identifier: MIT
// The panel's weather: the fetch sequence, the direction views and the refresh schedule, on a
// real window against a real HTTP server on loopback.
#include "ControlTable.h"
#include "Form1.h"
#include "LoopbackHttpServer.h"
#include "NullDesktop.h"
#include "PrintWeather.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Response = LoopbackHttpServer::Response;

// Must match the template that SetUp() builds from it, or the prepared answers would lie under
// other paths than the form asks for.
const QByteArray kPath = "/network/metar.asp?id=";
// The caption of a new form, which stays until the first round has ended. It is compared exactly,
// with the missing blank before Tegel and the blank at the end.
const QString kStartupCaption = QStringLiteral("Aktive RWY's werden bestimmt durch Windrichtung inTegel ");
// Shown while the fetch of a direction button is running, in place of the caption that was there
// before.
const QString kFetchCaption = QStringLiteral("Get METAR for EDDT / EDDI / EDDB");

// Each test gets a new window whose timers are stopped, so time moves on only when a test calls
// Timer1_Timer() or Timer2_Timer(). The answers are set by path on the server, and the weather is
// then read from the form's fields, text boxes and caption.
class WeatherFormTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    NullDesktop desktop;
    LoopbackHttpServer server;
    // Declared last and so destroyed first, while the desktop, the server and the directory it was
    // built with still exist.
    std::unique_ptr<Form1> form;

    void SetUp() override { makeForm(server.url(QString::fromLatin1(kPath) + "{icao}")); }

    // Replaces the current form. Tests with a table call it for each row, so that a row starts
    // with blank weather and does not inherit the values of the one before. The answers set on the
    // server stay.
    void makeForm(const QString& urlTemplate) {
        // A timeout long enough for a loaded machine; the hanging answers wait this long.
        form = std::make_unique<Form1>(desktop, MetarSettings{urlTemplate, 3},
                                       dir.filePath(QStringLiteral("pult-coor.txt")), QString());
        // The tests tick the timers themselves.
        form->Timer1.stop();
        form->Timer2.stop();
    }
    void answer(const char* code, Response r) { server.setResponse(kPath + code, std::move(r)); }
    void answerAll(const char* eddt, const char* eddi, const char* eddb) {
        answer("EDDT", {200, eddt});
        answer("EDDI", {200, eddi});
        answer("EDDB", {200, eddb});
    }
    // Turns the event loop until the round has ended, and returns at once when none is running.
    // Its 15 s leave room for three airports that run into the 3 s timeout one after another.
    bool waitIdle() {
        return QTest::qWaitFor([&] { return !form->metarBusy(); }, 15000);
    }
    QString caption() const { return form->windowTitle(); }
    // The cast is not checked, so the name has to belong to a line edit.
    QString text(const char* name) const {
        return static_cast<QLineEdit*>(form->control(name))->text();
    }
    AirportWeather at(Airport a) const { return weatherOf(form->weather, a); }

    /// Which grid sub-columns and runway labels are shown: "0x", "2x", "all" or "mixed".
    std::string view() const {
        // The four flags start as true and are ANDed down over the grid buttons. A sub-column that
        // is partly shown makes both of its flags false, so the result falls through to "mixed".
        bool east = true, west = true, eastHidden = true, westHidden = true;
        for (const ControlSpec& c : controlTable()) {
            if (!c.grid)
                continue;
            // isHidden() tells whether the button itself was hidden. isVisible() would be false
            // for the buttons of a window that is not shown, and most tests here do not show
            // theirs.
            const bool shown = !form->button(c.name)->isHidden();
            (c.eastward ? east : west) &= shown;
            (c.eastward ? eastHidden : westHidden) &= !shown;
        }
        // Counts the shown labels. A view needs exactly three on its own side and none on the
        // other, so a single stray label also leads to "mixed".
        auto labels = [&](std::initializer_list<const char*> names) {
            int shown = 0;
            for (const char* n : names)
                shown += !form->label(n)->isHidden();
            return shown;
        };
        const int eastLabels = labels({"Label3", "Label4", "Label5"});
        const int westLabels = labels({"Label6", "Label7", "Label8"});
        if (east && westHidden && eastLabels == 3 && westLabels == 0)
            return "0x";
        if (west && eastHidden && westLabels == 3 && eastLabels == 0)
            return "2x";
        // With both sub-columns shown the six runway labels have to be hidden.
        if (east && west && eastLabels == 0 && westLabels == 0)
            return "all";
        return "mixed";
    }
};

TEST_F(WeatherFormTest, TimersAreSetUpAtCreation) {
    // A form of its own is needed, because the fixture has already stopped the timers of the other
    // one. Timer2 fires once after 2 s, Timer1 again and again every 60 s.
    Form1 fresh(desktop, MetarSettings{server.url("/{icao}"), 1}, dir.filePath("p.txt"), QString());
    EXPECT_TRUE(fresh.Timer2.isActive());
    EXPECT_TRUE(fresh.Timer2.isSingleShot());
    EXPECT_EQ(fresh.Timer2.interval(), 2000);
    EXPECT_TRUE(fresh.Timer1.isActive());
    EXPECT_FALSE(fresh.Timer1.isSingleShot());
    EXPECT_EQ(fresh.Timer1.interval(), 60000);
    fresh.Timer1.stop();
    fresh.Timer2.stop();
}

TEST_F(WeatherFormTest, AFetchFillsTheFieldsTheTextBoxesAndPutsTheCaptionBack) {
    answerAll("METAR EDDT 211350Z 26010KT 9999 Q1013=", "EDDI 211350Z 09005KT Q1030",
              "METAR EDDB 211350Z VRB03KT CAVOK Q1021\r\n\x07");
    // Replaces the prompt EDDI answer by a delayed one, which leaves 300 ms to look at the state
    // between two transfers.
    answer("EDDI", Response(200, "EDDI 211350Z 09005KT Q1030").delayed(300));
    ASSERT_EQ(caption(), kStartupCaption);
    form->Command33_Click();
    // Each airport is stored before the next transfer starts; the caption waits for the end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 2; }, 5000));
    EXPECT_EQ(at(Airport::EDDT), (AirportWeather{"260", "10", "1013"}));
    // EDDI's request has reached the server but its answer has not come back, so this row is still
    // blank while EDDT's is filled.
    EXPECT_EQ(at(Airport::EDDI), AirportWeather{});
    EXPECT_EQ(caption(), kStartupCaption);
    ASSERT_TRUE(waitIdle());

    EXPECT_EQ(server.requests(),
              (QList<QByteArray>{kPath + "EDDT", kPath + "EDDI", kPath + "EDDB"}));
    EXPECT_EQ(at(Airport::EDDI), (AirportWeather{"090", "05", "1030"}));
    EXPECT_EQ(at(Airport::EDDB), (AirportWeather{"VRB", "03", "1021"}));
    // The three airports in fetch order: 260 10 1013, then 090 05 1030, then VRB 03 1021, each run
    // together without blanks.
    EXPECT_EQ(text("Text3"), QStringLiteral("260101013 / 090051030 / VRB031021"));
    // Text2 holds the raw report of EDDB, the last airport. The CR, LF and BEL at its end come out
    // as two blanks, so no control byte reaches the text box.
    EXPECT_EQ(text("Text2"), QStringLiteral("METAR EDDB 211350Z VRB03KT CAVOK Q1021  "));
    EXPECT_EQ(caption(), form->savedCaption);
    EXPECT_EQ(caption(), QStringLiteral("Berlin Pult"));

    // The phrases carry the new values.
    form->findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(true);
    form->button("Command10")->click();
    // The wind is that of EDDT, 260 and 10; the other two airports have 090 05 and VRB 03.
    EXPECT_EQ(caption(), QString::fromUtf8("Wind is 260° 10 kts, cleared to land RWY 26R"));
}

TEST_F(WeatherFormTest, TheBusyCheckChangesNothingAndRunsTheCallerAtOnce) {
    answerAll("EDDT 211350Z 27010KT Q1013", "EDDI 211350Z 27010KT Q1013",
              "EDDB 211350Z 27010KT Q1013");
    // EDDT alone gets an easterly wind. The view can then turn to "0x" further down only if the
    // rule reads the stored values of Tegel.
    answer("EDDT", {200, "EDDT 211350Z 09005KT Q1020"});
    form->getmetar();
    ASSERT_TRUE(waitIdle());
    server.clearRequests();
    // Keeps the form busy until the 3 s timeout. The steps up to waitIdle() rely on this transfer
    // still being open.
    answer("EDDT", Response::hanging());
    form->Command33_Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 5000));
    ASSERT_TRUE(form->metarBusy());

    // A caption that the fetch would not set by itself, so that any change to it shows.
    form->setWindowTitle(QStringLiteral("Contact Tegel Tower on 124.52"));
    bool ran = false;
    // The callback has run by the time getmetar() returns, with no event loop in between. A caller
    // that is turned away because of a running round still gets its turn.
    form->getmetar([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(caption(), QStringLiteral("Contact Tegel Tower on 124.52"));

    // The tenth tick fetches nothing now and applies the wind rule to the previous values.
    form->comb();
    // Ten ticks bring the counter round to 0. EDDT was stored with 090, so the rule turns the view
    // from "2x" to "0x" without new weather.
    for (int i = 0; i < 10; ++i)
        form->Timer1_Timer();
    EXPECT_EQ(view(), "0x");
    EXPECT_EQ(form->minuteCount, 0);

    // A direction button shows its view and gets its caption back at once.
    form->Command43_Click();
    // The button's view stands although the stored wind of 090 would give "0x".
    EXPECT_EQ(view(), "2x");
    EXPECT_EQ(caption(), QStringLiteral("Contact Tegel Tower on 124.52"));

    ASSERT_TRUE(waitIdle());
    // The hanging request and the two after it. Neither the second getmetar(), the tenth tick nor
    // the button added one.
    EXPECT_EQ(server.requests().size(), 3);
    EXPECT_EQ(at(Airport::EDDT), (AirportWeather{"090", "05", "1020"})); // timed out: kept
    EXPECT_EQ(at(Airport::EDDI), (AirportWeather{"270", "10", "1013"}));
}

// Each row first stores good values, then lets EDDT alone fail. EDDT has to keep 260 10 1013, EDDI
// has to take its new report, and a later sound answer has to be accepted again.
TEST_F(WeatherFormTest, AFailedTransferKeepsThatAirportsValuesAndThePanelWorks) {
    const char* eddi = "EDDI 211350Z 09005KT Q1030";
    const char* eddb = "EDDB 211350Z 25012KT Q1011";
    const Response hang = Response::hanging();
    Response bigNoLength{200, QByteArray(100 * 1024, 'A')};
    // With the length left out, the excess shows only while the body is being received.
    bigNoLength.omitLength = true;
    // The server error carries a readable report with 09099KT and Q0999. If the status were
    // ignored, these values would turn up in the row of EDDT.
    const struct {
        const char* name;
        Response eddt;
    } cases[] = {
        {"server error", {500, "EDDT 211350Z 09099KT Q0999"}},
        {"html error page", {200, "<html><body><h1>Service unavailable</h1></body></html>"}},
        {"NIL", {200, "METAR EDDT 211350Z NIL="}},
        {"hang past the timeout", hang},
        {"oversized body", {200, QByteArray(100 * 1024, 'Q')}},
        {"oversized body without a length", bigNoLength},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeForm(server.url(QString::fromLatin1(kPath) + "{icao}"));
        answerAll("EDDT 211350Z 26010KT Q1013", eddi, eddb);
        form->getmetar();
        ASSERT_TRUE(waitIdle());
        // The baseline has to be in place, or the check for kept values further down would prove
        // nothing.
        ASSERT_EQ(at(Airport::EDDT), (AirportWeather{"260", "10", "1013"}));

        answer("EDDT", c.eddt);
        // New values for EDDI show that the round went on after the failure; the old ones could
        // not tell that.
        answer("EDDI", {200, "EDDI 211350Z 10004KT Q1031"});
        // The round ends with the panel's own caption, not with the one it found at its start.
        form->setWindowTitle(QStringLiteral("something else"));
        form->getmetar();
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(at(Airport::EDDT), (AirportWeather{"260", "10", "1013"}));
        EXPECT_EQ(at(Airport::EDDI), (AirportWeather{"100", "04", "1031"}));
        // The old values of EDDT stand next to the new ones of EDDI: 260 10 1013, then 100 04
        // 1031, then the unchanged 250 12 1011.
        EXPECT_EQ(text("Text3"), QStringLiteral("260101013 / 100041031 / 250121011"));
        EXPECT_EQ(caption(), QStringLiteral("Berlin Pult"));

        // The panel keeps working: the next fetch with a sound answer takes it.
        answer("EDDT", {200, "EDDT 211350Z 30008KT Q1018"});
        form->Command33_Click();
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(at(Airport::EDDT), (AirportWeather{"300", "08", "1018"}));
    }
}

// Fields are kept one by one, not by report. With /////KT and Q1008 the wind stays 250 12 and the
// pressure becomes 1008; with 09004KT and Q//// it is the other way round.
TEST_F(WeatherFormTest, AFieldTheNewReportDoesNotGiveKeepsItsLastGoodValue) {
    const AirportWeather good{"250", "12", "1011"};
    const struct {
        const char* name;
        QByteArray eddb;
        // The weather expected after the second round, mixed from the good values and what the new
        // report gives. The report of another station gives nothing, so its row expects good
        // unchanged.
        AirportWeather then;
    } cases[] = {
        {"wind sensor out", "METAR EDDB 211420Z AUTO /////KT 9999 Q1008", {"250", "12", "1008"}},
        {"pressure sensor out", "METAR EDDB 211420Z AUTO 09004KT 9999 Q////", {"090", "04", "1011"}},
        {"control byte in the wind group", "EDDB 211420Z 090\x01" "04KT 9999 Q1008",
         {"250", "12", "1008"}},
        {"control byte in the pressure group", "EDDB 211420Z 09004KT 9999 Q10\x1b" "08",
         {"090", "04", "1011"}},
        {"direction 999", "EDDB 211420Z 99999KT 9999 Q1008", {"250", "12", "1008"}},
        {"direction 400", "EDDB 211420Z 40010KT 9999 Q1008", {"250", "12", "1008"}},
        {"direction 360 is one", "EDDB 211420Z 36010KT 9999 Q1008", {"360", "10", "1008"}},
        {"another station's report", "METAR LFPG 211420Z 09030KT 9999 Q0990", good},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeForm(server.url(QString::fromLatin1(kPath) + "{icao}"));
        // Tegel and Tempelhof have no report of their own and borrow Schoenefeld's.
        answer("EDDT", {404, "unknown station"});
        answer("EDDI", {404, "unknown station"});
        answer("EDDB", {200, "EDDB 211350Z 25012KT 9999 Q1011"});
        form->getmetar();
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(at(Airport::EDDB), good);

        answer("EDDB", {200, c.eddb});
        form->getmetar();
        ASSERT_TRUE(waitIdle());
        // The two borrowing airports have to end with the same mixture as EDDB, kept fields
        // included.
        for (Airport a : {Airport::EDDT, Airport::EDDI, Airport::EDDB})
            EXPECT_EQ(at(a), c.then);
        form->findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(true);
        form->button("Command12")->click();
        // The phrase is built from the kept wind, so after 99999KT it still says 250 and 12 and
        // not the refused group.
        EXPECT_EQ(caption(), QString::fromStdString("Wind is " + c.then.windDir + "\u00b0 " +
                                                    c.then.windSpeed +
                                                    " kts, cleared to land RWY 25L"));
    }
}

TEST_F(WeatherFormTest, ATransferCutShortOrEndlessKeepsTheWeatherAndTheRoundGoesOn) {
    // gzip of "METAR EDDB 211420Z 09030G45KT 0800 +TSRA ... Q0990 ... RMK ..."; half of it
    // decodes to the wind 090 30 and no pressure.
    Response cutGzip{200, QByteArray::fromBase64(
        "H4sIAAAAAAACAzXLzwuCMBwF8H/l3Tv0nTnSo+byIPZjDYJuy00UyokbRP99A+n2Hu/zWqEKCVFVJRLG0oQeoJx2VKe8"
        "UaCMCBt1kwXK5kTEcRR3YvxQgmVbtseV8pygRHs5g/iKa/nnO8i2QRgsFusDXB/z6GOZ3RLgg56Mx2AXC+/ipAMG/epX"
        "Z9G59xx/3ho8nfnC2M4Z6xEcND7jZH7pSIqTvAAAAA==")};
    cutGzip.headers = {{"Content-Encoding", "gzip"}};
    // Half of the compressed bytes are sent, although they alone already decode to a readable
    // wind.
    cutGzip.cutAfter = cutGzip.body.size() / 2;
    const struct {
        const char* name;
        Response eddt;
    } cases[] = {
        {"compressed and cut short", cutGzip},
        {"endless 1-byte chunks", Response::endlessChunks()},
        {"endless headers", Response::endlessHeaders()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeForm(server.url(QString::fromLatin1(kPath) + "{icao}"));
        answerAll("EDDT 211350Z 26010KT Q1013", "EDDI 211350Z 27011KT Q1012",
                  "EDDB 211350Z 25012KT Q1011");
        form->getmetar();
        ASSERT_TRUE(waitIdle());
        answer("EDDT", c.eddt);
        // Differs from EDDI's first report in wind and pressure, so that the second round can be
        // told from the first.
        answer("EDDI", {200, "EDDI 211420Z 28011KT Q1010"});
        form->getmetar();
        ASSERT_TRUE(waitIdle());
        // If the half report were taken, the wind here would be 090 30 with the old pressure 1013.
        EXPECT_EQ(at(Airport::EDDT), (AirportWeather{"260", "10", "1013"}));
        EXPECT_EQ(at(Airport::EDDI), (AirportWeather{"280", "11", "1010"}));
        EXPECT_EQ(server.requests().last(), kPath + "EDDB");
    }
}

TEST_F(WeatherFormTest, ARefusedServiceKeepsEverythingAndEndsTheSequence) {
    // A port that was just free and has no listener any more, so the connections to it are
    // refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    makeForm(QStringLiteral("http://127.0.0.1:%1/network/metar.asp?id={icao}").arg(port));
    // Text and weather are put in by hand, since no fetch against this port could fill them.
    static_cast<QLineEdit*>(form->control("Text2"))->setText(QStringLiteral("EDDB earlier"));
    form->weather = {AirportWeather{"260", "10", "1013"}, AirportWeather{"270", "11", "1012"},
                     AirportWeather{"250", "12", "1011"}};
    bool ended = false;
    // The end is awaited through the callback, which has to come even when the three transfers
    // have failed.
    form->getmetar([&] { ended = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 15000));
    EXPECT_EQ(at(Airport::EDDB), (AirportWeather{"250", "12", "1011"}));
    EXPECT_EQ(text("Text2"), QStringLiteral("EDDB earlier"));
    // Text3 is written again from the stored weather at the end of a round, so it shows the values
    // set by hand although no report came.
    EXPECT_EQ(text("Text3"), QStringLiteral("260101013 / 270111012 / 250121011"));
    EXPECT_EQ(caption(), QStringLiteral("Berlin Pult"));
}

TEST_F(WeatherFormTest, ClosedStationsTakeSchoenefeldsWeather) {
    // Two ways of having no report: a success with an empty body for EDDT and an error status for
    // EDDI. Both lead to borrowing.
    answer("EDDT", {200, ""});
    answer("EDDI", {404, "unknown station"});
    answer("EDDB", {200, "METAR EDDB 211350Z 27015G25KT 9999 Q1008"});
    form->Timer2_Timer();
    ASSERT_TRUE(waitIdle());
    const AirportWeather eddb{"270", "15", "1008"};
    EXPECT_EQ(at(Airport::EDDT), eddb);
    EXPECT_EQ(at(Airport::EDDI), eddb);
    EXPECT_EQ(view(), "2x"); // the Tegel wind rule works on the nearest weather
    EXPECT_EQ(text("Text3"), QStringLiteral("270151008 / 270151008 / 270151008"));

    // They follow Schoenefeld's next report.
    answer("EDDB", {200, "METAR EDDB 211400Z 08006KT 9999 Q1009"});
    // The first nine ticks just count; the tenth starts the fetch.
    for (int i = 0; i < 10; ++i)
        form->Timer1_Timer();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(at(Airport::EDDT), (AirportWeather{"080", "06", "1009"}));
    // The borrowed 080 is now the wind of Tegel too, and it turns the view from "2x" to "0x".
    EXPECT_EQ(view(), "0x");
}

TEST_F(WeatherFormTest, TheFirstFetchSetsTheViewAndTheFocus) {
    // 180 is the lowest direction that still counts as westerly, so the view has to become "2x".
    answerAll("EDDT 211350Z 18010KT Q1013", "EDDI 211350Z 18010KT Q1013",
              "EDDB 211350Z 18010KT Q1013");
    form->show();
    // Until the first round no wind has been applied, so both sub-columns are shown and the runway
    // labels are hidden.
    EXPECT_EQ(view(), "all");
    EXPECT_TRUE(form->label("Label3")->isHidden());
    form->Timer2_Timer();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(view(), "2x");
    EXPECT_EQ(caption(), QStringLiteral("Berlin Pult"));
    EXPECT_EQ(form->focusWidget(), form->button("Command19"));
    // The fixture had already stopped this timer, so the check is that Timer2_Timer() does not
    // start it again.
    EXPECT_FALSE(form->Timer2.isActive());
}

TEST_F(WeatherFormTest, EveryTenthTickFetchesAndAppliesTheWindRule) {
    answerAll("EDDT 211350Z 27010KT Q1013", "EDDI 211350Z 27010KT Q1013",
              "EDDB 211350Z 27010KT Q1013");
    form->Command42_Click(); // "0" with a westerly wind
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(view(), "0x"); // the chosen view stays
    // These ticks raise the counter and leave fetch and view alone, so the view chosen by hand
    // lasts until the tenth.
    for (int i = 1; i <= 9; ++i) {
        form->Timer1_Timer();
        EXPECT_EQ(form->minuteCount, i);
        EXPECT_FALSE(form->metarBusy());
    }
    // Still the three requests of the button's own round.
    EXPECT_EQ(server.requests().size(), 3);
    EXPECT_EQ(view(), "0x");
    form->Timer1_Timer();
    // The counter goes back to 0 as soon as the fetch is started, not when it ends.
    EXPECT_EQ(form->minuteCount, 0);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(server.requests().size(), 6);
    // The automatic round ends with the wind rule, so 270 replaces the view that the button had
    // chosen.
    EXPECT_EQ(view(), "2x");
}

// Where the wind decides, the row starts from the opposite view, so a rule that did nothing would
// fail. With VRB or an empty direction the view before has to stay, whichever it was.
TEST_F(WeatherFormTest, TheWindRuleAtTheEdgesOfTheWesterlySector) {
    const struct {
        const char* dir;
        const char* from; // the view before
        const char* view;
    } cases[] = {
        {"180", "0x", "2x"}, {"270", "0x", "2x"}, {"360", "0x", "2x"},
        {"000", "2x", "0x"}, {"090", "2x", "0x"}, {"179", "2x", "0x"},
        {"VRB", "2x", "2x"}, {"VRB", "all", "all"}, {"", "0x", "0x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dir) + " from " + c.from);
        const std::string from = c.from;
        // Sets the starting view directly: coma() gives "0x", comb() gives "2x" and comc() shows
        // both sub-columns.
        from == "0x" ? form->coma() : from == "2x" ? form->comb() : form->comc();
        // Index 0 is EDDT, the airport whose wind the rule reads. Writing it directly does without
        // a fetch.
        form->weather[0].windDir = c.dir;
        form->windRule();
        EXPECT_EQ(view(), c.view);
    }
}

TEST_F(WeatherFormTest, DirectionButtonsFetchUnderTheirCaptionAndPutTheOldOneBack) {
    answerAll("EDDT 211350Z 09010KT Q1013", "EDDI 211350Z 09010KT Q1013",
              "EDDB 211350Z 09010KT Q1013");
    form->show();
    form->findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(true);
    form->button("Command26")->click(); // a display-only phrase in the caption
    const QString phrase = QStringLiteral("Contact Tegel Tower on 124.52");
    ASSERT_EQ(caption(), phrase);

    const struct {
        const char* button;
        const char* view;
    } cases[] = {{"Command43", "2x"}, {"Command42", "0x"}, {"Command44", "all"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // The 200 ms give time to see the fetch caption; the checks right after the click run
        // before the answer can arrive.
        answer("EDDT", Response(200, "EDDT 211350Z 09010KT Q1013").delayed(200));
        // Puts the focus on another button first, so that finding it on Command19 afterwards shows
        // that the round moved it.
        form->button("Command1")->setFocus();
        form->button(c.button)->click();
        // The view changes within the click, before any report has come.
        EXPECT_EQ(view(), c.view);
        EXPECT_EQ(caption(), kFetchCaption);
        ASSERT_TRUE(waitIdle());
        // The phrase that stood there before the click comes back, not the panel's own caption as
        // after a plain fetch.
        EXPECT_EQ(caption(), phrase);
        EXPECT_EQ(view(), c.view); // no wind rule after a direction button
        EXPECT_EQ(form->focusWidget(), form->button("Command19"));
    }
    // Three buttons with three airports each make nine; the phrase button at the start sent no
    // request.
    EXPECT_EQ(server.requests().size(), 9);
}

} // namespace
