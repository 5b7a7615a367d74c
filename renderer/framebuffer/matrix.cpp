#include "matrix.h"

#include <algorithm>
#include <bit>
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
            result.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
        }
    }
    return result;
}

Float4x4 inverse(const Float4x4& matrix) {
    const float* m = &matrix.m[0][0];
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] -
             m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] -
             m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] -
             m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] +
             m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] -
              m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] -
             m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] +
             m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] -
              m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] +
              m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] +
             m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] -
             m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] +
              m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];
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

// The 16.16 value of a float truncated toward zero, wrapping as the console's
// 32-bit word would (the wide intermediate keeps huge values defined).
uint32_t fixedOf(float value) {
    const double scaled = std::trunc(static_cast<double>(value) * 65536.0);
    if (!(std::fabs(scaled) < 9.0e18)) return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(scaled));
}

float floatOf(int32_t fixed) { return static_cast<float>(static_cast<double>(fixed) / 65536.0); }

}  // namespace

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

}  // namespace FixedMatrix

void matrixSetInteger(Float4x4& m, int row, int column, int16_t value) {
    const uint32_t fraction = fixedOf(m.m[row][column]) & 0xFFFF;
    m.m[row][column] = floatOf(static_cast<int32_t>((static_cast<uint32_t>(value) << 16) | fraction));
}

void matrixSetFraction(Float4x4& m, int row, int column, uint16_t value) {
    const uint32_t integer = fixedOf(m.m[row][column]) & 0xFFFF0000u;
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

float matrixDifference(const Float4x4& a, const Float4x4& b) {
    float sum = 0.0f;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) sum += std::fabs(a.m[r][c] - b.m[r][c]);
    }
    return sum;
}

// a + (b - a) t, except that std::lerp is exact at both ends, so weights 0
// and 1 give the ends unchanged (frame interpolation relies on that).
Float4x4 matrixLerp(const Float4x4& a, const Float4x4& b, float t) {
    Float4x4 result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) result.m[r][c] = std::lerp(a.m[r][c], b.m[r][c], t);
    }
    return result;
}

Float4x4 matrixLerpRows(const Float4x4& previous, const Float4x4& current, bool translation, bool rotation, bool perspective,
                        float t) {
    Float4x4 result = current;
    for (int r = 0; r < 4; ++r) {
        if (r < 3 ? rotation : translation) {
            for (int c = 0; c < 3; ++c) result.m[r][c] = std::lerp(previous.m[r][c], current.m[r][c], t);
        }
        if (perspective) result.m[r][3] = std::lerp(previous.m[r][3], current.m[r][3], t);
    }
    return result;
}

void matrixNormalizeRows(Float4x4& m) {
    for (int r = 0; r < 3; ++r) {
        const float length = std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
        for (int c = 0; c < 4; ++c) m.m[r][c] /= length;
    }
}

Float4x4 matrixUpper3x3(const Float4x4& m) {
    Float4x4 result = Float4x4::identity();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) result.m[r][c] = m.m[r][c];
    }
    return result;
}

Float4x4 matrixTranslation(const Float4& t) {
    Float4x4 result = Float4x4::identity();
    result.m[3][0] = t.x;
    result.m[3][1] = t.y;
    result.m[3][2] = t.z;
    return result;
}

Float4x4 matrixRotationX(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Float4x4 result = Float4x4::identity();
    result.m[1][1] = c;
    result.m[1][2] = -s;
    result.m[2][1] = s;
    result.m[2][2] = c;
    return result;
}

Float4x4 matrixRotationY(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Float4x4 result = Float4x4::identity();
    result.m[0][0] = c;
    result.m[0][2] = s;
    result.m[2][0] = -s;
    result.m[2][2] = c;
    return result;
}

float matrixDiagonalSum3x3(const Float4x4& m) { return m.m[0][0] + m.m[1][1] + m.m[2][2]; }

float projectionNear(const Float4x4& m) {
    return std::max((m.m[3][2] + m.m[3][3]) / (m.m[2][2] + m.m[2][3]), 1e-5f);
}

