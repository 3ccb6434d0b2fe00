// SPDX-License-Identifier: MIT
#include "MetarFields.h"
#include "ReportChecks.h"
#include "PrintWeather.h"

#include <gtest/gtest.h>

namespace {

// A report body and the fields expected from it. An empty string means that the report does not
// give that field, which differs from a field of zeros: calm is "000" and "00".
struct Case {
    const char* name;
    const char* body;
    // False means that extractFields() gives no value at all; the expected fields of such a row
    // are then not looked at.
    bool report;
    const char* dir;
    const char* speed;
    const char* qnh;
    // The last three have defaults so that a plain row can stop after the QNH. As gust comes
    // before altimeter, a row with an altimeter but no gusts has to pass "" in between.
    const char* gust = "";
    const char* altimeter = "";
    // Fits the time group 211350Z that most rows carry: the day is dropped and "1350Z" is left.
    // Rows with another time, or one that cannot be read, spell it out.
    const char* time = "1350Z";
};

// Values stay text as written, so Q0998 gives "0998", and 24015G27KT gives "240", "15" and "27".
// Groups after RMK, a trend word or "=" do not count, while an unusable group is passed over for a
// later good one: Q//// Q1012 gives "1012". The control-byte row splits its literal so that the
// digits are not read as part of the hex escape.
const Case kCases[] = {
    {"standard", "EDDT 211350Z 26010KT 9999 FEW030 12/05 Q1013 NOSIG=", true, "260", "10", "1013"},
    {"metar prefix", "METAR EDDB 211350Z 24015G27KT 9999 SCT025 08/03 Q0998 NOSIG", true, "240",
     "15", "0998", "27"},
    {"speci prefix", "SPECI EDDB 211412Z 27012KT 4000 -RA BKN008 07/06 Q1002", true, "270", "12",
     "1002", "", "", "1412Z"},
    {"auto", "METAR EDDB 211350Z AUTO 09005KT 9999 NCD 01/M02 Q1030", true, "090", "05", "1030"},
    {"cor and auto in any order", "METAR EDDB 211350Z COR AUTO 18007KT CAVOK 15/10 Q1015", true,
     "180", "07", "1015"},
    {"variable", "EDDI 211350Z VRB03KT CAVOK 20/10 Q1021", true, "VRB", "03", "1021"},
    {"calm", "EDDB 211350Z 00000KT 0800 FG VV002 02/02 Q1027", true, "000", "00", "1027"},
    {"three-digit speed kept whole", "EDDB 211350Z 280105G130KT 9999 Q0970", true, "280", "105",
     "0970", "130"},
    {"variable with gusts", "EDDB 211350Z VRB08G20KT 9999 Q1003", true, "VRB", "08", "1003", "20"},
    {"wind group later than usual", "EDDB 211350Z 9999 26010KT Q1013", true, "260", "10", "1013"},
    {"variable sector is not the wind", "EDDB 211350Z 250V310 25008KT Q1011", true, "250", "08",
     "1011"},
    {"no Q group", "EDDB 211350Z 26010KT 9999 A2992", true, "260", "10", "", "", "2992"},
    {"Q and A group", "KJFK 211351Z 31012KT 10SM A2992 Q1013 RMK A3001", true, "310", "12", "1013",
     "", "2992", "1351Z"},
    {"altimeter sensor out", "KJFK 211351Z 31012KT 10SM A//// A29921", true, "310", "12", "", "",
     "", "1351Z"},
    {"A only in remarks", "EDDB 211350Z 26010KT 9999 Q1013 RMK A2992", true, "260", "10", "1013"},
    {"impossible time group", "EDDB 219960Z 26010KT Q1013", true, "260", "10", "1013", "", "", ""},
    {"Q only in remarks", "EDDB 211350Z 26010KT 9999 RMK Q1013", true, "260", "10", ""},
    {"Q in a trend is not the pressure", "EDDB 211350Z 26010KT TEMPO Q1009", true, "260", "10", ""},
    {"missing pressure Q////", "EDDB 211350Z 26010KT Q//// Q1012", true, "260", "10", "1012"},
    {"five-digit Q is no QNH", "EDDB 211350Z 26010KT Q10032", true, "260", "10", ""},
    {"wind only after RMK", "EDDB 211350Z 9999 Q1013 RMK 26010KT", true, "", "", "1013"},
    {"metres per second are not knots", "UUEE 211350Z 27005MPS Q1013", true, "", "", "1013"},
    {"no wind group", "EDDB 211350Z 9999 Q1013", true, "", "", "1013"},
    {"closing = ends the report", "EDDB 211350Z 9999= 26010KT Q1013", true, "", "", ""},
    {"multi-line body with a date line", "2026/12/21 13:50\nEDDB 211350Z 26010KT 9999 Q1013\n",
     true, "260", "10", "1013"},
    {"tabs and CRLF", "METAR\tEDDB\t211350Z\t26010KT\r\nQ1013\r\n", true, "260", "10", "1013"},
    {"hostile groups stay out", "EDDB 211350Z 26O10KT 2601{ENTER}KT Q1O13 Q1013", true, "", "",
     "1013"},
    {"wind sensor out", "EDDB 211350Z AUTO /////KT 9999 Q1013", true, "", "", "1013"},
    {"direction beyond 360", "EDDB 211350Z 99999KT 9999 Q1013", true, "", "", "1013"},
    {"direction 400", "EDDB 211350Z 40010KT 26010KT Q1013", true, "260", "10", "1013"},
    {"direction 360", "EDDB 211350Z 36010KT Q1013", true, "360", "10", "1013"},
    {"control byte inside a group", "EDDB 211350Z 260\x01" "10KT Q10\x7f" "13", true, "", "", ""},
    {"NIL", "METAR EDDT 211350Z NIL=", false, "", "", ""},
    {"empty", "", false, "", "", ""},
    {"blanks only", " \r\n", false, "", "", ""},
    {"html page", "<html><head><title>404 Not Found</title></head><body>EDDT Q1013</body></html>",
     false, "", "", ""},
    {"station without time", "EDDT 26010KT Q1013", false, "", "", ""},
};

TEST(MetarFields, ReportsOfTheRealForms) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto fields = extractFields(c.body);
        // An assertion rather than an expectation: if a report is missing or unexpected, the rest
        // of the loop has nothing meaningful to compare.
        ASSERT_EQ(fields.has_value(), c.report);
        if (fields) {
            // All six fields are compared at once, so a value that slips into a field the row
            // leaves empty fails as well.
            EXPECT_EQ(*fields,
                      (AirportWeather{c.dir, c.speed, c.qnh, c.gust, c.altimeter, c.time}));
        }
    }
}

