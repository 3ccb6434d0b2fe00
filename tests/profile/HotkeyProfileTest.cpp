// SPDX-License-Identifier: MIT
// Hotkeys as a profile writes them: where each is given, what a hotkey may be, and that no two
// buttons share one.
#include "BuiltinProfile.h"
#include "Hotkey.h"
#include "ProfileReader.h"
#include "ProfileText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

/// The built-in profile with `added` inserted after the line holding `after`.
std::string berlinWith(std::string_view after, std::string_view added) {
    // If no line holds `after`, the text comes back unchanged and the cases built on it would test
    // nothing, so that is reported here with the line that was looked for. EXPECT lets the
    // function go on and return, which an ASSERT could not do in a function with a result.
    const std::string text = withLinesAfter(std::string(builtinProfileText()), after, added);
    EXPECT_NE(text, builtinProfileText()) << after;
    return text;
}

/// The line and column of the first `needle` in `text` outside a comment, counted from 1.
std::pair<int, int> placeOf(const std::string& text, std::string_view needle) {
    // `needle` has to occur outside a comment: the offset is used unchecked for the count of line
    // breaks below.
    const std::size_t at = findOutsideComments(text, needle);
    // The break that ends the line before, or npos when the needle stands on the first line, which
    // then starts at offset 0.
    const std::size_t lineStart = text.rfind('\n', at);
    return {int(std::count(text.begin(), text.begin() + at, '\n')) + 1,
            int(at - (lineStart == std::string::npos ? 0 : lineStart + 1)) + 1};
}

// Pins both directions of the text form: the spellings parseHotkey() takes, and the one spelling
// text() gives back for them. Small letters and another order of the modifiers lead to the same
// canonical text, which is what lets two spellings of one hotkey be found equal.
TEST(HotkeyText, ReadsAsPeopleWriteShortcuts) {
    // The rows mark the borders of the rule on modifiers. F13 to F24 may stand alone, F12 may not.
    // Shift is enough for F5, but not for A or Space, which people type with Shift in other
    // programs. F25 is past the last function key and so is an unknown key, not one that lacks a
    // modifier.
    const struct {
        const char* text;
        const char* canonical; // as the panel writes it back; empty: refused
        const char* fault;     // part of the reason
    } cases[] = {
        {"Ctrl+Alt+T", "Ctrl+Alt+T", ""},
        {"ctrl+alt+t", "Ctrl+Alt+T", ""},
        {"Alt+Ctrl+t", "Ctrl+Alt+T", ""},
        {"Ctrl+Shift+F5", "Ctrl+Shift+F5", ""},
        {"Super+1", "Super+1", ""},
        {"Ctrl+Alt+KP_1", "Ctrl+Alt+KP_1", ""},
        {"Shift+F5", "Shift+F5", ""},
        {"Alt+Page_Down", "Alt+Page_Down", ""},
        {"F13", "F13", ""},
        {"F24", "F24", ""},
        {"F12", "", "needs a modifier"},
        {"T", "", "needs a modifier"},
        {"Shift+A", "", "from every program"},
        {"Shift+Space", "", "from every program"},
        {"Ctrl+Alt+Foo", "", "unknown key 'Foo'"},
        {"Ctrl+F25", "", "unknown key 'F25'"},
        {"Hyper+T", "", "unknown modifier 'Hyper'"},
        {"Ctrl+Ctrl+T", "", "Ctrl twice"},
        {"Ctrl+Alt", "", "names no key"},
        {"Ctrl+", "", "without a key"},
        {"Ctrl++T", "", "empty part"},
        {"", "", "without a key"},
    };
    for (const auto& c : cases) {
        const auto parsed = parseHotkey(c.text);
        // A row with a canonical text has to parse, and one without has to be refused for the
        // given reason. The reason is compared in part, so its wording around that part is free to
        // change.
        if (*c.canonical) {
            // The message to the right is put together after a failure and not before, so
            // std::get<std::string> does not run, and throw, while the variant holds a Hotkey.
            ASSERT_TRUE(std::holds_alternative<Hotkey>(parsed)) << c.text << ": " << std::get<std::string>(parsed);
            EXPECT_EQ(std::get<Hotkey>(parsed).text(), c.canonical) << c.text;
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.text;
            EXPECT_NE(std::get<std::string>(parsed).find(c.fault), std::string::npos)
                << c.text << ": " << std::get<std::string>(parsed);
        }
    }
    // The keys each window system is asked for.
    const HotkeyKey* kp1 = findHotkeyKey("kp_1");
    // Fatal, as the next lines read through the pointer. The lookup is given small letters on
    // purpose: key names are found whatever their case.
    ASSERT_NE(kp1, nullptr);
    EXPECT_EQ(kp1->x11Keysym, 0xFFB1u);
    EXPECT_EQ(kp1->windowsKey, 0x61);
    EXPECT_EQ(findHotkeyKey("F24")->windowsKey, 0x87);
    // X11 gives a Latin letter the keysym of its character code, and the small letter is the one
    // expected here, although the hotkey is written and shown with a capital T.
    EXPECT_EQ(findHotkeyKey("T")->x11Keysym, std::uint32_t('t'));
}

