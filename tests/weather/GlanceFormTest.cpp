// SPDX-License-Identifier: MIT
// The weather at a glance on a real window against a real HTTP server on loopback: the tooltips
// as the user opens them, stale captions, and the time read from a clock the test sets.
#include "BuiltinProfile.h"
#include "Form1.h"
#include "LoopbackHttpServer.h"
#include "NullDesktop.h"

#include <QCheckBox>
#include <QHelpEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using Response = LoopbackHttpServer::Response;

const QByteArray kPath = "/metar?ids=";
const QColor kStaleCaption(0xa8, 0x32, 0x2a);

// The system clock of std::chrono counts in UTC, so these times compare directly with the Z times
// in the reports.
sys_seconds utc(int y, unsigned mo, unsigned d, int h, int mi) {
    return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi);
}

// The form's timers are stopped and its clock reads `now`, so time passes only when a test moves
// `now` or calls Timer1_Timer(). The desktop and the server are declared before the form and so
// outlive it.
class GlanceFormTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    NullDesktop desktop;
    LoopbackHttpServer server;
    std::unique_ptr<Form1> form;
    sys_seconds now = utc(2026, 12, 21, 14, 2);

    void SetUp() override { makeForm(builtinProfile()); }
    // Replaces the form of an earlier call, so values from earlier fetches do not carry over. The
    // timeout of 2 seconds is the one the failure text "timed out after 2 s" names.
    void makeForm(const Profile& profile) {
        form = std::make_unique<Form1>(desktop, MetarSettings{server.url(kPath + "{icao}"), 2},
                                       dir.filePath(QStringLiteral("pult-coor.txt")), QString(),
                                       profile);
        // A timer left running could fetch or change the view in the middle of a test, while
        // qWaitFor turns the event loop.
        form->Timer1.stop();
        form->Timer2.stop();
        // Reads `now` anew at each call, so a test can move the time after the form is made.
        form->weatherClock = [this] { return now; };
        form->show();
        form->comc();
    }
    void answer(const char* code, Response r) { server.setResponse(kPath + code, std::move(r)); }
    void fetch() {
        form->getmetar();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->metarBusy(); }, 15000));
    }
    /// What the user reads when the pointer rests on the button: the tooltip Qt shows.
    std::string toolTip(const char* name) {
        QPushButton* b = form->button(name);
        QHelpEvent e(QEvent::ToolTip, b->rect().center(), b->mapToGlobal(b->rect().center()));
        QToolTip::hideText();
        // sendEvent delivers the event before it returns, so the tooltip can be read straight
        // afterwards.
        QCoreApplication::sendEvent(b, &e);
        return shownToolTip();
    }
    // Reads the tooltip that is showing without opening one, which lets a test see whether an open
    // tooltip was brought up to date.
    std::string shownToolTip() {
        if (!QToolTip::isVisible())
            return "(no tooltip)";
        // The tooltip is rich text. Going through a document turns markup and entities into what
        // the user reads, and no-break spaces into plain ones, so the expected strings can be
        // written plainly.
        QTextDocument doc;
        doc.setHtml(QToolTip::text());
        return doc.toPlainText().replace(QChar::Nbsp, u' ').toStdString();
    }
    /// The automatic fetch of every tenth minute, which applies the profile's view rule.
    void tenthMinute() {
        // Ten ticks in a row include a tenth one, whatever count the form had reached before.
        for (int i = 0; i < 10; ++i)
            form->Timer1_Timer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->metarBusy(); }, 15000));
    }
    // Tells the view from one button of each set: Command13 for 0x and Command16 for 2x.
    // isHidden() asks about the button itself and does not depend on whether the window is shown.
    std::string view() const {
        const bool east = !form->button("Command13")->isHidden();
        const bool west = !form->button("Command16")->isHidden();
        return east && west ? "all" : east ? "0x" : west ? "2x" : "none";
    }
    QColor captionColour(const char* name) {
        return form->button(name)->palette().color(QPalette::ButtonText);
    }
};

