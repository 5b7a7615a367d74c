// The SDK's scalar maths against host libm, with the game's constants planted
// as the test derives them: Taylor coefficients, 1/pi, pi split into a float
// part and the rest, the quarter turns and a generated quarter-turn table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "game/gfx/functions.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::gfx;

constexpr double kPi = std::numbers::pi;
constexpr u32 kConsoleNan = 0x7FBFFFFFu;  // the quiet NaN of the console's FPU

u32 bits_of(f32 x) {
    u32 b;
    std::memcpy(&b, &x, 4);
    return b;
}

// The table entry for a quarter-turn step, as the test generates the table.
s16 sine_entry(u32 q) { return static_cast<s16>(std::lround(32767.0 * std::sin(q * (kPi / 2) / 1024.0))); }

struct TrigTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();

    TrigTest() {
        fx.enter(section0_functions());
        const double taylor[] = {-1.0 / 6, 1.0 / 120, -1.0 / 5040, 1.0 / 362880};
        const double pi_high = static_cast<float>(kPi);
        for (GuestAddr base : {0x800B3228u, 0x800B33F8u}) {
            for (u32 i = 0; i < 4; ++i) g.write_f64(base + 8 * i, taylor[i]);
            g.write_f64(base + 0x20, 1.0 / kPi);
            g.write_f64(base + 0x28, pi_high);
            g.write_f64(base + 0x30, kPi - pi_high);
        }
        g.write_f32(0x800B3260, 0.0f);
        g.write_f32(0x800B3430, 0.0f);
        g.write_u32(0x800B3440, kConsoleNan);
        const f32 quarter = static_cast<f32>(kPi / 2), half = static_cast<f32>(kPi);
        const f32 turns[] = {quarter, -quarter, -quarter, quarter, half, half, quarter};  // 0x800B3180..98
        for (u32 i = 0; i < 7; ++i) g.write_f32(0x800B3180 + 4 * i, turns[i]);
        for (u32 q = 0; q < kSineTableCount; ++q) g.write_u16(kSineTable + 2 * q, static_cast<u16>(sine_entry(q)));
    }
};

TEST_F(TrigTest, SineAndCosineFollowLibmOverASweep) {
    for (f32 x = -1000.0f; x <= 1000.0f; x += 0.37f) {
        ASSERT_NEAR(fx.call(fn::sin_float, x), std::sin(static_cast<double>(x)), 1e-5) << x;
        ASSERT_NEAR(fx.call(fn::cos_float, x), std::cos(static_cast<double>(x)), 1e-5) << x;
        // Cosine is even, bit for bit.
        ASSERT_EQ(bits_of(fx.call(fn::cos_float, -x)), bits_of(fx.call(fn::cos_float, x))) << x;
    }
    for (f32 x = -1.5f; x <= 1.5f; x += 0.001f) {
        ASSERT_NEAR(fx.call(fn::sin_float, x), std::sin(static_cast<double>(x)), 4e-6) << x;
        ASSERT_NEAR(fx.call(fn::cos_float, x), std::cos(static_cast<double>(x)), 4e-6) << x;
    }
    for (f32 x = -1.4f; x <= 1.4f; x += 0.01f)
        ASSERT_NEAR(fx.call(fn::tan_float, x), std::tan(static_cast<double>(x)), 1e-4 * (1 + std::fabs(std::tan(x)))) << x;
}

TEST_F(TrigTest, SineAndCosineHandleTinyHugeAndNaNArguments) {
    for (f32 tiny : {1.0e-5f, -1.0e-5f, 0.0f, -0.0f, 1.0e-30f})
        EXPECT_EQ(bits_of(fx.call(fn::sin_float, tiny)), bits_of(tiny)) << tiny;
    EXPECT_EQ(bits_of(fx.call(fn::cos_float, -0.0f)), bits_of(fx.call(fn::cos_float, 0.0f)));
    EXPECT_NEAR(fx.call(fn::cos_float, 0.0f), 1.0f, 4e-6);

    // Huge and NaN arguments give the game's constants.
    g.write_f32(0x800B3260, 0.25f);
    g.write_f32(0x800B3430, 0.5f);
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 inf = std::numeric_limits<f32>::infinity();
    for (f32 huge : {1073741824.0f, -1073741824.0f, 268435456.0f, inf, -inf}) {
        EXPECT_EQ(fx.call(fn::sin_float, huge), 0.25f) << huge;
        EXPECT_EQ(fx.call(fn::cos_float, huge), 0.5f) << huge;
    }
    EXPECT_EQ(bits_of(fx.call(fn::sin_float, nan)), kConsoleNan);
    EXPECT_EQ(bits_of(fx.call(fn::cos_float, -nan)), kConsoleNan);
    // Just below 2^28 is still reduced.
    EXPECT_NEAR(fx.call(fn::sin_float, 268435440.0f), std::sin(268435440.0), 1e-4);
}

