// SPDX-License-Identifier: MIT
// The panel's weather through the core: the fetch sequence, the direction views and the refresh
// schedule, with scripted answers and a clock the test moves.
#include "BuiltinProfile.h"
#include "CoreHarness.h"
#include "PrintWeather.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;
using Kind = FetchFailure::Kind;

// Tests when the panel fetches weather, what a fetch stores and shows, and when the wind changes
// the view. Answers are scripted per airport and the clock moves only by the test's hand, so a
// test sets the answers, starts a fetch by clock, button or direct call, waits for idle and then
// reads weather, view and caption. A round asks EDDT, EDDI and EDDB one after the other. Failed or
// unreadable answers must leave earlier values in place, and an airport without a report of its
// own takes Schoenefeld's.
const char* const kStartupCaption = "Aktive RWY's werden bestimmt durch Windrichtung inTegel ";
const char* const kFetchCaption = "Get METAR for EDDT / EDDI / EDDB";
const char* const kTegelContact = "Contact Tegel Tower on 124.52";

class WeatherSchedule : public ::testing::Test {
protected:
    std::unique_ptr<CoreHarness> h;
    // The zero point for runUntil. It belongs to the current harness's clock, so it has to be read
    // again whenever the harness is replaced.
    ManualClock::time_point started;

    void SetUp() override { restart(); }
    /// A fresh panel, just created: its timers start now.
    void restart() {
        h = std::make_unique<CoreHarness>(builtinProfile());
        started = h->clock.now();
    }
    PanelCore& core() { return *h->core; }
    void answerAll(const char* eddt, const char* eddi, const char* eddb) {
        h->metar.answer("EDDT", eddt);
        h->metar.answer("EDDI", eddi);
        h->metar.answer("EDDB", eddb);
    }
    // Runs a whole round, with no wind rule after it. ASSERT_TRUE needs a void function and leaves
    // only this helper when it fails.
    void fetch() {
        core().getmetar();
        ASSERT_TRUE(h->waitIdle());
    }
    /// Moves the clock on to `since` after the panel's creation.
    void runUntil(std::chrono::milliseconds since) {
        // Advances by the difference, so times in the tests count from the panel's creation
        // however much time has already passed. `since` must not lie before the current moment.
        h->clock.advance(int((started + since - h->clock.now()) / 1ms));
    }
    AirportWeather at(Airport a) const { return weatherOf(h->core->weather, a); }
    std::string view() const { return h->shownView(); }
    const std::string& caption() const { return h->view.title; }
    std::string text(const char* name) const { return h->view.text(name); }
    std::size_t requests() const { return h->metar.requests.size(); }
};

TEST_F(WeatherSchedule, TheFirstFetchComesAfterTwoSecondsAndSetsTheViewAndTheFocus) {
    answerAll("EDDT 211350Z 18010KT Q1013", "EDDI 211350Z 18010KT Q1013",
              "EDDB 211350Z 18010KT Q1013");
    EXPECT_EQ(view(), "all");
    EXPECT_FALSE(h->view.shown("Label3"));
    EXPECT_EQ(caption(), kStartupCaption);
    // One millisecond before the two seconds are up, to pin the limit from both sides.
    runUntil(1999ms);
    EXPECT_EQ(requests(), 0u);
    runUntil(2000ms);
    // One request and not three: the next airport is asked only when the transfer before it has
    // ended.
    EXPECT_EQ(requests(), 1u);
    ASSERT_TRUE(h->waitIdle());
    // Wind 180 is the first direction of the westerly sector, hence "2x".
    EXPECT_EQ(view(), "2x");
    EXPECT_EQ(caption(), "Berlin Pult");
    EXPECT_EQ(h->view.focus, "Command19");

    // Once only: nothing more is fetched before the tenth minute.
    runUntil(599999ms);
    EXPECT_EQ(requests(), 3u);
    // Nine full minutes have passed by 599999 ms; the tenth tick is still one millisecond away.
    EXPECT_EQ(core().minuteCount, 9);
}