// Tegel gets an empty reply and Tempelhof a 404, so both borrow Schoenefeld's report, while the
// tooltip still gives each its own reason.
TEST_F(GlanceFormTest, TooltipsSayWhatAPressTypesAndWhoseReportItIs) {
    answer("EDDT", {200, ""});
    answer("EDDI", {404, "unknown station"});
    answer("EDDB", {200, "METAR EDDB 211350Z 24015G27KT 9999 Q1008="});
    fetch();
    const qsizetype requests = server.requests().size();

    // Wind 240 is 10 degrees to the left of runway heading 250: 15 kt gives 14.8 along and 2.6
    // across, shown as 15 and 3. The gusts of 27 kt give 26.6 and 4.7, shown as 27 and 5.
    EXPECT_EQ(toolTip("Command14"), "Wind is 240° 15 kts, cleared for take-off RWY 25L\n"
                                    "headwind 15 kt, crosswind 3 kt from the left\n"
                                    "gusts 27 kt: headwind 27 kt, crosswind 5 kt from the left");
    EXPECT_EQ(toolTip("Command10"), "Wind is 240° 15 kts, cleared to land RWY 26R\n"
                                    "headwind 14 kt, crosswind 5 kt from the left\n"
                                    "gusts 27 kt: headwind 25 kt, crosswind 9 kt from the left");
    // From heading 080, wind 240 is 160 degrees to the right, so it blows from behind: 15 kt gives
    // a tailwind of 14.1 and a crosswind of 5.1. The opposite runway, 26R, has the same figures as
    // headwind from the left.
    EXPECT_EQ(toolTip("Command7"), "Wind is 240° 15 kts, cleared to land RWY 08L\n"
                                   "tailwind 14 kt, crosswind 5 kt from the right\n"
                                   "gusts 27 kt: tailwind 25 kt, crosswind 9 kt from the right");
    EXPECT_EQ(toolTip("Command20"), "taxi to RWY 25L via taxiway E, cross RWY 25R, QNH 1008");
    EXPECT_EQ(toolTip("Command36"), "Cleared for ILS RWY 25L approach, report established");
    // The angle brackets must reach the user as text; unescaped in a rich-text tooltip, they would
    // vanish as an unknown tag.
    EXPECT_EQ(toolTip("Command46"), "Set transponder to Mode <standby> !!!");
    // The age is counted from the report's own time and not from the fetch: 13:50 to 14:02 is 12
    // minutes.
    EXPECT_EQ(toolTip("Command42"), "Nur RWY's 0x anzeigen\n"
                                    "EDDT: EDDB's report (no report of its own)\n"
                                    "  last fetch failed: the reply held no report\n"
                                    "EDDI: EDDB's report (no report of its own)\n"
                                    "  last fetch failed: HTTP 404\n"
                                    "EDDB 211350Z, 12 min old\n"
                                    "  METAR EDDB 211350Z 24015G27KT 9999 Q1008=");
    EXPECT_EQ(server.requests().size(), requests); // reading them fetched nothing

    // The next report is in the tooltips at once, in one that is open too; variable wind gives
    // no components.
    toolTip("Command14");
    answer("EDDB", {200, "METAR EDDB 211420Z VRB03KT 9999 Q1009="});
    now += minutes(20);
    fetch();
    // Read without opening the tooltip again, so the new wind can only be there if the fetch
    // updated the open one.
    const std::string open = shownToolTip();
    EXPECT_EQ(open, "Wind is VRB° 03 kts, cleared for take-off RWY 25L\n"
                    "wind variable, no components");
    EXPECT_EQ(toolTip("Command14"), open);
    EXPECT_TRUE(toolTip("Command44").starts_with("Alle RWY's zeigen\nEDDT: EDDB's report"));
}

