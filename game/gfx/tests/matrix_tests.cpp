// The matrix library against independently built double-precision matrices:
// conversions, products, pre and post operations and point transforms.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

#include "game/gfx/functions.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::gfx;

using M4 = std::array<std::array<double, 4>, 4>;

constexpr GuestAddr kA = 0x80300000;
constexpr GuestAddr kB = 0x80300040;
constexpr GuestAddr kR = 0x80300080;
constexpr GuestAddr kFixed = 0x80300100;
constexpr GuestAddr kFixedB = 0x80300140;
constexpr GuestAddr kVec = 0x80300200;
constexpr double kPi = 3.14159265358979323846;

M4 identity() {
    M4 m{};
    for (int i = 0; i < 4; ++i) m[i][i] = 1.0;
    return m;
}

M4 product(const M4& a, const M4& b) {
    M4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}

// Row-vector rotations: a positive angle turns +x toward +y about z, +z
// toward +x about y and +y toward +z about x.
M4 rotation(int axis, double angle) {
    const double s = std::sin(angle), c = std::cos(angle);
    M4 m = identity();
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;  // x: y,z; y: z,x; z: x,y
    m[a][a] = c;
    m[a][b] = s;
    m[b][a] = -s;
    m[b][b] = c;
    return m;
}

// Rodrigues' rotation about a unit axis, in row-vector form.
M4 axis_rotation(double angle, double x, double y, double z) {
    const double n = std::sqrt(x * x + y * y + z * z);
    const double a[3] = {x / n, y / n, z / n};
    const double s = std::sin(angle), c = std::cos(angle);
    M4 m = identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double e = (1 - c) * a[i] * a[j] + (i == j ? c : 0.0);
            const int k = 3 - i - j;
            if (i != j) e += s * a[k] * (((j - i + 3) % 3) == 1 ? 1 : -1);
            m[i][j] = e;
        }
    return m;
}

M4 translation(double x, double y, double z) {
    M4 m = identity();
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
    return m;
}

struct MatrixTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    std::mt19937 rng{1234};

    MatrixTest() {
        fx.enter(section0_functions());
        for (u32 i = 0; i < 16; ++i) {
            g.write_f32(kFloatIdentity + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
            g.write_u16(kFixedIdentity + 2 * i, i % 5 == 0 ? 1 : 0);
            g.write_u16(kFixedIdentity + 32 + 2 * i, 0);
        }
        // The SDK's sine and cosine read constants of the game's data; the host's stand in.
        fx.fake(fn::sin_float).will([](Guest&, f32 a) { return std::sin(a); });
        fx.fake(fn::cos_float).will([](Guest&, f32 a) { return std::cos(a); });
    }
    void put(GuestAddr at, const M4& m) {
        for (u32 i = 0; i < 16; ++i) g.write_f32(at + 4 * i, static_cast<f32>(m[i / 4][i % 4]));
    }
    M4 get(GuestAddr at) {
        M4 m{};
        for (u32 i = 0; i < 16; ++i) m[i / 4][i % 4] = g.read_f32(at + 4 * i);
        return m;
    }
    // A matrix of values in (-4, 4), exactly representable as floats and in 16.16.
    M4 random_matrix() {
        std::uniform_int_distribution<int> d(-4 * 256, 4 * 256);
        M4 m{};
        for (auto& row : m)
            for (double& e : row) e = d(rng) / 256.0;
        return m;
    }
    void put_fixed(GuestAddr at, const M4& m) {
        put(kR, m);
        fx.call(fn::mtxf_pack_fixed, kR, at);
    }
    M4 get_fixed(GuestAddr at) {
        fx.call(fn::mtx_to_float, kR, at);
        return get(kR);
    }
};

::testing::AssertionResult near(const M4& actual, const M4& expected, double tolerance) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(std::fabs(actual[i][j] - expected[i][j]) <= tolerance))
                return ::testing::AssertionFailure()
                       << "element (" << i << ", " << j << "): " << actual[i][j] << ", expected " << expected[i][j];
    return ::testing::AssertionSuccess();
}