// Adds hotkeys to the built-in profile in the four forms a profile has for them: a key in a
// contact row, a key in an extra row, the [hotkey] table for single buttons, and an inline table
// in an airport's direction. The buttons next to them have to stay without one.
TEST(ProfileHotkeys, EachButtonKindTakesAHotkeyWhereItIsWritten) {
    std::string text = berlinWith("phrase = \"Contact Tegel Tower on 124.52\"", "hotkey = \"Ctrl+Alt+T\"\n");
    // The table goes before the first contact because a TOML heading claims the keys that follow
    // it. Put in the middle of a row, it would take over the rest of that row's keys.
    text = withLinesBefore(text, "[[contact]]",
                           "[hotkey]\ncalibrate = \"Ctrl+Alt+P\"\nall = \"Super+A\"\n\n");
    // A key without a modifier, which F13 may be, so the reader is seen to apply the same rule as
    // parseHotkey().
    text = withLinesAfter(text, "repeat = 10", "hotkey = \"F13\"\n");
    // Names two of the direction's buttons; a hotkey table need not be complete. It lands in the
    // westward set of the first airport, which is why the eastward one is checked to be empty
    // below.
    text = withLinesAfter(text, "vacate = \"Vacate RWY to the left next taxiway, cross RWY 26L",
                          "  hotkey = { takeoff = \"Ctrl+Alt+KP_1\", land = \"Ctrl+Alt+KP_2\" }\n");
    const ProfileReadResult r = readProfile(text);
    ASSERT_TRUE(r.profile) << r.errors.front().line << ": " << r.errors.front().message;
    const Profile& p = *r.profile;
    EXPECT_EQ(p.contacts[0].hotkey->text(), "Ctrl+Alt+T");
    EXPECT_FALSE(p.contacts[1].hotkey);
    EXPECT_EQ(p.extras[0].hotkey->text(), "F13");
    EXPECT_EQ(p.airports[0].west.takeoffHotkey->text(), "Ctrl+Alt+KP_1");
    EXPECT_EQ(p.airports[0].west.landHotkey->text(), "Ctrl+Alt+KP_2");
    EXPECT_FALSE(p.airports[0].east.takeoffHotkey);
    EXPECT_EQ(p.calibrateHotkey->text(), "Ctrl+Alt+P");
    EXPECT_EQ(p.allHotkey->text(), "Super+A");
    EXPECT_FALSE(p.eastHotkey);
    // The Berlin set itself has none.
    const Profile& berlin = builtinProfile();
    EXPECT_FALSE(berlin.contacts[0].hotkey || berlin.calibrateHotkey || berlin.airports[0].west.takeoffHotkey);
}

// Each text breaks one rule, so one error is expected, at the spot a person has to edit: the
// opening quote of a bad value, the misspelt key itself, or the brace of a table that stands where
// a text belongs.
TEST(ProfileHotkeys, RefusesABadOrSharedHotkeyAtItsPlace) {
    const struct {
        const char* what;
        std::string text;
        std::string at; // where the error points: the first character of this in the text
        std::string message;
    } cases[] = {
        {"unknown key name",
         berlinWith("phrase = \"Contact Tegel Tower on 124.52\"", "hotkey = \"Ctrl+Alt+Tee\"\n"),
         "\"Ctrl+Alt+Tee\"", "'hotkey' \"Ctrl+Alt+Tee\" names the unknown key 'Tee'"},
        {"no modifier",
         berlinWith("phrase = \"Contact Tegel Tower on 124.52\"", "hotkey = \"F5\"\n"), "\"F5\"",
         "'hotkey' \"F5\" needs a modifier"},
        {"unknown button in a hotkey table",
         berlinWith("vacate = \"Vacate RWY to the left next taxiway, cross RWY 26L",
                    "  hotkey = { takeof = \"Ctrl+Alt+1\" }\n"),
         "takeof =", "unknown key 'takeof' in [airport.west.hotkey] (there are taxi, takeoff, ils, land, vacate)"},
        {"a hotkey table where a text goes",
         berlinWith("phrase = \"Contact Tegel Tower on 124.52\"", "hotkey = { t = \"Ctrl+T\" }\n"),
         "{ t", "'hotkey' must be a text in quotes"},
    };
    for (const auto& c : cases) {
        const std::string& text = c.text;
        const std::string& at = c.at;
        const std::string& message = c.message;
        const ProfileReadResult r = readProfile(text);
        ASSERT_FALSE(r.profile) << c.what;
        // Exactly one error: a refused hotkey must not draw further complaints after it. This is
        // fatal because errors[0] is read below.
        ASSERT_EQ(r.errors.size(), 1u) << c.what << ": " << r.errors[0].message;
        const auto [line, column] = placeOf(text, at);
        EXPECT_EQ(r.errors[0].line, line) << c.what;
        EXPECT_EQ(r.errors[0].column, column) << c.what;
        // Compares the start of the message, so a row may leave out how the sentence ends.
        EXPECT_TRUE(r.errors[0].message.starts_with(message)) << c.what << ": " << r.errors[0].message;
    }
}

