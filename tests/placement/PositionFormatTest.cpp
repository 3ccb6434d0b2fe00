// SPDX-License-Identifier: MIT
#include "PositionFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace std::string_literals;

namespace {

// A number that is zero or more gets a blank where a negative one has its minus sign, so 10290
// gives " 10290" and -15 gives "-15". Negative zero counts as zero and prints " 0", and 1e7 is
// written out in full, with no exponent.
TEST(PositionFormat, PrintsLikeASinglePrecisionValue) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {10290.0f, " 10290"}, {9210.0f, " 9210"},   {-15.0f, "-15"},       {0.0f, " 0"},
        {-0.0f, " 0"},        {0.5f, " 0.5"},       {-7.25f, "-7.25"},     {0.1f, " 0.1"},
        {12990.5f, " 12990.5"}, {1e7f, " 10000000"}, {16777216.0f, " 16777216"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatPositionNumber(c.value), c.text) << c.value;
}

TEST(PositionFormat, FileIsTwoLinesEachWithATrailingBlankAndCrLf) {
    EXPECT_EQ(formatPositionFile(10290.0f, 9210.0f), " 10290 \r\n 9210 \r\n");
    EXPECT_EQ(formatPositionFile(-15.0f, 0.0f), "-15 \r\n 0 \r\n");
}

// Blanks and tabs around the number are dropped and a comma may stand for the decimal point, but
// what remains must be one finite number that fits a float: "12abc" and "1e50" both give nothing.
// The s suffix on "\0 1" keeps the zero byte in the string; without it the row would only repeat
// the empty line.
TEST(PositionFormat, ReadsLinesForgivingly) {
    const struct {
        std::string line;
        std::optional<float> value;
    } cases[] = {
        {" 10290 ", 10290.0f}, {"10290", 10290.0f}, {"-15 ", -15.0f},  {"\t 42\t", 42.0f},
        {"+7", 7.0f},          {" 0.5", 0.5f},      {"2,5", 2.5f},     {" .5", 0.5f},
        {"1e3", 1000.0f},      {"-0", -0.0f},
        {"", std::nullopt},    {"   ", std::nullopt}, {"abc", std::nullopt},
        {"12abc", std::nullopt}, {"- 5", std::nullopt}, {"--5", std::nullopt},
        {"1.2.3", std::nullopt}, {"10 290", std::nullopt}, {"inf", std::nullopt},
        {"-nan", std::nullopt},  {"0x10", std::nullopt},   {"1e50", std::nullopt},
        {"1e", std::nullopt},    {".", std::nullopt},      {"\0 1"s, std::nullopt},
        {"\xff\xfe", std::nullopt}, {std::string(100, '1'), std::nullopt},
    };
    // Negative zero compares equal to zero, so the "-0" row does not check the sign.
    for (const auto& c : cases)
        EXPECT_EQ(parsePositionLine(c.line), c.value) << '"' << c.line << '"';
}

TEST(PositionFormat, EveryPrintedValueReadsBackExactly) {
    for (float v : {10290.0f, -15.0f, 0.0f, 1.0f / 3.0f, -0.1f, 123456.79f, 1e-3f, -16777216.0f,
                    65535.0f * 15.0f}) {
        // The added blank is the one formatPositionFile puts after each number.
        const auto back = parsePositionLine(formatPositionNumber(v) + " ");
        // Stops the test here, as an empty result must not be dereferenced below.
        ASSERT_TRUE(back) << v;
        EXPECT_EQ(*back, v);
    }
}

// The second line counts only when the first is a number, so "abc" followed by 9210 gives neither.
// An empty line is still a line: in " 10290\r\n\r\n 9210\r\n" it takes the second place, and 9210
// is ignored.
TEST(PositionFormat, ReadsTheFileForgivingly) {
    const std::optional<float> none;
    const struct {
        std::string content;
        std::optional<float> top, left;
    } cases[] = {
        {" 10290 \r\n 9210 \r\n", 10290.0f, 9210.0f},
        {" 10290 \n 9210 \n", 10290.0f, 9210.0f},
        {" 10290 \r 9210 \r", 10290.0f, 9210.0f},
        {"\xEF\xBB\xBF 10290\r\n9210", 10290.0f, 9210.0f},
        {"-15\r\n-30\r\nmore lines\r\n", -15.0f, -30.0f},
        {" 10290 \r\n", 10290.0f, none},
        {" 10290 ", 10290.0f, none},
        {" 10290\r\n\r\n 9210\r\n", 10290.0f, none},
        {" 10290\r\nabc\r\n", 10290.0f, none},
        {"abc\r\n 9210\r\n", none, none},
        {"\r\n 9210\r\n", none, none},
        {"", none, none},
        {"\x00\x01\x02\xff\r\n\x7f"s, none, none},
    };
    for (const auto& c : cases) {
        const SavedPosition p = parsePositionFile(c.content);
        EXPECT_EQ(p.top, c.top) << '"' << c.content << '"';
        EXPECT_EQ(p.left, c.left) << '"' << c.content << '"';
    }
}

// With true as second argument, a last line without a line end is dropped; the table above takes
// such a line when the argument is left out.
TEST(PositionFormat, AnUnendedLineAtTheReadLimitIsNotTaken) {
    // Only the start of a longer file: " 921" may go on as " 9215".
    SavedPosition p = parsePositionFile(" 10290\r\n 921", true);
    EXPECT_EQ(p.top, 10290.0f);
    EXPECT_EQ(p.left, std::nullopt);
    p = parsePositionFile(" 1029", true);
    EXPECT_EQ(p.top, std::nullopt);
    // Here the cut falls in the third line, so both numbers are complete and 9210 stays.
    p = parsePositionFile(" 10290\r\n 9210\r\n 12", true);
    EXPECT_EQ(p.left, 9210.0f);
}

} // namespace
