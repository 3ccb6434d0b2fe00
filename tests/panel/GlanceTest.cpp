// SPDX-License-Identifier: MIT
// The weather at a glance through the core: the tooltips the buttons show, stale captions, and
// the reports' ages read against a time of day the test sets.
#include "BuiltinProfile.h"
#include "CoreHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using namespace std::chrono;
using Kind = FetchFailure::Kind;

// The sum of days, hours and minutes converts to sys_seconds without loss, so clock times and the
// day-hour-minute groups in the reports compare directly: utc(2026, 12, 21, 14, 2) is twelve
// minutes after a report stamped 211350Z.
sys_seconds utc(int y, unsigned mo, unsigned d, int h, int mi) {
    return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi);
}

// A test sets the station replies, lets the core fetch them and then reads the captions and stale
// marks back. Time stands still unless a test moves the clock, which is why exact ages can be
// written into the expected texts.
class Glance : public ::testing::Test {
protected:
    // Held by pointer so that start() can swap in a new harness in mid-test; core() looks it up
    // again on each call for that reason.
    std::unique_ptr<CoreHarness> h;

    void SetUp() override { start(builtinProfile()); }
    void start(const Profile& profile) {
        h = std::make_unique<CoreHarness>(profile);
        // The clock must be set before the first fetch, because the core notes the fetch time and
        // later shows it, as in "fetched at 14:02Z".
        h->clock.utc = utc(2026, 12, 21, 14, 2);
        h->core->comc();
    }
    PanelCore& core() { return *h->core; }
    // getmetar() does not wait for the replies, so captions may be read only once the harness is
    // idle. A failed ASSERT here leaves just this helper, and the test itself runs on.
    void fetch() {
        core().getmetar();
        ASSERT_TRUE(h->waitIdle());
    }
    std::string toolTip(const char* name) const { return h->core->toolTip(name); }
    bool stale(const char* name) const { return h->view.stale.contains(name); }
    /// The automatic fetch of every tenth minute, which applies the profile's view rule.
    void tenthMinute() {
        // Ten ticks are sure to include the one that fetches, wherever the core's minute count
        // stands. The test clock does not move with them.
        for (int i = 0; i < 10; ++i)
            core().Timer1_Timer();
        ASSERT_TRUE(h->waitIdle());
    }
};

TEST_F(Glance, TooltipsSayWhatAPressTypesAndWhoseReportItIs) {
    // With no usable report for EDDT or EDDI, Tegel's buttons below show the wind of EDDB, 240° at
    // 15 kt.
    h->metar.answer("EDDT", "");
    h->metar.fail("EDDI", {Kind::HttpStatus, 404});
    h->metar.answer("EDDB", "METAR EDDB 211350Z 24015G27KT 9999 Q1008=");
    fetch();
    const std::size_t requests = h->metar.requests.size();

    // Against a runway direction of 250 the wind is 10° off: 15 x cos 10° = 14.8 gives 15 and 15 x
    // sin 10° = 2.6 gives 3. It comes from the left because 240 is less than 250. The gust line
    // does the same with 27 kt.
    EXPECT_EQ(toolTip("Command14"), "Wind is 240° 15 kts, cleared for take-off RWY 25L\n"
                                    "headwind 15 kt, crosswind 3 kt from the left\n"
                                    "gusts 27 kt: headwind 27 kt, crosswind 5 kt from the left");
    // For 260 the wind is 20° off: 14.1 and 5.1 kt for the steady wind, 25.4 and 9.2 kt for the
    // gusts.
    EXPECT_EQ(toolTip("Command10"), "Wind is 240° 15 kts, cleared to land RWY 26R\n"
                                    "headwind 14 kt, crosswind 5 kt from the left\n"
                                    "gusts 27 kt: headwind 25 kt, crosswind 9 kt from the left");
    // The same wind seen from the opposite direction, 160° off 080: the headwind turns into a
    // tailwind of equal size and left becomes right.
    EXPECT_EQ(toolTip("Command7"), "Wind is 240° 15 kts, cleared to land RWY 08L\n"
                                   "tailwind 14 kt, crosswind 5 kt from the right\n"
                                   "gusts 27 kt: tailwind 25 kt, crosswind 9 kt from the right");
    EXPECT_EQ(toolTip("Command20"), "taxi to RWY 25L via taxiway E, cross RWY 25R, QNH 1008");
    EXPECT_EQ(toolTip("Command36"), "Cleared for ILS RWY 25L approach, report established");
    EXPECT_EQ(toolTip("Command46"), "Set transponder to Mode <standby> !!!");
    EXPECT_EQ(toolTip("Command42"), "Nur RWY's 0x anzeigen\n"
                                    "EDDT: EDDB's report (no report of its own)\n"
                                    "  last fetch failed: the reply held no report\n"
                                    "EDDI: EDDB's report (no report of its own)\n"
                                    "  last fetch failed: HTTP 404\n"
                                    "EDDB 211350Z, 12 min old\n"
                                    "  METAR EDDB 211350Z 24015G27KT 9999 Q1008=");
    EXPECT_EQ(h->metar.requests.size(), requests); // reading them fetched nothing
    // Controls without a weather tooltip keep their own.
    EXPECT_EQ(toolTip("Command33"), "");
    EXPECT_EQ(toolTip("Label1"), "");

    // The next report is in the tooltips at once, in one that is open too; variable wind gives
    // no components.
    h->metar.answer("EDDB", "METAR EDDB 211420Z VRB03KT 9999 Q1009=");
    // At 14:22Z the new report is two minutes old.
    h->clock.utc += minutes(20);
    const int refreshes = h->view.toolTipRefreshes;
    fetch();
    EXPECT_GT(h->view.toolTipRefreshes, refreshes);
    EXPECT_EQ(toolTip("Command14"), "Wind is VRB° 03 kts, cleared for take-off RWY 25L\n"
                                    "wind variable, no components");
    EXPECT_TRUE(toolTip("Command44").starts_with("Alle RWY's zeigen\nEDDT: EDDB's report"));
}

