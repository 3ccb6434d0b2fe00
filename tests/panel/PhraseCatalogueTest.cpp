// SPDX-License-Identifier: MIT
#include "MetarFields.h"
#include "PhraseCatalogue.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Checks the phrase buttons from the raw weather report to the finished text. One part compares
// the catalogue with a hand-written table: each row is looked up with findPhraseButton, composed
// with composePhrase under empty and filled weather, and compared in full. The other part builds
// its own buttons, so that wind words and missingValues are tested without leaning on catalogue
// texts. A button picks its airport by an index into Weather, where 0 is EDDT, 1 is EDDI and 2 is
// EDDB. The tests share nothing but constants and can run in any order.
struct Row {
    const char* name;
    // A field without a value leaves nothing behind while the text around it stays. That is why
    // the wind phrases have two spaces before "kts": the missing speed stood between them.
    const char* empty;  // with no weather yet
    // nullptr marks a phrase without weather in it; the test then expects the `empty` text under
    // filled weather as well.
    const char* filled; // EDDT 260/10/1013, EDDI 270/05/1011, EDDB 240/15/1012
    // Compared with the button's own repeat value. The composed text is a single copy even where
    // this is 10, as for Command46.
    int repeat;
};

// Every phrase button, written out in full so that a wrong letter anywhere fails.
const Row kRows[] = {
    {"Command21", "taxi to RWY 08R via taxiway SM RW, QNH ",
     "taxi to RWY 08R via taxiway SM RW, QNH 1013", 1},
    {"Command23", "taxi to RWY 26L via taxiway SM SE, QNH ",
     "taxi to RWY 26L via taxiway SM SE, QNH 1013", 1},
    {"Command25", "taxi to RWY 09R via WEST taxiway, cross RWY 09L, QNH ",
     "taxi to RWY 09R via WEST taxiway, cross RWY 09L, QNH 1011", 1},
    {"Command24", "taxi to RWY 27L via NORTH-EAST taxiway, cross RWY 27R, QNH ",
     "taxi to RWY 27L via NORTH-EAST taxiway, cross RWY 27R, QNH 1011", 1},
    {"Command22", "taxi to RWY 07R via taxiway A, QNH ", "taxi to RWY 07R via taxiway A, QNH 1012",
     1},
    {"Command20", "taxi to RWY 25L via taxiway E, cross RWY 25R, QNH ",
     "taxi to RWY 25L via taxiway E, cross RWY 25R, QNH 1012", 1},
    {"Command13", "Wind is °  kts, cleared for take-off RWY 08R",
     "Wind is 260° 10 kts, cleared for take-off RWY 08R", 1},
    {"Command16", "Wind is °  kts, cleared for take-off RWY 26L",
     "Wind is 260° 10 kts, cleared for take-off RWY 26L", 1},
    {"Command18", "Wind is °  kts, cleared for take-off RWY 09R",
     "Wind is 270° 05 kts, cleared for take-off RWY 09R", 1},
    {"Command15", "Wind is °  kts, cleared for take-off RWY 27L",
     "Wind is 270° 05 kts, cleared for take-off RWY 27L", 1},
    {"Command17", "Wind is °  kts, cleared for take-off RWY 07R",
     "Wind is 240° 15 kts, cleared for take-off RWY 07R", 1},
    {"Command14", "Wind is °  kts, cleared for take-off RWY 25L",
     "Wind is 240° 15 kts, cleared for take-off RWY 25L", 1},
    {"Command7", "Wind is °  kts, cleared to land RWY 08L",
     "Wind is 260° 10 kts, cleared to land RWY 08L", 1},
    {"Command10", "Wind is °  kts, cleared to land RWY 26R",
     "Wind is 260° 10 kts, cleared to land RWY 26R", 1},
    {"Command8", "Wind is °  kts, cleared to land RWY 09R",
     "Wind is 270° 05 kts, cleared to land RWY 09R", 1},
    {"Command11", "Wind is °  kts, cleared to land RWY 27L",
     "Wind is 270° 05 kts, cleared to land RWY 27L", 1},
    {"Command9", "Wind is °  kts, cleared to land RWY 07R",
     "Wind is 240° 15 kts, cleared to land RWY 07R", 1},
    {"Command12", "Wind is °  kts, cleared to land RWY 25L",
     "Wind is 240° 15 kts, cleared to land RWY 25L", 1},
    {"Command41", "Cleared for ILS RWY 08L approach, report established", nullptr, 1},
    {"Command38", "Cleared for ILS RWY 26R approach, report established", nullptr, 1},
    {"Command40", "Cleared for ILS RWY 09R approach, report established", nullptr, 1},
    {"Command37", "Cleared for ILS RWY 27L approach, report established", nullptr, 1},
    {"Command39", "Cleared for ILS RWY 07R approach, report established", nullptr, 1},
    {"Command36", "Cleared for ILS RWY 25L approach, report established", nullptr, 1},
    {"Command1",
     "Vacate RWY to the right next taxiway, cross RWY 08R and taxi to a gate of your choice",
     nullptr, 1},
    {"Command2",
     "Vacate RWY to the left next taxiway, cross RWY 26L and taxi to a gate of your choice",
     nullptr, 1},
    {"Command3",
     "Vacate RWY to the left next taxiway, cross RWY 09L and taxi to a parking position of your "
     "choice",
     nullptr, 1},
    {"Command4",
     "Vacate RWY to the right next taxiway, cross RWY 27R and taxi to a parking position of your "
     "choice",
     nullptr, 1},
    {"Command5",
     "Vacate RWY to the left next taxiway, cross RWY 07L and taxi to a parking position of your "
     "choice",
     nullptr, 1},
    {"Command6",
     "Vacate RWY to the right next taxiway, and taxi to a parking position of your choice",
     nullptr, 1},
    {"Command26", "Contact Tegel Tower on 124.52", nullptr, 1},
    {"Command27", "Contact Tempelhof Tower on 119.57", nullptr, 1},
    {"Command28", "Contact Schoenefeld Tower on 120.02", nullptr, 1},
    {"Command29", "Contact Berlin Approach on 119.62", nullptr, 1},
    {"Command30", "Contact Berlin Center on 121.05", nullptr, 1},
    {"Command31",
     "Radar service is terminated, no further ATC is available, switch to UNICOM and resume own "
     "navigation, bye",
     nullptr, 1},
    {"Command35", "! Test, please don't reply !", nullptr, 1},
    {"Command49", "Set transponder to Mode <standby> !!!", nullptr, 1},
    {"Command46", "Set transponder to Mode <standby> !!!", nullptr, 10},
    {"Command50", "Set transponder to Mode <Charlie> !!!, thanx", nullptr, 1},
    {"Command47", "Contact Berlin approach on 119.62 !!!", nullptr, 10},
    {"Command51", "Guten Tag! Wie geht's ? Ich bin jetzt online. / Gru\xc3\x9f Q.V.", nullptr, 1},
};

