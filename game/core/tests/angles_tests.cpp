// Angle maths against the game's planted tables: normalisation and its
// rounding, sine and cosine periodicity and their binary angles, the octants of
// the arctangent and its sign extension, the approach step, the clamps, box
// tests, direction codes and the matrix composition routines' calls.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/core/functions.h"
#include "game/gfx/functions.h"
#include "game/gfx/matrix.h"
#include "trig_data.h"

namespace {

using namespace game;
using namespace game::core;
using namespace game::core::testing_data;
namespace fn = game::core::fn;

constexpr f32 kInf = std::numeric_limits<f32>::infinity();
constexpr GuestAddr kOut = 0x80200000;

struct AnglesTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();

    AnglesTest() {
        fx.enter(section0_functions());
        fx.enter(gfx::section0_functions());
        plant_trig_data(fx);
    }

    u64 v0() { return fx.ctx().r[kestro::kV0]; }
};

// --- normalisation ------------------------------------------------------------------

TEST_F(AnglesTest, NormalizeDeg180RoundsThroughOneTurnAndLeavesTheResultInF12) {
    struct Case {
        f32 in;
        u32 out_bits;
    };
    const Case cases[] = {
        {180.0f, bits_of(-180.0f)},
        {-180.0f, bits_of(-180.0f)},
        {540.0f, bits_of(-180.0f)},
        {0.1f, bits_of(0.100006103515625f)},  // by way of 360.1
        {179.9f, bits_of((179.9f + 360.0f) - 360.0f)},
        {-0.0f, bits_of(0.0f)},
        {-725.0f, bits_of(-5.0f)},
        {1000.0f, bits_of(-80.0f)},
    };
    for (const Case& c : cases) {
        const f32 r = fx.call(fn::normalize_deg_180, c.in);
        EXPECT_EQ(bits_of(r), c.out_bits) << c.in;
        EXPECT_EQ(bits_of(kestro::fpr_single(fx.ctx(), 12)), c.out_bits) << c.in;
    }
    EXPECT_LT(fx.call(fn::normalize_deg_180, 179.9f), 180.0f);
    EXPECT_TRUE(std::isnan(fx.call(fn::normalize_deg_180, kNan)));
}

// The game's loops would never end for these; they come back in range (an
// infinity as NaN), and magnitudes just below the limit still run the loops.
TEST_F(AnglesTest, HugeAndInfiniteAnglesReturn) {
    for (f32 x :
         {1e10f, -1e10f, 8589934592.0f, -8589934592.0f, std::numeric_limits<f32>::max(), -std::numeric_limits<f32>::max()}) {
        const f32 n = fx.call(fn::normalize_deg_180, x);
        EXPECT_TRUE(n >= -180.0f && n < 180.0f) << x << " gave " << n;
        const f32 s = fx.call(fn::sin_deg, x), c = fx.call(fn::cos_deg, x);
        EXPECT_TRUE(s >= -1.0f && s <= 1.0f && c >= -1.0f && c <= 1.0f) << x;
    }
    // 1e10 is 27,777,777 turns and 280 degrees; its float is 10,000,000,000 exactly.
    EXPECT_EQ(bits_of(fx.call(fn::normalize_deg_180, 1e10f)), bits_of(-80.0f));
    for (f32 x : {kInf, -kInf}) {
        EXPECT_TRUE(std::isnan(fx.call(fn::normalize_deg_180, x)));
        // NaN reaches the table as binary angle 0.
        EXPECT_EQ(fx.call(fn::sin_deg, x), 0.0f);
        EXPECT_EQ(fx.call(fn::cos_deg, x), 32767.0f * kTableScale);
    }
}

// --- sine and cosine --------------------------------------------------------------------

