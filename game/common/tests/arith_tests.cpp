// Float-to-integer conversion and division have defined results for every input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/arith.h"

namespace {

using namespace game;

TEST(Arith, TruncationGoesTowardZeroAndSaturatesOutsideTheRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float in;
        s32 out;
    } cases[] = {
        {1.9f, 1},
        {-1.9f, -1},
        {-0.0f, 0},
        {0.49999997f, 0},
        {2147483520.0f, 2147483520},
        {2147483648.0f, INT32_MAX},
        {-2147483648.0f, INT32_MIN},
        {-2147483904.0f, INT32_MIN},
        {inf, INT32_MAX},
        {-inf, INT32_MIN},
        {nan, 0},
        {-nan, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(trunc_to_s32(c.in), c.out) << c.in;

    const struct {
        double in;
        s32 out;
    } wide[] = {{-2147483648.9, INT32_MIN}, {2147483647.9, INT32_MAX}, {-2147483649.0, INT32_MIN},
                {1e300, INT32_MAX},         {std::nan(""), 0},         {-7.99, -7}};
    for (const auto& c : wide) EXPECT_EQ(trunc_to_s32(c.in), c.out) << c.in;
}

TEST(Arith, RoundedConversionGivesTheMinimumForNaNAndEveryValueOutOfRange) {
    const struct {
        double in;
        s32 out;
    } cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {-7.0, -7},
        {2147483647.0, INT32_MAX},
        {-2147483648.0, INT32_MIN},
        {2147483648.0, INT32_MIN},
        {-2147483649.0, INT32_MIN},
        {1e300, INT32_MIN},
        {std::numeric_limits<double>::infinity(), INT32_MIN},
        {-std::numeric_limits<double>::infinity(), INT32_MIN},
        {std::nan(""), INT32_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(rounded_to_s32_or_min(c.in), c.out) << c.in;
}

TEST(Arith, UncheckedDivisionGivesTheDividersResults) {
    const struct {
        s32 a, b, quot, rem;
    } cases[] = {
        {7, 2, 3, 1},
        {-7, 2, -3, -1},
        {7, -2, -3, 1},
        {5, 0, -1, 5},
        {0, 0, -1, 0},
        {-5, 0, 1, -5},
        {INT32_MIN, -1, INT32_MIN, 0},
        {INT32_MIN, 1, INT32_MIN, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(div_s32(c.a, c.b), c.quot) << c.a << " / " << c.b;
        EXPECT_EQ(rem_s32(c.a, c.b), c.rem) << c.a << " % " << c.b;
    }
    EXPECT_EQ(div_u32(0xFFFFFFFFu, 2), 0x7FFFFFFFu);
    EXPECT_EQ(div_u32(9, 0), 0xFFFFFFFFu);
    EXPECT_EQ(rem_u32(9, 0), 9u);
    EXPECT_EQ(div_s32_checked(-9, 2, 0x80001234), -4);
    EXPECT_EQ(rem_u32_checked(9, 4, 0x80001234), 1u);
}

TEST(ArithDeathTest, CheckedDivisionByZeroReachesTheBreak) {
    EXPECT_EXIT(div_s32_checked(1, 0, 0x80012340), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(div_s32_checked(INT32_MIN, -1, 0x80012344), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(rem_u32_checked(1, 0, 0x80012348), ::testing::ExitedWithCode(1), "");
}

}  // namespace