// Ctrl+Alt on F1 to F12 switches consoles on Linux: said where it is written, and the profile
// still taken, for Windows.
TEST(ProfileHotkeys, ConsoleSwitchKeysAreAWarningNotARefusal) {
    // A warning takes Ctrl and Alt together on F1 to F12. Super added to them changes nothing,
    // while Shift added to them, one of the two missing, or a key past F12 leaves the hotkey
    // without a warning.
    const struct {
        const char* hotkey;
        bool warned;
    } cases[] = {
        {"Ctrl+Alt+F1", true},   {"alt+ctrl+f12", true},       {"Ctrl+Alt+Super+F5", true},
        {"Ctrl+Alt+F13", false}, {"Ctrl+Alt+Shift+F1", false}, {"Ctrl+F1", false},
        {"Alt+F4", false},       {"Ctrl+Alt+T", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hotkey);
        // The quotes belong to the search text, since the place of a value is that of its opening
        // quote.
        const std::string written = std::string("\"") + c.hotkey + "\"";
        const std::string profile =
            withLinesBefore(std::string(builtinProfileText()), "[[contact]]",
                            "[hotkey]\ntest = " + written + "\n\n");
        const ProfileReadResult r = readProfile(profile);
        ASSERT_TRUE(r.profile) << r.errors.front().message;
        // The count is checked for the unwarned rows too, so a needless warning fails the test as
        // well.
        ASSERT_EQ(r.warnings.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            const auto [line, column] = placeOf(profile, written);
            EXPECT_EQ(r.warnings[0].line, line);
            EXPECT_EQ(r.warnings[0].column, column);
            // The place is that of the text as written, but the message gives the canonical form:
            // "alt+ctrl+f12" in the file is reported as Ctrl+Alt+F12.
            EXPECT_EQ(formatProfileWarning("p.toml", r.warnings[0]),
                      "p.toml:" + std::to_string(line) + ":" + std::to_string(column) +
                          ": warning: 'test' " + r.profile->testHotkey->text() +
                          " never reaches the panel on Linux, where it switches to another "
                          "console; it works on Windows");
        }
    }
}

// One hotkey is given to three buttons in three spellings. That shows that the comparison is made
// on the parsed hotkey and not on its text, and it gives placeOf() a different needle for each
// place.
TEST(ProfileHotkeys, AHotkeyGivenAgainIsReportedWhereverItIsGivenAgain) {
    // The [hotkey] table stands above the contacts in the file, though it is read after them.
    std::string text = berlinWith("phrase = \"Contact Tegel Tower on 124.52\"", "hotkey = \"Ctrl+Alt+T\"\n");
    text = withLinesAfter(text, "phrase = \"Contact Tempelhof Tower on 119.57\"",
                          "hotkey = \"ctrl+alt+t\"\n");
    text = withLinesBefore(text, "[[contact]]", "[hotkey]\nwest = \"Alt+Ctrl+T\"\n\n");
    // This is the first use by its place in the file, and both errors must point back to it.
    // Taking the first one read instead would name the Tegel contact as the owner and blame the
    // table above it.
    const auto first = placeOf(text, "\"Alt+Ctrl+T\"");
    const auto tegel = placeOf(text, "\"Ctrl+Alt+T\"");
    const auto tempelhof = placeOf(text, "\"ctrl+alt+t\"");
    const ProfileReadResult r = readProfile(text);
    ASSERT_FALSE(r.profile);
    // Three uses make two errors: the first keeps the hotkey, and the later ones are each reported
    // at their own place, in the order of the file.
    ASSERT_EQ(r.errors.size(), 2u);
    const std::string said = "the hotkey Ctrl+Alt+T is already taken at line " +
                             std::to_string(first.first) + ", column " + std::to_string(first.second) +
                             "; each button needs its own";
    EXPECT_EQ(r.errors[0], (ProfileError{tegel.first, tegel.second, said}));
    EXPECT_EQ(r.errors[1], (ProfileError{tempelhof.first, tempelhof.second, said}));
}

} // namespace
