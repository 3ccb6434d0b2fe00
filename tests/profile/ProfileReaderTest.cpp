// SPDX-License-Identifier: MIT
#include "BuiltinProfile.h"
#include "ProfileReader.h"
#include "Utf8Text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// ProfileError. Inside the unnamed namespace below it would not be found, and a failed comparison
// would print the error as raw bytes instead of its place and message.
void PrintTo(const ProfileError& e, std::ostream* os) {
    *os << e.line << ':' << e.column << ": " << e.message;
}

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

// The first row's westward set, inline and under a heading of its own.
const std::string kWestInline = R"(west = { label = "29", heading = 290, taxi = "taxi 29", takeoff = "go 29", ils = "ILS 29", land = "land 29", vacate = "vacate 29" })";
// The same set as kWestInline, key for key, so that one can replace the other in the fixture.
// After an [[airport]] heading, [airport.west] belongs to the row opened last. `vacate` stands
// last so that a test can cut it off at its line break.
const std::string kWestHeading = R"([airport.west]
label = "29"
heading = 290
taxi = "taxi 29"
takeoff = "go 29"
ils = "ILS 29"
land = "land 29"
vacate = "vacate 29")";

/// The fixture with the first `from` replaced by `to`.
std::string edited(const std::string& from, const std::string& to) {
    // Works on a copy, as the tests share kFixture. Only the first match changes: "{qnh}" is the
    // one in LOWW's eastward taxi phrase, and "repeat = 10" the one in the first extra row.
    std::string s = kFixture;
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // A text that isn't found has been reported above. The fixture is then returned unchanged,
    // because std::string::replace throws when given npos as its position.
    if (at != std::string::npos)
        s.replace(at, from.size(), to);
    return s;
}

/// The fixture without the line that starts with `start`.
std::string withoutLine(const std::string& start) {
    std::string s = kFixture;
    // The line break in the search makes `start` match at the beginning of a line and not within
    // one. For the same reason the first line of the fixture cannot be removed this way.
    const auto at = s.find("\n" + start);
    EXPECT_NE(at, std::string::npos) << start;
    // Removes the line with the break that ends it and keeps the one before. In "a\nbc\nd" with
    // `start` "bc", the breaks are at 1 and 4, so 4 - 1 = 3 characters go from offset 2, which
    // leaves "a\nd". The lines after it move up by one, and expected places have to allow for
    // that.
    if (at != std::string::npos)
        s.erase(at + 1, s.find('\n', at + 1) - at);
    return s;
}

// Reads the unedited fixture, on which the other tests build. If this one fails, look here first,
// since their edits assume a profile that is otherwise accepted.
TEST(ProfileReader, ReadsEveryPartOfAProfile) {
    const ProfileReadResult r = readProfile(kFixture);
    ASSERT_TRUE(r.errors.empty()) << formatProfileError("fixture", r.errors.front());
    ASSERT_TRUE(r.profile);
    const Profile& p = *r.profile;
    EXPECT_EQ(p.caption, "Wien Pult");
    EXPECT_EQ(p.testPhrase, "radio check {icao}");
    ASSERT_EQ(p.airports.size(), 2u);
    EXPECT_EQ(p.airports[0].icao, "LOWW");
    // Without `weather_from` a row uses its own weather, held as an empty optional and not as the
    // row's own index.
    EXPECT_EQ(p.airports[0].weatherFrom, std::nullopt);
    // The code "LOWW" has become an index into `airports`. The optional holds 0 here, which is not
    // the same as being empty.
    EXPECT_EQ(p.airports[1].weatherFrom, 0u);
    EXPECT_EQ(p.airports[0].east.label, "11");
    EXPECT_EQ(p.airports[0].east.heading, 110);
    EXPECT_EQ(p.airports[0].east.takeoff, "Wind {dir}° {speed} kts, RWY 11 cleared for take-off");
    EXPECT_EQ(p.airports[1].west.vacate, "vacate 26");
    // The contact gives no `repeat`, which then counts as 1, and no hotkey, which stays empty.
    EXPECT_EQ(p.contacts[0], (CaptionedPhrase{"TWR", "Contact Wien Tower on 119.400", 1, {}}));
    EXPECT_EQ(p.contacts[5].caption, "UNI");
    EXPECT_EQ(p.extras[0], (CaptionedPhrase{"SBY", "squawk standby", 10, {}}));
    EXPECT_EQ(p.extras[4].phrase, "Servus");
    EXPECT_EQ(p.viewAirport, 0u);
    // The range runs from 200 through north to 20. A start above its end is thus a valid range,
    // and the reader must neither swap the two nor refuse them.
    EXPECT_EQ(p.westwardFrom, 200);
    EXPECT_EQ(p.westwardTo, 20);
    EXPECT_EQ(p.metarTimeoutSeconds, 5);
    // What the file leaves out takes the defaults.
    EXPECT_EQ(p.metarUrl, "https://aviationweather.gov/api/data/metar?ids={icao}");
    EXPECT_EQ(p.viewRule, ViewRule::Angle);
    EXPECT_EQ(p.calmLimit, 3);
    EXPECT_EQ(p.staleAfterMinutes, 90);
    // The default caption is made for the profile at hand: it carries LOWW, the airport whose wind
    // decides in this fixture.
    EXPECT_EQ(p.startupCaption, "Aktive RWY's werden bestimmt durch Windrichtung in LOWW");
}

