// SPDX-License-Identifier: MIT
#include "BuiltinProfile.h"
#include "ProfileReader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A small profile of two Austrian airports, one line per rule that can break.
const std::string kFixture = R"(caption = "Wien Pult"
test_phrase = "radio check {icao}"
contact = [{ caption = "TWR", phrase = "Contact Wien Tower on 119.400" }, { caption = "GND", phrase = "g" }, { caption = "APP", phrase = "a" }, { caption = "DEL", phrase = "d" }, { caption = "LNZ", phrase = "l" }, { caption = "UNI", phrase = "u" }]
extra = [{ caption = "SBY", phrase = "squawk standby", repeat = 10 }, { caption = "2", phrase = "b", repeat = 1 }, { caption = "3", phrase = "c", repeat = 1 }, { caption = "4", phrase = "d", repeat = 1 }, { caption = "Hi", phrase = "Servus", repeat = 1 }]
[metar]
timeout = 5
[view]
airport = "LOWW"
westward_from = 200
westward_to = 20
[[airport]]
icao = "LOWW"
east = { label = "11", heading = 110, taxi = "taxi to RWY 11, QNH {qnh}", takeoff = "Wind {dir}° {speed} kts, RWY 11 cleared for take-off", ils = "ILS 11", land = "land 11", vacate = "vacate 11" }
west = { label = "29", heading = 290, taxi = "taxi 29", takeoff = "go 29", ils = "ILS 29", land = "land 29", vacate = "vacate 29" }
[[airport]]
icao = "LOWL"
weather_from = "LOWW"
east = { label = "08", heading = 80, taxi = "taxi 08", takeoff = "go 08", ils = "ILS 08", land = "land 08", vacate = "vacate 08" }
west = { label = "26", heading = 260, taxi = "taxi 26", takeoff = "go 26", ils = "ILS 26", land = "land 26", vacate = "vacate 26" }
)";

/// The fixture with the first `from` replaced by `to`.
std::string edited(const std::string& from, const std::string& to) {
    std::string s = kFixture;
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        s.replace(at, from.size(), to);
    return s;
}

TEST(ProfileReader, ReadsEveryPartOfAProfile) {
    const ProfileReadResult r = readProfile(kFixture);
    ASSERT_TRUE(r.errors.empty()) << formatProfileError("fixture", r.errors.front());
    ASSERT_TRUE(r.profile);
    const Profile& p = *r.profile;
    EXPECT_EQ(p.caption, "Wien Pult");
    EXPECT_EQ(p.testPhrase, "radio check {icao}");
    ASSERT_EQ(p.airports.size(), 2u);
    EXPECT_EQ(p.airports[0].icao, "LOWW");
    EXPECT_EQ(p.airports[0].weatherFrom, std::nullopt);
    EXPECT_EQ(p.airports[1].weatherFrom, 0u);
    EXPECT_EQ(p.airports[0].east.label, "11");
    EXPECT_EQ(p.airports[0].east.heading, 110);
    EXPECT_EQ(p.airports[0].east.takeoff, "Wind {dir}° {speed} kts, RWY 11 cleared for take-off");
    EXPECT_EQ(p.airports[1].west.vacate, "vacate 26");
    EXPECT_EQ(p.contacts[0], (CaptionedPhrase{"TWR", "Contact Wien Tower on 119.400", 1}));
    EXPECT_EQ(p.contacts[5].caption, "UNI");
    EXPECT_EQ(p.extras[0], (CaptionedPhrase{"SBY", "squawk standby", 10}));
    EXPECT_EQ(p.extras[4].phrase, "Servus");
    EXPECT_EQ(p.viewAirport, 0u);
    EXPECT_EQ(p.westwardFrom, 200);
    EXPECT_EQ(p.westwardTo, 20);
    EXPECT_EQ(p.metarTimeoutSeconds, 5);
    // What the file leaves out takes the defaults.
    EXPECT_EQ(p.metarUrl, "https://aviationweather.gov/api/data/metar?ids={icao}");
    EXPECT_EQ(p.viewRule, ViewRule::Angle);
    EXPECT_EQ(p.calmLimit, 3);
    EXPECT_EQ(p.staleAfterMinutes, 90);
    EXPECT_EQ(p.startupCaption, "Aktive RWY's werden bestimmt durch Windrichtung in LOWW");
}

