#include "transform_pair.h"

#include <algorithm>
#include <cmath>

namespace Vexa {

namespace {

float length3(const Float4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

float quaternionDot(const Float4& a, const Float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// `d` with its rotation turned by the half turn diag(sign) (two entries -1)
// applied before it, and the same two scale components negated, so that scale
// times rotation is unchanged.
DecomposedTransform flipped(const DecomposedTransform& d, const float sign[3]) {
    DecomposedTransform result = d;
    Float4x4 rotation = quaternionToMatrix(d.rotation);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) rotation.m[r][c] *= sign[r];
    }
    result.rotation = matrixToQuaternion(rotation);
    result.scale = {d.scale.x * sign[0], d.scale.y * sign[1], d.scale.z * sign[2], d.scale.w};
    return result;
}

}  // namespace

void TransformPair::carryStateFrom(const TransformPair& previous) {
    decompositions[0] = previous.decompositions[0];
    decompositions[1] = previous.decompositions[1];
    translationStep = previous.translationStep;
    currentHalf = previous.currentHalf;
    interpolateTranslation = previous.interpolateTranslation;
    interpolateRotation = previous.interpolateRotation;
    interpolateScale = previous.interpolateScale;
    interpolateSkew = previous.interpolateSkew;
    interpolatePerspective = previous.interpolatePerspective;
    decompositionMode = previous.decompositionMode;
}

void TransformPair::classifyTranslation(const Float4x4& previous, const Float4x4& current, uint8_t positionMode) {
    if (positionMode != 2) {
        interpolateTranslation = positionMode == 1;
        translationStep = Float4{};
        return;
    }
    constexpr float kEpsilon = 1e-6f;
    const Float4 d{current.m[3][0] - previous.m[3][0], current.m[3][1] - previous.m[3][1],
                   current.m[3][2] - previous.m[3][2], current.m[3][3] - previous.m[3][3]};
    const Float4& p = translationStep;
    const float dLength = length3(d);
    const float dScale = 1.0f / std::max(dLength, kEpsilon);
    const float pLength = std::max(length3(p), kEpsilon);
    // The cosine between this step and the last one; floored so that a reversal
    // (or no previous step) makes the quotient below huge rather than negative.
    const float cosine = std::max((d.x * p.x + d.y * p.y + d.z * p.z) * dScale / pLength, kEpsilon);
    const float along = dLength / cosine;
    interpolateTranslation = along < 5.0f || along / pLength < 10.0f;
    translationStep = d;
}

void TransformPair::classifyRotation(const Float4x4&, const Float4x4&, uint8_t rotationMode, uint8_t scaleMode,
                                     uint8_t skewMode) {
    if (rotationMode == 2) {
        interpolateRotation = true;
        interpolateScale = scaleMode == 1 || scaleMode == 2;
        interpolateSkew = skewMode == 1 || skewMode == 2;
    } else {
        interpolateRotation = rotationMode == 1;
        interpolateScale = scaleMode == 1;
        interpolateSkew = skewMode == 1;
    }
}

void TransformPair::setPerspective(uint8_t perspectiveMode) { interpolatePerspective = perspectiveMode == 1; }

void TransformPair::pushDecomposition(const Float4x4& current, uint8_t mode) {
    const uint8_t next = currentHalf ^ 1;
    decompositions[next] = DecomposedTransform();
    if (mode != 0) decompositions[next].decompose(current);
    currentHalf = next;
    decompositionMode = mode;
}

Float4x4 TransformPair::interpolate(float w, const Float4x4& previous, const Float4x4& current, bool slerp) const {
    const DecomposedTransform& b = decompositions[currentHalf];
    const DecomposedTransform& a = decompositions[currentHalf ^ 1];
    if (decompositionMode != 1 || !a.valid || !b.valid) {
        return matrixLerpRows(previous, current, interpolateTranslation, interpolateRotation, interpolatePerspective, w);
    }
    DecomposedTransform start = a;
    if (a.reflected != b.reflected) {
        // The two frames express a mirroring with different negative axes: of
        // the equivalent forms of the previous decomposition, take the one
        // whose orientation is closest to the current one, so the rotation
        // does not swing half a turn.
        static constexpr float kHalfTurns[3][3] = {{1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
        float best = std::fabs(quaternionDot(a.rotation, b.rotation));
        for (const auto& sign : kHalfTurns) {
            const DecomposedTransform candidate = flipped(a, sign);
            const float closeness = std::fabs(quaternionDot(candidate.rotation, b.rotation));
            if (closeness > best) {
                best = closeness;
                start = candidate;
            }
        }
    }
    return DecomposedTransform::interpolate(start, b, w, interpolateTranslation, interpolateRotation, interpolateScale,
                                            interpolateSkew, interpolatePerspective, slerp)
        .compose();
}

}  // namespace Vexa