// Pins the built-in profile value by value, so a change to its text that alters what the panel
// shows or says is noticed here. The blanks within the captions and labels are part of what is
// compared.
TEST(ProfileReader, TheBuiltInProfileIsTheBerlinSet) {
    const Profile& p = builtinProfile();
    EXPECT_EQ(p.caption, "Berlin Pult");
    EXPECT_EQ(p.startupCaption, "Aktive RWY's werden bestimmt durch Windrichtung inTegel ");
    // Fatal, because the rows are reached by index from here on.
    ASSERT_EQ(p.airports.size(), 3u);
    EXPECT_EQ(p.airports[0].icao, "EDDT");
    EXPECT_EQ(p.airports[1].icao, "EDDI");
    EXPECT_EQ(p.airports[2].icao, "EDDB");
    // Both take their weather from the third row, EDDB, which stands after them in the file. Codes
    // can therefore be turned into indexes only once the rows are known.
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
    EXPECT_EQ(p.extras[1], (CaptionedPhrase{"10 X CAPP", "Contact Berlin approach on 119.62 !!!", 10, {}}));
    // Ties two places together: the texts written in the built-in profile and the member defaults
    // of WindWords. Changing one without the other fails here.
    EXPECT_EQ(p.windWords, WindWords{}); // its table spells out the defaults
}

// The table may be left out, or may give some of its texts. Both are tested, with the defaults of
// the first profile serving as the expected values for the second.
TEST(ProfileReader, WindWordsTakeWhatTheFileSaysAndTheDefaultsForTheRest) {
    const ProfileReadResult plain = readProfile(kFixture);
    ASSERT_TRUE(plain.profile);
    // Refers into `plain`, which therefore has to live until the last comparison below.
    const WindWords& defaults = plain.profile->windWords;
    EXPECT_EQ(defaults.steady, "{dir}° {speed} kts");
    EXPECT_EQ(defaults.gusting, "{dir}° {speed} kts gusting {gust}");
    EXPECT_EQ(defaults.variable, "variable {speed} kts");
    EXPECT_EQ(defaults.calm, "calm");

    // The new heading can be appended directly because the fixture ends with a line break. It
    // takes the fixture's end as its place, so no later key falls under it by accident.
    const ProfileReadResult r = readProfile(
        edited("ils = \"ILS 11\"", "ils = \"{icao} {time} {wind} {gust} A{altimeter}\"") +
        "[wind_words]\ngusting = \"{dir} Grad {speed} Knoten, Böen {gust}\"\n"
        "calm = \"Wind still, QNH {qnh}\"\n");
    ASSERT_TRUE(r.profile) << r.errors.front().message;
    // The placeholders are still in the text: reading checks their names but does not fill them
    // in.
    EXPECT_EQ(r.profile->airports[0].east.ils, "{icao} {time} {wind} {gust} A{altimeter}");
    // `steady` and `variable` were left out and keep their defaults beside the two given texts.
    // The calm text shows that these may hold placeholders other than those of the wind.
    EXPECT_EQ(r.profile->windWords,
              (WindWords{defaults.steady, "{dir} Grad {speed} Knoten, Böen {gust}",
                         defaults.variable, "Wind still, QNH {qnh}"}));
}

