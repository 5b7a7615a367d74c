#include "uicore/transform.h"

#include <cmath>

namespace Rml {

Matrix4f Matrix4f::Translate(float x, float y) {
    Matrix4f r;
    r.m[3][0] = x;
    r.m[3][1] = y;
    return r;
}

Matrix4f Matrix4f::Scale(float x, float y) {
    Matrix4f r;
    r.m[0][0] = x;
    r.m[1][1] = y;
    return r;
}

Matrix4f Matrix4f::RotateZ(float radians) {
    Matrix4f r;
    float c = std::cos(radians), s = std::sin(radians);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

Matrix4f Matrix4f::operator*(const Matrix4f& o) const {
    Matrix4f r;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += m[k][row] * o.m[col][k];
            r.m[col][row] = sum;
        }
    return r;
}

Vector2f Matrix4f::TransformPoint(Vector2f p) const {
    return {m[0][0] * p.x + m[1][0] * p.y + m[3][0], m[0][1] * p.x + m[1][1] * p.y + m[3][1]};
}

bool Matrix4f::Inverse2D(Matrix4f& out) const {
    float a = m[0][0], b = m[0][1], c = m[1][0], d = m[1][1], tx = m[3][0], ty = m[3][1];
    float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return false;
    float inv = 1.0f / det;
    out = Matrix4f();
    out.m[0][0] = d * inv;
    out.m[0][1] = -b * inv;
    out.m[1][0] = -c * inv;
    out.m[1][1] = a * inv;
    out.m[3][0] = -(out.m[0][0] * tx + out.m[1][0] * ty);
    out.m[3][1] = -(out.m[0][1] * tx + out.m[1][1] * ty);
    return true;
}

bool Matrix4f::IsIdentity() const {
    Matrix4f id;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (m[c][r] != id.m[c][r]) return false;
    return true;
}

namespace Transforms {
TransformPrimitive TranslateX(float x, Unit unit) { return {Type::TranslateX, {{x, unit}, {}}}; }
TransformPrimitive TranslateY(float y, Unit unit) { return {Type::TranslateY, {{y, unit}, {}}}; }
TransformPrimitive Translate2D(float x, float y, Unit unit) { return {Type::Translate2D, {{x, unit}, {y, unit}}}; }
TransformPrimitive ScaleX(float x) { return {Type::ScaleX, {{x, Unit::NUMBER}, {}}}; }
TransformPrimitive ScaleY(float y) { return {Type::ScaleY, {{y, Unit::NUMBER}, {}}}; }
TransformPrimitive Scale2D(float x, float y) { return {Type::Scale2D, {{x, Unit::NUMBER}, {y, Unit::NUMBER}}}; }
TransformPrimitive Rotate2D(float angle, Unit unit) { return {Type::Rotate2D, {{angle, unit}, {}}}; }
}  // namespace Transforms

static float ResolveLength(const NumericValue& v, float percent_base, float dp_ratio, float font_size) {
    switch (v.unit) {
    case Unit::PERCENT: return v.number * percent_base / 100.0f;
    case Unit::DP: return v.number * dp_ratio;
    case Unit::EM: return v.number * font_size;
    default: return v.number;
    }
}

static float ResolveAngle(const NumericValue& v) {
    return v.unit == Unit::RAD ? v.number : v.number * 3.14159265358979f / 180.0f;
}

Matrix4f Transform::ToMatrix(Vector2f box_size, float dp_ratio, float font_size) const {
    Matrix4f result;
    for (const TransformPrimitive& p : primitives_) {
        Matrix4f step;
        switch (p.type) {
        case Transforms::Type::TranslateX:
            step = Matrix4f::Translate(ResolveLength(p.values[0], box_size.x, dp_ratio, font_size), 0);
            break;
        case Transforms::Type::TranslateY:
            step = Matrix4f::Translate(0, ResolveLength(p.values[0], box_size.y, dp_ratio, font_size));
            break;
        case Transforms::Type::Translate2D:
            step = Matrix4f::Translate(ResolveLength(p.values[0], box_size.x, dp_ratio, font_size),
                                       ResolveLength(p.values[1], box_size.y, dp_ratio, font_size));
            break;
        case Transforms::Type::ScaleX: step = Matrix4f::Scale(p.values[0].number, 1); break;
        case Transforms::Type::ScaleY: step = Matrix4f::Scale(1, p.values[0].number); break;
        case Transforms::Type::Scale2D: step = Matrix4f::Scale(p.values[0].number, p.values[1].number); break;
        case Transforms::Type::Rotate2D: step = Matrix4f::RotateZ(ResolveAngle(p.values[0])); break;
        }
        result = result * step;
    }
    return result;
}

}  // namespace Rml