TEST(MetarFields, NulBytesAndOversizedGroupsDoNotLeak) {
    // Put together from pieces, because a string made from a plain literal would end at the first
    // NUL and the test would never reach the groups behind it.
    const std::string body =
        std::string("EDDB 211350Z 2601") + '\0' + "KT 26010KT Q10" + '\0' + "13 Q1013";
    // The groups broken by a NUL are neither joined up nor cut down to their readable part; the
    // intact 26010KT and Q1013 after them supply the values.
    EXPECT_EQ(extractFields(body), (AirportWeather{"260", "10", "1013", "", "", "1350Z"}));
    // Groups with too many digits are dropped, not shortened: 2601000KT must not turn into a wind
    // of 10 knots, nor 26010G1000KT into one with gusts of 100. The pressure after them is still
    // read.
    EXPECT_EQ(extractFields("EDDB 211350Z 2601000KT 26010G1000KT Q1013"),
              (AirportWeather{"", "", "1013", "", "", "1350Z"}));
}

// The station has to match exactly, in capitals and as a word of its own in front of the time
// group. "<p>EDDB</p>" therefore does not make the LFPG report behind it one of EDDB.
TEST(MetarFields, OnlyTheStationAskedForGivesAReport) {
    const struct {
        const char* body;
        const char* station;
        bool report;
    } cases[] = {
        {"METAR EDDB 211350Z 26010KT Q1013", "EDDB", true},
        {"METAR LFPG 211350Z 26010KT Q1013", "EDDB", false},
        {"EDDT 211350Z 26010KT Q1013", "EDDB", false},
        {"eddb 211350Z 26010KT Q1013", "EDDB", false},
        {"<p>EDDB</p> LFPG 211350Z 26010KT Q1013", "EDDB", false},
        {"", "EDDB", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(extractFields(c.body, c.station).has_value(), c.report);
    }
    // The station is found by the time group that follows it, so the date line above is not
    // mistaken for it. Without a report the answer is an empty string, not an error.
    EXPECT_EQ(reportStation("2026/12/21 13:50\nLFPG 211350Z 26010KT"), "LFPG");
    EXPECT_EQ(reportStation("no report"), "");
}

TEST(MetarFields, AReportTakesOnlyTheFieldsItGivesAndTheWindWhole) {
    // One airport's reports in turn, each with what is stored after it.
    const struct {
        const char* name;
        AirportWeather report, stored;
    } steps[] = {
        {"a gusting wind and both pressures", {"240", "15", "1011", "25", "2992", "1350Z"},
         {"240", "15", "1011", "25", "2992", "1350Z"}},
        {"a wind without gusts ends the gusts", {"250", "08", "", "", "", "1420Z"},
         {"250", "08", "1011", "", "2992", "1420Z"}},
        {"no wind keeps the wind", {"", "", "1008", "", "", "1450Z"},
         {"250", "08", "1008", "", "2992", "1450Z"}},
        {"variable with gusts, no readable time", {"VRB", "05", "", "15", "", ""},
         {"VRB", "05", "1008", "15", "2992", "1450Z"}},
        {"calm ends the gusts too", {"000", "00", "", "", "3001", "1520Z"},
         {"000", "00", "1008", "", "3001", "1520Z"}},
        {"nothing at all", {}, {"000", "00", "1008", "", "3001", "1520Z"}},
    };
    // Kept outside the loop on purpose, since the state left by one report is what the next one
    // meets.
    AirportWeather w;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Direction, speed and gusts are replaced together as soon as a report has a wind, while
        // the other fields change one by one. In the second row 25008KT clears the gusts of 25,
        // yet 1011 and 2992 stay because that report gives no pressure.
        mergeFields(w, step.report);
        EXPECT_EQ(w, step.stored);
    }
}

