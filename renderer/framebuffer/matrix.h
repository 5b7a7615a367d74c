#pragma once
// 4x4 float matrices in row-vector layout (a point is transformed as v x M, row 3
// holds the translation; A x B applies A first), and the console's 16.16
// fixed-point matrices they are read from.
#include <cstdint>

namespace Vexa {

struct Float4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    bool operator==(const Float4&) const = default;
};

struct Float4x4 {
    float m[4][4] = {};

    float* operator[](int row) { return m[row]; }
    const float* operator[](int row) const { return m[row]; }
    static Float4x4 identity();
    bool operator==(const Float4x4& other) const;
};

// A x B.
Float4x4 operator*(const Float4x4& a, const Float4x4& b);
// The cofactor inverse; no test for a singular matrix.
Float4x4 inverse(const Float4x4& m);
// (x, y, z, w) x M.
void transformPoint(const Float4x4& m, const float in[4], float out[4]);

namespace FixedMatrix {
// 64 bytes in the console's byte order (as held in host-order words): sixteen
// signed integer halves, then sixteen unsigned fractions, rows in order.
Float4x4 toFloat(const uint8_t* words);
}  // namespace FixedMatrix

// Replace one 16-bit half of element [row][column] (its 16.16 value truncated
// toward zero) and keep the other.
void matrixSetInteger(Float4x4& m, int row, int column, int16_t value);
void matrixSetFraction(Float4x4& m, int row, int column, uint16_t value);

// The routines below that take or give a "3x3" use rows 0 to 2 of a Float4x4
// with their fourth element 0; row 3 is the identity's and carries no meaning.

// The identity with row 3 = (t.x, t.y, t.z, 1).
Float4x4 matrixTranslation(const Float4& t);
// Rotations by `angle` radians as 3x3s: about x (m[1][1] = cos, m[1][2] = -sin,
// m[2][1] = sin, m[2][2] = cos) and about y (m[0][0] = cos, m[0][2] = sin,
// m[2][0] = -sin, m[2][2] = cos).
Float4x4 matrixRotationX(float angle);
Float4x4 matrixRotationY(float angle);
// m[0][0] + m[1][1] + m[2][2].
float matrixDiagonalSum3x3(const Float4x4& m);

// The near and far planes and the vertical field of view (radians) of a
// perspective projection, each kept above a small floor so a degenerate
// projection still gives a usable camera.
float projectionNear(const Float4x4& m);
float projectionFar(const Float4x4& m);
float projectionFovY(const Float4x4& m);

// One step of the linear congruential generator (x 1664525 + 1013904223,
// modulo 2^32); returns the low 24 bits of the new state scaled into [0, 1).
float nextRandom(uint32_t& state);

// The weights (of b, of c, 0, 0) of point p in triangle a, b, c, from x and y
// only; the weight of a is 1 minus both. A degenerate triangle gives NaNs.
Float4 barycentricWeights(const Float4& p, const Float4& a, const Float4& b, const Float4& c);

// The arc cosine of each lane by a polynomial estimate, within 2e-6 radians of
// the exact value for inputs in [-1, 1]; a NaN outside it.
Float4 acosEstimate(const Float4& x);
// The sine of x by a polynomial estimate after reducing x to [-pi/2, pi/2];
// within 2e-6 of the exact value for |x| up to a few turns.
float sinEstimate(float x);

// |m[3][3]| and |1 - m[3][3]| are both at least 1e-6.
bool matrixIsDecomposable(const Float4x4& m);
// No perspective column: m[0..2][3] are 0 and m[3][3] is 1.
bool matrixIsAffine(const Float4x4& m);
bool matrixIsIdentity(const Float4x4& m);
// Splits a view x projection product into a view and a symmetric perspective
// projection; on any NaN the view is the identity and the projection M.
void matrixDecomposeViewProjection(const Float4x4& m, Float4x4& view, Float4x4& projection);

// The sum of the sixteen absolute element differences.
float matrixDifference(const Float4x4& a, const Float4x4& b);
// a + (b - a) x t, element by element.
Float4x4 matrixLerp(const Float4x4& a, const Float4x4& b, float t);
// Rows 0 to 2 lerp in x, y, z under `rotation` (else they are the current
// rows), row 3 likewise under `translation`; the fourth element of every row is
// the current one unless `perspective` lerps it too.
Float4x4 matrixLerpRows(const Float4x4& previous, const Float4x4& current, bool translation, bool rotation, bool perspective,
                        float t);
// Rows 0 to 2 (all four elements) divided by the length of their x, y, z
// (row 3 untouched).
void matrixNormalizeRows(Float4x4& m);
// Rows 0 to 2 of m with their fourth element 0, and row 3 (0, 0, 0, 1).
Float4x4 matrixUpper3x3(const Float4x4& m);

// The rotation between two unit quaternions as callers of the interpolation
// use it: a + (b - a) x sin((1 - t) theta) / sin(theta), theta =
// acos(clamp(a . b, -1, 1)), or a + (b - a) x (1 - t) when sin(theta) is 0. The
// single factor on (b - a) is deliberate: called with 1 - w it gives a at w = 0
// and b at w = 1, and its result is normalised by the caller. Sine and arc
// cosine are the estimates above, so every lane is within 1e-5 of the same
// formula computed with the C library's functions.
Float4 quaternionSlerp(const Float4& a, const Float4& b, float t);

// A matrix split into perspective, translation, rotation, skew and scale (the
// CSS Transforms Level 2 decomposition, in row-vector layout): for a valid
// decomposition, compose() rebuilds the matrix as
//   scale x skew x rotation x translation x perspective
// divided through by the original m[3][3].
struct DecomposedTransform {
    Float4 rotation;  // unit quaternion (x, y, z, w)
    Float4 scale;
    Float4 skew;  // shears: z of x by y, y of x by z, x of y by z
    Float4 translation;
    Float4 perspective;
    bool reflected = false;  // the linear part had a negative determinant
    bool valid = false;

    // Fills the decomposition; false (and `valid` false) when |m[3][3]| or the
    // determinant of the perspective-free part is below 2^-23 in magnitude.
    bool decompose(const Float4x4& m);
    Float4x4 compose() const;
    // Flagged components go from a to b at weight w (translation, scale and
    // skew in x, y, z keeping a's fourth element; perspective in all four;
    // rotation through quaternionSlerp, or a normalised lerp without `slerp`,
    // on the shorter arc); unflagged ones are b's. Valid and not reflected.
    static DecomposedTransform interpolate(const DecomposedTransform& a, const DecomposedTransform& b, float w,
                                           bool translation, bool rotation, bool scale, bool skew, bool perspective,
                                           bool slerp);
};
// The row-vector rotation matrix of a unit quaternion (upper 3x3 of the
// result; the rest is the identity's).
Float4x4 quaternionToMatrix(const Float4& q);
// The quaternion of an orthonormal rotation (rows 0 to 2 of m), from its
// largest diagonal term when the trace is not positive.
Float4 matrixToQuaternion(const Float4x4& m);

}  // namespace Vexa
