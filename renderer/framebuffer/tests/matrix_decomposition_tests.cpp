// Decomposition of transforms into perspective, translation, rotation, skew and
// scale, their composition and interpolation, and the row-wise matrix blends.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "matrix.h"

namespace Vexa {
namespace {

// Row-vector rotation by `angle` about the unit axis (Rodrigues' formula,
// written out independently of the quaternion routines).
Float4x4 rotation(float x, float y, float z, float angle) {
    const float c = std::cos(angle), s = std::sin(angle), k = 1.0f - c;
    Float4x4 r = Float4x4::identity();
    // Column-vector form first, then transposed for row vectors.
    const float column[3][3] = {{c + x * x * k, x * y * k - z * s, x * z * k + y * s},
                                {y * x * k + z * s, c + y * y * k, y * z * k - x * s},
                                {z * x * k - y * s, z * y * k + x * s, c + z * z * k}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r.m[i][j] = column[j][i];
    }
    return r;
}

struct RandomTransforms {
    std::mt19937 rng{20261217};

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

    // scale x skew x rotation x translation, with scales of either sign.
    Float4x4 affine() {
        Float4x4 scale = Float4x4::identity();
        for (int i = 0; i < 3; ++i) scale.m[i][i] = uniform(0.2f, 3.0f) * (uniform(0, 1) < 0.3f ? -1.0f : 1.0f);
        Float4x4 skew = Float4x4::identity();
        skew.m[1][0] = uniform(-0.5f, 0.5f);
        skew.m[2][0] = uniform(-0.5f, 0.5f);
        skew.m[2][1] = uniform(-0.5f, 0.5f);
        float ax = uniform(-1, 1), ay = uniform(-1, 1), az = uniform(-1, 1);
        const float length = std::sqrt(ax * ax + ay * ay + az * az);
        const Float4x4 turn = rotation(ax / length, ay / length, az / length, uniform(-3.1f, 3.1f));
        Float4x4 move = Float4x4::identity();
        for (int i = 0; i < 3; ++i) move.m[3][i] = uniform(-100.0f, 100.0f);
        return scale * skew * turn * move;
    }