TEST_F(TrigTest, ArcFunctionsFollowLibm) {
    for (f32 x = -50.0f; x <= 50.0f; x += 0.0625f)
        ASSERT_NEAR(fx.call(fn::atan_float, x), std::atan(static_cast<double>(x)), 1e-6) << x;
    for (f32 y = -3.0f; y <= 3.0f; y += 0.25f)
        for (f32 x = -3.0f; x <= 3.0f; x += 0.25f) {
            if (x == 0.0f) continue;
            ASSERT_NEAR(fx.call(fn::atan2_rad, y, x), std::atan2(y, x), 2e-6) << y << ", " << x;
        }
    for (f32 x = -1.0f; x <= 1.0f; x += 0.01f) {
        ASSERT_NEAR(fx.call(fn::asin_float, x), std::asin(static_cast<double>(x)), 1e-5) << x;
        ASSERT_NEAR(fx.call(fn::acos_float, x), std::acos(static_cast<double>(x)), 1e-5) << x;
    }
    EXPECT_TRUE(std::isnan(fx.call(fn::asin_float, 1.5f)));
    EXPECT_TRUE(std::isnan(fx.call(fn::atan_float, std::numeric_limits<f32>::quiet_NaN())));
}

TEST_F(TrigTest, ArcFunctionsTakeTheirBranchesAsTheGameDoes) {
    // The branch beyond 1 subtracts from the game's constant; 1.0 itself stays inside.
    g.write_f32(0x800B3180, 10.0f);
    EXPECT_NEAR(fx.call(fn::atan_float, 1.0f), kPi / 4, 1e-6);
    EXPECT_NEAR(fx.call(fn::atan_float, 1.0000001f), 10.0 - kPi / 4, 1e-5);
    g.write_f32(0x800B3184, -10.0f);
    EXPECT_NEAR(fx.call(fn::atan_float, -2.0f), -10.0 - std::atan(-0.5), 1e-5);

    const f32 quarter = static_cast<f32>(kPi / 2), half = static_cast<f32>(kPi);
    EXPECT_EQ(fx.call(fn::atan2_rad, 0.0f, -1.0f), half);
    EXPECT_EQ(fx.call(fn::atan2_rad, -1.0f, 0.0f), -quarter);
    EXPECT_EQ(fx.call(fn::atan2_rad, 1.0f, -0.0f), quarter);
    for (f32 x : {0.0f, -0.0f})
        for (f32 y : {0.0f, -0.0f}) EXPECT_EQ(bits_of(fx.call(fn::atan2_rad, y, x)), 0u) << y << ", " << x;
    g.write_f32(0x800B3190, 4.0f);  // the half turn for y below zero
    EXPECT_NEAR(fx.call(fn::atan2_rad, -1.0f, -1.0f), -(4.0 - kPi / 4), 1e-6);
    g.write_f32(0x800B3198, 2.0f);
    EXPECT_NEAR(fx.call(fn::acos_float, 0.0f), 2.0, 1e-7);

    // The calls between them go through the lookup.
    auto& atan = fx.fake(fn::atan_float).returns(0.5f);
    EXPECT_EQ(fx.call(fn::atan2_rad, 1.0f, 2.0f), 0.5f);
    EXPECT_EQ(atan.calls(), (std::vector<std::tuple<f32>>{{0.5f}}));
}

