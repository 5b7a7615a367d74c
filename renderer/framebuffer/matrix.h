#pragma once
// 4x4 float matrices in row-vector layout (a point is transformed as v x M, row 3
// holds the translation; A x B applies A first), and the console's 16.16
// fixed-point matrices they are read from.
#include <cstdint>

namespace Vexa {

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
} // namespace FixedMatrix

// Replace one 16-bit half of element [row][column] and keep the other.
void matrixSetInteger(Float4x4& m, int row, int column, int16_t value);
void matrixSetFraction(Float4x4& m, int row, int column, uint16_t value);

// |m[3][3]| and |1 - m[3][3]| are both at least 1e-6.
bool matrixIsDecomposable(const Float4x4& m);
// No perspective column: m[0..2][3] are 0 and m[3][3] is 1.
bool matrixIsAffine(const Float4x4& m);
bool matrixIsIdentity(const Float4x4& m);
// Splits a view x projection product into a view and a symmetric perspective
// projection; on any NaN the view is the identity and the projection M.
void matrixDecomposeViewProjection(const Float4x4& m, Float4x4& view, Float4x4& projection);

} // namespace Vexa
