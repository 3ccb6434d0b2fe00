// SPDX-License-Identifier: MIT
// Which characters a typed text may hold, judged by their Unicode properties.
#include "Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

/// `c` between two letters.
std::string between(char32_t c) {
    // The letters give the character neighbours that are no emoji, so a joiner or presentation
    // selector placed here has nothing to act on.
    std::string s = "A";
    appendUtf8(s, c);
    s += 'B';
    return s;
}

// The edges of each range of characters that show nothing reliable, with a neighbour outside.
TEST(Utf8Text, CharactersWithoutAReliableLookAreNotTypable) {
    const struct {
        char32_t c;
        // The verdict on the character alone. The last three rows are true here although the same
        // characters are refused between two letters.
        bool typable;
    } cases[] = {
        {0x0377, true},
        {0x0378, false},
        {0x0379, false},
        {0x037A, true}, // unassigned
        {0x00AC, true},
        {0x00AD, false},
        {0x00AE, true}, // soft hyphen
        {0x034E, true},
        {0x034F, false}, // grapheme joiner
        {0x180A, true},
        {0x180B, false},
        {0x180D, false},
        {0x180E, false}, // Mongolian
        {0x180F, false},
        {0x1810, true}, // selectors
        {0x200A, true},
        {0x200B, false},
        {0x200C, false},
        {0x200E, false},
        {0x2064, false},
        {0x2065, false},
        {0x206F, false},
        {0x2070, true},
        {0xE000, false},
        {0xF8FF, false},
        {0xF900, true}, // private use
        {0xFDCF, true},
        {0xFDD0, false},
        {0xFDEF, false},
        {0xFDF0, true}, // noncharacters
        {0xFDFF, true},
        {0xFE00, false},
        {0xFE0D, false},
        {0xFE10, true}, // selectors
        {0xFEFF, false},
        {0xFFEE, true},
        {0xFFEF, false},
        {0xFFF0, false}, // specials
        {0xFFF8, false},
        {0xFFF9, false},
        {0xFFFB, false},
        {0xFFFC, true},
        {0xFFFD, true},
        {0xFFFE, false},
        {0xFFFF, false},
        {0x10000, true},
        {0x1FFFE, false},
        {0x1F600, true},
        {0x1F3FB, true},
        {0xE0000, false},
        {0xE0001, false},
        {0xE007F, false},
        {0xE0100, false},
        {0xE01EF, false},
        {0xEFFFD, false},
        {0xF0000, false},
        {0xFFFFD, false},
        {0xFFFFE, false},
        {0x100000, false},
        {0x10FFFD, false},
        {0x10FFFF, false},
        // Judged by their neighbours, not alone.
        {0x200D, true},
        {0xFE0E, true},
        {0xFE0F, true},
    };
    for (const auto& c : cases) {
        // Names the character in a failure message, since the expectations below print only true
        // or false.
        SCOPED_TRACE(describeCharacter(c.c));
        EXPECT_EQ(isTypableCharacter(c.c), c.typable);
        // The whole-text check agrees with the single verdict except for the joiner and the two
        // presentation selectors. U+0377 is typable and nothing is found in its text; U+0378 is
        // not and is found; U+200D is typable alone, yet is found between A and B.
        EXPECT_EQ(firstUntypableCharacter(between(c.c)).has_value(),
                  !c.typable || c.c == 0x200D || c.c == 0xFE0E || c.c == 0xFE0F);
    }
    // The code point is written in upper-case hex with at least four digits, so 0x0378 keeps its
    // leading zero and 0x10FFFD takes six.
    EXPECT_EQ(describeCharacter(0x0378), "U+0378 (unassigned)");
    EXPECT_EQ(describeCharacter(0xFFFE), "U+FFFE (noncharacter)");
    EXPECT_EQ(describeCharacter(0x10FFFD), "U+10FFFD (private use)");
    EXPECT_EQ(describeCharacter(0x180B), "U+180B (Mongolian free variation selector)");
}

TEST(Utf8Text, JoinersAndPresentationSelectorsOnlyWithinEmoji) {
    // Each of these three takes 3 bytes in UTF-8, which the offsets expected below count on.
    const std::string zwj = "\u200D", vs15 = "\uFE0E", vs16 = "\uFE0F";
    // The woman and the skin tone take 4 bytes each, the plane 3.
    const std::string woman = "\U0001F469", plane = "\u2708", tone = "\U0001F3FD";
    const struct {
        std::string text;
        // Where the first refused character starts, or nullopt if the text is accepted. Woman,
        // text selector, joiner, plane gives 4 + 3 = 7, the joiner; a heart with two emoji
        // selectors gives 3 + 3 = 6, the second selector.
        std::optional<std::size_t> unseenAt; // byte offset
    } cases[] = {
        {woman + zwj + plane + vs16, std::nullopt}, // pilot
        {woman + tone + zwj + plane + vs16, std::nullopt},
        {"\U0001F3F3" + vs16 + zwj + "\U0001F308", std::nullopt}, // rainbow flag
        {"\u2764" + vs16, std::nullopt},
        {"\u2194" + vs15, std::nullopt},
        {"1" + vs16 + "\u20E3", std::nullopt}, // keycap
        {"A" + zwj + "B", 1},
        {woman + zwj, 4},
        {zwj + woman, 0},
        {woman + zwj + "B", 4},
        {woman + zwj + zwj + plane, 4},
        {"A" + vs16, 1},
        {vs15 + "A", 0},
        {"\u2764" + vs16 + vs16, 6},
        {woman + vs15 + zwj + plane, 7}, // text presentation ends the emoji
        {tone + zwj + plane, 4},         // a skin tone alone is no pictograph
        {"A\u180B"
         "B",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto unseen = firstUnseenCharacter(c.text);
        // Must stop the test on a mismatch: the offset comparison below dereferences the expected
        // value, which is present only if both sides agree.
        ASSERT_EQ(unseen.has_value(), c.unseenAt.has_value());
        if (unseen) {
            EXPECT_EQ(unseen->offset, *c.unseenAt);
        }
    }
}

} // namespace
