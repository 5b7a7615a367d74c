// The matrix routines' exact results on the cases that decide them: the random
// generator, the predicates, the fixed-point conversion and setters, projection
// planes, the decomposition's special matrices, the arc cosine estimate and
// barycentric weights.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "matrix.h"

namespace Vexa {
namespace {

TEST(MatrixRoutines, NextRandomStepsTheGeneratorFromZero) {
    uint32_t state = 0;
    EXPECT_EQ(nextRandom(state), static_cast<float>(1013904223u & 0xFFFFFFu) / 16777216.0f);
    EXPECT_EQ(state, 1013904223u);
    const float second = nextRandom(state);
    EXPECT_EQ(state, 1013904223u * 1664525u + 1013904223u);
    EXPECT_GE(second, 0.0f);
    EXPECT_LT(second, 1.0f);
}

TEST(MatrixRoutines, Predicates) {
    Float4x4 perspective = Float4x4::identity();
    perspective.m[2][3] = -1.0f;
    perspective.m[3][3] = 0.0f;
    Float4x4 intermediate = perspective;
    intermediate.m[3][3] = 0.5f;
    Float4x4 translated = Float4x4::identity();
    translated.m[3][1] = 5.0f;
    Float4x4 notANumber = Float4x4::identity();
    notANumber.m[3][3] = std::nanf("");
    Float4x4 nearlyOne = Float4x4::identity();
    nearlyOne.m[3][3] = 1.0f + 5e-7f;
    const struct {
        const char* name;
        Float4x4 m;
        bool affine, identity, intermediateW;
    } cases[] = {
        {"identity", Float4x4::identity(), true, true, false},
        {"pure perspective", perspective, false, false, false},
        {"intermediate w", intermediate, false, false, true},
        {"translation", translated, true, false, false},
        {"NaN corner", notANumber, false, false, false},
        {"corner within 1e-6 of 1", nearlyOne, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matrixIsAffine(c.m), c.affine) << c.name;
        EXPECT_EQ(matrixIsIdentity(c.m), c.identity) << c.name;
        EXPECT_EQ(matrixIsDecomposable(c.m), c.intermediateW) << c.name;
    }
}

TEST(MatrixRoutines, FixedPointElementsCombineTheSignedIntegerAndFraction) {
    // Halfword k of each half lies at host halfword k XOR 1 (host-order words).
    uint16_t halves[32] = {};
    halves[0 ^ 1] = 0xFFFF;       // integer of [0][0]: -1
    halves[16 + (0 ^ 1)] = 0x8000;  // fraction of [0][0]: 0.5
    halves[5 ^ 1] = 2;             // integer of [1][1]
    halves[16 + (5 ^ 1)] = 0x4000;
    halves[15 ^ 1] = 0x8000;  // integer of [3][3]: -32768
    uint8_t bytes[64];
    std::memcpy(bytes, halves, sizeof bytes);
    const Float4x4 m = FixedMatrix::toFloat(bytes);
    EXPECT_EQ(m.m[0][0], -0.5f);
    EXPECT_EQ(m.m[1][1], 2.25f);
    EXPECT_EQ(m.m[3][3], -32768.0f);
    EXPECT_EQ(m.m[0][1], 0.0f);
}

TEST(MatrixRoutines, IntegerAndFractionSettersKeepTheOtherHalf) {
    const struct {
        const char* name;
        float before;
        bool integer;
        int value;
        float after;
    } cases[] = {
        {"fraction 0x4000 on 1.0", 1.0f, false, 0x4000, 1.25f},
        {"integer 2 on 1.25", 1.25f, true, 2, 2.25f},
        {"integer -1 on 0.5", 0.5f, true, -1, -0.5f},
        {"fraction 0 on -0.5 (integer -1)", -0.5f, false, 0, -1.0f},
        // Truncation toward zero: 1.00001 holds fraction 0 (0.66 of a step).
        {"integer 3 on 1.00001", 1.00001f, true, 3, 3.0f},
    };
    for (const auto& c : cases) {
        Float4x4 m = Float4x4::identity();
        m.m[2][1] = c.before;
        if (c.integer) {
            matrixSetInteger(m, 2, 1, static_cast<int16_t>(c.value));
        } else {
            matrixSetFraction(m, 2, 1, static_cast<uint16_t>(c.value));
        }
        EXPECT_EQ(m.m[2][1], c.after) << c.name;
        EXPECT_EQ(m.m[2][2], 1.0f) << c.name;
    }
}

TEST(MatrixRoutines, TranslationRotationsAndDiagonal) {
    const Float4x4 t = matrixTranslation({3, -4, 5, 9});
    EXPECT_EQ(t.m[3][0], 3.0f);
    EXPECT_EQ(t.m[3][1], -4.0f);
    EXPECT_EQ(t.m[3][2], 5.0f);
    EXPECT_EQ(t.m[3][3], 1.0f);
    EXPECT_EQ(matrixDiagonalSum3x3(t), 3.0f);

    const float angle = 0.5f;
    const Float4x4 x = matrixRotationX(angle);
    EXPECT_EQ(x.m[0][0], 1.0f);
    EXPECT_EQ(x.m[1][1], std::cos(angle));
    EXPECT_EQ(x.m[1][2], -std::sin(angle));
    EXPECT_EQ(x.m[2][1], std::sin(angle));
    EXPECT_EQ(x.m[0][3], 0.0f);
    const Float4x4 y = matrixRotationY(angle);
    EXPECT_EQ(y.m[1][1], 1.0f);
    EXPECT_EQ(y.m[0][2], std::sin(angle));
    EXPECT_EQ(y.m[2][0], -std::sin(angle));
    EXPECT_FLOAT_EQ(matrixDiagonalSum3x3(y), 1.0f + 2.0f * std::cos(angle));
}

TEST(MatrixRoutines, ProjectionPlanesAndFieldOfView) {
    // A right-handed perspective with near 2, far 100, vertical field of view 60 degrees.
    const float n = 2.0f, f = 100.0f, fov = std::numbers::pi_v<float> / 3.0f;
    Float4x4 p;
    p.m[1][1] = 1.0f / std::tan(fov / 2.0f);
    p.m[0][0] = p.m[1][1];
    p.m[2][2] = -(f + n) / (f - n);
    p.m[2][3] = -1.0f;
    p.m[3][2] = -2.0f * f * n / (f - n);
    EXPECT_NEAR(projectionNear(p), n, 1e-4f);
    EXPECT_NEAR(projectionFar(p), f, 1e-2f);
    EXPECT_NEAR(projectionFovY(p), fov, 1e-5f);
    // A degenerate matrix still gives the floors.
    const Float4x4 zero;
    EXPECT_EQ(projectionFovY(Float4x4::identity()), 0.01f);
    EXPECT_EQ(projectionNear(Float4x4::identity()), 1.0f);
    Float4x4 behind = Float4x4::identity();
    behind.m[3][2] = -3.0f;
    EXPECT_EQ(projectionNear(behind), 1e-5f);
    EXPECT_EQ(projectionFar(behind), 1e-4f);
    EXPECT_EQ(matrixDiagonalSum3x3(zero), 0.0f);
}

TEST(MatrixRoutines, DecompositionOfSpecialMatrices) {
    Float4x4 flat = Float4x4::identity();
    flat.m[3][3] = 0.0f;
    DecomposedTransform d;
    EXPECT_FALSE(d.decompose(flat));
    EXPECT_FALSE(d.valid);

    ASSERT_TRUE(d.decompose(matrixTranslation({1, 2, 3, 1})));
    EXPECT_EQ(d.translation, (Float4{1, 2, 3, 1}));
    EXPECT_EQ(d.scale.x, 1.0f);
    EXPECT_EQ(d.scale.y, 1.0f);
    EXPECT_EQ(d.scale.z, 1.0f);
    EXPECT_EQ(d.skew, Float4{});
    EXPECT_EQ(d.rotation, (Float4{0, 0, 0, 1}));
    EXPECT_EQ(d.perspective, (Float4{0, 0, 0, 1}));
    EXPECT_FALSE(d.reflected);

    Float4x4 mirrored = Float4x4::identity();
    mirrored.m[0][0] = -2.0f;
    mirrored.m[1][1] = 3.0f;
    mirrored.m[2][2] = 4.0f;
    ASSERT_TRUE(d.decompose(mirrored));
    EXPECT_TRUE(d.reflected);
    EXPECT_EQ(d.scale.x, -2.0f);
    EXPECT_EQ(d.scale.y, -3.0f);
    EXPECT_EQ(d.scale.z, -4.0f);
    EXPECT_EQ(d.compose(), mirrored);
}

TEST(MatrixRoutines, ArcCosineEstimateAtItsEnds) {
    const Float4 r = acosEstimate({1.0f, -1.0f, 1.5f, 0.0f});
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_NEAR(r.y, std::numbers::pi_v<float>, 1e-6f);
    EXPECT_TRUE(std::isnan(r.z));
    EXPECT_NEAR(r.w, std::numbers::pi_v<float> / 2.0f, 1e-6f);
    EXPECT_TRUE(std::isnan(acosEstimate({-1.0001f, 0, 0, 0}).x));
}

TEST(MatrixRoutines, BarycentricWeights) {
    const Float4 a{1, 1, 0, 0}, b{5, 1, 7, 0}, c{1, 4, -3, 0};
    const struct {
        const char* name;
        Float4 p;
        Float4 weights;
    } cases[] = {
        {"at a", a, {0, 0, 0, 0}},
        {"at b", b, {1, 0, 0, 0}},
        {"at c", c, {0, 1, 0, 0}},
        {"mid b-c", {3, 2.5f, 0, 0}, {0.5f, 0.5f, 0, 0}},
        {"outside", {9, 1, 0, 0}, {2, 0, 0, 0}},
    };
    for (const auto& k : cases) {
        const Float4 w = barycentricWeights(k.p, a, b, c);
        EXPECT_NEAR(w.x, k.weights.x, 1e-6f) << k.name;
        EXPECT_NEAR(w.y, k.weights.y, 1e-6f) << k.name;
        EXPECT_EQ(w.z, 0.0f) << k.name;
        EXPECT_EQ(w.w, 0.0f) << k.name;
    }
}

}  // namespace
}  // namespace Vexa
