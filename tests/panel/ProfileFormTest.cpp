// SPDX-License-Identifier: MIT
// The panel filled in from a profile of another airport set, against a real HTTP server on
// loopback.
#include "Form1.h"
#include "LoopbackHttpServer.h"
#include "NullDesktop.h"
#include "ProfileFile.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

#ifndef PULT_NORTH_PROFILE
#error "PULT_NORTH_PROFILE must name tests/support/north.toml"
#endif

// Repeats the north profile checks on the real Form1 widgets, with weather fetched over HTTP from
// a loopback server. SetUp builds the form from the profile, stops both timers and shows the
// window, so nothing is fetched until a test asks for it. A test sets the server's responses,
// triggers a fetch through a handler or a button, and lets waitIdle() run the event loop until the
// form is no longer busy. Results are then read from the widgets, the window title and the form's
// weather fields. The names listed here are the third-row buttons that must stay hidden.
const char* const kRowThree[] = {"Command22", "Command20", "Command17", "Command14", "Command39",
                                 "Command36", "Command9",  "Command12", "Command5",  "Command6"};

class ProfileFormTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    NullDesktop desktop;
    LoopbackHttpServer server;
    // Declared last, so it is destroyed first, while the server, the desktop and the folder it was
    // built with still exist.
    std::unique_ptr<Form1> form;

    void SetUp() override {
        // Hamburg and Bremen: two rows, no borrowing, a westerly sector that wraps past north.
        const ProfileFileResult r = readProfileFile(PULT_NORTH_PROFILE);
        ASSERT_TRUE(r.profile) << r.errors.front();
        // The {icao} part of the address is filled in per station, which is why the server sees
        // /metar/EDDH and /metar/EDDW. The position file lies in the temporary folder, so a run
        // does not depend on an earlier one.
        form = std::make_unique<Form1>(desktop, MetarSettings{server.url("/metar/{icao}"), 3},
                                       dir.filePath(QStringLiteral("pult-coor.txt")), QString(),
                                       *r.profile);
        // With the timers stopped, the request count below depends on the tests alone; they call
        // Timer2_Timer() themselves where they need a round.
        form->Timer1.stop();
        form->Timer2.stop();
        // isVisible() is false for every child of a window that has not been shown, so shown()
        // depends on this call.
        form->show();
    }
    QPushButton* b(const char* name) { return form->button(name); }
    QString pressShown(const char* name) {
        b(name)->click();
        return form->windowTitle();
    }
    // qWaitFor processes events while it waits, which the replies need to arrive. It gives false
    // if the form is still busy after 15 seconds.
    bool waitIdle() {
        return QTest::qWaitFor([&] { return !form->metarBusy(); }, 15000);
    }
    bool shown(const char* name) { return form->control(name)->isVisible(); }
};

TEST_F(ProfileFormTest, CaptionsLabelsAndTheHiddenThirdRow) {
    EXPECT_EQ(form->savedCaption, "Nord Pult");
    EXPECT_EQ(form->windowTitle(), "Aktive RWY's werden bestimmt durch Windrichtung in EDDW");
    const char* contacts[][2] = {{"Command26", "HAM"}, {"Command27", "BRE"}, {"Command28", "GND"},
                                 {"Command29", "APP"}, {"Command30", "CTR"}, {"Command31", "BYE"}};
    for (const auto& [name, caption] : contacts)
        EXPECT_EQ(b(name)->text(), caption) << name;
    const char* extras[][2] = {{"Command46", "5 X SBY"}, {"Command47", "QNH"},
                               {"Command49", "IDENT"},   {"Command50", "C"},
                               {"Command51", "Moin"},    {"Command48", "Back"}};
    for (const auto& [name, caption] : extras)
        EXPECT_EQ(b(name)->text(), caption) << name;
    EXPECT_EQ(b("Command21")->text(), "X"); // the grid keeps its column letters
    EXPECT_EQ(form->label("Label4")->text(), "  09          09          09          09          09");
    EXPECT_EQ(form->label("Label6")->text(), "  23          23          23          23          23");

    for (const char* name : kRowThree)
        EXPECT_FALSE(shown(name)) << name;
    EXPECT_TRUE(shown("Command25"));
    EXPECT_TRUE(shown("Command24"));
    // Every view keeps the third row hidden, buttons and labels.
    for (void (Form1::*view)() : {&Form1::coma, &Form1::comb, &Form1::comc}) {
        (form.get()->*view)();
        for (const char* name : kRowThree)
            EXPECT_FALSE(shown(name)) << name;
        EXPECT_FALSE(shown("Label5"));
        EXPECT_FALSE(shown("Label8"));
    }
    // comc() was the last view in the loop; coma() brings back the one whose two label rows are
    // checked here.
    form->coma();
    EXPECT_TRUE(shown("Label3"));
    EXPECT_TRUE(shown("Label4"));
}