// Both ends belong to the sector: 180 and 360 are westward, 179 and 361 are not. 000 counts as
// eastward although it is the same heading as 360, because the text is compared as a number.
TEST(WindRule, EdgesOfTheWesterlySector) {
    const struct {
        const char* dir;
        // Empty when the direction is no number, as with VRB or a missing wind, so no view can be
        // derived from it.
        std::optional<RunwayView> view;
    } cases[] = {
        {"180", RunwayView::Westward}, {"270", RunwayView::Westward}, {"360", RunwayView::Westward},
        {"000", RunwayView::Eastward}, {"090", RunwayView::Eastward}, {"179", RunwayView::Eastward},
        {"361", RunwayView::Eastward}, {"VRB", std::nullopt},         {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        EXPECT_EQ(windRuleView(c.dir), c.view);
    }
}

TEST(WindRule, ASectorThatWrapsPastNorth) {
    // Westward from 300 over north to 030: a runway pair of 12 and 30, say.
    using enum RunwayView;
    // With the start above the end the sector runs through north: 300 to 360 and 000 to 030 are
    // inside, 031 to 299 outside. Here 360 and 000 fall on the same side, unlike in the default
    // sector.
    const std::pair<const char*, RunwayView> cases[] = {
        {"300", Westward}, {"360", Westward}, {"000", Westward}, {"030", Westward},
        {"031", Eastward}, {"299", Eastward}, {"180", Eastward},
    };
    for (const auto& [dir, view] : cases)
        EXPECT_EQ(windRuleView(dir, 300, 30), view) << dir;
    // Equal bounds stand for a sector of a single degree and not for the full circle, so 121 is
    // already outside.
    EXPECT_EQ(windRuleView("120", 120, 120), Westward);
    EXPECT_EQ(windRuleView("121", 120, 120), Eastward);
}

TEST(WeatherSummary, GroupsJoinedAndSeparatorsKeptForEmptyAirports) {
    Weather w;
    // Three empty airports still leave both separators with their blanks, so a reader can tell by
    // position which airport a group belongs to.
    EXPECT_EQ(weatherSummary(w), " /  / ");
    w[0] = {"260", "10", "1013"};
    w[2] = {"VRB", "03", ""};
    // Direction, speed and pressure are joined without blanks: "260", "10" and "1013" become
    // "260101013". The third airport has no pressure and ends after its speed.
    EXPECT_EQ(weatherSummary(w), "260101013 /  / VRB03");
}

/// The Berlin arrangement: Tegel and Tempelhof take Schoenefeld's report of the round.
void lendNearestReport(Weather& w, WeatherOrigins& origins,
                       const std::optional<AirportWeather>& eddb) {
    // The first list names the lender of each row by index: rows 0 and 1 borrow from row 2, which
    // borrows from none. The second holds the reports that came in this round, so only row 2 has
    // something to lend.
    lendReports(w, origins, {2, 2, std::nullopt}, {std::nullopt, std::nullopt, eddb});
}

// Follows one set of rows through several rounds. The order of the steps matters, because whether
// a row may borrow depends on what was stored in it before.
TEST(NearestReport, ClosedStationsBorrowUntilTheyHaveTheirOwn) {
    Weather w;
    WeatherOrigins origins{};
    const AirportWeather eddb{"250", "12", "1009", "22", "2980", "1350Z"};
    // No value stands for a round in which the station gave no report. The row stays without one
    // of its own and is open to borrowing.
    storeReport(w, origins, Airport::EDDT, std::nullopt);
    storeReport(w, origins, Airport::EDDI, std::nullopt);
    storeReport(w, origins, Airport::EDDB, eddb);
    // Lending comes after the round's own reports have been stored, since those decide which rows
    // still need to borrow.
    lendNearestReport(w, origins, eddb);
    EXPECT_EQ(w[0], eddb);
    EXPECT_EQ(w[1], eddb);

    // Borrowed values follow Schoenefeld's next report, its wind whole: no gusts are left over...
    const AirportWeather eddb2{"090", "04", "1020", "", "3012", "1420Z"};
    storeReport(w, origins, Airport::EDDB, eddb2);
    lendNearestReport(w, origins, eddb2);
    // The comparison includes the gusts: the 22 borrowed in the round before must be gone, as the
    // new report has none.
    EXPECT_EQ(w[0], eddb2);

    // ...until the station has a report of its own, which it keeps when a later transfer fails.
    const AirportWeather tegel{"300", "08", "1018", "12", "3008", "1450Z"};
    storeReport(w, origins, Airport::EDDT, tegel);
    lendNearestReport(w, origins, eddb);
    EXPECT_EQ(w[0], tegel);
    // Row 2 itself still holds the later report at this point, so getting the earlier one here
    // shows that lending works from the report handed in and not from the lender's row.
    EXPECT_EQ(w[1], eddb);
    // A failed transfer neither clears the values nor takes away the row's standing as an owner,
    // so the loan that follows must pass it by.
    storeReport(w, origins, Airport::EDDT, std::nullopt);
    lendNearestReport(w, origins, eddb2);
    EXPECT_EQ(w[0], tegel);

    // Without a Schoenefeld report in the round nothing is lent.
    lendNearestReport(w, origins, std::nullopt);
    // Row 1 keeps what it last borrowed; a round without a lender's report does not empty it.
    EXPECT_EQ(w[1], eddb2);
}

// Lending does not pass through a chain: a row gets the report its lender received in this round,
// and nothing its lender has merely borrowed.
TEST(NearestReport, ALenderOfAnyRowLendsOnlyItsOwnReport) {
    Weather w;
    WeatherOrigins origins{};
    const AirportWeather second{"120", "07", "1016"};
    // The top row borrows from the second, which borrows from the third but got nothing.
    storeReport(w, origins, Airport(1), second);
    // Row 0 finds a report at index 1 and takes it. Row 1 looks at index 2, finds none and keeps
    // its own values.
    lendReports(w, origins, {1, 2, std::nullopt}, {std::nullopt, second, std::nullopt});
    EXPECT_EQ(w[0], second);
    EXPECT_EQ(w[1], second);
    // The origin is checked as well as the values, since a wrongly marked row would be open to
    // borrowing in a later round.
    EXPECT_EQ(origins[1], WeatherOrigin::OwnReport);
    // A row without a lender is never filled from elsewhere.
    lendReports(w, origins, {}, {second, second, second});
    // Reports are offered for all three rows here, but with no lender named the third one must
    // stay as empty as it began.
    EXPECT_EQ(w[2], AirportWeather{});
}

// extractFields() passes over a bad group and reads on, whereas this check refuses the report as a
// whole. Slashes from a failed sensor and absent groups are not errors. Control bytes appear as
// "?" in the quoted group.
TEST(ReportChecks, AReportWithAFieldGroupThatCannotBeReadIsRefusedWhole) {
    const struct {
        const char* name;
        // A std::string, so that a body can contain NUL bytes. The first such literal is split
        // after the escape, as \0 followed by "10" would be read as the octal escape \010.
        std::string body;
        const char* unreadable; ///< nullptr: the report reads
    } cases[] = {
        {"whole", "METAR EDDB 211350Z 24015G27KT 9999 Q1008 RMK Q10x=", nullptr},
        {"sensors out", "EDDB 211350Z AUTO /////KT ///05KT Q//// A////", nullptr},
        {"no Q group", "EDDB 211350Z 26010KT 9999 SCT030", nullptr},
        {"metres per second", "UUEE 211350Z 27005MPS Q1013", nullptr},
        {"a stray control byte between groups", "EDDB 211350Z 26010KT Q1013\r\n\x07", nullptr},
        {"NUL inside the wind group",
         std::string("EDDB 211350Z 260\0"
                     "10KT Q1013",
                     26),
         "260?10KT"},
        {"NUL before KT", std::string("EDDB 211350Z 26010K\0T Q1013", 26), "26010K?T"},
        {"control byte in the Q group",
         "EDDB 211350Z 26010KT Q10\x1b"
         "13",
         "Q10?13"},
        {"letter O for nought", "EDDB 211350Z 26O10KT Q1013", "26O10KT"},
        {"direction 400", "EDDB 211350Z 40010KT Q1013", "40010KT"},
        {"five-digit Q", "EDDB 211350Z 26010KT Q10132", "Q10132"},
        {"Q with a letter", "EDDB 211350Z 26010KT Q1O13", "Q1O13"},
        {"five-digit A", "KJFK 211351Z 31012KT A29921", "A29921"},
        {"day 32", "EDDB 321200Z 26010KT Q1013", "321200Z"},
        {"minute 60", "EDDB 211360Z 26010KT Q1013", "211360Z"},
        {"no report at all", "<html>EDDB Q1O13</html>", nullptr},
    };
    // Ten minutes after 211350Z, the time most of these reports carry.
    const auto now =
        std::chrono::sys_days{std::chrono::year{2026} / 12 / 21} + std::chrono::hours(14);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto group = unreadableGroup(c.body);
        ASSERT_EQ(group.has_value(), c.unreadable != nullptr);
        // The message is examined just for bodies with a bad group; for the others it is enough
        // that none was found.
        if (!group)
            continue;
        EXPECT_EQ(*group, c.unreadable);
        // Nothing is held, so the age of the report cannot be the reason and the text must come
        // from the group.
        EXPECT_EQ(whyReportRefused(c.body, std::nullopt, now),
                  "the report's group \"" + std::string(c.unreadable) +
                      "\" cannot be read, so none of it was taken");
    }
}

