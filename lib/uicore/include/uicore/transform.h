// 2D transforms: the primitives that the "transform" property holds and the 4x4
// matrix they combine into. Matrices are column-major (m[column][row]) and act on
// column vectors.
#pragma once

#include <vector>

#include "uicore/property.h"

namespace Rml {

struct Matrix4f {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Matrix4f Identity() { return {}; }
    static Matrix4f Translate(float x, float y);
    static Matrix4f Scale(float x, float y);
    static Matrix4f RotateZ(float radians);
    const float* data() const { return &m[0][0]; }

    Matrix4f operator*(const Matrix4f& o) const;
    Vector2f TransformPoint(Vector2f p) const;
    // The inverse of a 2D affine matrix; false when it is singular.
    bool Inverse2D(Matrix4f& out) const;
    bool IsIdentity() const;
};

struct NumericValue {
    float number = 0;
    Unit unit = Unit::UNKNOWN;
    bool operator==(const NumericValue&) const = default;
};

namespace Transforms {
enum class Type : uint8_t { TranslateX, TranslateY, Translate2D, ScaleX, ScaleY, Scale2D, Rotate2D };
}

// One function of a transform list: translate (lengths or percentages of the
// element's border box), scale (numbers) or rotate (an angle).
struct TransformPrimitive {
    Transforms::Type type = Transforms::Type::Translate2D;
    NumericValue values[2];
    bool operator==(const TransformPrimitive&) const = default;
};

namespace Transforms {
TransformPrimitive TranslateX(float x, Unit unit = Unit::PX);
TransformPrimitive TranslateY(float y, Unit unit = Unit::PX);
TransformPrimitive Translate2D(float x, float y, Unit unit = Unit::PX);
TransformPrimitive ScaleX(float x);
TransformPrimitive ScaleY(float y);
TransformPrimitive Scale2D(float x, float y);
TransformPrimitive Rotate2D(float angle, Unit unit = Unit::DEG);
}  // namespace Transforms

class Transform {
public:
    Transform() = default;
    explicit Transform(std::vector<TransformPrimitive> primitives) : primitives_(std::move(primitives)) {}
    static TransformPtr MakeProperty(std::vector<TransformPrimitive> primitives) {
        return std::make_shared<Transform>(std::move(primitives));
    }
    const std::vector<TransformPrimitive>& GetPrimitives() const { return primitives_; }
    size_t GetNumPrimitives() const { return primitives_.size(); }
    const TransformPrimitive& GetPrimitive(size_t i) const { return primitives_[i]; }
    void AddPrimitive(const TransformPrimitive& p) { primitives_.push_back(p); }
    void ClearPrimitives() { primitives_.clear(); }
    bool operator==(const Transform& o) const { return primitives_ == o.primitives_; }

    // The matrix for a border box of the given size; lengths already in px except
    // percentages, which are resolved against the size here. `dp_ratio` and
    // `font_size` resolve dp and em translations.
    Matrix4f ToMatrix(Vector2f box_size, float dp_ratio, float font_size) const;

private:
    std::vector<TransformPrimitive> primitives_;
};

}  // namespace Rml
