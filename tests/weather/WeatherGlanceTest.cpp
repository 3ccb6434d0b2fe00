// SPDX-License-Identifier: MIT
// The weather at a glance: a report's age, the wind components on a runway, the headwind rule
// and the texts the tooltips show.
#include "MetarFields.h"
#include "ReportAge.h"
#include "WeatherGlance.h"
#include "WindComponents.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

// Gives the tests fixed UTC instants, so expected ages don't depend on the machine's clock. The
// date becomes midnight of that day and the hours and minutes are added to it; nothing here checks
// that the date exists.
sys_seconds utc(int y, unsigned mo, unsigned d, int h, int mi) {
    return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi);
}

// A time group holds only day, hour and minute, so month and year must come from `now`. The rows
// pin the choice: a group up to 6 h ahead of the clock is a lead, and one further ahead falls back
// to the latest earlier month that has that day. With the clock at 21 December 14:02, 212003Z
// would lead by 6 h 01 min, so it is read as 21 November 20:03, which is 29 d 17 h 59 min old.
TEST(ReportAge, AgeFromTheTimeGroupAcrossDaysMonthsAndAClockBehind) {
    const sys_seconds dec21 = utc(2026, 12, 21, 14, 2);
    const struct {
        const char* name;
        const char* group;
        sys_seconds now;
        long minutes; // the age; a group ahead of the clock has none
        const char* text;
    } cases[] = {
        {"same day", "211350Z", dec21, 12, "12 min old"},
        {"same minute", "211402Z", dec21, 0, "0 min old"},
        {"the day before", "201350Z", dec21, 24 * 60 + 12, "1 d 00 h old"},
        {"across midnight", "202355Z", utc(2026, 12, 21, 0, 5), 10, "10 min old"},
        {"across a year end", "312355Z", utc(2027, 1, 1, 0, 5), 10, "10 min old"},
        {"a short month's end", "282355Z", utc(2027, 3, 1, 0, 30), 35, "35 min old"},
        // This machine's clock behind the station's: the report is this day's, and fresh.
        {"a few minutes ahead", "211407Z", dec21, 0, "5 min ahead of this computer's clock"},
        {"ahead past midnight and a year end", "010005Z", utc(2026, 12, 31, 23, 58), 0,
         "7 min ahead of this computer's clock"},
        {"ahead into a short month's next", "010100Z", utc(2027, 2, 28, 23, 0), 0,
         "2 h 00 min ahead of this computer's clock"},
        {"less than a minute ahead", "211402Z", dec21 - seconds(30), 0, "0 min old"},
        {"a minute and a half ahead", "211402Z", dec21 - seconds(90), 0,
         "1 min ahead of this computer's clock"},
        {"up to the bound", "212002Z", dec21, 0, "6 h 00 min ahead of this computer's clock"},
        // Beyond it the group is of an earlier month: old, not fresh.
        {"just beyond the bound", "212003Z", dec21, 29 * 24 * 60 + 17 * 60 + 59, "29 d 17 h old"},
        {"a day ahead", "221350Z", dec21, 29 * 24 * 60 + 12, "29 d 00 h old"},
        {"a day this month lacks", "310000Z", utc(2027, 3, 1, 0, 30), 29 * 24 * 60 + 30,
         "29 d 00 h old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto obs = parseTimeGroup(c.group);
        // Ends the whole test, not just this row, because the optional is dereferenced below.
        ASSERT_TRUE(obs);
        // The age is held at zero for a group ahead of the clock, while the text still reports the
        // lead: 211407Z read at 14:02 gives 0 here and "5 min ahead" below.
        EXPECT_EQ(reportAge(*obs, c.now).count(), c.minutes);
        EXPECT_EQ(ageText(*obs, c.now), c.text);
    }
}

TEST(ReportAge, TimeGroupsAreReadFromTheReportAndImpossibleOnesRefused) {
    // The day, hour and minute are found behind a leading METAR and station code, or, in the next
    // check, behind a separate date line whose own 13:50 must not be taken for the group.
    EXPECT_EQ(observationTime("METAR EDDB 211350Z 26010KT Q1013="), (ObservationTime{21, 13, 50}));
    EXPECT_EQ(observationTime("2026/12/21 13:50\nEDDB 010005Z AUTO 26010KT"),
              (ObservationTime{1, 0, 5}));
    // One reason for refusal each: day 32, day 0, hour 24, minute 60, no closing Z, a NIL report
    // despite its valid group, and empty text.
    for (const char* bad : {"EDDB 321350Z 26010KT", "EDDB 001350Z 26010KT", "EDDB 212400Z",
                            "EDDB 211360Z", "EDDB 211350 26010KT", "METAR EDDB 211350Z NIL=", ""})
        EXPECT_FALSE(observationTime(bad)) << bad;
    // The reverse direction pads each part to two digits, so it can be compared with the group as
    // reported.
    EXPECT_EQ(timeGroupText({1, 0, 5}), "010005Z");
}

// The units switch at 60 and 1440 minutes, and smaller units are cut, not rounded: 2 * 1440 + 270
// minutes is 2 d 4 h 30 min and reads "2 d 04 h".
TEST(ReportAge, AgesReadAtAGlance) {
    const struct {
        long minutes;
        const char* text;
    } cases[] = {{0, "0 min"},          {59, "59 min"},          {60, "1 h 00 min"},
                 {125, "2 h 05 min"},   {1439, "23 h 59 min"},   {1440, "1 d 00 h"},
                 {2 * 1440 + 270, "2 d 04 h"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatAge(minutes(c.minutes)), c.text);
}

// Expected pairs are headwind, then crosswind; a negative headwind is a tailwind and a negative
// crosswind comes from the left. They follow the cosine and sine of direction minus heading:
// 240/15 on 270 is 30 degrees to the left, giving 12.99 and -7.5, rounded to 13 and -8.
TEST(WindComponents, OnAndAcrossEachHeading) {
    const struct {
        int direction, speed, heading;
        WindComponents expected;
    } cases[] = {
        {250, 15, 250, {15, 0}},  // straight down the runway
        {70, 15, 250, {-15, 0}},  // straight from behind
        {340, 10, 250, {0, 10}},  // across from the right
        {160, 10, 250, {0, -10}}, // across from the left
        {280, 20, 250, {17, 10}},
        {220, 20, 250, {17, -10}},
        {110, 12, 250, {-9, -8}}, // tailwind, from the left behind
        {240, 15, 270, {13, -8}}, // a half knot rounds away from zero
        {360, 10, 80, {2, -10}},  // north on an easterly runway
        {10, 10, 360, {10, 2}},   // across north: no jump at 360/000
        {350, 10, 10, {9, -3}},
        {360, 10, 360, {10, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.direction) + "/" + std::to_string(c.speed) + " on " +
                     std::to_string(c.heading));
        EXPECT_EQ(windComponents(c.direction, c.speed, c.heading), c.expected);
    }
}

TEST(WindComponents, AdviceSaysWhatTheWindIs) {
    const struct {
        AirportWeather weather;
        // A value adds a second line worked out from the gust speed: 27 kt at 30 degrees off gives
        // 23.4 and 13.5, shown as 23 and 14. Variable wind gets no such line, even with a gust.
        std::optional<int> gust;
        int heading;
        const char* text;
    } cases[] = {
        {{"240", "15", "1013"}, {}, 250, "headwind 15 kt, crosswind 3 kt from the left"},
        {{"240", "15", "1013"}, {}, 240, "headwind 15 kt, crosswind 0 kt"},
        {{"070", "06", ""}, {}, 250, "tailwind 6 kt, crosswind 0 kt"},
        {{"000", "10", ""}, {}, 80, "headwind 2 kt, crosswind 10 kt from the left"},
        {{"240", "15", ""}, 27, 270,
         "headwind 13 kt, crosswind 8 kt from the left\ngusts 27 kt: headwind 23 kt, crosswind "
         "14 kt from the left"},
        {{"VRB", "03", ""}, {}, 250, "wind variable, no components"},
        {{"VRB", "12", ""}, 20, 250, "wind variable, no components"},
        {{"000", "00", ""}, {}, 250, "wind calm, no components"},
        {{"", "", ""}, {}, 250, "wind not known"},
        {{"400", "10", ""}, {}, 250, "wind not known"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weather.windDir + c.weather.windSpeed);
        EXPECT_EQ(windAdvice(c.weather, c.gust, c.heading), c.text);
    }
    // The gust is read from the report body, and groups after RMK don't count, so the 40 kt in the
    // last check is ignored.
    EXPECT_EQ(reportGust("EDDB 211350Z 24015G27KT 9999 Q1013"), 27);
    EXPECT_EQ(reportGust("EDDB 211350Z 24015KT 9999 Q1013"), std::nullopt);
    EXPECT_EQ(reportGust("EDDB 211350Z 24015KT RMK 24015G40KT"), std::nullopt);
}

TEST(HeadwindRule, GreaterHeadwindPicksTheSetAndWeakWindKeepsTheView) {
    const struct {
        const char* dir;
        const char* speed;
        // Compared with the wind speed, not the headwind: 3 kt at limit 3 still picks a set, 2 kt
        // doesn't, and 360/10 picks Eastward though its headwind on 080 is under 2 kt. Calm wind
        // picks nothing even at limit 0.
        int calmLimit;
        // Empty means the rule has no opinion, so the current view stays.
        std::optional<RunwayView> view;
    } cases[] = {
        {"270", "10", 3, RunwayView::Westward}, {"090", "10", 3, RunwayView::Eastward},
        {"200", "10", 3, RunwayView::Westward}, {"140", "10", 3, RunwayView::Eastward},
        {"360", "10", 3, RunwayView::Eastward}, {"000", "10", 3, RunwayView::Eastward},
        {"170", "10", 3, std::nullopt}, // straight across both sets
        {"270", "03", 3, RunwayView::Westward}, {"270", "02", 3, std::nullopt},
        {"270", "07", 8, std::nullopt},        {"VRB", "10", 3, std::nullopt},
        {"000", "00", 0, std::nullopt},        {"", "", 3, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dir) + "/" + c.speed);
        EXPECT_EQ(headwindRuleView({c.dir, c.speed, "1013"}, 80, 260, c.calmLimit), c.view);
    }
}

/// An airport with its own report, received at `arrived`.
AirportGlance own(const char* icao, std::string_view body, sys_seconds arrived,
                  std::string failure = {}) {
    // A body whose fields can't be extracted still becomes a report, with empty weather. No
    // previous report is passed on, so nothing is carried over from an earlier one.
    const auto fields = extractFields(body);
    return {icao, WeatherOrigin::OwnReport, "",
            receiveReport(std::nullopt, std::string(body), body, fields.value_or(AirportWeather{}),
                          arrived),
            std::move(failure)};
}

TEST(WeatherGlance, StaleFieldsPutTheirAgeBeforeThePhrase) {
    const sys_seconds now = utc(2026, 12, 21, 13, 30);
    const AirportGlance eddb = own("EDDB", "EDDB 211200Z 24015KT Q1013", now);
    // Marks which fields a phrase used, wind first and QNH second; only those can make it stale.
    const FieldsRead wind{true, false}, qnh{false, true}, none{};
    EXPECT_EQ(staleAge(eddb, wind, now, 90), std::nullopt); // 90 min is not older than 90
    EXPECT_EQ(staleAge(eddb, wind, now + minutes(35), 90), minutes(125));
    EXPECT_EQ(staleAge(eddb, none, now + minutes(35), 90), std::nullopt);
    // The age line, the phrase and the wind advice are joined by line breaks. A missing age or
    // empty advice leaves no blank line, as the next check shows.
    EXPECT_EQ(phraseTooltip("Wind is 240° 15 kts, cleared for take-off RWY 25L",
                            staleAge(eddb, wind, now + minutes(35), 90),
                            "headwind 15 kt, crosswind 3 kt from the left"),
              "weather 2 h 05 min old\nWind is 240° 15 kts, cleared for take-off RWY 25L\n"
              "headwind 15 kt, crosswind 3 kt from the left");
    EXPECT_EQ(phraseTooltip("Contact Tegel Tower on 124.52", std::nullopt, ""),
              "Contact Tegel Tower on 124.52");

    // A newer report without a wind group leaves the wind, and its age, as they were; its QNH is
    // fresh. An unreadable time group gives no age at all.
    AirportGlance later = eddb;
    // The slashed wind arrives as empty strings, so the wind of 12:00 is kept together with its
    // time, while the QNH takes the new value and time.
    later.report = receiveReport(eddb.report, "EDDB 211420Z /////KT Q1011",
                                 "EDDB 211420Z /////KT Q1011", {"", "", "1011"}, now);
    const sys_seconds at1430 = utc(2026, 12, 21, 14, 30);
    // Counted from the 12:00 group, not from the arrival at 13:30, which would be only 60 minutes
    // and within the limit.
    EXPECT_EQ(staleAge(later, wind, at1430, 90), minutes(150));
    EXPECT_EQ(staleAge(later, qnh, at1430, 90), std::nullopt);
    // With both fields read, the older one decides: 150 minutes for the wind against 10 for the
    // QNH.
    EXPECT_EQ(staleAge(later, {true, true}, at1430, 90), minutes(150));
    // A report ahead of this machine's clock is as fresh as reports come.
    const AirportGlance ahead = own("EDDB", "EDDB 211341Z 24015KT Q1013", now);
    EXPECT_EQ(staleAge(ahead, {true, true}, now, 1), std::nullopt);
    const AirportGlance noTime = own("EDDB", "EDDB 321200Z 24015KT Q1013", now);
    // Day 32 is refused, so the report has no time; its arrival ten hours earlier isn't used
    // instead.
    EXPECT_EQ(staleAge(noTime, {true, true}, now + hours(10), 90), std::nullopt);
}

TEST(WeatherGlance, DirectionTooltipListsEachAirport) {
    const sys_seconds now = utc(2026, 12, 21, 14, 2);
    const std::string_view eddbBody = "EDDB 211350Z 27015G25KT 9999 Q1008";
    // Built in two steps: the 11:50 report supplies wind and QNH, then the 12:20 one brings
    // neither, so both are kept and the tooltip names 211150Z as their source.
    AirportGlance eddf = own("EDDF", "EDDF 211150Z 25010KT Q1012", utc(2026, 12, 21, 11, 55));
    eddf.report = receiveReport(eddf.report, "EDDF 211220Z /////KT Q////",
                                "EDDF 211220Z /////KT Q////", {}, utc(2026, 12, 21, 12, 25));
    const AirportGlance airports[] = {
        {"EDDT", WeatherOrigin::Borrowed, "EDDB", own("", eddbBody, now).report, "HTTP 404"},
        {"EDDI", WeatherOrigin::None, "", std::nullopt, "timed out after 10 s"},
        own("EDDB", eddbBody, utc(2026, 12, 21, 13, 52), "the reply held no report"),
        eddf,
        own("EDDH", "EDDH 211413Z 24008KT Q1010", now),
    };
    // Airports keep the order given. A borrowed report is only named, without its text or age, and
    // a failed fetch is shown whether or not a report exists; for a kept report it adds the
    // arrival time, 13:52Z, not the observation time. EDDF is marked stale because 12:20 to 14:02
    // is 102 minutes, over the limit of 90.
    EXPECT_EQ(directionTooltip("Nur RWY's 0x anzeigen", airports, now, 90),
              "Nur RWY's 0x anzeigen\n"
              "EDDT: EDDB's report (no report of its own)\n"
              "  last fetch failed: HTTP 404\n"
              "EDDI: no report yet\n"
              "  last fetch failed: timed out after 10 s\n"
              "EDDB 211350Z, 12 min old\n"
              "  EDDB 211350Z 27015G25KT 9999 Q1008\n"
              "  last fetch failed: the reply held no report; keeping the report fetched at "
              "13:52Z\n"
              "EDDF 211220Z, 1 h 42 min old, stale\n"
              "  EDDF 211220Z /////KT Q////\n"
              "  wind kept from 211150Z\n"
              "  QNH kept from 211150Z\n"
              "EDDH 211413Z, 11 min ahead of this computer's clock\n"
              "  EDDH 211413Z 24008KT Q1010");
}

} // namespace
