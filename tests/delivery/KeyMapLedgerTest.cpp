// SPDX-License-Identifier: MIT
#include "KeyMapLedger.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = SpareSlots::Clock;
using Outcome = SpareSlots::Outcome;

TEST(KeyMapLedger, ReadsBackWhatItWroteAndLeavesOutDamagedLines) {
    const std::vector<LedgerEntry> entries{{0x1a2, 8, {0xb0, 0xdf}},
                                           {0x1a2, 248, {0x10003b1, 0, 0x10003b2, 0x10003b3}}};
    EXPECT_EQ(parseLedger(formatLedger(entries)), entries);
    const std::string damaged = "1a2 8 b0 df\n"
                                "1a2 8 b0\n"                     // an odd number of symbols
                                "0 9 b0 df\n"                    // no owner
                                "1a2 300 b0 df\n"                // no such code
                                "1a2 x b0 df\n"                  // not a number
                                "1a2 5d b0 df 1 2 3 4 5 6 7 8\n" // more groups than there are
                                "1a2 5d e9 0";                   // the last line without its end
    EXPECT_EQ(parseLedger(damaged),
              (std::vector<LedgerEntry>{{0x1a2, 8, {0xb0, 0xdf}}, {0x1a2, 0x5d, {0xe9, 0}}}));
}

TEST(SpareSlots, FillsTheFirstGroupOfTheCodesItHoldsBeforeTakingAnother) {
    SpareSlots slots(5s);
    const auto t = Clock::now();
    ASSERT_EQ(slots.bind(U"°ßü", {200, 100}, t), Outcome::Bound);
    EXPECT_EQ(slots.codes(), (std::vector<int>{200, 100}));
    EXPECT_EQ(slots.keyFor(U'°'), (SpareSlots::Key{200, 0, 0}));
    EXPECT_EQ(slots.keyFor(U'ß'), (SpareSlots::Key{200, 0, 1}));
    EXPECT_EQ(slots.keyFor(U'ü'), (SpareSlots::Key{100, 0, 0}));
    EXPECT_EQ(slots.symsOf(200), (std::vector<std::uint32_t>{0xb0, 0xdf}));
    EXPECT_EQ(slots.symsOf(100), (std::vector<std::uint32_t>{0xfc, 0}));
    EXPECT_EQ(slots.dirty(), (std::vector<int>{200, 100}));
    slots.markWritten();
    // Bound already: nothing changes.
    ASSERT_EQ(slots.bind(U"ß", {}, t), Outcome::Bound);
    EXPECT_TRUE(slots.dirty().empty());
    slots.freeAll();
    EXPECT_EQ(slots.dirty(), (std::vector<int>{200, 100}));
    EXPECT_TRUE(slots.symsOf(200).empty());
}

TEST(SpareSlots, AKeyTypedWithIsBoundAgainOnlyOnceNothingWasTypedWithItForTheReadDelay) {
    SpareSlots slots(5s);
    const auto t = Clock::now();
    // One code: eight keys, the further groups after the first.
    std::u32string first = U"αβγδεζηθ";
    ASSERT_EQ(slots.bind(first, {50}, t), Outcome::Bound);
    EXPECT_EQ(slots.keyFor(U'θ'), (SpareSlots::Key{50, 3, 1}));
    EXPECT_EQ(slots.symsOf(50).size(), 8u);
    slots.typed(U"β", t + 2s); // α is the one typed with longest ago
    slots.typed(U"γδεζηθ", t + 3s);
    slots.markWritten();

    // Nine characters never fit one code.
    EXPECT_EQ(slots.bind(U"абвгдежзи", {}, t + 60s), Outcome::TooMany);
    // A new one waits until α has not been typed with for 5 s, and changes nothing meanwhile.
    EXPECT_EQ(slots.bind(U"я", {}, t + 4s), Outcome::Wait);
    EXPECT_EQ(slots.waitUntil(), t + 5s);
    EXPECT_EQ(slots.keyFor(U'α'), (SpareSlots::Key{50, 0, 0}));
    EXPECT_TRUE(slots.dirty().empty());
    ASSERT_EQ(slots.bind(U"я", {}, t + 5s), Outcome::Bound);
    EXPECT_EQ(slots.keyFor(U'я'), (SpareSlots::Key{50, 0, 0}));
    EXPECT_FALSE(slots.keyFor(U'α'));
    // A text never takes a key from a character it needs itself.
    EXPECT_EQ(slots.bind(U"βγδεζηθяж", {}, t + 60s), Outcome::TooMany);
    ASSERT_EQ(slots.bind(U"βγδεζηθж", {}, t + 6s), Outcome::Wait); // я was bound at 5 s
    EXPECT_EQ(slots.waitUntil(), t + 10s);
}