TEST_F(TrigTest, BinaryAnglesReadTheQuarterTurnTable) {
    const struct {
        u32 angle;
        s32 value;
    } cases[] = {
        {0x0000, sine_entry(0)},      {0x0010, sine_entry(1)},      {0x3FF0, sine_entry(0x3FF)},
        {0x4000, sine_entry(0x3FF)},  {0x4010, sine_entry(0x3FE)},  {0x8000, -sine_entry(0)},
        {0xC000, -sine_entry(0x3FF)}, {0x14000, sine_entry(0x3FF)}, {0xFFFFFFFF, -sine_entry(0)},
        {0x2000, sine_entry(0x200)},  {0xA00F, -sine_entry(0x200)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fx.call(fn::sin_binary, c.angle), c.value) << std::hex << c.angle;
        EXPECT_EQ(static_cast<s64>(fx.ctx().r[kestro::kV0]), c.value) << "sign-extended";
    }
    g.write_u16(kSineTable + 2 * 0x3FF, 0x8000);  // the 16-bit negation wraps
    EXPECT_EQ(fx.call(fn::sin_binary, 0xC000u), -32768);
    EXPECT_EQ(fx.call(fn::cos_binary, 0x10000u), -32768);  // the sine a quarter turn on
    for (u32 angle = 0; angle < 0x10000; angle += 0x123)
        ASSERT_NEAR(fx.call(fn::sin_binary, angle), 32767 * std::sin(angle * kPi / 32768), 80) << angle;
}

TEST_F(TrigTest, SquareRootAndAbsoluteValues) {
    for (f32 x : {0.0f, 2.0f, 1e-20f, 12345.678f}) EXPECT_EQ(fx.call(fn::sqrt_float, x), std::sqrt(x)) << x;
    EXPECT_TRUE(std::isnan(fx.call(fn::sqrt_float, -1.0f)));
    EXPECT_EQ(bits_of(fx.call(fn::fabs_float, -0.0f)), bits_of(-0.0f));
    EXPECT_EQ(fx.call(fn::fabs_float, -3.5f), 3.5f);
    EXPECT_EQ(fx.call(fn::fabs_float, 3.5f), 3.5f);
    EXPECT_EQ(std::signbit(fx.call(fn::fabs_double, -0.0)), true);
    EXPECT_EQ(fx.call(fn::fabs_double, -1e300), 1e300);
}

// --- the rounding family -------------------------------------------------------------

const f32 kSweep[] = {0.0f,  -0.0f,  0.4f,   0.5f,    0.49999997f, 1.5f,       -1.5f,       2.5f,          -2.5f,
                      7.99f, -7.99f, 1e-30f, -1e-30f, 123456.5f,   8388607.5f, -8388608.0f, 2147483520.0f, -2147483648.0f};

TEST_F(TrigTest, RoundingMatchesTheHostWithinTheIntegerRange) {
    for (f32 x : kSweep) {
        const double d = x;
        const auto as_int = [](double v) { return static_cast<s32>(v); };
        EXPECT_EQ(fx.call(fn::floor_float_to_int, x), as_int(std::floor(x))) << x;
        EXPECT_EQ(fx.call(fn::ceil_float_to_int, x), as_int(std::ceil(x))) << x;
        EXPECT_EQ(fx.call(fn::trunc_float_to_int, x), as_int(std::trunc(x))) << x;
        EXPECT_EQ(fx.call(fn::round_float_to_int, x), as_int(std::round(x))) << x;
        EXPECT_EQ(fx.call(fn::nearest_float_to_int, x), as_int(std::floor(x + 0.5f))) << x;
        EXPECT_EQ(fx.call(fn::floor_double_to_int, d), as_int(std::floor(d))) << x;
        EXPECT_EQ(fx.call(fn::ceil_double_to_int, d), as_int(std::ceil(d))) << x;
        EXPECT_EQ(fx.call(fn::trunc_double_to_int, d), as_int(std::trunc(d))) << x;
        EXPECT_EQ(fx.call(fn::round_double_to_int, d), as_int(std::round(d))) << x;
        EXPECT_EQ(fx.call(fn::nearest_double_to_int, d), as_int(std::floor(d + 0.5))) << x;

        // The float and double results are the integer converted back: +0.0 for -0.0.
        const auto same = [](f32 a, f32 b) { return bits_of(a) == bits_of(b); };
        EXPECT_TRUE(same(fx.call(fn::floor_float, x), static_cast<f32>(as_int(std::floor(x))))) << x;
        EXPECT_TRUE(same(fx.call(fn::ceil_float, x), static_cast<f32>(as_int(std::ceil(x))))) << x;
        EXPECT_TRUE(same(fx.call(fn::trunc_float_outer, x), static_cast<f32>(as_int(std::trunc(x))))) << x;
        EXPECT_TRUE(same(fx.call(fn::round_float, x), static_cast<f32>(as_int(std::round(x))))) << x;
        EXPECT_TRUE(same(fx.call(fn::nearest_float, x), static_cast<f32>(as_int(std::floor(x + 0.5f))))) << x;
        EXPECT_EQ(fx.call(fn::floor_double, d), as_int(std::floor(d))) << x;
        EXPECT_EQ(fx.call(fn::ceil_double, d), as_int(std::ceil(d))) << x;
        EXPECT_EQ(fx.call(fn::trunc_double, d), as_int(std::trunc(d))) << x;
        EXPECT_EQ(fx.call(fn::round_double, d), as_int(std::round(d))) << x;
        EXPECT_EQ(fx.call(fn::nearest_double, d), as_int(std::floor(d + 0.5))) << x;
    }
}