// One profile with a single broken rule, and the error it has to give.
struct Bad {
    const char* what;
    // The whole profile after the edit, so the place below is counted in this text and not in the
    // fixture.
    std::string text;
    // Both count from 1, and the column counts characters, not bytes. In the case "control
    // character" the text starts at column 164 of a line with a "°" before it; that sign takes two
    // bytes, so a count in bytes would give 165.
    int line, column;
    // Compared in full, or empty where the wording is the parser's own; then it is enough that
    // there is a message.
    std::string message;
};

TEST(ProfileReader, RefusesABrokenRuleWithItsPlace) {
    // One character more than the longest text allowed.
    const std::string tooLong(201, 'x');
    const Bad cases[] = {
        {"unknown key", edited("timeout = 5", "timout = 5"), 6, 1,
         "unknown key 'timout' in [metar]"},
        {"unknown key in a row", edited("ils = \"ILS 29\"", "ils = \"ILS 29\", lsi = \"x\""), 14,
         92, "unknown key 'lsi' in [airport.west]"},
        {"missing phrase", edited("ils = \"ILS 11\", ", ""), 13, 8,
         "missing key 'ils' in [airport.east]"},
        {"missing caption", edited("caption = \"Wien Pult\"\n", ""), 4, 1,
         "missing key 'caption', which goes above the first table heading"},
        {"missing key under a heading",
         edited(kWestInline, kWestHeading.substr(0, kWestHeading.rfind("\nvacate"))), 14, 1,
         "missing key 'vacate' in [airport.west]"},
        {"control character", edited("\"land 11\"", "\"land\\t11\""), 13, 164,
         "'land' holds a control character"},
        {"C1 control character", edited("\"Servus\"", "\"Servus\\u0085\""), 4, 233,
         "'phrase' holds a control character"},
        {"unknown placeholder", edited("{qnh}", "{QNH}"), 13, 46,
         "'taxi' holds the unknown placeholder {QNH} (there are {dir}, {speed}, {gust}, {wind}, "
         "{qnh}, {altimeter}, {time} and {icao})"},
        {"stray brace", edited("radio check {icao}", "radio check {icao"), 2, 15,
         "'test_phrase' holds a '{' that opens no placeholder"},
        {"text too long", edited("\"TWR\"", "\"" + tooLong + "\""), 3, 24,
         "'caption' is longer than 200 characters"},
        {"repeat above 10", edited("repeat = 10", "repeat = 11"), 4, 65,
         "'repeat' must be a whole number from 1 to 10, not 11"},
        {"repeat 0", edited("repeat = 10", "repeat = 0"), 4, 65,
         "'repeat' must be a whole number from 1 to 10, not 0"},
        {"repeat as text", edited("repeat = 10", "repeat = \"10\""), 4, 65,
         "'repeat' must be a whole number from 1 to 10, not \"10\""},
        {"repeat as a decimal", edited("repeat = 10", "repeat = 2.5"), 4, 65,
         "'repeat' must be a whole number from 1 to 10, not 2.5"},
        {"small letters", edited("icao = \"LOWL\"", "icao = \"lowl\""), 16, 8,
         "'icao' must be four capital letters or digits, not lowl"},
        {"five letters", edited("icao = \"LOWL\"", "icao = \"LOWLX\""), 16, 8,
         "'icao' must be four capital letters or digits, not LOWLX"},
        {"airport twice", edited("icao = \"LOWL\"", "icao = \"LOWW\""), 16, 8,
         "the airport LOWW is already given at line 12, column 8; each [[airport]] row needs its "
         "own"},
        {"weather from elsewhere", edited("weather_from = \"LOWW\"", "weather_from = \"LOWS\""), 17,
         16, "'weather_from' names LOWS, which is no airport of this profile"},
        {"weather from itself", edited("weather_from = \"LOWW\"", "weather_from = \"LOWL\""), 17,
         16, "'weather_from' names the row's own airport"},
        {"view airport elsewhere", edited("airport = \"LOWW\"", "airport = \"EDDT\""), 8, 11,
         "'airport' names EDDT, which is no airport of this profile"},
        {"direction above 360", edited("westward_from = 200", "westward_from = 361"), 9, 17,
         "'westward_from' must be a whole number from 0 to 360, not 361"},
        {"negative heading", edited("heading = 290", "heading = -10"), 14, 34,
         "'heading' must be a whole number from 0 to 360, not -10"},
        {"heading above 360", edited("heading = 290", "heading = 400"), 14, 34,
         "'heading' must be a whole number from 0 to 360, not 400"},
        {"timeout out of range", edited("timeout = 5", "timeout = 3601"), 6, 11,
         "'timeout' must be a whole number from 1 to 3600, not 3601"},
        {"five contacts", edited(", { caption = \"UNI\", phrase = \"u\" }", ""), 3, 11,
         "the profile needs exactly 6 [[contact]] tables, not 5"},
        // None at all: reported where they may be added, the end of the file.
        {"no extra row", withoutLine("extra = "), 19, 1,
         "the profile needs exactly 5 [[extra]] tables, not 0"},
        {"headwind typo", edited("[view]\n", "[view]\nrule = \"headwinds\"\n"), 8, 8,
         "'rule' must be \"angle\" or \"headwind\""},
        // The wind's words keep the phrases' rules, and may not hold the wind they make.
        {"unknown key in the wind words", kFixture + "[wind_words]\ngust = \"g\"\n", 21, 1,
         "unknown key 'gust' in [wind_words]"},
        {"wind in the wind words",
         kFixture + "[wind_words]\ncalm = \"calm\"\ngusting = \"G{gust} {wind}\"\n", 22, 11,
         "'gusting' holds {wind}, which is what this text makes; write the wind with {dir}, "
         "{speed} and {gust}"},
        {"unknown placeholder in the wind words",
         kFixture + "[wind_words]\nsteady = \"{dir} {gusts}\"\n", 21, 10,
         "'steady' holds the unknown placeholder {gusts} (there are {dir}, {speed}, {gust}, "
         "{qnh}, {altimeter}, {time} and {icao})"},
        {"wind words too long", kFixture + "[wind_words]\nvariable = \"" + tooLong + "\"\n", 21, 12,
         "'variable' is longer than 200 characters"},
        {"control character in the wind words", kFixture + "[wind_words]\ncalm = \"calm\\u0007\"\n",
         21, 8, "'calm' holds a control character"},
        {"wind words not a table", "wind_words = \"calm\"\n" + kFixture, 1, 14,
         "'wind_words' must be a table"},
        {"syntax error", edited("timeout = 5", "timeout = = 5"), 6, 11, ""},
        // A text in quotes left open is said as such, where it opens.
        {"unclosed text", edited("caption = \"Wien Pult\"", "caption = \"Wien Pult"), 1, 11,
         "the text in quotes that starts here is not closed: the closing \" is missing before "
         "the line ends"},
        {"unclosed text at the end", kFixture + "x = 'abc", 20, 5,
         "the text in quotes that starts here is not closed: the closing ' is missing before "
         "the line ends"},
        {"unclosed multi-line text", edited("phrase = \"g\"", "phrase = \"\"\"g\\\"\"\""), 3, 103,
         "the text in quotes that starts here is not closed: the closing \"\"\" is missing before "
         "the file ends"},
        {"unclosed text after a byte order mark",
         "\xEF\xBB\xBF" + edited("\"Wien Pult\"", "\"Wien Pult"), 1, 11,
         "the text in quotes that starts here is not closed: the closing \" is missing before "
         "the line ends"},
        {"duplicate key", edited("timeout = 5", "timeout = 5\ntimeout = 6"), 7, 11, ""},
        {"not UTF-8", edited("Wien Pult", "Wien\xff Pult"), 1, 16, "the file is not UTF-8 text"},
        {"overlong UTF-8",
         edited("radio check", "radio\xc0\xa0"
                               "check"),
         2, 21, "the file is not UTF-8 text"},
        {"UTF-8 surrogate",
         edited("radio check", "radio\xed\xa0\x80"
                               "check"),
         2, 21, "the file is not UTF-8 text"},
        {"quoted unknown key", edited("timeout = 5", "\"time\\nout\" = 5"), 6, 1,
         "unknown key 'time\\nout' in [metar]"},
        // The parser's own messages, too, stay on one line.
        {"parser quotes a line break", edited("timeout = 5", "timeout = t"), 6, 12, ""},
        // Characters beyond ASCII where the grammar takes none, and where a value runs on.
        {"beyond ASCII outside quotes", edited("timeout = 5", "timeout = 5°"), 6, 12, ""},
        {"beyond ASCII in a bare value", edited("timeout = 5", "timeout = 5'ü"), 6, 12, ""},
        {"beyond ASCII in a key", edited("timeout = 5", "\"zeitüberschreitung\" = 5"), 6, 1,
         "unknown key 'zeitüberschreitung' in [metar]"},
        {"joiner outside an emoji", edited("\"TWR\"", "\"T\u200DR\""), 3, 26,
         "U+200D (zero-width joiner) has no place in a profile: outside an emoji it changes how "
         "the text reads without being seen"},
        {"joiner escaped outside an emoji", edited("\"TWR\"", "\"T\\u200DR\""), 3, 24,
         "'caption' holds U+200D (zero-width joiner) outside an emoji"},
        {"plane 15", edited("\"TWR\"", "\"T\xf3\xb0\x80\x80\""), 3, 26,
         "U+F0000 (private use) has no place in a profile: it has no agreed look"},
        // Escaped, the same character is refused alike, at its escape: the parser would
        // decode it, and the copy turn it back into "ü".
        {"plane 15 escaped", edited("\"TWR\"", "\"T\\U000F00FC\""), 3, 26,
         "U+F00FC (private use) has no place in a profile: it has no agreed look"},
        {"plane 15 escaped in a multi-line text",
         edited("phrase = \"g\"", "phrase = \"\"\"g\n\\\"\\U000F00DF\"\"\""), 4, 3,
         "U+F00DF (private use) has no place in a profile: it has no agreed look"},
        {"plane 15 escaped in a key", edited("timeout = 5", "\"\\U000F00FC\" = 5"), 6, 2,
         "U+F00FC (private use) has no place in a profile: it has no agreed look"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        const ProfileReadResult r = readProfile(c.text);
        // An error leaves no profile at all, not one with the broken part left out.
        EXPECT_FALSE(r.profile);
        // One broken rule makes one error and no others that follow from it. The check is fatal
        // since front() needs an element.
        ASSERT_EQ(r.errors.size(), 1u);
        const ProfileError& e = r.errors.front();
        EXPECT_EQ(e.line, c.line);
        EXPECT_EQ(e.column, c.column);
        if (!c.message.empty())
            EXPECT_EQ(e.message, c.message);
        else
            EXPECT_FALSE(e.message.empty());
        // The message is printed after the file name and place as one line, so a break quoted from
        // the profile, such as the one in the key "time\nout", has to come out escaped.
        EXPECT_EQ(e.message.find('\n'), std::string::npos) << e.message;
    }
}

// Refuses the same characters whether they are typed or escaped, since both would give the same
// text once parsed. The rows cover the kinds the reader tells apart: those that act unseen,
// unassigned ones, noncharacters and private use.
TEST(ProfileReader, RefusesWhatChangesATextUnseenWrittenOrEscaped) {
    const struct {
        // Given to isTypableCharacter() as well, so that the reader and that function cannot drift
        // apart on these characters.
        char32_t c;
        const char* literal;
        const char* escaped;
        // The start of the expected message: the code point and what it is called.
        const char* name;
        // Applies to the rows that give no reason of their own; the unassigned, private and
        // noncharacter rows replace it.
        const char* why = "it changes how the text reads without being seen";
    } cases[] = {
        {0x202E, "\u202E", "\\u202E", "U+202E (right-to-left override)"},
        {0x202A, "\u202A", "\\u202a", "U+202A (left-to-right embedding)"},
        {0x2066, "\u2066", "\\u2066", "U+2066 (left-to-right isolate)"},
        {0x2069, "\u2069", "\\U00002069", "U+2069 (pop directional isolate)"},
        {0x061C, "\u061C", "\\u061C", "U+061C (Arabic letter mark)"},
        {0x200E, "\u200E", "\\u200E", "U+200E (left-to-right mark)"},
        {0x200F, "\u200F", "\\u200F", "U+200F (right-to-left mark)"},
        {0x200B, "\u200B", "\\u200B", "U+200B (zero-width space)"},
        {0x2028, "\u2028", "\\u2028", "U+2028 (line separator)"},
        {0x2029, "\u2029", "\\u2029", "U+2029 (paragraph separator)"},
        {0xFEFF, "\uFEFF", "\\uFEFF", "U+FEFF (zero-width no-break space, or byte order mark)"},
        {0x00AD, "\u00AD", "\\u00AD", "U+00AD (soft hyphen)"},
        {0x2060, "\u2060", "\\u2060", "U+2060 (word joiner)"},
        {0x3164, "\u3164", "\\u3164", "U+3164 (Hangul filler)"},
        {0xE0041, "\U000E0041", "\\U000E0041", "U+E0041 (tag character)"},
        {0xE007F, "\U000E007F", "\\U000E007F", "U+E007F (tag character)"},
        {0x180B, "\u180B", "\\u180B", "U+180B (Mongolian free variation selector)"},
        {0xFE00, "\uFE00", "\\uFE00", "U+FE00 (variation selector)"},
        {0xE0100, "\U000E0100", "\\U000E0100", "U+E0100 (variation selector)"},
        {0x0378, "\u0378", "\\u0378", "U+0378 (unassigned)",
         "it is no character of Unicode 14.0.0, so no one can tell how it shows"},
        {0xFFF0, "\uFFF0", "\\uFFF0", "U+FFF0 (unassigned)",
         "it is no character of Unicode 14.0.0, so no one can tell how it shows"},
        {0xFDD0, "\uFDD0", "\\uFDD0", "U+FDD0 (noncharacter)", "it has no agreed look"},
        {0xFFFE, "\uFFFE", "\\uFFFE", "U+FFFE (noncharacter)", "it has no agreed look"},
        {0xE000, "\uE000", "\\uE000", "U+E000 (private use)", "it has no agreed look"},
        {0x10FFFD, "\U0010FFFD", "\\U0010FFFD", "U+10FFFD (private use)", "it has no agreed look"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(isTypableCharacter(c.c));
        const struct {
            std::string text;
            int line, column;
        } places[] = {
            {edited("\"TWR\"", std::string("\"T") + c.literal + "\""), 3, 26},
            {edited("\"TWR\"", std::string("\"T") + c.escaped + "\""), 3, 26},
            // Where no text is typed, too: such a character makes the file read otherwise.
            {edited("timeout = 5", std::string("timeout = 5 # s") + c.literal), 6, 16},
            {edited("timeout = 5", std::string("\"time") + c.escaped + "out\" = 5"), 6, 6},
            {edited("phrase = \"u\"", std::string("phrase = \"\"\"\nu\\\n  ") + c.escaped + "\"\"\""), 5, 3},
        };
        for (const auto& p : places) {
            const ProfileReadResult r = readProfile(p.text);
            EXPECT_FALSE(r.profile);
            ASSERT_EQ(r.errors.size(), 1u);
            // Compares place and message at once; a mismatch is printed by PrintTo() above.
            EXPECT_EQ(r.errors[0],
                      (ProfileError{p.line, p.column,
                                    std::string(c.name) + " has no place in a profile: " + c.why}));
        }
    }
    // In a literal text an escape is only a backslash and letters, which are typed as they stand.
    const ProfileReadResult r = readProfile(edited("\"TWR\"", "'T\\u202E'"));
    ASSERT_TRUE(r.profile) << r.errors.front().message;
    // TOML reads no escapes between single quotes, so the caption is seven plain characters: T,
    // the backslash, u and four digits. A search for escapes that ignored the kind of quote would
    // refuse this profile.
    EXPECT_EQ(r.profile->contacts[0].caption, "T\\u202E");
}

// Three faults in three parts of the file are reported together, so a person can mend them in one
// go. They are made in another order than they stand in the file, and the added line moves what
// follows it.
TEST(ProfileReader, ReportsEveryErrorAndNothingOfTheProfile) {
    std::string text = edited("repeat = 10", "repeat = 11");
    // 13 is the length of icao = "LOWL". The code becomes too short for an airport.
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
    // The backslash at the end of the line is TOML's way of joining lines: it drops the break and
    // the blanks that follow. The blank before it stays, and so exactly one remains between the
    // first two words of the result.
    const std::string text =
        edited("phrase = \"g\"", "phrase = \"\"\"Grüße \\\n   ° ß ÿ Ā ⅷ ﬀ 中 ＡＢ 😀\"\"\"");
    const ProfileReadResult r = readProfile(text);
    ASSERT_TRUE(r.profile) << r.errors.front().message;
    // Compared character for character: the ligature, the small Roman numeral and the full-width
    // letters must not be replaced by their plain counterparts, as some forms of Unicode
    // normalization would do.
    EXPECT_EQ(r.profile->contacts[1].phrase, "Grüße ° ß ÿ Ā ⅷ ﬀ 中 ＡＢ 😀");
}

// The counterpart of the refusals: values on the border itself have to pass, such as 1 for
// `repeat`, 0 and 360 for a heading, and 3600 for the timeout. With the refused values next to
// them, such as 3601, they fix where each limit lies.
TEST(ProfileReader, AcceptsTheEdgesOfEachRange) {
    // 200 characters in 400 bytes. The limit is meant in characters, so a reader that counted
    // bytes would refuse this caption while still passing the test with 201 ASCII letters.
    const std::string twoHundred = [] {
        std::string s;
        for (int i = 0; i < 200; ++i)
            s += "\xc3\xbc"; // ü: two bytes, one character
        return s;
    }();
    // The last case moves the borrowing from the second airport to the first. LOWL's
    // `weather_from` is taken out so that the rows do not borrow from each other, and a new one is
    // put in after LOWW's code, whose line is 14 characters long with its break. The position is
    // looked up in kFixture but used on the edited copy; this works because the line taken out
    // stands further down and moves nothing before it.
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
        // The joiner and the variation selectors that emoji are made of.
        edited("\"Servus\"", "\"Servus \U0001F469\u200D\u2708\uFE0F \u2764\xEF\xB8\x8F "
                             "\\U0001F469\\u200D\\u2708\\uFE0F 1\\uFE0F\\u20E3\""),
        // A later row may lend to an earlier one.
        edited("weather_from = \"LOWW\"\n", "")
            .replace(kFixture.find("icao = \"LOWW\"\n") + 14, 0, "weather_from = \"LOWL\"\n"),
    };
    for (const std::string& text : cases) {
        const ProfileReadResult r = readProfile(text);
        // A result with neither a profile nor an error would be a failure too, so the message asks
        // for the first error only if there is one.
        EXPECT_TRUE(r.profile) << (r.errors.empty() ? "" : r.errors.front().message);
    }
}

} // namespace