TEST_F(WeatherSchedule, EveryTenthMinuteFetchesAndAppliesTheWindRule) {
    answerAll("EDDT 211350Z 27010KT Q1013", "EDDI 211350Z 27010KT Q1013",
              "EDDB 211350Z 27010KT Q1013");
    runUntil(2000ms);
    ASSERT_TRUE(h->waitIdle());
    ASSERT_EQ(view(), "2x");
    core().click("Command42"); // "0" with a westerly wind
    ASSERT_TRUE(h->waitIdle());
    EXPECT_EQ(view(), "0x"); // the chosen view stays
    // Three requests from the first fetch and three from the button.
    EXPECT_EQ(requests(), 6u);
    for (int i = 1; i <= 9; ++i) {
        SCOPED_TRACE(i);
        // Looks at both sides of each tick: for i = 1 the count is 0 at 59999 ms and 1 at 60000
        // ms.
        runUntil(i * 60000ms - 1ms);
        EXPECT_EQ(core().minuteCount, i - 1);
        runUntil(i * 60000ms);
        EXPECT_EQ(core().minuteCount, i);
        EXPECT_FALSE(core().metarBusy());
    }
    EXPECT_EQ(requests(), 6u);
    EXPECT_EQ(view(), "0x");
    runUntil(600000ms);
    // The tenth tick sets the count back to 0 and starts a fetch, so the cycle begins again.
    EXPECT_EQ(core().minuteCount, 0);
    EXPECT_TRUE(core().metarBusy());
    ASSERT_TRUE(h->waitIdle());
    EXPECT_EQ(requests(), 9u);
    // The view chosen by button lasted until now; the scheduled fetch applies the wind rule again,
    // and 270 brings back "2x".
    EXPECT_EQ(view(), "2x");
}

TEST_F(WeatherSchedule, AFetchFillsTheFieldsTheTextBoxesAndPutsTheCaptionBack) {
    answerAll("METAR EDDT 211350Z 26010KT 9999 Q1013=", "EDDI 211350Z 09005KT Q1030",
              "METAR EDDB 211350Z VRB03KT CAVOK Q1021\r\n\x07");
    ASSERT_EQ(caption(), kStartupCaption);
    core().click("Command33");
    // Each airport is stored before the next transfer starts; the caption waits for the end.
    h->clock.advance(h->metar.transferMs);
    ASSERT_EQ(h->metar.requests, (std::vector<std::string>{"EDDT", "EDDI"}));
    EXPECT_EQ(at(Airport::EDDT), (AirportWeather{"260", "10", "1013", "", "", "1350Z"}));
    EXPECT_EQ(at(Airport::EDDI), AirportWeather{});
    EXPECT_EQ(caption(), kStartupCaption);
    ASSERT_TRUE(h->waitIdle());

    EXPECT_EQ(h->metar.requests, (std::vector<std::string>{"EDDT", "EDDI", "EDDB"}));
    EXPECT_EQ(at(Airport::EDDI), (AirportWeather{"090", "05", "1030", "", "", "1350Z"}));
    EXPECT_EQ(at(Airport::EDDB), (AirportWeather{"VRB", "03", "1021", "", "", "1350Z"}));
    EXPECT_EQ(text("Text3"), "260101013 / 090051030 / VRB031021");
    // The box shows the report of the last airport asked. The three control bytes at its end
    // appear as two spaces.
    EXPECT_EQ(text("Text2"), "METAR EDDB 211350Z VRB03KT CAVOK Q1021  ");
    EXPECT_EQ(caption(), core().savedCaption);
    EXPECT_EQ(caption(), "Berlin Pult");

    // The phrases carry the new values.
    h->tick(true);
    core().click("Command10");
    EXPECT_EQ(caption(), "Wind is 260° 10 kts, cleared to land RWY 26R");
}