float projectionFar(const Float4x4& m) {
    return std::max((m.m[3][2] - m.m[3][3]) / (m.m[2][2] - m.m[2][3]), 1e-4f);
}

float projectionFovY(const Float4x4& m) { return std::max(2.0f * std::atan(-m.m[2][3] / m.m[1][1]), 0.01f); }

float nextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state & 0xFFFFFFu) * (1.0f / 16777216.0f);
}

Float4 barycentricWeights(const Float4& p, const Float4& a, const Float4& b, const Float4& c) {
    const float v0x = b.x - a.x, v0y = b.y - a.y;
    const float v1x = c.x - a.x, v1y = c.y - a.y;
    const float v2x = p.x - a.x, v2y = p.y - a.y;
    const float d00 = v0x * v0x + v0y * v0y;
    const float d01 = v0x * v1x + v0y * v1y;
    const float d11 = v1x * v1x + v1y * v1y;
    const float d20 = v2x * v0x + v2y * v0y;
    const float d21 = v2x * v1x + v2y * v1y;
    const float denominator = d00 * d11 - d01 * d01;
    return {(d11 * d20 - d01 * d21) / denominator, (d00 * d21 - d01 * d20) / denominator, 0.0f, 0.0f};
}

namespace {

float acosLane(float x) {
    const float a = std::fabs(x);
    if (!(a <= 1.0f)) return std::bit_cast<float>(0x7FFFFFFFu);
    const float polynomial =
        ((((-0.00436013238504529f * a + 0.019467467442154884f) * a - 0.04513026773929596f) * a + 0.08797308802604675f) * a -
         0.21453292667865753f) *
            a +
        1.5707963705062866f;
    const float r = std::sqrt(1.0f - a) * polynomial;
    return x < 0.0f ? 3.1415927410125732f - r : r;
}

}  // namespace

Float4 acosEstimate(const Float4& x) { return {acosLane(x.x), acosLane(x.y), acosLane(x.z), acosLane(x.w)}; }

float sinEstimate(float x) {
    // Reduce to the nearest whole number of turns, then fold into [-pi/2, pi/2].
    const float y = x * 0.15915493667125702f;
    const float k = std::trunc(y);
    const float n = k + std::trunc((y - k) * 1.9999998807907104f);
    float r = x + n * -6.2831854820251465f;
    if (r > 1.5707963705062866f) r = 3.1415927410125732f - r;
    if (r < -1.5707963705062866f) r = -3.1415927410125732f - r;
    const float r2 = r * r;
    return r * (1.0f + r2 * (-0.1666557788848877f + r2 * (0.008310938253998756f + r2 * -0.00018447748152539134f)));
}

namespace {

struct Vec3 {
    float v[3];
};

float dot3(const Vec3& a, const Vec3& b) { return a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2]; }

Vec3 cross3(const Vec3& a, const Vec3& b) {
    return {{a.v[1] * b.v[2] - a.v[2] * b.v[1], a.v[2] * b.v[0] - a.v[0] * b.v[2], a.v[0] * b.v[1] - a.v[1] * b.v[0]}};
}

// a x ka + b x kb.
Vec3 combine(const Vec3& a, const Vec3& b, float ka, float kb) {
    return {{a.v[0] * ka + b.v[0] * kb, a.v[1] * ka + b.v[1] * kb, a.v[2] * ka + b.v[2] * kb}};
}

float length3(const Vec3& a) { return std::sqrt(dot3(a, a)); }