TEST_F(AnglesTest, SineAndCosineRepeatEveryTurnAndReadZeroAsAFullTurn) {
    for (f32 x :
         {0.0f, 0.5f, 30.0f, 45.25f, 90.0f, 123.75f, 180.0f, 200.5f, 270.0f, 359.5f, 360.0f, -30.0f, -90.0f, -359.0f}) {
        for (u32 vram : {fn::sin_deg.vram, fn::cos_deg.vram}) {
            const u32 at = bits_of(fx.call_vram<f32(f32)>(vram, x));
            EXPECT_EQ(bits_of(fx.call_vram<f32(f32)>(vram, x + 360.0f)), at) << x;
            EXPECT_EQ(bits_of(fx.call_vram<f32(f32)>(vram, x - 360.0f)), at) << x;
        }
    }
    EXPECT_EQ(bits_of(fx.call(fn::sin_deg, 0.0f)), bits_of(fx.call(fn::sin_deg, 360.0f)));
    EXPECT_EQ(bits_of(fx.call(fn::cos_deg, -0.0f)), bits_of(fx.call(fn::cos_deg, 360.0f)));
    for (f32 x = -720.0f; x <= 720.0f; x += 7.3f) {
        EXPECT_NEAR(fx.call(fn::sin_deg, x), std::sin(x * kPi / 180.0), 2e-3) << x;
        EXPECT_NEAR(fx.call(fn::cos_deg, x), std::cos(x * kPi / 180.0), 2e-3) << x;
    }
}

// The binary angle is trunc(x * K1) of the angle in (0, 360], low 16 bits, and
// the table's value is scaled by K2; both constants are read on every call.
TEST_F(AnglesTest, SineAndCosinePassTheLow16BitsOfTheTruncatedAngle) {
    g.set(kSinDegToBinary, 256.0f);
    g.set(kCosDegToBinary, 256.0f);
    g.set(kSinDegScale, 0.5f);
    g.set(kCosDegScale, 0.25f);
    auto& sine = fx.fake(gfx::fn::sin_binary).returns(static_cast<s16>(-6));
    auto& cosine = fx.fake(gfx::fn::cos_binary).returns(static_cast<s16>(10));
    struct Case {
        f32 x;
        u32 binary;
    };
    const Case cases[] = {{0.0f, 92160u & 0xFFFF},
                          {-90.0f, 69120u & 0xFFFF},
                          {720.5f, 128u},
                          {0.01f, 2u},
                          {kNan, 0u},
                          // The edges of one turn either way: each ends as a full turn.
                          {-0.0f, 92160u & 0xFFFF},
                          {-1e-30f, 92160u & 0xFFFF},
                          {360.0f, 92160u & 0xFFFF},
                          {-360.0f, 92160u & 0xFFFF},
                          {-719.75f, 64u}};
    for (const Case& c : cases) {
        EXPECT_EQ(fx.call(fn::sin_deg, c.x), -3.0f) << c.x;
        EXPECT_EQ(fx.call(fn::cos_deg, c.x), 2.5f) << c.x;
        EXPECT_EQ(std::get<0>(sine.calls().back()), c.binary) << c.x;
        EXPECT_EQ(std::get<0>(cosine.calls().back()), c.binary) << c.x;
    }
}

// The binary sine and cosine run in place while the lookup finds the game's
// own functions; results and the registers a0 and v0 must equal those of the
// calls, as seen when either function is replaced by one that forwards to it.
TEST_F(AnglesTest, SineAndCosineLeaveWhatTheirCallsWouldWhetherOrNotTheCalleesAreReplaced) {
    struct Seen {
        u32 result;
        u64 a0, v0;
        bool operator==(const Seen&) const = default;
    };
    const f32 angles[] = {30.0f, 90.0f, 180.0f, 200.5f, 270.0f, -45.0f, 359.5f, 0.0f};
    auto run = [&] {
        std::vector<Seen> seen;
        for (f32 x : angles)
            for (u32 vram : {fn::sin_deg.vram, fn::cos_deg.vram}) {
                fx.ctx().r[kestro::kA0] = fx.ctx().r[kestro::kV0] = 0x5555555555555555u;
                const u32 r = bits_of(fx.call_vram<f32(f32)>(vram, x));
                seen.push_back({r, fx.ctx().r[kestro::kA0], fx.ctx().r[kestro::kV0]});
            }
        return seen;
    };
    const std::vector<Seen> in_place = run();
    EXPECT_EQ(in_place[8].v0, static_cast<u64>(s64{-32767}));  // sin 270 from the table's last entry
    fx.fake_raw(gfx::fn::sin_binary.vram, [](Guest& g) { gfx::func_800828F0(g.rdram, g.ctx); });
    EXPECT_EQ(run(), in_place) << "sin_binary replaced";
    fx.fake_raw(gfx::fn::cos_binary.vram, [](Guest& g) { gfx::func_8008D3C0(g.rdram, g.ctx); });
    EXPECT_EQ(run(), in_place) << "both replaced";
}

