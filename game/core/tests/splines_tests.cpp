// Splines and float matrices: the weight tables' rows bit for bit, the
// B-spline basis and its clamping, the s16 evaluators' rounding, the angle
// blend's unwrapping, and the float matrix rotation and translation.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "game/core/functions.h"
#include "game/gfx/functions.h"
#include "trig_data.h"

namespace {

using namespace game;
using namespace game::core;
using namespace game::core::testing_data;
namespace fn = game::core::fn;

constexpr GuestAddr kTable = 0x80200000;
constexpr GuestAddr kWeights = 0x80201000;
constexpr GuestAddr kPoints = 0x80202000;  // four s16 or f32 points, 0x10 apart
constexpr GuestAddr kOut = 0x80203000;
constexpr GuestAddr kMatrix = 0x80204000;
constexpr u32 kSentinel = 0xA5A5A5A5u;

struct SplinesTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();

    SplinesTest() {
        fx.enter(section0_functions());
        fx.enter(gfx::section0_functions());
        plant_trig_data(fx);
        g.set(kBsplineK1, 1.0f / 3.0f);
        g.set(kBsplineK2, 0.5f);
        g.set(kBsplineK3, 1.0f / 6.0f);
        for (u32 i = 0; i < 64; ++i) g.write_u32(kTable + 4 * i, kSentinel);
    }

    std::vector<f32> floats(GuestAddr at, u32 count) {
        std::vector<f32> v;
        for (u32 i = 0; i < count; ++i) v.push_back(g.read_f32(at + 4 * i));
        return v;
    }
    void set_floats(GuestAddr at, std::initializer_list<f32> values) {
        for (f32 v : values) {
            g.write_f32(at, v);
            at += 4;
        }
    }
    void set_point_s16(u32 index, s16 x, s16 y, s16 z) {
        const GuestAddr p = kPoints + 0x10 * index;
        g.write_u16(p, static_cast<u16>(x));
        g.write_u16(p + 2, static_cast<u16>(y));
        g.write_u16(p + 4, static_cast<u16>(z));
    }
    std::array<s16, 3> out_s16() { return {g.read_s16(kOut), g.read_s16(kOut + 2), g.read_s16(kOut + 4)}; }
};

// --- weight tables --------------------------------------------------------------------

TEST_F(SplinesTest, QuadraticWeightRowsForFourSteps) {
    fx.call(fn::spline2_weight_table, kTable, 4);
    EXPECT_EQ(floats(kTable, 12), (std::vector<f32>{0.5f, 0.5f, 0.0f, 0.28125f, 0.6875f, 0.03125f, 0.125f, 0.75f, 0.125f,
                                                    0.03125f, 0.6875f, 0.28125f}));
    EXPECT_EQ(g.read_u32(kTable + 48), kSentinel);
}

TEST_F(SplinesTest, CubicWeightRowsForTwoSteps) {
    fx.call(fn::spline3_weight_table, kTable, 2);
    EXPECT_EQ(floats(kTable, 8), (std::vector<f32>{1.0f, 0.0f, 0.0f, 0.0f, 0.125f, 0.375f, 0.375f, 0.125f}));
    EXPECT_EQ(g.read_u32(kTable + 32), kSentinel);
}

TEST_F(SplinesTest, WeightTablesWithoutRowsWriteNothing) {
    for (s32 n : {0, -1, -100}) {
        fx.call(fn::spline2_weight_table, kTable, n);
        fx.call(fn::spline3_weight_table, kTable, n);
        for (u32 i = 0; i < 64; ++i) ASSERT_EQ(g.read_u32(kTable + 4 * i), kSentinel) << n;
    }
}

// The parameter is accumulated step by step, not computed as i / n.
TEST_F(SplinesTest, WeightTablesAccumulateTheParameter) {
    fx.call(fn::spline3_weight_table, kTable, 10);
    f32 t = 0.0f;
    for (u32 i = 0; i < 7; ++i) t = t + 0.1f;  // 0.70000005, where 7 * 0.1f is 0.7
    EXPECT_EQ(g.read_f32(kTable + 16 * 7 + 12), (t * t) * t);
    EXPECT_NE((t * t) * t, (0.7f * 0.7f) * 0.7f);
}