float dot4(const Float4& a, const Float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

Float4 add4(const Float4& a, const Float4& b, float k) {
    return {a.x + b.x * k, a.y + b.y * k, a.z + b.z * k, a.w + b.w * k};
}

Float4 normalized4(const Float4& q) {
    const float length = std::sqrt(dot4(q, q));
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

// x, y, z from a to b; the fourth element stays a's.
Float4 lerp3(const Float4& a, const Float4& b, float w) {
    return {std::lerp(a.x, b.x, w), std::lerp(a.y, b.y, w), std::lerp(a.z, b.z, w), a.w};
}

constexpr float kDecomposeEpsilon = 1.0f / 8388608.0f;  // 2^-23

}  // namespace

Float4 quaternionSlerp(const Float4& a, const Float4& b, float t) {
    const float theta = acosEstimate(Float4{std::clamp(dot4(a, b), -1.0f, 1.0f), 0.0f, 0.0f, 0.0f}).x;
    const float sinTheta = sinEstimate(theta);
    const float factor = sinTheta == 0.0f ? 1.0f - t : sinEstimate(theta * (1.0f - t)) / sinTheta;
    return add4(a, add4(b, a, -1.0f), factor);
}

Float4x4 quaternionToMatrix(const Float4& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Float4x4 r = Float4x4::identity();
    r.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    r.m[0][1] = 2.0f * (x * y + z * w);
    r.m[0][2] = 2.0f * (x * z - y * w);
    r.m[1][0] = 2.0f * (x * y - z * w);
    r.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    r.m[1][2] = 2.0f * (y * z + x * w);
    r.m[2][0] = 2.0f * (x * z + y * w);
    r.m[2][1] = 2.0f * (y * z - x * w);
    r.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    return r;
}

Float4 matrixToQuaternion(const Float4x4& matrix) {
    const auto& r = matrix.m;
    const float trace = r[0][0] + r[1][1] + r[2][2];
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        const float w = s * 0.5f;
        s = 0.5f / s;
        return {(r[1][2] - r[2][1]) * s, (r[2][0] - r[0][2]) * s, (r[0][1] - r[1][0]) * s, w};
    }
    int i = 0;
    if (r[1][1] > r[0][0]) i = 1;
    if (r[2][2] > r[i][i]) i = 2;
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    // Rounding can push the radicand of a near half turn just below zero.
    float s = std::sqrt(std::max(r[i][i] - r[j][j] - r[k][k] + 1.0f, 0.0f));
    float q[3];
    q[i] = s * 0.5f;
    s = 0.5f / s;
    q[j] = (r[i][j] + r[j][i]) * s;
    q[k] = (r[i][k] + r[k][i]) * s;
    return {q[0], q[1], q[2], (r[j][k] - r[k][j]) * s};
}

bool DecomposedTransform::decompose(const Float4x4& input) {
    *this = DecomposedTransform();
    if (!(std::fabs(input.m[3][3]) >= kDecomposeEpsilon)) return false;
    Float4x4 m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) m.m[r][c] = input.m[r][c] / input.m[3][3];
    }
    // Without its perspective column the matrix is scale x skew x rotation x
    // translation; its determinant is that of the linear part.
    Float4x4 affine = m;
    affine.m[0][3] = affine.m[1][3] = affine.m[2][3] = 0.0f;
    affine.m[3][3] = 1.0f;
    Vec3 row[3];
    for (int r = 0; r < 3; ++r) row[r] = {{m.m[r][0], m.m[r][1], m.m[r][2]}};
    const float determinant = dot3(row[0], cross3(row[1], row[2]));
    if (!(std::fabs(determinant) >= kDecomposeEpsilon)) return false;

    // m = affine x P with P the identity whose fourth column is the
    // perspective: that column solves affine x p = m's fourth column.
    if (std::fabs(m.m[0][3]) >= kDecomposeEpsilon || std::fabs(m.m[1][3]) >= kDecomposeEpsilon ||
        std::fabs(m.m[2][3]) >= kDecomposeEpsilon) {
        const Float4x4 inv = inverse(affine);
        const float rhs[4] = {m.m[0][3], m.m[1][3], m.m[2][3], m.m[3][3]};
        float p[4];
        for (int i = 0; i < 4; ++i) {
            p[i] = inv.m[i][0] * rhs[0] + inv.m[i][1] * rhs[1] + inv.m[i][2] * rhs[2] + inv.m[i][3] * rhs[3];
        }
        perspective = {p[0], p[1], p[2], p[3]};
    } else {
        perspective = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    translation = {m.m[3][0], m.m[3][1], m.m[3][2], 1.0f};

    // Gram-Schmidt on the rows: row 0 = scale.x R0, row 1 = scale.y (skew.z
    // R0 + R1), row 2 = scale.z (skew.y R0 + skew.x R1 + R2).
    scale.x = length3(row[0]);
    row[0] = combine(row[0], row[0], 1.0f / scale.x, 0.0f);
    skew.z = dot3(row[0], row[1]);
    row[1] = combine(row[1], row[0], 1.0f, -skew.z);
    scale.y = length3(row[1]);
    row[1] = combine(row[1], row[1], 1.0f / scale.y, 0.0f);
    skew.z /= scale.y;
    skew.y = dot3(row[0], row[2]);
    row[2] = combine(row[2], row[0], 1.0f, -skew.y);
    skew.x = dot3(row[1], row[2]);
    row[2] = combine(row[2], row[1], 1.0f, -skew.x);
    scale.z = length3(row[2]);
    row[2] = combine(row[2], row[2], 1.0f / scale.z, 0.0f);
    skew.y /= scale.z;
    skew.x /= scale.z;

    if (dot3(row[0], cross3(row[1], row[2])) < 0.0f) {
        reflected = true;
        scale = {-scale.x, -scale.y, -scale.z, scale.w};
        for (Vec3& r : row) r = combine(r, r, -1.0f, 0.0f);
    }
    Float4x4 rotationRows = Float4x4::identity();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) rotationRows.m[r][c] = row[r].v[c];
    }
    rotation = matrixToQuaternion(rotationRows);
    valid = true;
    return true;
}