// While a transfer hangs, no second round may start. Callers still get their follow-up action,
// which then works on the values from the round before.
TEST_F(WeatherSchedule, TheBusyCheckChangesNothingAndTheWindRuleReadsThePreviousValues) {
    answerAll("EDDT 211350Z 09005KT Q1020", "EDDI 211350Z 27010KT Q1013",
              "EDDB 211350Z 27010KT Q1013");
    fetch();
    // Emptied so that the counts below cover the hanging round alone.
    h->metar.requests.clear();
    h->metar.hanging.insert("EDDT");
    core().click("Command33");
    ASSERT_EQ(requests(), 1u);
    ASSERT_TRUE(core().metarBusy());

    h->view.setCaption(kTegelContact);
    bool ran = false;
    core().getmetar([&] { ran = true; });
    // When busy, getmetar calls back at once and leaves caption and requests alone.
    EXPECT_TRUE(ran);
    EXPECT_EQ(caption(), kTegelContact);
    EXPECT_EQ(requests(), 1u);

    // The tenth tick fetches nothing now and applies the wind rule to the previous values.
    core().comb();
    // comb has set "2x", so the change to "0x" has to come from the wind rule reading Tegel's
    // earlier 090.
    for (int i = 0; i < 10; ++i)
        core().Timer1_Timer();
    EXPECT_EQ(view(), "0x");
    EXPECT_EQ(core().minuteCount, 0);

    // A direction button shows its view and gets its caption back at once.
    core().click("Command43");
    EXPECT_EQ(view(), "2x");
    EXPECT_EQ(caption(), kTegelContact);
    EXPECT_EQ(requests(), 1u);

    h->metar.release(); // the hanging transfer times out
    ASSERT_TRUE(h->waitIdle());
    // The timeout ends one transfer and not the round: EDDI and EDDB follow, which makes 1 + 2 =
    // 3.
    EXPECT_EQ(requests(), 3u);
    // Timed out: kept.
    EXPECT_EQ(at(Airport::EDDT), (AirportWeather{"090", "05", "1020", "", "", "1350Z"}));
    EXPECT_EQ(at(Airport::EDDI), (AirportWeather{"270", "10", "1013", "", "", "1350Z"}));
}