TEST_F(TrigTest, HalvesRoundAsEachMemberSays) {
    const struct {
        f32 x;
        s32 nearest, round, trunc, floor, ceil;
    } cases[] = {{2.5f, 3, 3, 2, 2, 3}, {-2.5f, -2, -3, -2, -3, -2}};
    for (const auto& c : cases) {
        EXPECT_EQ(fx.call(fn::nearest_float_to_int, c.x), c.nearest) << c.x;
        EXPECT_EQ(fx.call(fn::round_float_to_int, c.x), c.round) << c.x;
        EXPECT_EQ(fx.call(fn::trunc_float_to_int, c.x), c.trunc) << c.x;
        EXPECT_EQ(fx.call(fn::floor_float_to_int, c.x), c.floor) << c.x;
        EXPECT_EQ(fx.call(fn::ceil_float_to_int, c.x), c.ceil) << c.x;
    }
    // The half is added in single precision for floats: 0.49999997 + 0.5 rounds to 1.
    EXPECT_EQ(fx.call(fn::nearest_float_to_int, 0.49999997f), 1);
    EXPECT_EQ(fx.call(fn::nearest_double_to_int, 0.49999997), 0);
}

TEST_F(TrigTest, NaNAndValuesOutsideTheIntegerRangeGiveTheMinimum) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 inf = std::numeric_limits<f32>::infinity();
    for (f32 x : {nan, inf, -inf, 2147483648.0f, -2147483904.0f, 3e9f, 1e30f}) {
        EXPECT_EQ(fx.call(fn::floor_float_to_int, x), INT32_MIN) << x;
        EXPECT_EQ(fx.call(fn::ceil_float_to_int, x), INT32_MIN) << x;
        EXPECT_EQ(fx.call(fn::trunc_float_to_int, x), INT32_MIN) << x;
        EXPECT_EQ(fx.call(fn::round_float_to_int, x), INT32_MIN) << x;
        EXPECT_EQ(fx.call(fn::nearest_float_to_int, x), INT32_MIN) << x;
        EXPECT_EQ(fx.call(fn::floor_float, x), -2147483648.0f) << x;
        EXPECT_EQ(fx.call(fn::round_double, static_cast<double>(x)), -2147483648.0) << x;
        EXPECT_EQ(fx.call(fn::trunc_double_to_int, static_cast<double>(x)), INT32_MIN) << x;
    }
    // Doubles are judged on the rounded value.
    EXPECT_EQ(fx.call(fn::floor_double_to_int, 2147483647.9), INT32_MAX);
    EXPECT_EQ(fx.call(fn::ceil_double_to_int, 2147483647.1), INT32_MIN);
    EXPECT_EQ(fx.call(fn::ceil_double_to_int, -2147483648.9), INT32_MIN);
    EXPECT_EQ(fx.call(fn::trunc_double_to_int, -2147483648.9), INT32_MIN);
    EXPECT_EQ(fx.call(fn::nearest_double_to_int, 2147483647.4), INT32_MAX);
    EXPECT_EQ(fx.call(fn::nearest_double_to_int, 2147483647.5), INT32_MIN);
    EXPECT_EQ(fx.call(fn::nearest_float_to_int, 2147483520.0f), 2147483520);
}

}  // namespace