// --- arctangent -----------------------------------------------------------------------

TEST_F(AnglesTest, RatioLookupAnswersEntryZeroOutsideTheTable) {
    g.write_u16(kAtanTable, 7);  // entry 0 made visible
    struct Case {
        f32 n, d;
        u32 index;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0},       {1.0f, 1.0f, 1024}, {1.0f, 2.0f, 512}, {1.0f, 2048.0f, 1},  // 0.5 + 0.5: half rounds up
        {1.0f, 4096.0f, 0},                                                                // 0.25 + 0.5
        {1.0004f, 1.0f, 1024}, {3.0f, 1.0f, 0},    {1.0f, 0.0f, 0},   {0.0f, 0.0f, 0},    {-1.0f, 2.0f, 0},
        {1.0f, -2.0f, 0},      {kNan, 1.0f, 0},    {1.0f, kInf, 0},   {1.0005f, 1.0f, 0},  // 1025 lies past the table
    };
    for (const Case& c : cases)
        EXPECT_EQ(fx.call(fn::atan_ratio_lookup, c.n, c.d), g.read_u16(kAtanTable + 2 * c.index)) << c.n << " / " << c.d;
}

TEST_F(AnglesTest, BinaryAtan2OnTheAxesIsSignExtended) {
    for (u16 entry0 : {u16{0}, u16{5}}) {
        g.write_u16(kAtanTable, entry0);
        struct Case {
            f32 x, y;
            s32 expected;
        };
        const Case cases[] = {
            {1.0f, 0.0f, entry0},
            {0.0f, 1.0f, 0x4000 - entry0},
            {-1.0f, 0.0f, static_cast<s16>(0x8000 - entry0)},
            {0.0f, -1.0f, static_cast<s16>(0xC000 + entry0)},
            {0.0f, 0.0f, entry0},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(fx.call(fn::binary_atan2, c.x, c.y), c.expected) << c.x << ", " << c.y;
            EXPECT_EQ(v0(), static_cast<u64>(static_cast<s64>(c.expected))) << c.x << ", " << c.y;
        }
    }
}

TEST_F(AnglesTest, Atan2DegFollowsTheHostAcrossEveryOctant) {
    for (double a = -179.5; a < 180.0; a += 2.5) {
        const f32 x = static_cast<f32>(std::cos(a * kPi / 180.0)), y = static_cast<f32>(std::sin(a * kPi / 180.0));
        const f32 r = fx.call(fn::atan2_deg, x, y);
        EXPECT_NEAR(r, a, 0.1) << a;
        EXPECT_NEAR(fx.call(fn::atan2_deg, 3.0f * x, 3.0f * y), r, 0.1) << a;
    }
}

// Every binary angle converts exactly to a * 360 / 65536, and the half turn
// comes back as -180, never +180.
TEST_F(AnglesTest, Atan2DegIsExactAndNeverPlus180) {
    s32 next = -0x8000;
    fx.fake(fn::binary_atan2).will([&](Guest&, f32, f32) { return static_cast<s16>(next); });
    for (; next <= 0x7FFF; ++next) {
        const f32 r = fx.call(fn::atan2_deg, 1.0f, 1.0f);
        ASSERT_EQ(static_cast<double>(r), next * 360.0 / 65536.0) << next;
    }
}

TEST_F(AnglesTest, Atan2DegOfTheNegativeXAxisIsMinus180) {
    for (f32 y : {0.0f, -0.0f, 1e-30f}) EXPECT_EQ(bits_of(fx.call(fn::atan2_deg, -1.0f, y)), bits_of(-180.0f)) << y;
}

// --- approach, clamp ------------------------------------------------------------------