TEST(ProfileReader, TheBuiltInProfileIsTheBerlinSet) {
    const Profile& p = builtinProfile();
    EXPECT_EQ(p.caption, "Berlin Pult");
    EXPECT_EQ(p.startupCaption, "Aktive RWY's werden bestimmt durch Windrichtung inTegel ");
    ASSERT_EQ(p.airports.size(), 3u);
    EXPECT_EQ(p.airports[0].icao, "EDDT");
    EXPECT_EQ(p.airports[1].icao, "EDDI");
    EXPECT_EQ(p.airports[2].icao, "EDDB");
    EXPECT_EQ(p.airports[0].weatherFrom, 2u);
    EXPECT_EQ(p.airports[1].weatherFrom, 2u);
    EXPECT_EQ(p.airports[2].weatherFrom, std::nullopt);
    EXPECT_EQ(p.airports[1].west.label, "  27L          27L          27L           27L          27L");
    // Headings are the designators times ten.
    const int headings[3][2] = {{80, 260}, {90, 270}, {70, 250}};
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(p.airports[r].east.heading, headings[r][0]);
        EXPECT_EQ(p.airports[r].west.heading, headings[r][1]);
    }
    EXPECT_EQ(p.viewRule, ViewRule::Angle);
    EXPECT_EQ(p.viewAirport, 0u);
    EXPECT_EQ(p.westwardFrom, 180);
    EXPECT_EQ(p.westwardTo, 360);
    EXPECT_EQ(p.metarTimeoutSeconds, 10);
    EXPECT_EQ(p.contacts[3].caption, "APP");
    EXPECT_EQ(p.extras[1], (CaptionedPhrase{"10 X CAPP", "Contact Berlin approach on 119.62 !!!", 10}));
}

struct Bad {
    const char* what;
    std::string text;
    int line, column;
    std::string message;
};

