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
                                "1a2 8 b0\n"       // an odd number of symbols
                                "0 9 b0 df\n"      // no owner
                                "1a2 300 b0 df\n"  // no such code
                                "1a2 x b0 df\n"    // not a number
                                "1a2 5d b0 df 1 2 3 4 5 6 7 8\n" // more groups than there are
                                "1a2 5d e9 0";     // the last line without its end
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

} // namespace