    // An affine matrix followed by a perspective divide, m[3][3] kept away from 0.
    Float4x4 perspective() {
        for (;;) {
            Float4x4 p = Float4x4::identity();
            for (int i = 0; i < 3; ++i) p.m[i][3] = uniform(-0.05f, 0.05f);
            p.m[3][3] = uniform(0.5f, 2.0f);
            const Float4x4 m = affine() * p;
            if (std::fabs(m.m[3][3]) > 0.1f) return m;
        }
    }
};

float largestElement(const Float4x4& m) {
    float largest = 0.0f;
    for (const auto& row : m.m) {
        for (float v : row) largest = std::max(largest, std::fabs(v));
    }
    return largest;
}

void expectNear(const Float4x4& actual, const Float4x4& expected, float relative) {
    const float tolerance = relative * std::max(1.0f, largestElement(expected));
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << r << "," << c;
    }
}

Float4x4 normalized(const Float4x4& m) {
    Float4x4 result = m;
    for (auto& row : result.m) {
        for (float& v : row) v /= m.m[3][3];
    }
    return result;
}

TEST(MatrixDecomposition, ComposingADecompositionGivesTheMatrixBack) {
    RandomTransforms random;
    for (int i = 0; i < 400; ++i) {
        const Float4x4 m = i % 2 == 0 ? random.affine() : random.perspective();
        DecomposedTransform d;
        ASSERT_TRUE(d.decompose(m)) << "matrix " << i;
        // Mirrored when the linear part, after dividing by m[3][3], flips handedness.
        const Float4x4 n = normalized(m);
        const float determinant = n.m[0][0] * (n.m[1][1] * n.m[2][2] - n.m[1][2] * n.m[2][1]) -
                                  n.m[0][1] * (n.m[1][0] * n.m[2][2] - n.m[1][2] * n.m[2][0]) +
                                  n.m[0][2] * (n.m[1][0] * n.m[2][1] - n.m[1][1] * n.m[2][0]);
        EXPECT_EQ(d.reflected, determinant < 0.0f) << "matrix " << i;
        SCOPED_TRACE(i);
        expectNear(d.compose(), normalized(m), 2e-4f);
    }
}

TEST(MatrixDecomposition, FailsOnlyForANearZeroCornerOrASingularLinearPart) {
    const float tiny = 1.0f / 8388608.0f;  // 2^-23
    const auto diagonal = [](float a, float b, float c, float corner) {
        Float4x4 m = Float4x4::identity();
        m.m[0][0] = a;
        m.m[1][1] = b;
        m.m[2][2] = c;
        m.m[3][3] = corner;
        return m;
    };
    Float4x4 repeatedRow = Float4x4::identity();
    repeatedRow.m[2][0] = 1.0f;
    repeatedRow.m[2][2] = 0.0f;
    repeatedRow.m[0][0] = 1.0f;
    const struct {
        const char* name;
        Float4x4 matrix;
        bool valid;
    } cases[] = {
        {"identity", Float4x4::identity(), true},
        {"corner 0", diagonal(1, 1, 1, 0.0f), false},
        {"corner below 2^-23", diagonal(1, 1, 1, tiny * 0.5f), false},
        {"corner negative, above 2^-23", diagonal(1, 1, 1, -tiny * 4.0f), true},
        {"linear part with a zero row", diagonal(1, 0, 1, 1), false},
        {"linear part with a repeated row", repeatedRow, false},
        {"determinant 2^-24", diagonal(1.0f / 256, 1.0f / 256, 1.0f / 256, 1), false},
        {"determinant 2^-21", diagonal(1.0f / 128, 1.0f / 128, 1.0f / 128, 1), true},
        {"determinant 2^-24 before the corner scales it", diagonal(1.0f / 256, 1.0f / 256, 1.0f / 256, 0.25f), true},
    };
    for (const auto& c : cases) {
        DecomposedTransform d;
        EXPECT_EQ(d.decompose(c.matrix), c.valid) << c.name;
        EXPECT_EQ(d.valid, c.valid) << c.name;
    }
}

TEST(MatrixDecomposition, InterpolationReturnsTheEndsAtWeightsZeroAndOne) {
    RandomTransforms random;
    for (int i = 0; i < 200; ++i) {
        const Float4x4 a = i % 2 == 0 ? random.affine() : random.perspective();
        const Float4x4 b = i % 2 == 0 ? random.affine() : random.perspective();
        DecomposedTransform da, db;
        ASSERT_TRUE(da.decompose(a));
        ASSERT_TRUE(db.decompose(b));
        for (const bool slerp : {true, false}) {
            SCOPED_TRACE(i);
            const DecomposedTransform start =
                DecomposedTransform::interpolate(da, db, 0.0f, true, true, true, true, true, slerp);
            const DecomposedTransform end =
                DecomposedTransform::interpolate(da, db, 1.0f, true, true, true, true, true, slerp);
            EXPECT_TRUE(start.valid && end.valid && !start.reflected && !end.reflected);
            expectNear(start.compose(), da.compose(), 2e-4f);
            expectNear(end.compose(), db.compose(), 2e-4f);
        }
    }
}

TEST(MatrixDecomposition, UnflaggedComponentsAreTheCurrentOnes) {
    DecomposedTransform a, b;
    Float4x4 ma = rotation(0, 0, 1, 0.4f);
    ma.m[3][0] = 10.0f;
    Float4x4 mb = rotation(0, 0, 1, 1.2f);
    mb.m[3][0] = 30.0f;
    ASSERT_TRUE(a.decompose(ma));
    ASSERT_TRUE(b.decompose(mb));
    const DecomposedTransform translated =
        DecomposedTransform::interpolate(a, b, 0.25f, true, false, false, false, false, true);
    EXPECT_FLOAT_EQ(translated.translation.x, 15.0f);
    expectNear(matrixUpper3x3(translated.compose()), rotation(0, 0, 1, 1.2f), 1e-5f);
    const DecomposedTransform turned = DecomposedTransform::interpolate(a, b, 0.5f, false, true, false, false, false, false);
    EXPECT_FLOAT_EQ(turned.translation.x, 30.0f);
    // A normalised lerp halfway between two turns about one axis is the mean turn.
    expectNear(matrixUpper3x3(turned.compose()), rotation(0, 0, 1, 0.8f), 1e-5f);
}

TEST(QuaternionSlerp, WeighsTheDifferenceWithASingleSineFactor) {
    const float h = std::sqrt(0.5f);
    const Float4 identity{0, 0, 0, 1};
    const Float4 quarterTurn{0, 0, h, h};  // 90 degrees about z; the quaternions are 45 degrees apart
    // sin(pi/8) / sin(pi/4) = 0.5411961 applied to (b - a).
    const Float4 half = quaternionSlerp(identity, quarterTurn, 0.5f);
    EXPECT_NEAR(half.x, 0.0f, 1e-6f);
    EXPECT_NEAR(half.z, h * 0.5411961f, 1e-5f);
    EXPECT_NEAR(half.w, 1.0f + (h - 1.0f) * 0.5411961f, 1e-5f);
    const Float4 atA = quaternionSlerp(identity, quarterTurn, 1.0f);
    EXPECT_EQ(atA, identity);
    const Float4 atB = quaternionSlerp(identity, quarterTurn, 0.0f);
    EXPECT_NEAR(atB.z, h, 1e-6f);
    EXPECT_NEAR(atB.w, h, 1e-6f);
    // Equal quaternions: no angle, the plain lerp of equal ends.
    EXPECT_EQ(quaternionSlerp(quarterTurn, quarterTurn, 0.3f), quarterTurn);
}

TEST(MatrixRoutines, LerpsAndDifferences) {
    Float4x4 a = Float4x4::identity(), b = Float4x4::identity();
    b.m[0][1] = 4e-7f;
    b.m[2][3] = -4e-7f;
    EXPECT_FLOAT_EQ(matrixDifference(a, b), 8e-7f);
    b.m[3][0] = 2.0f;
    EXPECT_FLOAT_EQ(matrixLerp(a, b, 0.25f).m[3][0], 0.5f);
    EXPECT_EQ(matrixLerp(a, b, 1.0f), b);
    EXPECT_EQ(matrixLerp(a, b, 0.0f), a);

    Float4x4 rows = Float4x4::identity();
    rows.m[0][0] = 3.0f;
    rows.m[0][1] = 4.0f;
    rows.m[1][1] = -2.0f;
    rows.m[3][0] = 7.0f;
    matrixNormalizeRows(rows);
    EXPECT_FLOAT_EQ(rows.m[0][0], 0.6f);
    EXPECT_FLOAT_EQ(rows.m[0][1], 0.8f);
    EXPECT_FLOAT_EQ(rows.m[1][1], -1.0f);
    EXPECT_FLOAT_EQ(rows.m[3][0], 7.0f);

    Float4x4 full;
    for (int i = 0; i < 16; ++i) full.m[i / 4][i % 4] = float(i + 1);
    const Float4x4 upper = matrixUpper3x3(full);
    EXPECT_EQ(upper.m[0][2], 3.0f);
    EXPECT_EQ(upper.m[2][2], 11.0f);
    EXPECT_EQ(upper.m[0][3], 0.0f);
    EXPECT_EQ(upper.m[3][0], 0.0f);
    EXPECT_EQ(upper.m[3][3], 1.0f);
}


// A right-handed perspective projection with random planes and field of view.
Float4x4 randomProjection(RandomTransforms& random) {
    const float n = random.uniform(0.1f, 10.0f), f = n + random.uniform(10.0f, 1000.0f);
    const float cotangent = 1.0f / std::tan(random.uniform(0.3f, 1.4f));
    Float4x4 p;
    p.m[0][0] = cotangent * random.uniform(0.5f, 1.5f);
    p.m[1][1] = cotangent;
    p.m[2][2] = -(f + n) / (f - n);
    p.m[2][3] = -1.0f;
    p.m[3][2] = -2.0f * f * n / (f - n);
    return p;
}

TEST(MatrixRoutines, SplitViewProjectionReproducesTheDeterminedElements) {
    RandomTransforms random;
    for (int i = 0; i < 300; ++i) {
        // Views with a perspective folded in, plain affine matrices (their split
        // divides by zero and falls back) and general perspective products.
        const Float4x4 m = i % 3 == 0   ? random.affine() * randomProjection(random)
                           : i % 3 == 1 ? random.affine()
                                        : random.perspective();
        Float4x4 view, projection;
        matrixDecomposeViewProjection(m, view, projection);
        const Float4x4 product = view * projection;
        const float tolerance = 2e-5f * std::max(1.0f, largestElement(m));
        SCOPED_TRACE(i);
        for (int r = 0; r < 4; ++r) {
            for (const int c : {0, 1, 3}) EXPECT_NEAR(product.m[r][c], m.m[r][c], tolerance) << r << "," << c;
        }
        EXPECT_NEAR(product.m[3][2], m.m[3][2], tolerance);
        if (i % 3 == 1) {
            EXPECT_EQ(view, Float4x4::identity());
            EXPECT_EQ(projection, m);
        }
    }
}

TEST(MatrixRoutines, EstimatesStayNearTheLibraryFunctions) {
    double worstAcos = 0.0;
    for (int i = -20000; i <= 20000; ++i) {
        const float x = static_cast<float>(i) / 20000.0f;
        worstAcos = std::max(worstAcos, std::fabs(acosEstimate({x, 0, 0, 0}).x - std::acos(static_cast<double>(x))));
    }
    EXPECT_LT(worstAcos, 2e-6);
    double worstSin = 0.0;
    for (int i = -40000; i <= 40000; ++i) {
        const float x = static_cast<float>(i) * 0.0005f;  // [-20, 20] radians
        worstSin = std::max(worstSin, std::fabs(sinEstimate(x) - std::sin(static_cast<double>(x))));
    }
    EXPECT_LT(worstSin, 2e-6);

    // The slerp factor computed with the estimates against the same formula in
    // double precision with the C library.
    RandomTransforms random;
    double worstSlerp = 0.0;
    const auto unit = [&] {
        Float4 q{random.uniform(-1, 1), random.uniform(-1, 1), random.uniform(-1, 1), random.uniform(-1, 1)};
        const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        return Float4{q.x / length, q.y / length, q.z / length, q.w / length};
    };
    for (int i = 0; i < 2000; ++i) {
        const Float4 a = unit();
        Float4 b = unit();
        double dot = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
        if (dot < 0) {
            b = {-b.x, -b.y, -b.z, -b.w};
            dot = -dot;
        }
        const float u = random.uniform(0.0f, 1.0f);
        const double theta = std::acos(std::min(dot, 1.0));
        const double factor = std::sin((1.0 - u) * theta) / std::sin(theta);
        const Float4 q = quaternionSlerp(a, b, u);
        const float got[4] = {q.x, q.y, q.z, q.w}, from[4] = {a.x, a.y, a.z, a.w}, to[4] = {b.x, b.y, b.z, b.w};
        for (int k = 0; k < 4; ++k) {
            worstSlerp = std::max(worstSlerp, std::fabs(got[k] - (from[k] + (double(to[k]) - from[k]) * factor)));
        }
    }
    EXPECT_LT(worstSlerp, 1e-5);
}

}  // namespace
}  // namespace Vexa