TEST(SpareSlots, AReachOfOneGroupAndFewCodesGetsKeysWithinItAlone) {
    SpareSlots slots(5s);
    const auto t = Clock::now();
    const SpareSlots::Reach wine{1, 2};
    // A character bound before in a further group gets a key in the first group as well.
    ASSERT_EQ(slots.bind(U"abcε", {10}, t), Outcome::Bound);
    EXPECT_EQ(slots.keyFor(U'ε'), (SpareSlots::Key{10, 1, 1}));
    EXPECT_FALSE(slots.keyFor(U'ε', wine));
    ASSERT_EQ(slots.bind(U"ε", {20}, t + 10s, wine), Outcome::Bound);
    EXPECT_EQ(slots.keyFor(U'ε', wine), (SpareSlots::Key{20, 0, 0}));
    // Two codes of one group: four keys, never a third code.
    EXPECT_EQ(slots.capacity(5, wine), 4u);
    EXPECT_EQ(slots.bind(U"αβγδε", {30}, t + 60s, wine), Outcome::TooMany);
    ASSERT_EQ(slots.bind(U"αβγδ", {30}, t + 60s, wine), Outcome::Bound);
    EXPECT_EQ(slots.codes(), (std::vector<int>{10, 20}));
    for (char32_t c : std::u32string_view(U"αβγδ")) {
        const auto key = slots.keyFor(c, wine);
        ASSERT_TRUE(key);
        EXPECT_EQ(key->group, 0);
    }
}

TEST(SpareSlots, KeysBoundAgainWhileTheyMayBeUnreadAreNamed) {
    SpareSlots slots(5s, 60s);
    const auto t = Clock::now();
    ASSERT_EQ(slots.bind(U"αβγδεζηθ", {50}, t), Outcome::Bound);
    EXPECT_TRUE(slots.rebound().empty());
    slots.typed(U"αβγδεζηθ", t);
    // Past the read delay the keys are taken, but a client stopped for longer reads them
    // wrong: they are named.
    ASSERT_EQ(slots.bind(U"яж", {}, t + 6s), Outcome::Bound);
    EXPECT_EQ(slots.rebound(), U"αβ");
    // Keys last typed with a minute ago and more are read.
    ASSERT_EQ(slots.bind(U"эю", {}, t + 61s), Outcome::Bound);
    EXPECT_TRUE(slots.rebound().empty());
    // A binding that takes no key from another character names none.
    ASSERT_EQ(slots.bind(U"эю", {}, t + 62s), Outcome::Bound);
    EXPECT_TRUE(slots.rebound().empty());
}

TEST(HeldRecord, ReadsBackWhatItWroteAndLeavesOutDamagedLines) {
    const std::vector<HeldEntry> entries{{0x1a2, 0x2, 3, {0x32, 0x5d}}, {0x1b0, 0, 0, {}}};
    EXPECT_EQ(formatHeld(entries), "1a2 2 3 32 5d\n1b0 0 0\n");
    EXPECT_EQ(parseHeld(formatHeld(entries)), entries);
    EXPECT_EQ(parseHeld("0 0 0 32\n"     // no owner
                        "1a2 0 4 32\n"   // a group there is not
                        "1a2 0 0 7\n"    // not a key code
                        "1a2 100 0 32\n" // not a modifier mask
                        "1a2 0 0 32 x\n" // not a number
                        "1a2 0\n"        // too short
                        "1c0 1 1 ff"),   // the last line without its end
              (std::vector<HeldEntry>{{0x1c0, 1, 1, {0xff}}}));
}

} // namespace