TEST_F(Glance, AFailedFetchKeepsTheValuesAndSaysWhy) {
    const struct {
        const char* name;
        FetchResult eddb;
        const char* why;
    } cases[] = {
        {"server error", {std::nullopt, FetchFailure{Kind::HttpStatus, 500}}, "HTTP 500"},
        {"past the deadline", {std::nullopt, FetchFailure{Kind::TimedOut, 2}},
         "timed out after 2 s"},
        {"an error page", {"<html><body>Service unavailable</body></html>", std::nullopt},
         "the reply held no report"},
        {"another station's report", {"METAR LFPG 211400Z 09012KT Q0999=", std::nullopt},
         "the reply was for another station"},
        // A lagging mirror: the report the panel holds is newer.
        {"an older report",
         {"METAR EDDB 211320Z 09012KT Q0999=", std::nullopt},
         "the service sent an older report (211320Z) than the one kept (211350Z)"},
        {"twelve days older",
         {"METAR EDDB 091420Z 09012KT Q0999=", std::nullopt},
         "the service sent an older report (091420Z) than the one kept (211350Z)"},
        {"a damaged wind group",
         {std::string("METAR EDDB 211400Z 090\0"
                      "12KT Q0999=",
                      31),
          std::nullopt},
         "the report's group \"090?12KT\" cannot be read, so none of it was taken"},
        {"a time group that cannot be",
         {"METAR EDDB 321400Z 09012KT Q0999=", std::nullopt},
         "the report's group \"321400Z\" cannot be read, so none of it was taken"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(builtinProfile());
        h->metar.answer("EDDT", "");
        h->metar.answer("EDDI", "METAR EDDI 211350Z 27008KT 9999 Q1009=");
        h->metar.answer("EDDB", "METAR EDDB 211350Z 24015KT 9999 Q1008=");
        fetch();
        h->metar.answers["EDDB"] = c.eddb;
        h->clock.utc += minutes(10);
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

TEST_F(Glance, APhraseWithoutItsValuesTypesNothingAndSaysWhatIsMissing) {
    auto typed = [this] {
        return std::count_if(h->desktop.ops.begin(), h->desktop.ops.end(),
                             [](const std::string& op) { return op.starts_with("lines "); });
    };
    // No weather yet: the clearances type nothing, the fixed phrases type.
    for (const auto& [button, message] :
         {std::pair{"Command16", "no wind known yet for EDDT: nothing was typed"},
          std::pair{"Command23", "no QNH known yet for EDDT: nothing was typed"},
          std::pair{"Command12", "no wind known yet for EDDB: nothing was typed"}}) {
        SCOPED_TRACE(button);
        core().click(button);
        EXPECT_EQ(typed(), 0);
        EXPECT_EQ(core().message(), message);
        EXPECT_EQ(h->view.text("Label2"), message);
        EXPECT_EQ(h->view.focus, "Command19");
    }
    core().click("Command26");
    EXPECT_EQ(typed(), 1);
    EXPECT_EQ(toolTip("Command16"), "no wind known yet for EDDT: a press types nothing\n"
                                    "Wind is °  kts, cleared for take-off RWY 26L\n"
                                    "wind not known");
    EXPECT_EQ(toolTip("Command23"), "no QNH known yet for EDDT: a press types nothing\n"
                                    "taxi to RWY 26L via taxiway SM SE, QNH ");
    // The preview shows the phrase as it stands.
    h->tick(true);
    core().click("Command16");
    EXPECT_EQ(h->view.title, "Wind is °  kts, cleared for take-off RWY 26L");
    h->tick(false);

    // A report without a Q group gives the wind: the take-off types, the taxi still does not.
    h->metar.answer("EDDT", "");
    h->metar.answer("EDDI", "");
    h->metar.answer("EDDB", "METAR EDDB 211350Z 24015KT 9999=");
    fetch();
    h->desktop.ops.clear();
    core().click("Command14");
    EXPECT_EQ(typed(), 1);
    core().click("Command20");
    EXPECT_EQ(typed(), 1);
    EXPECT_EQ(core().message(), "no QNH known yet for EDDB: nothing was typed");
    // Once a QNH came, a later report without one keeps it, as it keeps typing.
    h->metar.answer("EDDB", "METAR EDDB 211420Z 24015KT 9999 Q1008=");
    fetch();
    h->metar.answer("EDDB", "METAR EDDB 211450Z 24016KT 9999=");
    fetch();
    core().click("Command20");
    EXPECT_EQ(typed(), 2);
    EXPECT_NE(std::find(h->desktop.ops.begin(), h->desktop.ops.end(),
                        "lines taxi to RWY 25L via taxiway E, cross RWY 25R, QNH 1008 x1"),
              h->desktop.ops.end());
}

TEST_F(Glance, StaleWeatherColoursTheButtonsThatReadItAndTypesAsBefore) {
    h->metar.answer("EDDT", "");
    // Five minutes younger than EDDB's, so at 15:21Z this one is 86 minutes old and within the
    // limit while EDDB's, at 91, is past it.
    h->metar.answer("EDDI", "METAR EDDI 211355Z 27008KT 9999 Q1009=");
    h->metar.answer("EDDB", "METAR EDDB 211350Z 24015KT 9999 Q1008=");
    fetch();
    EXPECT_TRUE(h->view.stale.empty());

    // Ninety minutes is not older than the limit; the next minute is, with no fetch between.
    h->clock.utc = utc(2026, 12, 21, 15, 20);
    // The stale marks are brought up to date by the minute tick, so moving the clock needs a tick
    // after it.
    core().Timer1_Timer();
    EXPECT_TRUE(h->view.stale.empty());
    h->clock.utc += minutes(1);
    core().Timer1_Timer();
    // Schoenefeld's wind and QNH buttons, and Tegel's, which borrows its report; not Tempelhof's.
    for (const char* name : {"Command14", "Command17", "Command20", "Command22", "Command10",
                             "Command21", "Command13"})
        EXPECT_TRUE(stale(name)) << name;
    // Command15 and Command24 read EDDI's younger report; the other four phrases contain no
    // weather at all.
    for (const char* name : {"Command15", "Command24", "Command36", "Command6", "Command26",
                             "Command46"})
        EXPECT_FALSE(stale(name)) << name;
    EXPECT_EQ(toolTip("Command20"),
              "weather 1 h 31 min old\ntaxi to RWY 25L via taxiway E, cross RWY 25R, QNH 1008");
    EXPECT_EQ(toolTip("Command36"), "Cleared for ILS RWY 25L approach, report established");

    // What a press types is as it was.
    h->tick(true);
    core().click("Command20");
    EXPECT_EQ(h->view.title, "taxi to RWY 25L via taxiway E, cross RWY 25R, QNH 1008");

    // A fresh report with the wind sensor out freshens the QNH; the wind it keeps stays old.
    h->metar.answer("EDDB", "METAR EDDB 211520Z /////KT 9999 Q1010=");
    fetch();
    // Wind and QNH age separately: the QNH is now one minute old, the kept wind still 91.
    EXPECT_FALSE(stale("Command20"));
    EXPECT_TRUE(stale("Command14"));
    EXPECT_EQ(toolTip("Command14"), "weather 1 h 31 min old\n"
                                    "Wind is 240° 15 kts, cleared for take-off RWY 25L\n"
                                    "headwind 15 kt, crosswind 3 kt from the left");
    EXPECT_NE(toolTip("Command43").find("EDDB 211520Z, 1 min old\n"
                                        "  METAR EDDB 211520Z /////KT 9999 Q1010=\n"
                                        "  wind kept from 211350Z"),
              std::string::npos);

    // A fresh report ends it.
    h->metar.answer("EDDB", "METAR EDDB 211520Z 25010KT 9999 Q1010=");
    fetch();
    EXPECT_FALSE(stale("Command14"));
    EXPECT_FALSE(stale("Command10"));
    EXPECT_TRUE(toolTip("Command20").starts_with("taxi to RWY 25L"));
}

TEST_F(Glance, ThePhraseInTheTooltipIsThePhraseTypedInTheProfilesWords) {
    Profile words = builtinProfile();
    words.windWords.gusting = "{dir} degrees {speed} knots, gusts {gust}";
    words.airports[2].west.takeoff = "Wind {wind}, cleared for take-off RWY 25L";
    // Contact phrases read the top row, Tegel, which borrows Schoenefeld's report.
    words.contacts[0].phrase = "{icao} information {time}, altimeter {altimeter}";
    start(words);
    h->metar.answer("EDDT", "");
    h->metar.answer("EDDI", "");
    h->metar.answer("EDDB", "METAR EDDB 211350Z 24015G27KT 9999 A2992 Q1008=");
    fetch();

    const std::string takeoff = "Wind 240 degrees 15 knots, gusts 27, cleared for take-off RWY 25L";
    const std::string contact = "EDDT information 1350Z, altimeter 2992";
    EXPECT_EQ(toolTip("Command14"), takeoff + "\n"
                                              "headwind 15 kt, crosswind 3 kt from the left\n"
                                              "gusts 27 kt: headwind 27 kt, crosswind 5 kt from "
                                              "the left");
    EXPECT_EQ(toolTip("Command26"), contact);
    // A press types the same, every character.
    for (const auto& [button, typed] :
         {std::pair{"Command14", takeoff}, std::pair{"Command26", contact}}) {
        h->desktop.ops.clear();
        core().click(button);
        const auto& ops = h->desktop.ops;
        EXPECT_EQ(std::count(ops.begin(), ops.end(), "lines " + typed + " x1"), 1) << button;
    }

    // The fields in words grow old as the fields do: a report without an A group leaves the
    // altimeter of the old one, and the buttons that type it stale.
    h->clock.utc = utc(2026, 12, 21, 15, 21);
    h->metar.answer("EDDB", "METAR EDDB 211520Z 25010KT 9999 Q1010=");
    fetch();
    EXPECT_FALSE(stale("Command14"));
    EXPECT_TRUE(stale("Command26"));
    EXPECT_EQ(toolTip("Command26"),
              "weather 1 h 31 min old\nEDDT information 1520Z, altimeter 2992");
    EXPECT_NE(toolTip("Command44").find("  METAR EDDB 211520Z 25010KT 9999 Q1010=\n"
                                        "  altimeter kept from 211350Z"),
              std::string::npos);
}

TEST_F(Glance, TheHeadwindRulePicksTheSetWithMoreHeadwindAndCalmKeepsTheView) {
    ASSERT_EQ(builtinProfile().viewRule, ViewRule::Angle); // Berlin keeps its sector
    Profile headwind = builtinProfile();
    headwind.viewRule = ViewRule::Headwind;
    headwind.calmLimit = 5;
    start(headwind);
    // Empty replies leave EDDT's report as the sole source of wind for the rule.
    h->metar.answer("EDDI", "");
    h->metar.answer("EDDB", "");
    // Tegel's runways are 080 and 260: the sector would say the opposite for 175 and 355.
    const struct {
        // Headwind is speed times the cosine of the angle to the runway. For 17510KT that is -0.9
        // kt on 080 and +0.9 kt on 260, so 2x wins; 35510KT gives the reverse. At 170 both come to
        // zero and neither set wins.
        const char* report;
        // Where the rule should decide, this differs from the expected view, so a rule that did
        // nothing would fail. Where the view should stay, the two are equal.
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
        // The harness is shared by the cases, so the starting view has to be set afresh before the
        // fetch.
        from == "0x" ? core().coma() : from == "2x" ? core().comb() : core().comc();
        h->metar.answer("EDDT", c.report);
        tenthMinute();
        EXPECT_EQ(h->shownView(), c.view);
    }
}

} // namespace