// A time group carries day, hour and minute but no month, so the order of two reports has to be
// worked out from the clock. Comparing the day numbers alone would go wrong around the turn of a
// month.
TEST(ReportChecks, AReportOlderThanTheOneHeldIsRefusedAcrossTheMonth) {
    using namespace std::chrono;
    const sys_seconds jan3 = sys_days{year{2027} / 1 / 3} + hours(14);
    // Ten minutes past midnight on 1 January. The report held in those rows came 15 minutes
    // before, at 23:55 on 31 December.
    const sys_seconds newYear = sys_days{year{2027} / 1 / 1} + minutes(10);
    const struct {
        const char* name;
        // Day, hour and minute of the observation, followed by the moment the report came in,
        // which settles the month that its day belongs to.
        HeldReport held;
        // Settles the month of the new report. On 3 January, 211420Z means 21 December and is
        // older than 031311Z. At 10:00 on 3 February, 021400Z means 2 February and is newer than a
        // report held since 3 January, though its day number is smaller.
        sys_seconds now;
        const char* body;
        // An equal time is no ground for refusal, so the same report may come again; a minute less
        // is one.
        bool refused;
    } cases[] = {
        {"twelve days older, across the new year",
         {{3, 13, 11}, jan3},
         jan3,
         "EDDB 211420Z 27010KT Q0999",
         true},
        {"a minute older", {{3, 13, 11}, jan3}, jan3, "EDDB 031310Z 27010KT Q0999", true},
        {"the same report again", {{3, 13, 11}, jan3}, jan3, "EDDB 031311Z 27010KT Q0999", false},
        {"newer", {{3, 13, 11}, jan3}, jan3 + minutes(40), "EDDB 031350Z 27010KT Q0999", false},
        {"newer across midnight of the month's end",
         {{31, 23, 50}, newYear - minutes(15)},
         newYear,
         "EDDB 010005Z 27010KT Q0999",
         false},
        {"older, of the month before",
         {{31, 23, 50}, newYear - minutes(15)},
         newYear,
         "EDDB 312320Z 27010KT Q0999",
         true},
        {"a clock behind: the newer report is ahead of it",
         {{3, 13, 50}, jan3},
         jan3,
         "EDDB 031620Z 27010KT Q0999",
         false},
        // The held report stays in the month it came in, however long it is held.
        {"a month later, a report of yesterday",
         {{3, 13, 11}, jan3},
         jan3 + days(31) - hours(4),
         "EDDB 021400Z 27010KT Q0999",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto why = whyReportRefused(c.body, c.held, c.now);
        EXPECT_EQ(why.has_value(), c.refused);
        if (why) {
            // Both times are quoted in the form of the time group, so the user can compare them.
            // The observation time may be read without a check because each body in the table has
            // a valid one.
            EXPECT_EQ(*why, "the service sent an older report (" +
                                timeGroupText(*observationTime(c.body)) + ") than the one kept (" +
                                timeGroupText(c.held.observed) + ")");
        }
    }
    // Nothing held yet: any readable report is taken.
    EXPECT_EQ(whyReportRefused("EDDB 211420Z 27010KT Q0999", std::nullopt, jan3), std::nullopt);
}

} // namespace
