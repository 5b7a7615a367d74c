#include "matrix.h"

#include <cmath>
#include <cstring>

namespace Vexa {

Float4x4 Float4x4::identity() {
    Float4x4 result;
    for (int i = 0; i < 4; ++i) result.m[i][i] = 1.0f;
    return result;
}

bool Float4x4::operator==(const Float4x4& other) const {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (m[r][c] != other.m[r][c]) return false;
        }
    }
    return true;
}

Float4x4 operator*(const Float4x4& a, const Float4x4& b) {
    Float4x4 result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            result.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] +
                             a.m[r][3] * b.m[3][c];
        }
    }
    return result;
}

Float4x4 inverse(const Float4x4& matrix) {
    const float* m = &matrix.m[0][0];
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    const float determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    Float4x4 result;
    for (int i = 0; i < 16; ++i) (&result.m[0][0])[i] = inv[i] / determinant;
    return result;
}

void transformPoint(const Float4x4& m, const float in[4], float out[4]) {
    for (int c = 0; c < 4; ++c) {
        out[c] = in[0] * m.m[0][c] + in[1] * m.m[1][c] + in[2] * m.m[2][c] + in[3] * m.m[3][c];
    }
}

namespace {

// The guest halfword at byte offset `offset` of a block held in host-order words.
uint16_t guestHalf(const uint8_t* words, uint32_t offset) {
    uint16_t value;
    std::memcpy(&value, words + (offset ^ 2), 2);
    return value;
}

int32_t fixedOf(float value) { return static_cast<int32_t>(std::lround(static_cast<double>(value) * 65536.0)); }

float floatOf(int32_t fixed) { return static_cast<float>(static_cast<double>(fixed) / 65536.0); }

} // namespace

namespace FixedMatrix {

Float4x4 toFloat(const uint8_t* words) {
    Float4x4 result;
    for (uint32_t i = 0; i < 16; ++i) {
        const int32_t integer = static_cast<int16_t>(guestHalf(words, i * 2));
        const uint32_t fraction = guestHalf(words, 32 + i * 2);
        result.m[i / 4][i % 4] = floatOf(static_cast<int32_t>((static_cast<uint32_t>(integer) << 16) | fraction));
    }
    return result;
}

} // namespace FixedMatrix

void matrixSetInteger(Float4x4& m, int row, int column, int16_t value) {
    const uint32_t fraction = static_cast<uint32_t>(fixedOf(m.m[row][column])) & 0xFFFF;
    m.m[row][column] = floatOf(static_cast<int32_t>((static_cast<uint32_t>(value) << 16) | fraction));
}

void matrixSetFraction(Float4x4& m, int row, int column, uint16_t value) {
    const uint32_t integer = static_cast<uint32_t>(fixedOf(m.m[row][column])) & 0xFFFF0000u;
    m.m[row][column] = floatOf(static_cast<int32_t>(integer | value));
}

bool matrixIsDecomposable(const Float4x4& m) {
    return std::fabs(m.m[3][3]) >= 1e-6f && std::fabs(1.0f - m.m[3][3]) >= 1e-6f;
}

bool matrixIsAffine(const Float4x4& m) {
    return m.m[0][3] == 0.0f && m.m[1][3] == 0.0f && m.m[2][3] == 0.0f && m.m[3][3] == 1.0f;
}

bool matrixIsIdentity(const Float4x4& m) { return m == Float4x4::identity(); }

void matrixDecomposeViewProjection(const Float4x4& m, Float4x4& view, Float4x4& projection) {
    Float4x4 v = Float4x4::identity();
    Float4x4 p = Float4x4::identity();
    p.m[2][3] = -1.0f;
    p.m[3][3] = 0.0f;
    for (int r = 0; r < 4; ++r) v.m[r][2] = -m.m[r][3];
    const float f = (-m.m[0][3] * m.m[0][2] - m.m[1][3] * m.m[1][2] - m.m[2][3] * m.m[2][2]) /
                    (m.m[0][3] * m.m[0][3] + m.m[1][3] * m.m[1][3] + m.m[2][3] * m.m[2][3]);
    p.m[2][2] = f;
    p.m[3][2] = m.m[3][2] - f * v.m[3][2];
    p.m[0][0] = std::sqrt(m.m[0][0] * m.m[0][0] + m.m[1][0] * m.m[1][0] + m.m[2][0] * m.m[2][0]);
    p.m[1][1] = std::sqrt(m.m[0][1] * m.m[0][1] + m.m[1][1] * m.m[1][1] + m.m[2][1] * m.m[2][1]);
    for (int r = 0; r < 4; ++r) {
        v.m[r][0] = m.m[r][0] / p.m[0][0];
        v.m[r][1] = m.m[r][1] / p.m[1][1];
    }
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (std::isnan(v.m[r][c]) || std::isnan(p.m[r][c])) {
                view = Float4x4::identity();
                projection = m;
                return;
            }
        }
    }
    view = v;
    projection = p;
}

} // namespace Vexa