TEST_F(ProfileFormTest, PhrasesReadTheirRowsWeatherAndCode) {
    form->findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(true);
    // Set by hand rather than fetched. The rows differ in each field, so a phrase that takes its
    // wind or QNH from the other row fails.
    form->weather[0] = {"240", "12", "1008"};
    form->weather[1] = {"270", "07", "1011"};
    EXPECT_EQ(pressShown("Command13"), QString::fromUtf8("EDDH wind 240° 12 kts, RWY 05 cleared for take-off"));
    EXPECT_EQ(pressShown("Command23"), "taxi to RWY 23 via B, QNH 1008");
    EXPECT_EQ(pressShown("Command11"), QString::fromUtf8("Wind 270° 07 kts, RWY 27 cleared to land"));
    EXPECT_EQ(pressShown("Command25"), "taxi to RWY 09, QNH 1011");
    EXPECT_EQ(pressShown("Command30"), "Contact Bremen Radar on 123.925");
    EXPECT_EQ(pressShown("Command35"), "radio check EDDH");
    // focusWidget() names the child that holds the focus within this window, so the check does not
    // need the window to be the active one.
    EXPECT_EQ(form->focusWidget(), b("Command19"));
}

TEST_F(ProfileFormTest, FetchesItsOwnAirportsAndTheirWindPicksTheView) {
    // Both ends of the wrapping sector count as inside: 200 and 020 give "2x", and the neighbours
    // 199 and 021 give "0x".
    const struct {
        const char* bremenWind;
        const char* view; // which set is shown after the fetch
    } cases[] = {{"20010KT", "2x"}, {"36010KT", "2x"}, {"02010KT", "2x"},
                 {"02110KT", "0x"}, {"19910KT", "0x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bremenWind);
        server.setResponse("/metar/EDDH", {200, "EDDH 211350Z 09005KT Q1020"});
        server.setResponse("/metar/EDDW", {200, QByteArray("EDDW 211350Z ") + c.bremenWind + " Q1018"});
        // Called directly because SetUp stopped the timer that would otherwise do it.
        form->Timer2_Timer();
        ASSERT_TRUE(waitIdle());
        // Command16 belongs to the "2x" set and Command13 to "0x"; one must be up and the other
        // down, so a view showing both would fail. The std::string makes the comparison go by text
        // and not by pointer.
        EXPECT_EQ(shown("Command16"), std::string(c.view) == "2x");
        EXPECT_EQ(shown("Command13"), std::string(c.view) == "0x");
    }
    // Two stations a round, and no borrowing: each row keeps its own report.
    EXPECT_EQ(server.requests().size(), 2 * 5);
    EXPECT_EQ(server.requests().front(), "/metar/EDDH");
    EXPECT_EQ(server.requests().back(), "/metar/EDDW");
    EXPECT_EQ(form->weather[0], (AirportWeather{"090", "05", "1020"}));
    // The cast is unchecked, so the name must be that of a QLineEdit. The text joins each row's
    // three fields: 199, 10 and 1018 become 199101018.
    EXPECT_EQ(static_cast<QLineEdit*>(form->control("Text3"))->text(), "090051020 / 199101018");
    EXPECT_EQ(static_cast<QLineEdit*>(form->control("Text2"))->text(), "EDDW 211350Z 19910KT Q1018");
    EXPECT_EQ(form->windowTitle(), "Nord Pult");

    // A station without a report stays empty: nobody lends to it.
    server.setResponse("/metar/EDDH", {404, "no such station"});
    // Emptied first because a failed fetch keeps what was there, and the old values would look the
    // same as borrowed ones.
    form->weather[0] = {};
    form->Command33_Click();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(form->weather[0], AirportWeather{});

    // The direction buttons fetch under the profile's codes.
    server.setResponse("/metar/EDDH", LoopbackHttpServer::Response(200, "EDDH 211350Z 09005KT Q1020").delayed(300));
    // Hamburg's answer is delayed, so the fetch is still under way when its caption is read on the
    // next line.
    b("Command44")->click();
    EXPECT_EQ(form->windowTitle(), "Get METAR for EDDH / EDDW");
    ASSERT_TRUE(waitIdle());
}

} // namespace
