// The projection, view and transform builders and their fixed-point twins.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/gfx/functions.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::gfx;

constexpr GuestAddr kM = 0x80300000;
constexpr GuestAddr kFixed = 0x80300100;
constexpr GuestAddr kNorm = 0x80300200;
constexpr double kPi = 3.14159265358979323846;

struct ProjectionTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    ProjectionTest() {
        fx.enter(section0_functions());
        g.set(kDegreesToRadians, kPi / 180.0);
        // The SDK's sine and cosine read constants of the game's data; the host's stand in.
        fx.fake(fn::sin_float).will([](Guest&, f32 a) { return std::sin(a); });
        fx.fake(fn::cos_float).will([](Guest&, f32 a) { return std::cos(a); });
    }
    std::vector<f32> floats(GuestAddr at) {
        std::vector<f32> out;
        for (u32 i = 0; i < 16; ++i) out.push_back(g.read_f32(at + 4 * i));
        return out;
    }
    // The fixed-point identity: integer parts 1 on the diagonal, every fraction 0.
    std::vector<u8> fixed_identity() {
        std::vector<u8> bytes(64, 0);
        for (u32 i = 0; i < 4; ++i) bytes[2 * 5 * i + 1] = 1;
        return bytes;
    }
    u16 persp_norm(f32 near, f32 far) {
        g.write_u16(kNorm, 0x1234);
        fx.call(fn::mtx_perspective, kFixed, kNorm, 60.0f, 4.0f / 3.0f, near, far, 1.0f);
        return g.read_u16(kNorm);
    }
};

TEST_F(ProjectionTest, PerspectiveElementsAndScale) {
    fx.call(fn::mtxf_perspective, kM, 0u, 60.0f, 4.0f / 3.0f, 10.0f, 1000.0f, 1.0f);
    const std::vector<f32> m = floats(kM);
    const double cot = 1.0 / std::tan(kPi / 6);
    EXPECT_NEAR(m[0], cot / (4.0 / 3.0), 1e-5);
    EXPECT_NEAR(m[5], cot, 1e-5);
    EXPECT_NEAR(m[10], 1010.0 / -990.0, 1e-6);
    EXPECT_EQ(m[11], -1.0f);
    EXPECT_NEAR(m[14], 20000.0 / -990.0, 1e-4);
    EXPECT_EQ(m[15], 0.0f);
    for (const u32 i : {1u, 2u, 3u, 4u, 6u, 7u, 8u, 9u, 12u, 13u}) EXPECT_EQ(m[i], 0.0f) << i;

    fx.call(fn::mtxf_perspective, kM, 0u, 60.0f, 4.0f / 3.0f, 10.0f, 1000.0f, 2.0f);
    const std::vector<f32> doubled = floats(kM);
    for (u32 i = 0; i < 16; ++i) EXPECT_EQ(doubled[i], 2.0f * m[i]) << i;
}

TEST_F(ProjectionTest, ThePerspectiveNormalisationFactor) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const struct {
        f32 near, far;
        u16 expected;
    } cases[] = {{1.0f, 1.0f, 0xFFFF}, {0.5f, 1.0f, 0xFFFF}, {10.0f, 1000.0f, 129}, {100000.0f, 40000.0f, 1},
                 {1.0f, 131071.0f, 1}, {1.0f, 2.0f, 43690},  {nan, 100.0f, 0xFFFF}};
    for (const auto& c : cases) EXPECT_EQ(persp_norm(c.near, c.far), c.expected) << c.near << " + " << c.far;
}

TEST_F(ProjectionTest, WithoutANormalisationAddressOnlyTheMatrixIsWritten) {
    // Checked mode would fail the call on any access near address 0.
    fx.call(fn::mtx_perspective, kFixed, 0u, 45.0f, 1.0f, 1.0f, 100.0f, 1.0f);
    EXPECT_EQ(g.view<GuestFixedMatrix>(kFixed).integer(11), -1);
}

TEST_F(ProjectionTest, TheFixedPerspectiveIsThePackedFloatOne) {
    fx.call(fn::mtxf_perspective, kM, kNorm, 45.0f, 1.5f, 2.0f, 500.0f, 1.0f);
    fx.call(fn::mtxf_pack_fixed, kM, kFixed + 0x40);
    fx.call(fn::mtx_perspective, kFixed, kNorm, 45.0f, 1.5f, 2.0f, 500.0f, 1.0f);
    EXPECT_EQ(fx.bytes(kFixed, 64), fx.bytes(kFixed + 0x40, 64));
}