// The bad replies that hold a wind give 090 degrees and Q0999, unlike the good ones, so a value
// wrongly taken from them would show in the tooltips.
TEST_F(GlanceFormTest, AFailedFetchKeepsTheValuesAndSaysWhy) {
    const struct {
        const char* name;
        Response eddb;
        const char* why;
    } cases[] = {
        {"server error", {500, "EDDB 211400Z 09099KT Q0999"}, "HTTP 500"},
        {"past the deadline", Response::hanging(), "timed out after 2 s"},
        {"an error page", {200, "<html><body>Service unavailable</body></html>"},
         "the reply held no report"},
        {"another station's report", {200, "METAR LFPG 211400Z 09012KT Q0999="},
         "the reply was for another station"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeForm(builtinProfile());
        // The case before moved the clock on by ten minutes, so it is set back for the ages below
        // to hold.
        now = utc(2026, 12, 21, 14, 2);
        answer("EDDT", {200, ""});
        answer("EDDI", {200, "METAR EDDI 211350Z 27008KT 9999 Q1009="});
        answer("EDDB", {200, "METAR EDDB 211350Z 24015KT 9999 Q1008="});
        fetch();
        answer("EDDB", c.eddb);
        // The second fetch is at 14:12. The reports of 13:50 are then 22 minutes old, while the
        // text still names 14:02Z, the time of the fetch that brought the report kept.
        now += minutes(10);
        fetch();
        EXPECT_EQ(toolTip("Command43"),
                  std::string("Nur RWY's 2x anzeigen\n"
                              "EDDT: EDDB's report (no report of its own)\n"
                              "  last fetch failed: the reply held no report\n"
                              "EDDI 211350Z, 22 min old\n"
                              "  METAR EDDI 211350Z 27008KT 9999 Q1009=\n"
                              "EDDB 211350Z, 22 min old\n"
                              "  METAR EDDB 211350Z 24015KT 9999 Q1008=\n"
                              "  last fetch failed: ") +
                      c.why + "; keeping the report fetched at 14:02Z");
        EXPECT_EQ(toolTip("Command14"), "Wind is 240° 15 kts, cleared for take-off RWY 25L\n"
                                        "headwind 15 kt, crosswind 3 kt from the left");
    }
}

// Tempelhof's report is five minutes younger than Schoenefeld's. At 15:21 they are 86 and 91
// minutes old, so only one of the two is past the limit.
TEST_F(GlanceFormTest, StaleWeatherColoursTheButtonsThatReadItAndTypesAsBefore) {
    answer("EDDT", {200, ""});
    answer("EDDI", {200, "METAR EDDI 211355Z 27008KT 9999 Q1009="});
    answer("EDDB", {200, "METAR EDDB 211350Z 24015KT 9999 Q1008="});
    fetch();
    // Command36 types a text without weather, so its caption serves as the normal colour.
    const QColor normal = captionColour("Command36");
    // Were the two colours the same, none of the comparisons below would prove anything.
    ASSERT_NE(normal, kStaleCaption);
    EXPECT_EQ(captionColour("Command14"), normal);

    // Ninety minutes is not older than the limit; the next minute is, with no fetch between.
    now = utc(2026, 12, 21, 15, 20);
    // The report of 13:50 is exactly 90 minutes old at 15:20. The single tick makes the form look
    // at the clock again; it takes ten to bring an automatic fetch.
    form->Timer1_Timer();
    EXPECT_EQ(captionColour("Command14"), normal);
    now += minutes(1);
    form->Timer1_Timer();
    // Schoenefeld's wind and QNH buttons, and Tegel's, which borrows its report; not Tempelhof's.
    for (const char* name : {"Command14", "Command17", "Command20", "Command22", "Command10",
                             "Command21", "Command13"})
        EXPECT_EQ(captionColour(name), kStaleCaption) << name;
    for (const char* name : {"Command15", "Command24", "Command36", "Command6", "Command26",
                             "Command46"})
        EXPECT_EQ(captionColour(name), normal) << name;
    // The age stands on a line of its own ahead of the text, so the text itself is unchanged.
    EXPECT_EQ(toolTip("Command20"),
              "weather 1 h 31 min old\ntaxi to RWY 25L via taxiway E, cross RWY 25R, QNH 1008");
    EXPECT_EQ(toolTip("Command36"), "Cleared for ILS RWY 25L approach, report established");

    // What a press types is as it was.
    form->findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(true);
    // With Check1 set, the typed text is read from the window title, as the desktop used here
    // discards what it is given. The age line of the tooltip must not be part of it.
    form->button("Command20")->click();
    EXPECT_EQ(form->windowTitle(), "taxi to RWY 25L via taxiway E, cross RWY 25R, QNH 1008");

    // A fresh report with the wind sensor out freshens the QNH; the wind it keeps stays old.
    answer("EDDB", {200, "METAR EDDB 211520Z /////KT 9999 Q1010="});
    fetch();
    // Wind and QNH age separately: the QNH now dates from 15:20 and is a minute old, while the
    // wind is still that of 13:50. Command20 shows only the QNH and Command14 only the wind.
    EXPECT_EQ(captionColour("Command20"), normal);
    EXPECT_EQ(captionColour("Command14"), kStaleCaption);
    EXPECT_EQ(toolTip("Command14"), "weather 1 h 31 min old\n"
                                    "Wind is 240° 15 kts, cleared for take-off RWY 25L\n"
                                    "headwind 15 kt, crosswind 3 kt from the left");
    EXPECT_NE(toolTip("Command43").find("EDDB 211520Z, 1 min old\n"
                                        "  METAR EDDB 211520Z /////KT 9999 Q1010=\n"
                                        "  wind kept from 211350Z"),
              std::string::npos);

    // A fresh report ends it.
    answer("EDDB", {200, "METAR EDDB 211520Z 25010KT 9999 Q1010="});
    fetch();
    EXPECT_EQ(captionColour("Command14"), normal);
    EXPECT_EQ(captionColour("Command10"), normal);
    // Starting with the text itself means that the line with the age is gone.
    EXPECT_TRUE(toolTip("Command20").starts_with("taxi to RWY 25L"));
}

TEST_F(GlanceFormTest, TheHeadwindRulePicksTheSetWithMoreHeadwindAndCalmKeepsTheView) {
    // The test changes only the rule and the calm limit; if the built-in profile already used the
    // headwind rule, changing it would show nothing.
    ASSERT_EQ(builtinProfile().viewRule, ViewRule::Angle); // Berlin keeps its sector
    Profile headwind = builtinProfile();
    headwind.viewRule = ViewRule::Headwind;
    headwind.calmLimit = 5;
    makeForm(headwind);
    // The other two airports bring no report, so the view can rest on Tegel's wind alone.
    answer("EDDI", {200, ""});
    answer("EDDB", {200, ""});
    // Tegel's runways are 080 and 260: the sector would say the opposite for 175 and 355.
    const struct {
        // `from` is the view before the fetch and `view` the one after. They differ where the wind
        // must decide, so a rule that does nothing fails. For wind 175, heading 260 is 85 degrees
        // off and gets a slight headwind, while 080 is 95 degrees off and gets a slight tailwind:
        // 2x wins. Wind 170 is 90 degrees from both, so neither set wins.
        const char* report;
        const char* from;
        const char* view;
    } cases[] = {
        {"EDDT 211350Z 17510KT Q1013", "0x", "2x"}, {"EDDT 211350Z 35510KT Q1013", "2x", "0x"},
        {"EDDT 211350Z 26020G35KT Q1013", "0x", "2x"}, {"EDDT 211350Z 08006KT Q1013", "2x", "0x"},
        {"EDDT 211350Z 26005KT Q1013", "0x", "2x"}, // at the calm limit: it decides
        {"EDDT 211350Z 26004KT Q1013", "0x", "0x"}, // below it: the view stays
        {"EDDT 211350Z 00000KT Q1013", "2x", "2x"}, {"EDDT 211350Z VRB12KT Q1013", "0x", "0x"},
        {"EDDT 211350Z 17010KT Q1013", "all", "all"}, // straight across both sets
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        const std::string from = c.from;
        // The form is shared by the cases, so each one first sets its own starting view: coma()
        // for 0x, comb() for 2x and comc() for all.
        from == "0x" ? form->coma() : from == "2x" ? form->comb() : form->comc();
        answer("EDDT", {200, c.report});
        // Not fetch(), because the view rule is applied by the automatic fetch.
        tenthMinute();
        EXPECT_EQ(view(), c.view);
    }
}

} // namespace