// The three airports differ in every field set here, so a button that reads the wrong airport's
// entry gives a wrong text. Gust, altimeter and time stay empty.
Weather filledWeather() {
    Weather w;
    w[0] = {"260", "10", "1013"};
    // Values are strings, so the leading zero of "05" has to reach the phrase: "270° 05 kts".
    w[1] = {"270", "05", "1011"};
    w[2] = {"240", "15", "1012"};
    return w;
}

// Composes each row twice. Command18, for example, must give "Wind is °  kts, ..." from empty
// weather and "Wind is 270° 05 kts, ..." from the EDDI entry.
TEST(PhraseCatalogue, EveryButtonComposesItsPhraseExactly) {
    const Weather empty{};
    const Weather filled = filledWeather();
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const PhraseButton* b = findPhraseButton(row.name);
        // The pointer is dereferenced below, so a name that is not in the catalogue has to end the
        // test here.
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(composePhrase(*b, empty), row.empty);
        EXPECT_EQ(composePhrase(*b, filled), row.filled ? row.filled : row.empty);
        EXPECT_EQ(b->repeat, row.repeat);
    }
}

// The row test would not notice a button that is in the catalogue but not in the table, nor one
// entered twice. This test compares the two sets of names in both directions.
TEST(PhraseCatalogue, HoldsExactlyTheListedButtonsOnce) {
    std::set<std::string_view> listed;
    for (const Row& row : kRows)
        listed.insert(row.name);
    std::set<std::string_view> catalogue;
    // insert reports false for a name already in the set. Without this check a duplicate would
    // vanish in the set and the comparison below would still pass.
    for (const PhraseButton& b : phraseButtons())
        EXPECT_TRUE(catalogue.insert(b.name).second) << b.name << " twice";
    // Sets compare without regard to order, so buttons may be rearranged in either list.
    EXPECT_EQ(catalogue, listed);
}

