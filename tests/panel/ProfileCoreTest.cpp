// SPDX-License-Identifier: MIT
// The panel filled in from a profile of another airport set, driven through the core.
#include "CoreHarness.h"
#include "ProfileFile.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

#ifndef PULT_NORTH_PROFILE
#error "PULT_NORTH_PROFILE must name tests/support/north.toml"
#endif

// Drives the panel core with a profile of two airports, Hamburg (EDDH, weather[0]) and Bremen
// (EDDW, weather[1]), to show that captions, phrases, fetches and the wind rule follow the
// profile. Each test gets a fresh harness from SetUp, presses buttons or calls timer handlers, and
// reads the result from the recording view. Scripted answers must be set before a fetch starts,
// and waitIdle must finish it before anything is checked. The names below are the third row's
// buttons, which this two-row profile has to keep hidden.
const char* const kRowThree[] = {"Command22", "Command20", "Command17", "Command14", "Command39",
                                 "Command36", "Command9",  "Command12", "Command5",  "Command6"};

class ProfileCore : public ::testing::Test {
protected:
    // A pointer, because the harness can be built only after the profile has been read.
    std::unique_ptr<CoreHarness> h;

    void SetUp() override {
        // Hamburg and Bremen: two rows, no borrowing, a westerly sector that wraps past north.
        const ProfileFileResult r = readProfileFile(PULT_NORTH_PROFILE);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test gets to
        // use a null `h`.
        ASSERT_TRUE(r.profile) << (r.errors.empty() ? "" : r.errors.front());
        h = std::make_unique<CoreHarness>(*r.profile);
    }
    PanelCore& core() { return *h->core; }
    // Returns the window title, which is where the core shows the phrase once the tests have
    // called tick(true).
    std::string pressShown(const char* name) {
        core().click(name);
        return h->view.title;
    }
    // True only if the view and the core agree that the control is shown.
    bool shown(const char* name) const { return h->view.shown(name) && h->core->isShown(name); }
};

TEST_F(ProfileCore, CaptionsLabelsAndTheHiddenThirdRow) {
    EXPECT_EQ(core().savedCaption, "Nord Pult");
    EXPECT_EQ(h->view.title, "Aktive RWY's werden bestimmt durch Windrichtung in EDDW");
    const char* contacts[][2] = {{"Command26", "HAM"}, {"Command27", "BRE"}, {"Command28", "GND"},
                                 {"Command29", "APP"}, {"Command30", "CTR"}, {"Command31", "BYE"}};
    for (const auto& [name, caption] : contacts)
        EXPECT_EQ(h->view.text(name), caption) << name;
    const char* extras[][2] = {{"Command46", "5 X SBY"}, {"Command47", "QNH"},
                               {"Command49", "IDENT"},   {"Command50", "C"},
                               {"Command51", "Moin"}};
    for (const auto& [name, caption] : extras)
        EXPECT_EQ(h->view.text(name), caption) << name;
    // "Back" and the grid's column letters are the control table's: the core leaves them.
    for (const char* name : {"Command48", "Command21", "Command13", "Command16"})
        EXPECT_FALSE(h->view.texts.contains(name)) << name;
    EXPECT_EQ(findControl("Command48")->caption, "Back");
    EXPECT_EQ(findControl("Command21")->caption, "X");
    EXPECT_EQ(h->view.text("Label4"), "  09          09          09          09          09");
    EXPECT_EQ(h->view.text("Label6"), "  23          23          23          23          23");

    for (const char* name : kRowThree)
        EXPECT_FALSE(shown(name)) << name;
    EXPECT_TRUE(shown("Command25"));
    EXPECT_TRUE(shown("Command24"));
    // Every view keeps the third row hidden, buttons and labels.
    for (void (PanelCore::*view)() : {&PanelCore::coma, &PanelCore::comb, &PanelCore::comc}) {
        (core().*view)();
        for (const char* name : kRowThree)
            EXPECT_FALSE(shown(name)) << name;
        EXPECT_FALSE(shown("Label5"));
        EXPECT_FALSE(shown("Label8"));
    }
    // The loop ended in comc, so coma is called again before the remaining rows' labels and the
    // "0x" view are checked.
    core().coma();
    EXPECT_TRUE(shown("Label3"));
    EXPECT_TRUE(shown("Label4"));
    EXPECT_EQ(h->shownView(), "0x");
}