TEST(ProfileReader, RefusesABrokenRuleWithItsPlace) {
    const std::string tooLong(201, 'x');
    const Bad cases[] = {
        {"unknown key", edited("timeout = 5", "timout = 5"), 6, 1, "unknown key 'timout' in [metar]"},
        {"unknown key in a row", edited("ils = \"ILS 29\"", "ils = \"ILS 29\", lsi = \"x\""), 14, 92,
         "unknown key 'lsi' in [airport.west]"},
        {"missing phrase", edited("ils = \"ILS 11\", ", ""), 13, 8, "missing key 'ils' in [airport.east]"},
        {"missing caption", edited("caption = \"Wien Pult\"\n", ""), 1, 1, "missing key 'caption'"},
        {"control character", edited("\"land 11\"", "\"land\\t11\""), 13, 164,
         "'land' holds a control character"},
        {"C1 control character", edited("\"Servus\"", "\"Servus\\u0085\""), 4, 233,
         "'phrase' holds a control character"},
        {"unknown placeholder", edited("{qnh}", "{QNH}"), 13, 46,
         "'taxi' holds the unknown placeholder {QNH} (there are {dir}, {speed}, {qnh} and {icao})"},
        {"stray brace", edited("radio check {icao}", "radio check {icao"), 2, 15,
         "'test_phrase' holds a '{' that opens no placeholder"},
        {"text too long", edited("\"TWR\"", "\"" + tooLong + "\""), 3, 24,
         "'caption' is longer than 200 characters"},
        {"repeat above 10", edited("repeat = 10", "repeat = 11"), 4, 65,
         "'repeat' must be a whole number from 1 to 10"},
        {"repeat 0", edited("repeat = 10", "repeat = 0"), 4, 65,
         "'repeat' must be a whole number from 1 to 10"},
        {"repeat as text", edited("repeat = 10", "repeat = \"10\""), 4, 65,
         "'repeat' must be a whole number from 1 to 10"},
        {"small letters", edited("icao = \"LOWL\"", "icao = \"lowl\""), 16, 8,
         "'icao' must be four capital letters or digits, not lowl"},
        {"five letters", edited("icao = \"LOWL\"", "icao = \"LOWLX\""), 16, 8,
         "'icao' must be four capital letters or digits, not LOWLX"},
        {"weather from elsewhere", edited("weather_from = \"LOWW\"", "weather_from = \"LOWS\""), 17, 16,
         "'weather_from' names LOWS, which is no airport of this profile"},
        {"weather from itself", edited("weather_from = \"LOWW\"", "weather_from = \"LOWL\""), 17, 16,
         "'weather_from' names the row's own airport"},
        {"view airport elsewhere", edited("airport = \"LOWW\"", "airport = \"EDDT\""), 8, 11,
         "'airport' names EDDT, which is no airport of this profile"},
        {"direction above 360", edited("westward_from = 200", "westward_from = 361"), 9, 17,
         "'westward_from' must be a whole number from 0 to 360"},
        {"negative heading", edited("heading = 290", "heading = -10"), 14, 34,
         "'heading' must be a whole number from 0 to 360"},
        {"timeout out of range", edited("timeout = 5", "timeout = 3601"), 6, 11,
         "'timeout' must be a whole number from 1 to 3600"},
        {"five contacts", edited(", { caption = \"UNI\", phrase = \"u\" }", ""),
         3, 11, "the profile needs exactly 6 [[contact]] tables, not 5"},
        {"headwind typo", edited("[view]\n", "[view]\nrule = \"headwinds\"\n"), 8, 8,
         "'rule' must be \"angle\" or \"headwind\""},
        {"syntax error", edited("caption = \"Wien Pult\"", "caption = \"Wien Pult"), 1, 21, ""},
        {"duplicate key", edited("timeout = 5", "timeout = 5\ntimeout = 6"), 7, 11, ""},
        {"not UTF-8", edited("Wien Pult", "Wien\xff Pult"), 1, 16, "the file is not UTF-8 text"},
        {"overlong UTF-8", edited("radio check", "radio\xc0\xa0" "check"), 2, 21, "the file is not UTF-8 text"},
        {"UTF-8 surrogate", edited("radio check", "radio\xed\xa0\x80" "check"), 2, 21,
         "the file is not UTF-8 text"},
        {"quoted unknown key", edited("timeout = 5", "\"time\\nout\" = 5"), 6, 1,
         "unknown key 'time\\nout' in [metar]"},
        // The parser's own messages, too, stay on one line.
        {"parser quotes a line break", edited("timeout = 5", "timeout = t"), 6, 12, ""},
        // Characters beyond ASCII where the grammar takes none, and where a value runs on.
        {"beyond ASCII outside quotes", edited("timeout = 5", "timeout = 5°"), 6, 12, ""},
        {"beyond ASCII in a bare value", edited("timeout = 5", "timeout = 5'ü"), 6, 12, ""},
        {"beyond ASCII in a key", edited("timeout = 5", "\"zeitüberschreitung\" = 5"), 6, 1,
         "unknown key 'zeitüberschreitung' in [metar]"},
        {"plane 15", edited("\"TWR\"", "\"T\xf3\xb0\x80\x80\""), 3, 26,
         "a private-use character of plane 15 has no place in a profile"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        const ProfileReadResult r = readProfile(c.text);
        EXPECT_FALSE(r.profile);
        ASSERT_EQ(r.errors.size(), 1u);
        const ProfileError& e = r.errors.front();
        EXPECT_EQ(e.line, c.line);
        EXPECT_EQ(e.column, c.column);
        if (!c.message.empty())
            EXPECT_EQ(e.message, c.message);
        else
            EXPECT_FALSE(e.message.empty());
        EXPECT_EQ(e.message.find('\n'), std::string::npos) << e.message;
    }
}

TEST(ProfileReader, ReportsEveryErrorAndNothingOfTheProfile) {
    std::string text = edited("repeat = 10", "repeat = 11");
    text.replace(text.find("icao = \"LOWL\""), 13, "icao = \"L\"");
    text.replace(text.find("[metar]\n"), 8, "[metar]\nretries = 2\n");
    const ProfileReadResult r = readProfile(text);
    EXPECT_FALSE(r.profile);
    ASSERT_EQ(r.errors.size(), 3u);
    // In the order of the file.
    EXPECT_EQ(r.errors[0].line, 4);
    EXPECT_EQ(r.errors[1].message, "unknown key 'retries' in [metar]");
    EXPECT_EQ(r.errors[2].line, 17);
    EXPECT_EQ(formatProfileError("wien.toml", r.errors[1]), "wien.toml:6:1: unknown key 'retries' in [metar]");
}

TEST(ProfileReader, TextsBeyondAsciiComeThroughAsWritten) {
    const std::string text =
        edited("phrase = \"g\"", "phrase = \"\"\"Grüße \\\n   ° ß ÿ Ā ⅷ ﬀ 中 ＡＢ 😀\"\"\"");
    const ProfileReadResult r = readProfile(text);
    ASSERT_TRUE(r.profile) << r.errors.front().message;
    EXPECT_EQ(r.profile->contacts[1].phrase, "Grüße ° ß ÿ Ā ⅷ ﬀ 中 ＡＢ 😀");
}

TEST(ProfileReader, AcceptsTheEdgesOfEachRange) {
    const std::string twoHundred = [] {
        std::string s;
        for (int i = 0; i < 200; ++i)
            s += "\xc3\xbc"; // ü: two bytes, one character
        return s;
    }();
    const std::string cases[] = {
        edited("\"TWR\"", "\"" + twoHundred + "\""),
        edited("repeat = 10", "repeat = 1"),
        edited("heading = 290", "heading = 360"),
        edited("heading = 290", "heading = 0"),
        edited("westward_from = 200", "westward_from = 0"),
        edited("icao = \"LOWL\"", "icao = \"ED01\""),
        edited("[view]\n", "[view]\nrule = \"headwind\"\ncalm_limit = 0\n"),
        edited("timeout = 5", "timeout = 3600\nurl = \"http://127.0.0.1:8080/metar/{icao}.txt\""),
        // Characters beyond ASCII in comments, and the byte order mark some editors write.
        "# Grüße aus Wien\n" + kFixture,
        "\xEF\xBB\xBF" + kFixture,
        // A later row may lend to an earlier one.
        edited("weather_from = \"LOWW\"\n", "").replace(kFixture.find("icao = \"LOWW\"\n") + 14, 0,
                                                       "weather_from = \"LOWL\"\n"),
    };
    for (const std::string& text : cases) {
        const ProfileReadResult r = readProfile(text);
        EXPECT_TRUE(r.profile) << (r.errors.empty() ? "" : r.errors.front().message);
    }
}

} // namespace

#include "PhraseTemplate.h"

namespace {

TEST(PhraseTemplate, FillsEveryPlaceholderWhereverItStands) {
    EXPECT_EQ(composeTemplate("{icao}: {dir}°/{speed}, Q{qnh} {icao}", {"260", "10", "1013", "LOWW"}),
              "LOWW: 260°/10, Q1013 LOWW");
    EXPECT_EQ(composeTemplate("Wind is {dir}° {speed} kts", {}), "Wind is °  kts");
    // Fields are put in as they stand, never read as templates themselves.
    EXPECT_EQ(composeTemplate("{dir}{speed}", {"{speed}", "x", "", ""}), "{speed}x");
}

} // namespace