TEST_F(AnglesTest, ApproachAngleStepsAndClampsOnlyInsideHalfATurn) {
    g.set(kApproachDownThreshold, 0.0f);
    struct Case {
        f32 from, target, step, to;
    };
    const Case cases[] = {
        {350.0f, 10.0f, 5.0f, 355.0f},                               // the long way round, upward
        {355.0f, 10.0f, 5.0f, 0.0f},                                 // 360 wraps to 0, not clamped
        {10.0f, 20.0f, 5.0f, 15.0f},   {18.0f, 20.0f, 5.0f, 20.0f},  // clamped to the target
        {20.0f, 10.0f, 5.0f, 15.0f},   {12.0f, 10.0f, 5.0f, 10.0f},
        {10.0f, 350.0f, 5.0f, 5.0f},   {3.0f, 350.0f, 5.0f, 358.0f},  // downward, wrapping below 0
        {20.0f, 20.0f, 5.0f, 20.0f},                                  // at the target: upward branch, clamped
    };
    for (const Case& c : cases) {
        g.write_f32(kOut, c.from);
        fx.call(fn::approach_angle_deg, kOut, c.target, c.step);
        EXPECT_EQ(g.read_f32(kOut), c.to) << c.from << " toward " << c.target;
    }
    // A threshold above the difference takes the downward branch, which then
    // clamps to the target above it.
    g.set(kApproachDownThreshold, 200.0f);
    g.write_f32(kOut, 20.0f);
    fx.call(fn::approach_angle_deg, kOut, 30.0f, 5.0f);
    EXPECT_EQ(g.read_f32(kOut), 30.0f);
}

