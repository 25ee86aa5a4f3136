/*
 * Pins how the two number parsers read the start of a text. Leading blanks and one sign are
 * accepted, reading stops at the first character that does not fit, a text without a number gives
 * 0, and a value out of range is clamped to the nearest limit of the type.
 */
#include <gtest/gtest.h>

#include <limits>

#include "devicedata/NumberScanner.h"

namespace {

TEST(ParseDecimalPrefix, ReadsLikeAtoi) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // In "- 1" the blank after the sign ends the number, hence 0. The lowest int32_t is written as
    // -2147483647 - 1 because 2147483648 does not fit an int.
    const Case cases[] = {{"42", 42},
                          {"  -7", -7},
                          {"+3x", 3},
                          {"x3", 0},
                          {"", 0},
                          {"12.9", 12},
                          {"- 1", 0},
                          {"99999999999", 2147483647},
                          {"-99999999999", -2147483647 - 1}};
    for (const auto& c : cases) EXPECT_EQ(ParseDecimalPrefix(c.text), c.value) << c.text;
}

TEST(ParseDecimalNumber, ReadsLikeStrtodInTheCLocale) {
    struct Case {
        const char* text;
        double value;
    };
    // Two results differ from strtod itself: "inf" reads as 0, and 1e999 gives the largest finite
    // double instead of infinity.
    const Case cases[] = {{"12.35", 12.35},
                          {"  -0.5", -0.5},
                          {"+.25x", 0.25},
                          {"1e3", 1000.0},
                          {"7,5", 7.0},  // a comma ends the number whatever the process locale
                          {"x1", 0.0},
                          {"", 0.0},
                          {"-", 0.0},
                          {"inf", 0.0},
                          {"--1", 0.0},
                          {"1e999", std::numeric_limits<double>::max()},
                          {"-1e999", -std::numeric_limits<double>::max()}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ParseDecimalNumber(c.text), c.value) << c.text;
}

}  // namespace
