// How a transform pair decides which components move smoothly between two
// game frames, and the matrices it gives at a weight.
#include <gtest/gtest.h>

#include <cmath>

#include "transform_pair.h"

namespace Vexa {
namespace {

Float4x4 translation(float x, float y, float z) {
    Float4x4 m = Float4x4::identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

Float4x4 turnAboutY(float angle, float scale = 1.0f) {
    Float4x4 m = Float4x4::identity();
    const float c = std::cos(angle) * scale, s = std::sin(angle) * scale;
    m.m[0][0] = c;
    m.m[0][2] = -s;
    m.m[1][1] = scale;
    m.m[2][0] = s;
    m.m[2][2] = c;
    return m;
}

// A projection-like matrix: perspective column set, m[3][3] = 0.
Float4x4 projectionLike(float focal, float depth) {
    Float4x4 m;
    m.m[0][0] = focal;
    m.m[1][1] = focal;
    m.m[2][2] = -1.0f;
    m.m[2][3] = -1.0f;
    m.m[3][2] = depth;
    return m;
}

TEST(TransformPair, FreshPairInterpolatesNothingThroughDecompositions) {
    const TransformPair pair;
    EXPECT_FALSE(pair.decompositions[0].valid || pair.decompositions[1].valid);
    EXPECT_FALSE(pair.interpolateTranslation || pair.interpolateRotation || pair.interpolateScale || pair.interpolateSkew ||
                 pair.interpolatePerspective);
    EXPECT_EQ(pair.decompositionMode, 1);
    EXPECT_EQ(pair.currentHalf, 0);
    EXPECT_EQ(pair.translationStep, Float4{});
    EXPECT_FALSE(pair.matched);
}

TEST(TransformPair, TranslationRules) {
    const struct {
        const char* name;
        uint8_t mode;
        Float4 storedStep;
        float step;  // along x this frame
        bool interpolates;
        bool keepsStep;  // the new step is stored (else zero)
    } cases[] = {
        {"first matched frame, still", 2, {}, 0.0f, true, true},
        {"first matched frame, below 5e-6", 2, {}, 4e-6f, true, true},
        {"first matched frame, moving", 2, {}, 1e-5f, false, true},
        {"constant small step", 2, {0.001f, 0, 0, 0}, 0.001f, true, true},
        {"constant large step", 2, {250.0f, 0, 0, 0}, 250.0f, true, true},
        {"ninefold, longer than 5", 2, {1.0f, 0, 0, 0}, 9.0f, true, true},
        {"tenfold, exactly 5 long", 2, {0.5f, 0, 0, 0}, 5.0f, false, true},
        {"tenfold but shorter than 5", 2, {0.1f, 0, 0, 0}, 1.0f, true, true},
        {"twentyfold", 2, {1.0f, 0, 0, 0}, 20.0f, false, true},
        {"reversal", 2, {1.0f, 0, 0, 0}, -1.0f, false, true},
        {"reversal just above 5e-6", 2, {0.1f, 0, 0, 0}, -6e-6f, false, true},
        {"reversal below 5e-6", 2, {0.1f, 0, 0, 0}, -4e-6f, true, true},
        {"perpendicular step", 2, {0, 1.0f, 0, 0}, 1.0f, false, true},
        {"mode 1 always interpolates", 1, {3.0f, 0, 0, 0}, 400.0f, true, false},
        {"mode 0 always snaps", 0, {3.0f, 0, 0, 0}, 3.0f, false, false},
    };
    for (const auto& c : cases) {
        TransformPair pair;
        pair.translationStep = c.storedStep;
        // At x = 0, so that the tiny steps are exact in float.
        const Float4x4 previous = translation(0.0f, 2.0f, -3.0f);
        const Float4x4 current = translation(c.step, 2.0f, -3.0f);
        pair.classifyTranslation(previous, current, c.mode);
        EXPECT_EQ(pair.interpolateTranslation, c.interpolates) << c.name;
        const Float4 expectedStep = c.keepsStep ? Float4{c.step, 0, 0, 0} : Float4{};
        EXPECT_EQ(pair.translationStep, expectedStep) << c.name;
    }
}

TEST(TransformPair, RotationScaleSkewAndPerspectiveRules) {
    const struct {
        uint8_t rotation, scale, skew;
        bool interpolatesRotation, interpolatesScale, interpolatesSkew;
    } cases[] = {
        {0, 0, 0, false, false, false}, {0, 1, 1, false, true, true},  {0, 2, 2, false, false, false},
        {1, 1, 0, true, true, false},   {1, 2, 2, true, false, false}, {2, 0, 0, true, false, false},
        {2, 1, 2, true, true, true},    {2, 2, 1, true, true, true},
    };
    for (const auto& c : cases) {
        TransformPair pair;
        pair.classifyRotation(Float4x4::identity(), Float4x4::identity(), c.rotation, c.scale, c.skew);
        EXPECT_EQ(pair.interpolateRotation, c.interpolatesRotation) << int(c.rotation) << int(c.scale);
        EXPECT_EQ(pair.interpolateScale, c.interpolatesScale) << int(c.rotation) << int(c.scale);
        EXPECT_EQ(pair.interpolateSkew, c.interpolatesSkew) << int(c.rotation) << int(c.skew);
    }
    for (const uint8_t mode : {0, 1, 2}) {
        TransformPair pair;
        pair.setPerspective(mode);
        EXPECT_EQ(pair.interpolatePerspective, mode == 1) << int(mode);
    }
}

TEST(TransformPair, PushingADecompositionMakesTheOtherHalfThePreviousFrame) {
    TransformPair pair;
    pair.pushDecomposition(translation(1, 0, 0), 1);
    pair.pushDecomposition(translation(2, 0, 0), 1);
    EXPECT_EQ(pair.decompositions[pair.currentHalf].translation.x, 2.0f);
    EXPECT_EQ(pair.decompositions[pair.currentHalf ^ 1].translation.x, 1.0f);
    pair.pushDecomposition(translation(3, 0, 0), 0);
    EXPECT_FALSE(pair.decompositions[pair.currentHalf].valid);
    EXPECT_EQ(pair.decompositionMode, 0);
}

// Every flag set, by rows (mode 0) or through decompositions that fail.
TransformPair rowPair(bool perspective) {
    TransformPair pair;
    pair.interpolateTranslation = pair.interpolateRotation = pair.interpolateScale = pair.interpolateSkew = true;
    pair.interpolatePerspective = perspective;
    return pair;
}

TEST(TransformPair, RowInterpolationEnds) {
    Float4x4 previous = turnAboutY(0.3f, 2.0f) * translation(5, 6, 7);
    Float4x4 current = turnAboutY(1.1f, 0.5f) * translation(-3, 9, 1);
    previous.m[0][3] = 0.25f;
    current.m[0][3] = -0.75f;
    for (const bool perspective : {false, true}) {
        TransformPair pair = rowPair(perspective);
        pair.pushDecomposition(previous, 0);
        pair.pushDecomposition(current, 0);
        EXPECT_EQ(pair.interpolate(1.0f, previous, current, true), current);
        const Float4x4 start = pair.interpolate(0.0f, previous, current, true);
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 3; ++c) EXPECT_EQ(start.m[r][c], previous.m[r][c]);
            EXPECT_EQ(start.m[r][3], perspective ? previous.m[r][3] : current.m[r][3]) << r;
        }
    }
}

TEST(TransformPair, MatricesWithoutACornerInterpolateByRows) {
    const Float4x4 previous = projectionLike(1.5f, -2.0f);
    const Float4x4 current = projectionLike(2.5f, -4.0f);
    TransformPair pair = rowPair(false);
    pair.pushDecomposition(previous, 1);
    pair.pushDecomposition(current, 1);
    ASSERT_EQ(pair.decompositionMode, 1);
    EXPECT_FALSE(pair.decompositions[pair.currentHalf].valid);
    const Float4x4 half = pair.interpolate(0.5f, previous, current, true);
    EXPECT_FLOAT_EQ(half.m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(half.m[3][2], -3.0f);
    EXPECT_EQ(half.m[2][3], -1.0f);
    EXPECT_EQ(half, matrixLerpRows(previous, current, true, true, false, 0.5f));
}

TEST(TransformPair, DecompositionsInterpolateTurnsAlongTheArc) {
    const Float4x4 previous = turnAboutY(0.2f) * translation(0, 0, -10);
    const Float4x4 current = turnAboutY(1.4f) * translation(8, 0, -10);
    TransformPair pair = rowPair(false);
    pair.pushDecomposition(previous, 1);
    pair.pushDecomposition(current, 1);
    const Float4x4 half = pair.interpolate(0.5f, previous, current, true);
    // Row interpolation would shrink the rotation rows; the arc keeps them unit.
    EXPECT_NEAR(half.m[0][0] * half.m[0][0] + half.m[0][2] * half.m[0][2], 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(half.m[3][0], 4.0f);
    const float angle = std::atan2(-half.m[0][2], half.m[0][0]);
    EXPECT_GT(angle, 0.2f);
    EXPECT_LT(angle, 1.4f);
    const Float4x4 end = pair.interpolate(1.0f, previous, current, true);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(end.m[r][c], current.m[r][c], 1e-5f);
    }
}

// The angle between the orientations of two decompositions.
float angleBetween(const Float4& a, const Float4& b) {
    const float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0f * std::acos(std::min(dot, 1.0f));
}

TEST(TransformPair, AMirrorThatChangesItsNegativeAxisDoesNotSwingHalfATurn) {
    // The previous frame is not mirrored; the current one is mirrored along x,
    // which its decomposition reports as a half turn about x with all three
    // scales negative. Scale stays the current one so the result has a
    // well-defined orientation.
    Float4x4 mirrorX = Float4x4::identity();
    mirrorX.m[0][0] = -1.0f;
    const Float4x4 previous = turnAboutY(0.2f);
    const Float4x4 current = mirrorX * turnAboutY(0.6f);
    TransformPair pair;
    pair.interpolateRotation = true;
    pair.pushDecomposition(previous, 1);
    pair.pushDecomposition(current, 1);
    const DecomposedTransform& end = pair.decompositions[pair.currentHalf];
    ASSERT_TRUE(end.reflected);
    ASSERT_FALSE(pair.decompositions[pair.currentHalf ^ 1].reflected);
    DecomposedTransform start;
    ASSERT_TRUE(start.decompose(mirrorX * previous));  // the previous orientation, mirrored the same way
    const float between = angleBetween(start.rotation, end.rotation);
    ASSERT_NEAR(between, 0.4f, 1e-4f);

    DecomposedTransform half;
    ASSERT_TRUE(half.decompose(pair.interpolate(0.5f, previous, current, true)));
    EXPECT_LT(angleBetween(half.rotation, start.rotation), between);
    EXPECT_LT(angleBetween(half.rotation, end.rotation), between);
}

TEST(TransformPair, CarriedStateLeavesIndexAndMatchAlone) {
    TransformPair previous = rowPair(true);
    previous.translationStep = {1, 2, 3, 0};
    previous.pushDecomposition(translation(4, 0, 0), 2);
    previous.previousIndex = 7;
    previous.matched = true;
    TransformPair pair;
    pair.previousIndex = 3;
    pair.carryStateFrom(previous);
    EXPECT_EQ(pair.translationStep, previous.translationStep);
    EXPECT_EQ(pair.currentHalf, previous.currentHalf);
    EXPECT_EQ(pair.decompositionMode, 2);
    EXPECT_TRUE(pair.interpolatePerspective && pair.interpolateSkew);
    EXPECT_EQ(pair.decompositions[pair.currentHalf].translation.x, 4.0f);
    EXPECT_EQ(pair.previousIndex, 3u);
    EXPECT_FALSE(pair.matched);
}

}  // namespace
}  // namespace Vexa