TEST_F(SplinesTest, BsplineBasisIsClampedToTheUnitInterval) {
    struct Case {
        f32 t, same_as;
    };
    for (const Case& c : {Case{1.5f, 1.0f}, Case{-2.0f, 0.0f}, Case{1e30f, 1.0f}}) {
        fx.call(fn::bspline_weights, c.same_as, kOut);
        const std::vector<f32> expected = floats(kOut, 4);
        set_floats(kOut, {kNan, kNan, kNan, kNan});
        fx.call(fn::bspline_weights, c.t, kOut);
        EXPECT_EQ(floats(kOut, 4), expected) << c.t;
    }
    fx.call(fn::bspline_weights, 0.0f, kOut);
    const std::vector<f32> at0 = floats(kOut, 4);
    EXPECT_FLOAT_EQ(at0[0], 1.0f / 6);
    EXPECT_FLOAT_EQ(at0[1], 2.0f / 3);
    EXPECT_FLOAT_EQ(at0[2], 1.0f / 6);
    EXPECT_EQ(at0[3], 0.0f);
    fx.call(fn::bspline_weights, 0.5f, kOut);
    const std::vector<f32> half = floats(kOut, 4);
    EXPECT_FLOAT_EQ(half[0], 1.0f / 48);
    EXPECT_FLOAT_EQ(half[1], 23.0f / 48);
    EXPECT_FLOAT_EQ(half[2], 23.0f / 48);
    EXPECT_FLOAT_EQ(half[3], 1.0f / 48);
    fx.call(fn::bspline_weights, kNan, kOut);
    for (f32 w : floats(kOut, 4)) EXPECT_TRUE(std::isnan(w));
}

// --- evaluators --------------------------------------------------------------------------

TEST_F(SplinesTest, S16EvaluatorsRoundHalfAwayFromZeroAndKeepTheLow16Bits) {
    struct Case {
        std::array<f32, 4> w;
        std::array<s16, 4> p;  // every component of p0 .. p3
        s16 out;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0.0f, 0.0f}, {1, 2, 0, 0}, 2},     // 1.5
        {{0.5f, 0.5f, 0.0f, 0.0f}, {-1, -2, 0, 0}, -2},  // -1.5
        {{0.25f, 0.25f, 0.0f, 0.0f}, {1, 4, 0, 0}, 1},   // 1.25
        {{0.25f, 0.25f, 0.0f, 0.0f}, {-1, -4, 0, 0}, -1},
        {{1.0f, 1.0f, 0.0f, 0.0f}, {30000, 30000, 0, 0}, static_cast<s16>(60000)},
        {{0.0f, 0.0f, 0.5f, 0.5f}, {100, 100, 3, 4}, 4},  // the later points weigh in
    };
    for (const Case& c : cases) {
        for (u32 i = 0; i < 4; ++i) set_point_s16(i, c.p[i], c.p[i], c.p[i]);
        set_floats(kWeights, {c.w[0], c.w[1], c.w[2], c.w[3]});
        fx.call(fn::spline3_eval_s16, kWeights, kPoints, kPoints + 0x10, kPoints + 0x20, kPoints + 0x30, kOut);
        EXPECT_EQ(out_s16(), (std::array<s16, 3>{c.out, c.out, c.out})) << c.p[0] << ", " << c.p[1];
        if (c.w[3] == 0.0f) {
            fx.call(fn::spline2_eval_s16, kWeights, kPoints, kPoints + 0x10, kPoints + 0x20, kOut);
            EXPECT_EQ(out_s16(), (std::array<s16, 3>{c.out, c.out, c.out})) << c.p[0] << ", " << c.p[1];
        }
    }
    // Each component from its own halfword.
    set_point_s16(0, 10, -20, 30);
    set_point_s16(1, 0, 0, 0);
    set_point_s16(2, 0, 0, 0);
    set_floats(kWeights, {1.0f, 0.0f, 0.0f});
    fx.call(fn::spline2_eval_s16, kWeights, kPoints, kPoints + 0x10, kPoints + 0x20, kOut);
    EXPECT_EQ(out_s16(), (std::array<s16, 3>{10, -20, 30}));
}

TEST_F(SplinesTest, FloatBlendsWriteTwoOrThreeComponents) {
    set_floats(kWeights, {0.125f, 0.25f, 0.5f, 0.125f});
    for (u32 i = 0; i < 4; ++i) set_floats(kPoints + 0x10 * i, {8.0f * (i + 1), -16.0f, 1.0f + i});
    g.write_u32(kOut + 8, kSentinel);
    fx.call(fn::spline3_blend_vec2, kWeights, kPoints, kPoints + 0x10, kPoints + 0x20, kPoints + 0x30, kOut);
    EXPECT_EQ(floats(kOut, 2), (std::vector<f32>{21.0f, -16.0f}));
    EXPECT_EQ(g.read_u32(kOut + 8), kSentinel);
    fx.call(fn::spline3_blend_vec3, kWeights, kPoints, kPoints + 0x10, kPoints + 0x20, kPoints + 0x30, kOut);
    EXPECT_EQ(floats(kOut, 3), (std::vector<f32>{21.0f, -16.0f, 2.625f}));
}