// The ° in the table depends on how the source file's encoding is read and could agree with a
// catalogue misread in the same way. Here its two UTF-8 bytes are spelled out. The space after
// \xb0 also ends the escape, which would otherwise take in the digits of "10".
TEST(PhraseCatalogue, DegreeSignIsUtf8) {
    const std::string s = composePhrase(*findPhraseButton("Command10"), filledWeather());
    EXPECT_NE(s.find("260\xc2\xb0 10"), std::string::npos);
}

// Runs a report through extractFields and composePhrase together. The words for {wind} depend on
// the values: steady, gusting, variable or calm, in the order in which `german` lists them.
TEST(PhraseCatalogue, ReportFieldsArriveAsTheProfilesWordsSayThem) {
    // Words of a profile's own, each holding another field, so that a mix-up of kinds shows.
    const WindWords german{"{dir} Grad {speed} Knoten", "{dir} Grad {speed} Knoten, Böen {gust}",
                           "umlaufend {speed} Knoten", "Wind still, Q{qnh}"};
    // The bars keep empty fields visible: "G | A" means no gust and no altimeter. Index 2 has to
    // match the Weather entry filled in the loop.
    const PhraseButton button{"Command17", 2, "{wind} | G{gust} | A{altimeter} | Q{qnh} | {time}",
                              "EDDB", {}, 1, false, {}};
    const struct {
        const char* name;
        const char* report;
        // Variable wind takes precedence over gusts: VRB08G20KT reads "variable 08 kts", and the
        // 20 shows up in the {gust} field alone.
        const char* typed;       // with the default words
        // Placeholders inside the wind words are filled too. 00000KT with Q1027 picks the calm
        // words and gives "Wind still, Q1027".
        const char* typedGerman; // with `german`
    } cases[] = {
        {"steady", "EDDB 211350Z 24015KT 9999 Q1012", "240° 15 kts | G | A | Q1012 | 1350Z",
         "240 Grad 15 Knoten | G | A | Q1012 | 1350Z"},
        {"gusting", "EDDB 211350Z 24015G25KT 9999 Q1012",
         "240° 15 kts gusting 25 | G25 | A | Q1012 | 1350Z",
         "240 Grad 15 Knoten, Böen 25 | G25 | A | Q1012 | 1350Z"},
        {"variable", "EDDB 211350Z VRB03KT CAVOK Q1021", "variable 03 kts | G | A | Q1021 | 1350Z",
         "umlaufend 03 Knoten | G | A | Q1021 | 1350Z"},
        {"variable with gusts", "EDDB 211350Z VRB08G20KT 9999 Q1003",
         "variable 08 kts | G20 | A | Q1003 | 1350Z",
         "umlaufend 08 Knoten | G20 | A | Q1003 | 1350Z"},
        {"calm", "EDDB 211350Z 00000KT 0800 FG Q1027", "calm | G | A | Q1027 | 1350Z",
         "Wind still, Q1027 | G | A | Q1027 | 1350Z"},
        {"a direction range keeps the steady words", "EDDB 211350Z 24015KT 210V280 9999 Q1012",
         "240° 15 kts | G | A | Q1012 | 1350Z", "240 Grad 15 Knoten | G | A | Q1012 | 1350Z"},
        {"a direction range keeps the gusting words", "EDDB 211350Z 24015G28KT 210V280 Q1012",
         "240° 15 kts gusting 28 | G28 | A | Q1012 | 1350Z",
         "240 Grad 15 Knoten, Böen 28 | G28 | A | Q1012 | 1350Z"},
        {"no wind group", "EDDB 211350Z 9999 Q1012", " | G | A | Q1012 | 1350Z",
         " | G | A | Q1012 | 1350Z"},
        {"a wind group that cannot be read", "EDDB 211350Z AUTO /////KT 9999 Q1012",
         " | G | A | Q1012 | 1350Z", " | G | A | Q1012 | 1350Z"},
        {"an A group", "KJFK 211351Z 31012KT 10SM A2992", "310° 12 kts | G | A2992 | Q | 1351Z",
         "310 Grad 12 Knoten | G | A2992 | Q | 1351Z"},
        {"a Q group only, another time", "EDDB 211420Z 09004KT 9999 Q1008",
         "090° 04 kts | G | A | Q1008 | 1420Z", "090 Grad 04 Knoten | G | A | Q1008 | 1420Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fields = extractFields(c.report);
        // A report with no wind group or an unreadable one still has to give a result, with the
        // wind empty and QNH and time taken.
        ASSERT_TRUE(fields);
        Weather weather;
        // The other two entries stay empty, so a value in the text can come from index 2 alone.
        weather[2] = *fields;
        EXPECT_EQ(composePhrase(button, weather), c.typed);
        EXPECT_EQ(composePhrase(button, weather, german), c.typedGerman);
    }
}

// Checks the flag both ways: the five buttons named here must have it and every other button must
// not.
TEST(PhraseCatalogue, OnlyTheExtraRowIsSendOnly) {
    for (const PhraseButton& b : phraseButtons()) {
        const bool extra = b.name == "Command46" || b.name == "Command47" ||
                           b.name == "Command49" || b.name == "Command50" || b.name == "Command51";
        EXPECT_EQ(b.extraRow, extra) << b.name;
    }
}

// The message depends on what the phrase's text asks for, not on everything the weather lacks. An
// empty message means that nothing needed is missing.
TEST(PhraseCatalogue, APhraseSaysWhichOfItsValuesAreNotKnown) {
    // Cases vary in the text alone. The code EDDB turns up in the message, and index 2 picks the
    // weather.
    const auto button = [](const char* text) {
        return PhraseButton{"Command17", 2, text, "EDDB", {}, 1, false, {}};
    };
    // The fields are direction, speed, QNH, gust, altimeter and time. The gust is empty on
    // purpose: with a known wind, an empty gust means there are none and is not reported as
    // missing.
    const AirportWeather full{"240", "15", "1012", "", "2992", "1350Z"};
    const struct {
        const char* name;
        const char* text;
        AirportWeather weather;
        // Direction and speed count together as "wind", and several missing values are joined with
        // commas and a final "and".
        const char* missing;
    } cases[] = {
        {"a fixed phrase needs nothing", "Contact {icao} Tower", {}, ""},
        {"wind not known", "Wind is {dir}° {speed} kts", {}, "no wind known yet for EDDB"},
        {"QNH not known", "QNH {qnh}", {"240", "15", ""}, "no QNH known yet for EDDB"},
        {"wind and QNH", "{wind}, QNH {qnh}", {}, "no wind and QNH known yet for EDDB"},
        {"every field",
         "{speed} {qnh} {altimeter} {time}",
         {},
         "no wind, QNH, altimeter and report time known yet for EDDB"},
        {"the wind in words", "{wind}", {"", "", "1012"}, "no wind known yet for EDDB"},
        {"a wind without gusts has its gusts", "{dir} {speed} G{gust}", full, ""},
        {"an altimeter without a QNH", "A{altimeter}", {"240", "15", "", "", "2992"}, ""},
        {"all known", "{wind} {qnh} {altimeter} {time}", full, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Weather weather;
        weather[2] = c.weather;
        EXPECT_EQ(missingValues(button(c.text), weather), c.missing);
    }
    // A calm wind whose words carry the QNH needs the QNH too.
    const WindWords calmWithQnh{"{dir} {speed}", "{dir} {speed} {gust}", "VRB {speed}",
                                "calm, QNH {qnh}"};
    Weather weather;
    // Direction 000 with speed 00 selects the calm words. The wind itself is known, so the message
    // names the QNH alone, found through the {qnh} inside those words.
    weather[2] = {"000", "00", ""};
    EXPECT_EQ(missingValues(button("{wind}"), weather, calmWithQnh), "no QNH known yet for EDDB");
}

} // namespace