TEST_F(MatrixTest, FloatToFixedTruncatesTheScaledValueAndBothConversionsAgree) {
    const f32 values[] = {-0.5f,      1.99999f,  0.0f,      -0.0f,     1.0f, -1.0f, 1.0f / 65536, -1.0f / 65536,
                          255.99998f, 32767.99f, -32768.0f, -32767.5f, 0.3f, -0.3f, 123.456f,     -1.5e-5f};
    for (u32 i = 0; i < 16; ++i) g.write_f32(kA + 4 * i, values[i]);
    fx.call(fn::mtxf_to_fixed, kFixed, kA);
    fx.call(fn::mtxf_pack_fixed, kA, kFixedB);
    EXPECT_EQ(fx.bytes(kFixed, 64), fx.bytes(kFixedB, 64)) << "the two conversions give the same bytes";
    const GuestFixedMatrix m = g.view<GuestFixedMatrix>(kFixed);
    for (u32 i = 0; i < 16; ++i) {
        const auto v = static_cast<s32>(std::trunc(static_cast<double>(values[i]) * 65536.0));
        EXPECT_EQ(m.integer(i), static_cast<s16>(v >> 16)) << values[i];
        EXPECT_EQ(m.fraction(i), static_cast<u16>(v)) << values[i];
    }
    EXPECT_EQ(std::make_pair(static_cast<u16>(m.integer(0)), m.fraction(0)), std::make_pair(u16{0xFFFF}, u16{0x8000}));
    EXPECT_EQ(std::make_pair(m.integer(1), m.fraction(1)), std::make_pair(s16{1}, u16{0xFFFF}));
}

TEST_F(MatrixTest, FixedToFloatRoundsTheSignedValueOnce) {
    const s32 values[] = {0,           1,          -1,         65536,       -65536,     0x7FFFFFFF,  INT32_MIN,  0x01000001,
                          -0x01000001, 0x00FFFFFF, 0x12345678, -0x12345678, 0x00018000, -0x00008000, 0x7FFF0001, 2};
    const GuestFixedMatrix m = g.view<GuestFixedMatrix>(kFixed);
    for (u32 i = 0; i < 16; ++i) {
        m.set_integer(i, static_cast<s16>(values[i] >> 16));
        m.set_fraction(i, static_cast<u16>(values[i]));
    }
    fx.call(fn::mtx_to_float, kA, kFixed);
    for (u32 i = 0; i < 16; ++i)
        EXPECT_EQ(g.read_f32(kA + 4 * i), static_cast<f32>(static_cast<double>(values[i]) / 65536.0)) << values[i];
}

TEST_F(MatrixTest, MultiplesOfTheFixedStepBelow256RoundTripExactly) {
    std::uniform_int_distribution<s32> d(-256 * 65536 + 1, 256 * 65536 - 1);
    for (int round = 0; round < 20; ++round) {
        std::vector<f32> values;
        for (u32 i = 0; i < 16; ++i) values.push_back(static_cast<f32>(d(rng)) / 65536.0f);
        for (u32 i = 0; i < 16; ++i) g.write_f32(kA + 4 * i, values[i]);
        fx.call(fn::mtxf_to_fixed, kFixed, kA);
        fx.call(fn::mtx_to_float, kB, kFixed);
        for (u32 i = 0; i < 16; ++i) EXPECT_EQ(g.read_f32(kB + 4 * i), values[i]);
    }
}

TEST_F(MatrixTest, ProductsInBothOrdersAndInPlace) {
    for (int round = 0; round < 10; ++round) {
        const M4 a = random_matrix(), b = random_matrix();
        put(kA, a);
        put(kB, b);
        fx.call(fn::mtxf_mul, kA, kB);
        EXPECT_TRUE(near(get(kA), product(b, a), 1e-4)) << "mtxf_mul leaves B·A in A";

        put(kA, a);
        fx.call(fn::mtxf_concat, kA, kB, kR);
        EXPECT_TRUE(near(get(kR), product(a, b), 1e-4)) << "mtxf_concat writes A·B";
        fx.call(fn::mtxf_concat, kA, kB, kA);
        EXPECT_TRUE(near(get(kA), product(a, b), 1e-4)) << "R may be A";
        put(kA, a);
        fx.call(fn::mtxf_concat, kA, kB, kB);
        EXPECT_TRUE(near(get(kB), product(a, b), 1e-4)) << "R may be B";

        put_fixed(kFixed, a);
        put_fixed(kFixedB, b);
        fx.call(fn::mtx_mul, kFixed, kFixedB);
        EXPECT_TRUE(near(get_fixed(kFixed), product(b, a), 2.0 / 65536)) << "mtx_mul leaves B·A in a0";
        put_fixed(kFixed, a);
        constexpr GuestAddr kFixedR = 0x80300180;
        fx.call(fn::mtx_concat, kFixed, kFixedB, kFixedR);
        EXPECT_TRUE(near(get_fixed(kFixedR), product(a, b), 2.0 / 65536)) << "mtx_concat writes A·B";
    }
}