TEST_F(ProfileCore, PhrasesReadTheirRowsWeatherAndCode) {
    h->tick(true);
    // Written straight into the core, so the phrases are tested without a fetch. The two rows
    // differ in every value, which exposes a phrase that reads the wrong one.
    core().weather[0] = {"240", "12", "1008"};
    core().weather[1] = {"270", "07", "1011"};
    EXPECT_EQ(pressShown("Command13"), "EDDH wind 240° 12 kts, RWY 05 cleared for take-off");
    EXPECT_EQ(pressShown("Command23"), "taxi to RWY 23 via B, QNH 1008");
    EXPECT_EQ(pressShown("Command11"), "Wind 270° 07 kts, RWY 27 cleared to land");
    EXPECT_EQ(pressShown("Command25"), "taxi to RWY 09, QNH 1011");
    EXPECT_EQ(pressShown("Command30"), "Contact Bremen Radar on 123.925");
    EXPECT_EQ(pressShown("Command35"), "radio check EDDH");
    EXPECT_EQ(h->view.focus, "Command19");
    EXPECT_TRUE(h->desktop.ops.empty());
}

// The westerly sector here runs from 200 through north to 020, both ends included: 200, 360 and
// 020 give "2x", while 021 and 199 give "0x". Hamburg's wind stays at 090 throughout, so the view
// can only follow Bremen's.
TEST_F(ProfileCore, FetchesItsOwnAirportsAndTheirWindPicksTheView) {
    const struct {
        const char* bremenWind;
        const char* view; // which set is shown after the fetch
    } cases[] = {{"20010KT", "2x"}, {"36010KT", "2x"}, {"02010KT", "2x"},
                 {"02110KT", "0x"}, {"19910KT", "0x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bremenWind);
        h->metar.answer("EDDH", "EDDH 211350Z 09005KT Q1020");
        h->metar.answer("EDDW", std::string("EDDW 211350Z ") + c.bremenWind + " Q1018");
        // Calls the timer's handler directly, which fetches and then applies the wind rule without
        // waiting for the clock.
        core().Timer2_Timer();
        ASSERT_TRUE(h->waitIdle());
        EXPECT_EQ(h->shownView(), c.view);
    }
    // Two stations a round, and no borrowing: each row keeps its own report.
    EXPECT_EQ(h->metar.requests.size(), 2u * 5);
    EXPECT_EQ(h->metar.requests.front(), "EDDH");
    EXPECT_EQ(h->metar.requests.back(), "EDDW");
    EXPECT_EQ(core().weather[0], (AirportWeather{"090", "05", "1020", "", "", "1350Z"}));
    // Direction, speed and QNH are run together for each airport: 090, 05 and 1020 become
    // "090051020".
    EXPECT_EQ(h->view.text("Text3"), "090051020 / 199101018");
    EXPECT_EQ(h->view.text("Text2"), "EDDW 211350Z 19910KT Q1018");
    EXPECT_EQ(h->view.title, "Nord Pult");

    // A station without a report stays empty: nobody lends to it.
    h->metar.fail("EDDH", {FetchFailure::Kind::HttpStatus, 404});
    // Emptied by hand because a failed transfer keeps the old values, which would hide whether
    // something was borrowed. EDDW still answers in this round, so a lender would be there.
    core().weather[0] = {};
    core().click("Command33");
    ASSERT_TRUE(h->waitIdle());
    EXPECT_EQ(core().weather[0], AirportWeather{});

    // The direction buttons fetch under the profile's codes.
    h->metar.answer("EDDH", "EDDH 211350Z 09005KT Q1020");
    core().click("Command44");
    EXPECT_EQ(h->view.title, "Get METAR for EDDH / EDDW");
    ASSERT_TRUE(h->waitIdle());
    EXPECT_EQ(h->view.title, "Nord Pult");
}

} // namespace