#include "PhraseTemplate.h"

namespace {

// Filling in works on plain strings, apart from any profile. The fields are given by position:
// direction, speed, QNH, airport code, gust, wind, altimeter and time.
TEST(PhraseTemplate, FillsEveryPlaceholderWhereverItStands) {
    // {icao} occurs twice and is filled both times. The fields after the fourth are not given and
    // stay empty.
    EXPECT_EQ(composeTemplate("{icao}: {dir}°/{speed}, Q{qnh} {icao}", {"260", "10", "1013", "LOWW"}),
              "LOWW: 260°/10, Q1013 LOWW");
    // An empty field removes its placeholder and nothing else: the blanks on both sides of {speed}
    // remain, which makes two in a row before "kts".
    EXPECT_EQ(composeTemplate("Wind is {dir}° {speed} kts", {}), "Wind is °  kts");
    // Fields are put in as they stand, never read as templates themselves.
    EXPECT_EQ(composeTemplate("{dir}{speed}", {"{speed}", "x", "", ""}), "{speed}x");
    // Gives the eight fields different values and uses them in another order than they are passed,
    // so two fields that were swapped would show in the result.
    EXPECT_EQ(composeTemplate("{icao} {time}: {wind} ({dir}/{speed}G{gust}), A{altimeter} Q{qnh}",
                              {"260", "10", "1013", "KJFK", "25", "260° 10 kts gusting 25", "2992",
                               "1350Z"}),
              "KJFK 1350Z: 260° 10 kts gusting 25 (260/10G25), A2992 Q1013");
}

} // namespace