TEST_F(MatrixTest, TheIdentityLeavesAProductsOperandUnchanged) {
    const M4 a = random_matrix();
    put(kA, a);
    fx.call(fn::mtxf_identity, kB);
    fx.call(fn::mtxf_mul, kA, kB);
    EXPECT_EQ(get(kA), a);
    fx.call(fn::mtx_identity, kFixed);
    EXPECT_EQ(fx.bytes(kFixed, 64), fx.bytes(kFixedIdentity, 64));
    fx.call(fn::mtxf_copy, kR, kA);
    EXPECT_EQ(get(kR), a);
    fx.call(fn::mtx_copy, kFixedB, kFixed);
    EXPECT_EQ(fx.bytes(kFixedB, 64), fx.bytes(kFixedIdentity, 64));
}

TEST_F(MatrixTest, PreAndPostRotationsAboutEachAxis) {
    using Rotate = std::function<void(f32)>;
    const struct {
        Rotate pre, post;
        int axis;
    } cases[] = {
        {[&](f32 a) { fx.call(fn::mtxf_rotate_x, kA, a); }, [&](f32 a) { fx.call(fn::mtxf_post_rotate_x, kA, a); }, 0},
        {[&](f32 a) { fx.call(fn::mtxf_rotate_y, kA, a); }, [&](f32 a) { fx.call(fn::mtxf_post_rotate_y, kA, a); }, 1},
        {[&](f32 a) { fx.call(fn::mtxf_rotate_z, kA, a); }, [&](f32 a) { fx.call(fn::mtxf_post_rotate_z, kA, a); }, 2}};
    for (const auto& c : cases) {
        for (const double angle : {0.3, -1.2, kPi / 2, 2.5}) {
            SCOPED_TRACE(::testing::Message() << "axis " << c.axis << " angle " << angle);
            const M4 m = random_matrix();
            put(kA, m);
            c.pre(static_cast<f32>(angle));
            EXPECT_TRUE(near(get(kA), product(rotation(c.axis, angle), m), 1e-5));
            put(kA, m);
            c.post(static_cast<f32>(angle));
            EXPECT_TRUE(near(get(kA), product(m, rotation(c.axis, angle)), 1e-5));
        }
    }
}

TEST_F(MatrixTest, AQuarterTurnAboutZMapsXWhereYWent) {
    const M4 m = random_matrix();
    put(kA, m);
    g.write_f32(kVec, 0.0f);
    g.write_f32(kVec + 4, 1.0f);
    g.write_f32(kVec + 8, 0.0f);
    fx.call(fn::mtxf_transform_point, kVec + 16, kVec, kA);
    fx.call(fn::mtxf_rotate_z, kA, static_cast<f32>(kPi / 2));
    g.write_f32(kVec, 1.0f);
    g.write_f32(kVec + 4, 0.0f);
    fx.call(fn::mtxf_transform_point, kVec, kVec, kA);
    for (u32 k = 0; k < 3; ++k) EXPECT_NEAR(g.read_f32(kVec + 4 * k), g.read_f32(kVec + 16 + 4 * k), 1e-5) << k;
}

