// SPDX-License-Identifier: MIT
#include "DeliveryQueue.h"
#include "TextKeys.h"

#include <gtest/gtest.h>

namespace {

// The characters a US keyboard map has: printable ASCII.
bool ascii(char32_t c) { return c >= 0x20 && c < 0x7F; }

TEST(TypableCharacters, KeepsEveryVisibleCharacterAndDropsControlsInvisiblesAndBrokenBytes) {
    const struct {
        std::string in;
        std::u32string out;
    } cases[] = {
        {"Gruß Q.V.", U"Gruß Q.V."},
        {"Wind is 240° 15 kts", U"Wind is 240° 15 kts"},
        {"ü€😀", U"ü€😀"},
        // A line break or tab out of a weather report must not press Enter or Tab.
        {"QNH 10\n12\t\r", U"QNH 1012"},
        {std::string("a\0b", 3), U"ab"},
        {"\x7f\xc2\x85x", U"x"},         // DEL and the C1 control NEL
        {"a\xc3", U"a"},                 // cut in the middle of a character
        {"\xc0\xaf\xe0\x80\xaf|", U"|"}, // overlong forms
        {"\xed\xa0\x80|", U"|"},         // an encoded surrogate
        {"\xf4\x90\x80\x80|", U"|"},     // beyond Unicode
        {"\x80\xbf|", U"|"},             // stray continuation bytes
        // What would make the line read otherwise than it looks is never typed...
        {"RWY 26\u202E\u2066L\u2069", U"RWY 26L"},
        {"a\u200Bb\u2028c\u2029d\uFEFFe\u061Cf\u00ADg\U000E0041h", U"abcdefgh"},
        {"\u200E\u200F\u202A\u202D\u2060|", U"|"},
        {"\U000F00FC|", U"|"}, // nor a character of the plane the profile's parser lends out
        // ...but the joiner and the presentation selectors that emoji are made of are; the
        // other variation selectors and unassigned characters are not.
        {"\U0001F469\u200D\u2708\uFE0F \u2764\U000E0100\u180B\u0378",
         U"\U0001F469\u200D\u2708\uFE0F \u2764"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(typableCharacters(c.in), c.out);
    }
}

TEST(Utf16Units, GivesOneUnitPerBmpCharacterAndSurrogatePairsBeyond) {
    EXPECT_EQ(utf16Units("Gruß °"), u"Gruß °");
    EXPECT_EQ(utf16Units("a😀\nb"), std::u16string(u"a\xD83D\xDE00" u"b"));
}

TEST(KeysymFor, Latin1IsItselfAndTheRestIsUnicode) {
    EXPECT_EQ(keysymFor(U'a'), 0x61u);
    EXPECT_EQ(keysymFor(U'°'), 0xB0u);
    EXPECT_EQ(keysymFor(U'ß'), 0xDFu);
    EXPECT_EQ(keysymFor(U'€'), 0x010020ACu);
    EXPECT_EQ(keysymFor(U'\u00A0'), 0xA0u);
}

TEST(MissingCharacters, EachOnceInOrderOfAppearance) {
    EXPECT_EQ(missingCharacters(U"Wind is 240° 15 kts, Gruß ß °", ascii), U"°ß");
    EXPECT_EQ(missingCharacters(U"plain", ascii), U"");
}

TEST(DeliveryQueue, APressDuringADeliveryWaitsAndTheyRunInOrder) {
    DeliveryQueue q;
    auto first = q.offer({"one", 1});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->phrase, "one");
    EXPECT_FALSE(q.offer({"two", 10}));
    EXPECT_FALSE(q.offer({"three", 1}));
    EXPECT_EQ(q.next(), (DeliveryRequest{"two", 10}));
    EXPECT_EQ(q.next(), (DeliveryRequest{"three", 1}));
    EXPECT_TRUE(q.running());
    EXPECT_EQ(q.next(), std::nullopt);
    EXPECT_FALSE(q.running());
    EXPECT_TRUE(q.offer({"four", 1}));
}

} // namespace