TEST_F(AnglesTest, AddClampMaxLetsTheLimitWinTiesAndNan) {
    struct Case {
        f32 a, b, limit;
        u32 bits;
    };
    const Case cases[] = {
        {1.0f, 2.0f, 3.0f, bits_of(3.0f)}, {1.0f, 2.0f, 2.5f, bits_of(2.5f)}, {1.0f, 2.0f, 4.0f, bits_of(3.0f)},
        {kNan, 2.0f, 4.0f, bits_of(4.0f)}, {1.0f, 2.0f, kNan, bits_of(kNan)}, {-0.0f, 0.0f, -0.0f, bits_of(-0.0f)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bits_of(fx.call(fn::add_clamp_max_f, c.a, c.b, c.limit)), c.bits) << c.a << " + " << c.b;
    EXPECT_EQ(bits_of(fx.call(fn::abs_f, -0.0f)), bits_of(-0.0f));
    EXPECT_EQ(fx.call(fn::abs_f, -2.5f), 2.5f);
}

TEST_F(AnglesTest, PointsOnCirclesUseCosineForXAndSineForY) {
    fx.call(fn::ellipse_point_deg, kOut, kOut + 4, 10.0f, 20.0f, 3.0f, 5.0f, 60.0f);
    EXPECT_EQ(g.read_f32(kOut), 10.0f + 3.0f * fx.call(fn::cos_deg, 60.0f));
    EXPECT_EQ(g.read_f32(kOut + 4), 20.0f + 5.0f * fx.call(fn::sin_deg, 60.0f));
    fx.call(fn::circle_point_deg, kOut, kOut + 4, -1.0f, 2.0f, 4.0f, 90.0f);
    EXPECT_NEAR(g.read_f32(kOut), -1.0f, 1e-3);
    EXPECT_NEAR(g.read_f32(kOut + 4), 6.0f, 1e-3);
}

// --- boxes and directions ------------------------------------------------------------

TEST_F(AnglesTest, BoxesWithTouchingEdgesOverlap) {
    struct Case {
        s32 x1, y1, h1, w1, x2, y2, h2, w2;
        u32 overlap;
    };
    const Case cases[] = {
        {0, 0, 2, 3, 5, 0, 2, 2, 1},   // |dx| = w1 + w2
        {0, 0, 2, 3, 6, 0, 2, 2, 0},   // one further apart
        {0, 0, 2, 3, 0, -4, 2, 2, 1},  // |dy| = h1 + h2
        {0, 0, 2, 3, 0, -5, 2, 2, 0}, {-10, 7, 1, 1, -10, 7, 0, 0, 1},
    };
    const GuestAddr dx = kOut, dy = kOut + 4;
    for (const Case& c : cases) {
        EXPECT_EQ(fx.call(fn::boxes_overlap, c.x1, c.y1, c.h1, c.w1, c.x2, c.y2, c.h2, c.w2), c.overlap) << c.x2;
        EXPECT_EQ(fx.call(fn::boxes_overlap_depth, c.x1, c.y1, c.h1, c.w1, c.x2, c.y2, c.h2, c.w2, dx, dy), c.overlap);
        EXPECT_EQ(g.read_s32(dx), (c.w1 + c.w2) - std::abs(c.x1 - c.x2));
        EXPECT_EQ(g.read_s32(dy), (c.h1 + c.h2) - std::abs(c.y1 - c.y2));
        // The same boxes as a point with the summed half extents.
        EXPECT_EQ(fx.call(fn::point_in_box_i, c.x1, c.y1, c.x2, c.y2, c.h1 + c.h2, c.w1 + c.w2), c.overlap);
        EXPECT_EQ(fx.call(fn::point_in_box_depth_i, c.x1, c.y1, c.x2, c.y2, c.h1 + c.h2, c.w1 + c.w2, dx + 8, dy + 8),
                  c.overlap);
        EXPECT_EQ(g.read_s32(dx + 8), g.read_s32(dx));
        EXPECT_EQ(g.read_s32(dy + 8), g.read_s32(dy));
    }
    // Both depths at one address: the answer reads the one stored last.
    EXPECT_EQ(fx.call(fn::boxes_overlap_depth, 0, 0, 0, 0, 0, 9, 0, 0, dx, dx), 0u);
    EXPECT_EQ(g.read_s32(dx), -9);
}

TEST_F(AnglesTest, BoxesLookAtHeightsOnlyWhenTheWidthsOverlap) {
    auto& abs_int = fx.fake(fn::abs_int).will([](Guest&, s32 v) { return v < 0 ? -v : v; });
    EXPECT_EQ(fx.call(fn::boxes_overlap, 0, 0, 1, 1, 9, 0, 1, 1), 0u);
    EXPECT_EQ(abs_int.call_count(), 1u);
    EXPECT_EQ(fx.call(fn::point_in_box_depth_i, 0, 0, 9, 0, 1, 1, kOut, kOut + 4), 0u);
    EXPECT_EQ(abs_int.call_count(), 3u);
}

TEST_F(AnglesTest, FloatBoxesStoreThreeMarginsAndFailOnNan) {
    const GuestAddr d = kOut;
    // x1 y1 z1 hy1 hx1 hz1 | x2 y2 z2 hy2 hx2 hz2
    EXPECT_EQ(fx.call(fn::boxes_overlap_depth_3f, 0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 3.0f, 3.0f, -1.5f, 5.0f, 1.0f, 1.0f, 2.0f, d,
                      d + 4, d + 8),
              1u);
    EXPECT_EQ(g.read_f32(d), 0.0f);      // (2 + 1) - 3, touching
    EXPECT_EQ(g.read_f32(d + 4), 0.5f);  // (1 + 1) - 1.5
    EXPECT_EQ(g.read_f32(d + 8), 0.0f);  // (3 + 2) - 5
    EXPECT_EQ(fx.call(fn::boxes_overlap_depth_3f, 0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 3.0f, 3.0f, -1.5f, 5.5f, 1.0f, 1.0f, 2.0f, d,
                      d + 4, d + 8),
              0u);
    EXPECT_EQ(fx.call(fn::boxes_overlap_depth_3f, 0.0f, kNan, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, d,
                      d + 4, d + 8),
              0u);
    EXPECT_TRUE(std::isnan(g.read_f32(d + 4)));
}

TEST_F(AnglesTest, DirectionCodesSetOneBitPerAxisAndNanSetsNone) {
    struct IntCase {
        s32 x1, y1, x2, y2;
        u32 code;
    };
    for (const IntCase& c : {IntCase{0, 0, 1, -1, 10}, IntCase{5, 5, 5, 5, 15}, IntCase{0, 0, -1, 1, 5},
                             IntCase{0, 0, 0, 3, 4}, IntCase{2, 0, -3, 0, 1}})
        EXPECT_EQ(fx.call(fn::direction_code_i, c.x1, c.y1, c.x2, c.y2), c.code) << c.x2 << ", " << c.y2;
    struct FloatCase {
        f32 x1, y1, z1, x2, y2, z2;
        u32 code;
    };
    const FloatCase cases[] = {
        {0, 0, 0, 1, -1, 2, 0x02 | 0x08 | 0x20},
        {1, 1, 1, 1, 1, 1, 63},
        {0, 0, 5, 0, 0, 1, 0x10},
        {kNan, 0, 0, 1, 1, 1, 0x04 | 0x20},
        {kNan, kNan, kNan, kNan, kNan, kNan, 0},
        {0, 0, 0, 0, 0, kNan, 0},
    };
    for (const FloatCase& c : cases)
        EXPECT_EQ(fx.call(fn::direction_code_3f, c.x1, c.y1, c.z1, c.x2, c.y2, c.z2), c.code) << c.x2;
}

// --- matrix composition -----------------------------------------------------------------

struct MatrixLog {
    std::vector<std::string> steps;
    void add(const char* what, GuestAddr m, std::initializer_list<f32> args) {
        std::string s = std::string(what) + "@" + game::testing::hex(m);
        for (f32 a : args) s += " " + std::to_string(a);
        steps.push_back(s);
    }
};

TEST_F(AnglesTest, CompositionRoutinesCallTheMatrixOperationsInOrderWithScaledAngles) {
    const f32 factors[] = {2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f};  // 0x800B0ED4 onward
    for (u32 i = 0; i < 9; ++i) g.write_f32(kXyzRotateXFactor.addr + 4 * i, factors[i]);
    MatrixLog log;
    fx.fake(gfx::fn::mtx_translate).will([&](Guest&, GuestAddr m, f32 x, f32 y, f32 z) { log.add("T", m, {x, y, z}); });
    fx.fake(gfx::fn::mtx_scale_xy).will([&](Guest&, GuestAddr m, f32 x, f32 y) { log.add("S", m, {x, y}); });
    fx.fake(gfx::fn::mtx_rotate_x).will([&](Guest&, GuestAddr m, f32 a) { log.add("X", m, {a}); });
    fx.fake(gfx::fn::mtx_rotate_y).will([&](Guest&, GuestAddr m, f32 a) { log.add("Y", m, {a}); });
    fx.fake(gfx::fn::mtx_rotate_z).will([&](Guest&, GuestAddr m, f32 a) { log.add("Z", m, {a}); });
    const GuestAddr m = 0x80201000;
    auto steps = [&](std::initializer_list<std::string> expected) {
        std::vector<std::string> want;
        for (const std::string& s : expected) want.push_back(s);
        EXPECT_EQ(log.steps, want);
        log.steps.clear();
    };
    const std::string at = "@80201000";

    fx.call(fn::mtx_rotate_xyz_translate, m, 1.0f, 1.5f, 2.0f, 10.0f, 20.0f, 30.0f);
    steps({"X" + at + " 2.000000", "Y" + at + " 4.500000", "Z" + at + " 8.000000",
           "T" + at + " 10.000000 20.000000 -30.000000"});

    fx.call(fn::mtx_translate_mirror_scale, m, 1.0f, 2.0f, -3.0f, 1u, 0u, 0.5f, 0.25f);
    steps({"T" + at + " 1.000000 2.000000 3.000000", "S" + at + " -1.000000 1.000000", "S" + at + " 0.500000 0.250000"});

    fx.call(fn::mtx_translate_mirror_rotate_scale, m, 1.0f, 2.0f, 3.0f, 0u, 7u, 1.0f, 1.0f, 1.0f, 2.0f, 3.0f);
    steps({"T" + at + " 1.000000 2.000000 -3.000000", "S" + at + " 1.000000 -1.000000", "X" + at + " 5.000000",
           "Y" + at + " 6.000000", "Z" + at + " 7.000000", "S" + at + " 2.000000 3.000000"});

    fx.call(fn::mtx_compose_pivot, m, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 1u, 1u, 1.0f, 2.0f, 0.5f, 1.0f, 1.0f);
    steps({"T" + at + " 1.000000 2.000000 -3.000000", "S" + at + " -1.000000 -1.000000", "X" + at + " 8.000000",
           "Y" + at + " 18.000000", "Z" + at + " 5.000000", "S" + at + " 1.000000 1.000000",
           "T" + at + " 4.000000 5.000000 6.000000"});
}

}  // namespace