TEST_F(ProjectionTest, LookingDownTheZAxisGivesTheIdentityRotation) {
    fx.call(fn::mtxf_look_at, kM, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(floats(kM), (std::vector<f32>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1}));
}

TEST_F(ProjectionTest, TheViewMatrixMapsTheEyeToTheOriginAndTheTargetAhead) {
    // eye (3, 4, 5) looking at (1, -2, 0): the eye lands at the origin, the
    // target on the negative z axis at its distance.
    fx.call(fn::mtx_look_at, kFixed, 3.0f, 4.0f, 5.0f, 1.0f, -2.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    fx.call(fn::mtxf_look_at, kM, 3.0f, 4.0f, 5.0f, 1.0f, -2.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    const std::vector<f32> m = floats(kM);
    auto transform = [&](f32 x, f32 y, f32 z, u32 k) { return m[12 + k] + m[k] * x + m[4 + k] * y + m[8 + k] * z; };
    for (u32 k = 0; k < 3; ++k) EXPECT_NEAR(transform(3, 4, 5, k), 0.0, 1e-5) << k;
    const double distance = std::sqrt(4.0 + 36.0 + 25.0);
    EXPECT_NEAR(transform(1, -2, 0, 0), 0.0, 1e-5);
    EXPECT_NEAR(transform(1, -2, 0, 1), 0.0, 1e-5);
    EXPECT_NEAR(transform(1, -2, 0, 2), -distance, 1e-5);
    fx.call(fn::mtxf_pack_fixed, kM, kFixed + 0x40);
    EXPECT_EQ(fx.bytes(kFixed, 64), fx.bytes(kFixed + 0x40, 64));
}

TEST_F(ProjectionTest, AnOrthographicScreen) {
    fx.call(fn::mtxf_ortho, kM, 0.0f, 320.0f, 0.0f, 240.0f, -1.0f, 1.0f, 1.0f);
    const std::vector<f32> m = floats(kM);
    EXPECT_EQ(m[0], 2.0f / 320.0f);
    EXPECT_EQ(m[5], 2.0f / 240.0f);
    EXPECT_EQ(m[10], -1.0f);
    EXPECT_EQ(m[12], -1.0f);
    EXPECT_EQ(m[13], -1.0f);
    EXPECT_EQ(m[14], 0.0f);
    EXPECT_EQ(m[15], 1.0f);
    fx.call(fn::mtx_ortho, kFixed, 0.0f, 320.0f, 0.0f, 240.0f, -1.0f, 1.0f, 2.0f);
    const GuestFixedMatrix f = g.view<GuestFixedMatrix>(kFixed);
    EXPECT_EQ(f.integer(12), -2);
    EXPECT_EQ(f.integer(15), 2);
    EXPECT_EQ(f.fraction(0), static_cast<u16>(std::trunc(2.0 * 2.0 / 320.0 * 65536.0)));
}

TEST_F(ProjectionTest, NeutralBuildersGiveTheFixedIdentity) {
    const std::vector<u8> identity = fixed_identity();
    fx.plant_bytes(kFixed, std::vector<u8>(64, 0xAB));
    fx.call(fn::mtx_scaling, kFixed, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(fx.bytes(kFixed, 64), identity);
    fx.plant_bytes(kFixed, std::vector<u8>(64, 0xAB));
    fx.call(fn::mtx_translation, kFixed, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(fx.bytes(kFixed, 64), identity);
    fx.plant_bytes(kFixed, std::vector<u8>(64, 0xAB));
    fx.call(fn::mtx_identity_via_float, kFixed);
    EXPECT_EQ(fx.bytes(kFixed, 64), identity);
}

TEST_F(ProjectionTest, ScalingAndTranslationMatrices) {
    fx.call(fn::mtxf_scaling, kM, 2.0f, -3.0f, 0.5f);
    EXPECT_EQ(floats(kM), (std::vector<f32>{2, 0, 0, 0, 0, -3, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1}));
    fx.call(fn::mtxf_translation_b, kM, 2.0f, -3.0f, 0.5f);
    EXPECT_EQ(floats(kM), (std::vector<f32>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, -3, 0.5f, 1}));
    fx.call(fn::mtx_translation, kFixed, 2.0f, -3.0f, 0.5f);
    fx.call(fn::mtxf_pack_fixed, kM, kFixed + 0x40);
    EXPECT_EQ(fx.bytes(kFixed, 64), fx.bytes(kFixed + 0x40, 64));
}

}  // namespace