TEST_F(MatrixTest, RotationAboutAnArbitraryAxis) {
    g.set(kAxisAngleToRadians, static_cast<f32>(kPi / 180));
    const struct { double degrees, x, y, z; } cases[] = {{30, 1, 2, 3}, {-75, 0, 0, 5}, {120, -1, 1, 0.5}, {90, 0, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        const M4 m = random_matrix();
        put(kA, m);
        fx.call(fn::mtxf_rotate_axis, kA, static_cast<f32>(c.degrees), static_cast<f32>(c.x), static_cast<f32>(c.y),
                static_cast<f32>(c.z));
        EXPECT_TRUE(near(get(kA), product(axis_rotation(c.degrees * kPi / 180, c.x, c.y, c.z), m), 1e-4));
        put_fixed(kFixed, m);
        fx.call(fn::mtx_rotate_axis, kFixed, static_cast<f32>(c.degrees), static_cast<f32>(c.x), static_cast<f32>(c.y),
                static_cast<f32>(c.z));
        EXPECT_TRUE(near(get_fixed(kFixed), product(axis_rotation(c.degrees * kPi / 180, c.x, c.y, c.z), m), 1e-4));
    }
}

TEST_F(MatrixTest, FixedPointOperationsWorkThroughTheFloatForm) {
    const M4 m = random_matrix();
    const struct {
        const char* what;
        std::function<void()> run;
        M4 expected;
    } cases[] = {
        {"rotate x", [&] { fx.call(fn::mtx_rotate_x, kFixed, 0.7f); }, product(rotation(0, 0.7), m)},
        {"rotate y", [&] { fx.call(fn::mtx_rotate_y, kFixed, 0.7f); }, product(rotation(1, 0.7), m)},
        {"rotate z", [&] { fx.call(fn::mtx_rotate_z, kFixed, 0.7f); }, product(rotation(2, 0.7), m)},
        {"translate", [&] { fx.call(fn::mtx_translate, kFixed, 1.5f, -2.0f, 3.25f); },
         product(translation(1.5, -2, 3.25), m)},
        {"translate xy", [&] { fx.call(fn::mtx_translate_xy, kFixed, 1.5f, -2.0f); }, product(translation(1.5, -2, 0), m)},
        {"scale", [&] { fx.call(fn::mtx_scale, kFixed, 2.0f, 0.5f, -1.0f); },
         product(M4{{{2, 0, 0, 0}, {0, 0.5, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}}, m)},
        {"scale xy", [&] { fx.call(fn::mtx_scale_xy, kFixed, 2.0f, 0.5f); },
         product(M4{{{2, 0, 0, 0}, {0, 0.5, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, m)},
    };
    for (const auto& c : cases) {
        put_fixed(kFixed, m);
        c.run();
        EXPECT_TRUE(near(get_fixed(kFixed), c.expected, 2.0 / 65536)) << c.what;
    }
}

TEST_F(MatrixTest, TranslationsPreAndPost) {
    const M4 m = random_matrix();
    put(kA, m);
    fx.call(fn::mtxf_translate, kA, 1.0f, 2.0f, -3.0f);
    EXPECT_TRUE(near(get(kA), product(translation(1, 2, -3), m), 1e-5));
    put(kA, m);
    fx.call(fn::mtxf_translate_xy, kA, 1.0f, 2.0f);
    EXPECT_TRUE(near(get(kA), product(translation(1, 2, 0), m), 1e-5));
    put(kA, m);
    fx.call(fn::mtxf_post_translate, kA, 1.0f, 2.0f, -3.0f);
    EXPECT_TRUE(near(get(kA), product(m, translation(1, 2, -3)), 1e-5));
    put(kA, m);
    fx.call(fn::mtxf_post_translate_xy, kA, 1.0f, 2.0f);
    EXPECT_TRUE(near(get(kA), product(m, translation(1, 2, 0)), 1e-5));
}

TEST_F(MatrixTest, APostTranslationSkipsRowsWithoutAHomogeneousTerm) {
    M4 m = random_matrix();
    m[0][3] = 0.0;
    m[1][3] = 0.5;
    m[2][3] = -0.0;
    m[3][3] = 1.0;
    put(kA, m);
    const f32 inf = std::numeric_limits<f32>::infinity();
    fx.call(fn::mtxf_post_translate_xy, kA, inf, inf);
    const M4 r = get(kA);
    EXPECT_EQ(r[0], m[0]);
    EXPECT_EQ(r[2], m[2]);
    EXPECT_EQ(r[1][0], inf);
    EXPECT_EQ(r[3][0], inf);
}

TEST_F(MatrixTest, AScaleOfExactlyOneIsSkippedAndNaNIsApplied) {
    constexpr u32 kSignalingNaN = 0x7F800001;  // a multiplication would quiet it
    const M4 m = random_matrix();
    put(kA, m);
    g.write_u32(kA, kSignalingNaN);
    g.write_u32(kA + 4 * 8, kSignalingNaN);
    fx.call(fn::mtxf_scale, kA, 1.0f, 2.0f, 1.0f);
    EXPECT_EQ(g.read_u32(kA), kSignalingNaN);
    EXPECT_EQ(g.read_u32(kA + 4 * 8), kSignalingNaN);
    for (u32 c = 0; c < 4; ++c) EXPECT_EQ(g.read_f32(kA + 16 + 4 * c), static_cast<f32>(2 * m[1][c]));
    for (u32 c = 0; c < 4; ++c) EXPECT_EQ(g.read_f32(kA + 48 + 4 * c), static_cast<f32>(m[3][c]));
    fx.call(fn::mtxf_scale_xy, kA, 1.0f, std::numeric_limits<f32>::quiet_NaN());
    EXPECT_EQ(g.read_u32(kA), kSignalingNaN);
    for (u32 c = 0; c < 4; ++c) EXPECT_TRUE(std::isnan(g.read_f32(kA + 16 + 4 * c))) << c;
    put(kA, m);
    fx.call(fn::mtxf_post_scale_xy, kA, 1.0f, 3.0f);
    for (u32 r = 0; r < 4; ++r) {
        EXPECT_EQ(g.read_f32(kA + 16 * r), static_cast<f32>(m[r][0]));
        EXPECT_EQ(g.read_f32(kA + 16 * r + 4), static_cast<f32>(3 * m[r][1]));
    }
}

TEST_F(MatrixTest, PointTransforms) {
    const M4 m = random_matrix();
    put(kA, m);
    const double p[3] = {1.25, -2.5, 0.75};
    auto expected = [&](int k) { return m[3][k] + m[0][k] * p[0] + m[1][k] * p[1] + m[2][k] * p[2]; };
    for (u32 k = 0; k < 3; ++k) g.write_f32(kVec + 4 * k, static_cast<f32>(p[k]));
    fx.call(fn::mtxf_transform_point, kVec, kVec, kA);  // in = out
    for (u32 k = 0; k < 3; ++k) EXPECT_NEAR(g.read_f32(kVec + 4 * k), expected(static_cast<int>(k)), 1e-5) << k;

    for (u32 k = 0; k < 2; ++k) g.write_f32(kVec + 4 * k, static_cast<f32>(p[k]));
    fx.call(fn::mtxf_transform_point_xy, kVec + 32, kVec, kA);
    for (u32 k = 0; k < 2; ++k)
        EXPECT_NEAR(g.read_f32(kVec + 32 + 4 * k), m[3][k] + m[0][k] * p[0] + m[1][k] * p[1], 1e-5) << k;

    fx.call(fn::mtxf_transform_xyz, kA, 1.25f, -2.5f, 0.75f, kVec + 48, kVec + 56, kVec + 52);
    EXPECT_NEAR(g.read_f32(kVec + 48), expected(0), 1e-5);
    EXPECT_NEAR(g.read_f32(kVec + 56), expected(1), 1e-5);
    EXPECT_NEAR(g.read_f32(kVec + 52), expected(2), 1e-5);
    put_fixed(kFixed, m);
    fx.call(fn::mtx_transform_xyz, kFixed, 1.25f, -2.5f, 0.75f, kVec + 64, kVec + 68, kVec + 72);
    for (u32 k = 0; k < 3; ++k) EXPECT_NEAR(g.read_f32(kVec + 64 + 4 * k), expected(static_cast<int>(k)), 1e-5) << k;
}

TEST_F(MatrixTest, TheNoOpsTouchNothing) {
    put(kA, random_matrix());
    const std::vector<u8> before = fx.bytes(kA, 64);
    fx.call(fn::math_noop_a);
    fx.call(fn::math_noop_b);
    fx.call(fn::math_noop_c);
    fx.call(fn::math_noop_d);
    fx.call(fn::math_noop_e);
    EXPECT_EQ(fx.bytes(kA, 64), before);
}

}  // namespace