TEST_F(SplinesTest, AngleUnwrapMovesTheSecondAngleOneTurnTowardTheFirst) {
    struct Case {
        f32 a, b, b_after;
    };
    const Case cases[] = {
        {170.0f, -170.0f, 190.0f},  {-170.0f, 170.0f, -190.0f}, {10.0f, 190.0f, 190.0f},  // exactly 180 apart
        {0.0f, 350.0f, -10.0f},                                                           // a = 0 counts as not positive
        {100.0f, -900.0f, -540.0f},                                                       // only one turn
    };
    for (const Case& c : cases) {
        set_floats(kOut, {c.a, c.b});
        fx.call(fn::angle_unwrap_pair, kOut, kOut + 4);
        EXPECT_EQ(floats(kOut, 2), (std::vector<f32>{c.a, c.b_after})) << c.a << ", " << c.b;
    }
}

TEST_F(SplinesTest, AngleBlendUnwrapsEachAngleAgainstTheAdjustedOneBefore) {
    set_floats(kWeights, {0.0f, 0.5f, 0.5f, 0.0f});
    fx.call(fn::spline3_blend_angles, kWeights, kOut, 0.0f, 170.0f, -170.0f, 0.0f);  // A2 190, A3 360
    EXPECT_EQ(g.read_f32(kOut), 180.0f);
    set_floats(kWeights, {0.0f, 0.0f, 0.0f, 1.0f});
    fx.call(fn::spline3_blend_angles, kWeights, kOut, 0.0f, 170.0f, -170.0f, 0.0f);
    EXPECT_EQ(g.read_f32(kOut), 360.0f);  // not brought back into range
}

// --- float matrices ---------------------------------------------------------------------

TEST_F(SplinesTest, RotationByZeroLeavesTheMatrixBitForBit) {
    for (u32 i = 0; i < 16; ++i) g.write_u32(kMatrix + 4 * i, i % 3 ? 0x7FC00001u + i : 0xFF800000u);
    const std::vector<u8> before = fx.bytes(kMatrix, 64);
    auto& sine = fx.fake(fn::sin_deg);
    for (f32 zero : {0.0f, -0.0f}) fx.call(fn::mtxf_rotate_rows_deg, kMatrix, zero, 1u, 2u);
    EXPECT_EQ(fx.bytes(kMatrix, 64), before);
    EXPECT_EQ(sine.call_count(), 0u);
}

// Rows a and b mix through all four columns, from values read before either is
// written; the other rows stay.
TEST_F(SplinesTest, RotationMixesTwoRowsThroughAllColumns) {
    for (u32 i = 0; i < 16; ++i) g.write_f32(kMatrix + 4 * i, static_cast<f32>(i) - 5.5f);
    const f32 s = fx.call(fn::sin_deg, 30.0f), c = fx.call(fn::cos_deg, 30.0f);
    fx.call(fn::mtxf_rotate_rows_deg, kMatrix, 30.0f, 2u, 0u);
    for (u32 col = 0; col < 4; ++col) {
        const f32 a = static_cast<f32>(8 + col) - 5.5f, b = static_cast<f32>(col) - 5.5f;
        EXPECT_EQ(g.read_f32(kMatrix + 32 + 4 * col), b * s + c * a) << col;
        EXPECT_EQ(g.read_f32(kMatrix + 4 * col), c * b - a * s) << col;
        EXPECT_EQ(g.read_f32(kMatrix + 16 + 4 * col), static_cast<f32>(4 + col) - 5.5f);
        EXPECT_EQ(g.read_f32(kMatrix + 48 + 4 * col), static_cast<f32>(12 + col) - 5.5f);
    }
    // A quarter turn of the identity's rows 0 and 1.
    fx.call(fn::mtxf_translation, kMatrix, 0.0f, 0.0f, 0.0f);
    fx.call(fn::mtxf_rotate_rows_deg, kMatrix, 90.0f, 0u, 1u);
    const std::vector<f32> m = floats(kMatrix, 8);
    EXPECT_NEAR(m[0], 0.0f, 1e-6);
    EXPECT_NEAR(m[1], 1.0f, 1e-4);
    EXPECT_NEAR(m[4], -1.0f, 1e-4);
    EXPECT_NEAR(m[5], 0.0f, 1e-6);
}

TEST_F(SplinesTest, TranslationIsTheIdentityWithRowThree) {
    for (u32 i = 0; i < 16; ++i) g.write_f32(kMatrix + 4 * i, kNan);
    fx.call(fn::mtxf_translation, kMatrix, 1.5f, -2.0f, 3e9f);
    EXPECT_EQ(floats(kMatrix, 16), (std::vector<f32>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.5f, -2.0f, 3e9f, 1}));
    // The identity's part alone touches only the upper-left 3x3.
    for (u32 i = 0; i < 16; ++i) g.write_u32(kMatrix + 4 * i, kSentinel);
    fx.call(fn::mtxf_identity3, kMatrix);
    for (u32 i = 0; i < 16; ++i) {
        if (i % 4 == 3 || i >= 12) EXPECT_EQ(g.read_u32(kMatrix + 4 * i), kSentinel) << i;
        else EXPECT_EQ(g.read_f32(kMatrix + 4 * i), i % 5 == 0 ? 1.0f : 0.0f) << i;
    }
}

}  // namespace