TEST_F(WeatherSchedule, AFailedTransferKeepsThatAirportsValuesAndTheRoundGoesOn) {
    // A FetchResult holds either a body or a failure. The cases need both, because an answer that
    // arrives may still contain no report.
    auto body = [](const char* b) { return FetchResult{b, std::nullopt}; };
    auto failure = [](FetchFailure f) { return FetchResult{std::nullopt, f}; };
    // What the source hands over for each: its own tests make these out of real answers.
    const struct {
        const char* name;
        FetchResult eddt;
    } cases[] = {
        {"server error", failure({Kind::HttpStatus, 500})},
        {"html error page", body("<html><body><h1>Service unavailable</h1></body></html>")},
        {"NIL", body("METAR EDDT 211350Z NIL=")},
        {"hang past the timeout", failure({Kind::TimedOut, 3})},
        {"oversized body, announced or not", failure({Kind::TooLarge})},
        {"compressed and cut short", failure({Kind::CutShort})},
        {"endless 1-byte chunks", failure({Kind::TooLarge})},
        {"endless headers", failure({Kind::TimedOut, 3})},
        {"empty body", body("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new panel for each case, so that no values are carried over from the case before.
        restart();
        answerAll("EDDT 211350Z 26010KT Q1013", "EDDI 211350Z 09005KT Q1030",
                  "EDDB 211350Z 25012KT Q1011");
        fetch();
        ASSERT_EQ(at(Airport::EDDT), (AirportWeather{"260", "10", "1013", "", "", "1350Z"}));

        h->metar.answers["EDDT"] = c.eddt;
        // New values for EDDI show that the round went on after EDDT had failed.
        h->metar.answer("EDDI", "EDDI 211350Z 10004KT Q1031");
        h->view.setCaption("something else");
        fetch();
        EXPECT_EQ(at(Airport::EDDT), (AirportWeather{"260", "10", "1013", "", "", "1350Z"}));
        EXPECT_EQ(at(Airport::EDDI), (AirportWeather{"100", "04", "1031", "", "", "1350Z"}));
        // Mixes old and new: EDDT's kept 260/10/1013 stands beside EDDI's fresh 100/04/1031.
        EXPECT_EQ(text("Text3"), "260101013 / 100041031 / 250121011");
        EXPECT_EQ(text("Text2"), "EDDB 211350Z 25012KT Q1011");
        EXPECT_EQ(caption(), "Berlin Pult");
        EXPECT_EQ(h->metar.requests.back(), "EDDB");

        // The panel keeps working: the next fetch with a sound answer takes it.
        h->metar.answer("EDDT", "EDDT 211350Z 30008KT Q1018");
        core().click("Command33");
        ASSERT_TRUE(h->waitIdle());
        EXPECT_EQ(at(Airport::EDDT), (AirportWeather{"300", "08", "1018", "", "", "1350Z"}));
    }
}

// With all three transfers failing, the round still asks each airport, runs the callback and
// restores the caption.
TEST_F(WeatherSchedule, ARefusedServiceKeepsEverythingAndEndsTheSequence) {
    for (const char* code : {"EDDT", "EDDI", "EDDB"})
        h->metar.fail(code, {Kind::NetworkError});
    h->view.setText("Text2", "EDDB earlier");
    core().weather = {AirportWeather{"260", "10", "1013"}, AirportWeather{"270", "11", "1012"},
                      AirportWeather{"250", "12", "1011"}};
    bool ended = false;
    core().getmetar([&] { ended = true; });
    ASSERT_TRUE(h->waitIdle());
    EXPECT_TRUE(ended);
    EXPECT_EQ(requests(), 3u);
    EXPECT_EQ(at(Airport::EDDT), (AirportWeather{"260", "10", "1013"}));
    EXPECT_EQ(at(Airport::EDDB), (AirportWeather{"250", "12", "1011"}));
    EXPECT_EQ(text("Text2"), "EDDB earlier");
    // Text3 is written again from the kept values, although no report came in; Text2 keeps its old
    // text.
    EXPECT_EQ(text("Text3"), "260101013 / 270111012 / 250121011");
    EXPECT_EQ(caption(), "Berlin Pult");
}

TEST_F(WeatherSchedule, AFieldTheNewReportDoesNotGiveKeepsItsLastGoodValue) {
    const AirportWeather good{"250", "12", "1011", "", "", "1350Z"};
    const struct {
        const char* name;
        // A std::string because one case contains a NUL, at which a plain pointer would end. Its
        // literal is passed with its length, 17 + 15 = 32 bytes. Splitting literals after \x01 and
        // \x1b keeps the digits that follow out of the escape.
        std::string eddb;
        // The weather expected after the second fetch. With the wind sensor out, 250/12 stays from
        // the first report, while QNH 1008 and time 1420Z are new.
        AirportWeather then;
    } cases[] = {
        {"wind sensor out", "METAR EDDB 211420Z AUTO /////KT 9999 Q1008",
         {"250", "12", "1008", "", "", "1420Z"}},
        {"pressure sensor out", "METAR EDDB 211420Z AUTO 09004KT 9999 Q////",
         {"090", "04", "1011", "", "", "1420Z"}},
        // A report with a field's group that cannot be read is taken not at all: its wind
        // and its QNH are not mixed with those of the report before.
        {"control byte in the wind group",
         "EDDB 211420Z 090\x01"
         "04KT 9999 Q1008",
         good},
        {"NUL in the wind group",
         std::string("EDDB 211420Z 090\0"
                     "04KT 9999 Q1008",
                     32),
         good},
        {"control byte in the pressure group",
         "EDDB 211420Z 09004KT 9999 Q10\x1b"
         "08",
         good},
        {"direction 999", "EDDB 211420Z 99999KT 9999 Q1008", good},
        {"direction 400", "EDDB 211420Z 40010KT 9999 Q1008", good},
        {"a time group that cannot be", "EDDB 321420Z 09004KT 9999 Q1008", good},
        {"an older report", "EDDB 211320Z 09004KT 9999 Q1008", good},
        {"direction 360 is one", "EDDB 211420Z 36010KT 9999 Q1008",
         {"360", "10", "1008", "", "", "1420Z"}},
        {"another station's report", "METAR LFPG 211420Z 09030KT 9999 Q0990", good},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // Tegel and Tempelhof have no report of their own and borrow Schoenefeld's.
        h->metar.fail("EDDT", {Kind::HttpStatus, 404});
        h->metar.fail("EDDI", {Kind::HttpStatus, 404});
        h->metar.answer("EDDB", "EDDB 211350Z 25012KT 9999 Q1011");
        fetch();
        ASSERT_EQ(at(Airport::EDDB), good);

        h->metar.answer("EDDB", c.eddb);
        fetch();
        // EDDT and EDDI borrow EDDB's weather, so they must show the same merged or unchanged
        // values.
        for (Airport a : {Airport::EDDT, Airport::EDDI, Airport::EDDB})
            EXPECT_EQ(at(a), c.then);
        h->tick(true);
        core().click("Command12");
        EXPECT_EQ(caption(), "Wind is " + c.then.windDir + "° " + c.then.windSpeed +
                                 " kts, cleared to land RWY 25L");
    }
}

// An empty body and a 404 both count as having no report. In the failed-transfer test an empty
// body kept EDDT's values because it had a report of its own from before; here there is none, so
// Schoenefeld's weather is taken whole, gusts included.
TEST_F(WeatherSchedule, ClosedStationsTakeSchoenefeldsWeather) {
    h->metar.answer("EDDT", "");
    h->metar.fail("EDDI", {Kind::HttpStatus, 404});
    h->metar.answer("EDDB", "METAR EDDB 211350Z 27015G25KT 9999 Q1008");
    runUntil(2000ms);
    ASSERT_TRUE(h->waitIdle());
    const AirportWeather eddb{"270", "15", "1008", "25", "", "1350Z"};
    EXPECT_EQ(at(Airport::EDDT), eddb);
    EXPECT_EQ(at(Airport::EDDI), eddb);
    EXPECT_EQ(view(), "2x"); // the Tegel wind rule works on the nearest weather
    EXPECT_EQ(text("Text3"), "270151008 / 270151008 / 270151008");

    // They follow Schoenefeld's next report.
    h->metar.answer("EDDB", "METAR EDDB 211400Z 08006KT 9999 Q1009");
    runUntil(600000ms);
    ASSERT_TRUE(h->waitIdle());
    // The earlier gust of 25 must be gone, as the new report gives a wind without gusts.
    EXPECT_EQ(at(Airport::EDDT), (AirportWeather{"080", "06", "1009", "", "", "1400Z"}));
    EXPECT_EQ(at(Airport::EDDI), (AirportWeather{"080", "06", "1009", "", "", "1400Z"}));
    EXPECT_EQ(view(), "0x");
}

// The sector runs from 180 to 360, both included. 360 and 000 are both north, yet 360 gives "2x"
// and 000 gives "0x". VRB or an empty direction leaves the view as it was.
TEST_F(WeatherSchedule, TheWindRuleAtTheEdgesOfTheWesterlySector) {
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
        // Numeric directions start from the opposite view, so a rule that did nothing would fail
        // those cases.
        from == "0x" ? core().coma() : from == "2x" ? core().comb() : core().comc();
        ASSERT_EQ(view(), from);
        core().weather[0].windDir = c.dir;
        core().windRule();
        EXPECT_EQ(view(), c.view);
    }
}

TEST_F(WeatherSchedule, DirectionButtonsFetchUnderTheirCaptionAndPutTheOldOneBack) {
    answerAll("EDDT 211350Z 09010KT Q1013", "EDDI 211350Z 09010KT Q1013",
              "EDDB 211350Z 09010KT Q1013");
    h->tick(true);
    core().click("Command26"); // a display-only phrase in the caption
    ASSERT_EQ(caption(), kTegelContact);

    const struct {
        const char* button;
        const char* view;
    } cases[] = {{"Command43", "2x"}, {"Command42", "0x"}, {"Command44", "all"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Puts the focus elsewhere first; otherwise a focus left on Command19 by the previous case
        // would pass the check below.
        h->view.focus = "Command1";
        core().click(c.button);
        EXPECT_EQ(view(), c.view);
        EXPECT_EQ(caption(), kFetchCaption);
        ASSERT_TRUE(core().metarBusy());
        ASSERT_TRUE(h->waitIdle());
        EXPECT_EQ(caption(), kTegelContact);
        // All reports say 090, for which the wind rule would choose "0x". That "2x" and "all"
        // remain shows it was not applied.
        EXPECT_EQ(view(), c.view); // no wind rule after a direction button
        EXPECT_EQ(h->view.focus, "Command19");
    }
    EXPECT_EQ(requests(), 9u);
}

} // namespace