Float4x4 DecomposedTransform::compose() const {
    const Float4x4 r = quaternionToMatrix(rotation);
    const Vec3 r0{{r.m[0][0], r.m[0][1], r.m[0][2]}};
    const Vec3 r1{{r.m[1][0], r.m[1][1], r.m[1][2]}};
    const Vec3 r2{{r.m[2][0], r.m[2][1], r.m[2][2]}};
    const Vec3 rows[3] = {
        combine(r0, r0, scale.x, 0.0f),
        combine(combine(r1, r0, 1.0f, skew.z), r0, scale.y, 0.0f),
        combine(combine(combine(r2, r0, 1.0f, skew.y), r1, 1.0f, skew.x), r0, scale.z, 0.0f),
    };
    Float4x4 affine = Float4x4::identity();
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < 3; ++c) affine.m[i][c] = rows[i].v[c];
    }
    affine.m[3][0] = translation.x;
    affine.m[3][1] = translation.y;
    affine.m[3][2] = translation.z;
    Float4x4 p = Float4x4::identity();
    p.m[0][3] = perspective.x;
    p.m[1][3] = perspective.y;
    p.m[2][3] = perspective.z;
    p.m[3][3] = perspective.w;
    return affine * p;
}

DecomposedTransform DecomposedTransform::interpolate(const DecomposedTransform& a, const DecomposedTransform& b, float w,
                                                     bool translation, bool rotation, bool scale, bool skew,
                                                     bool perspective, bool slerp) {
    DecomposedTransform result = b;
    if (translation) result.translation = lerp3(a.translation, b.translation, w);
    if (scale) result.scale = lerp3(a.scale, b.scale, w);
    if (skew) result.skew = lerp3(a.skew, b.skew, w);
    if (perspective) {
        result.perspective = {std::lerp(a.perspective.x, b.perspective.x, w), std::lerp(a.perspective.y, b.perspective.y, w),
                              std::lerp(a.perspective.z, b.perspective.z, w),
                              std::lerp(a.perspective.w, b.perspective.w, w)};
    }
    if (rotation) {
        // The shorter of the two arcs between the orientations.
        const Float4 target = dot4(a.rotation, b.rotation) > 0.0f ? b.rotation : add4(Float4{}, b.rotation, -1.0f);
        const Float4 q =
            slerp ? quaternionSlerp(a.rotation, target, 1.0f - w) : add4(a.rotation, add4(target, a.rotation, -1.0f), w);
        result.rotation = normalized4(q);
    }
    result.reflected = false;
    result.valid = true;
    return result;
}

}  // namespace Vexa
