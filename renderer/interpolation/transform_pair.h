#pragma once
// The interpolation state of one transform of the current game frame (a world
// transform, or the view of a projection) and the transform it was paired with
// in the previous game frame: which components move smoothly between the two
// frames, and the memory carried from frame to frame (the last translation
// step and the last decomposition).
#include <cstdint>

#include "matrix.h"

namespace Vexa {

struct TransformPair {
    // Double buffer: the current game frame's decomposition and the previous
    // one's.
    DecomposedTransform decompositions[2];
    // Current minus previous translation as of the last automatic decision.
    Float4 translationStep;
    uint8_t currentHalf = 0;
    bool interpolateTranslation = false;
    bool interpolateRotation = false;
    bool interpolateScale = false;
    bool interpolateSkew = false;
    bool interpolatePerspective = false;
    // 1: interpolate through decompositions; otherwise by matrix rows.
    uint8_t decompositionMode = 1;
    uint32_t previousIndex = 0;
    bool matched = false;

    // Takes every field up to the decomposition mode from `previous`; the
    // previous index and the matched flag stay.
    void carryStateFrom(const TransformPair& previous);

    // Component modes: 0 snap, 1 interpolate, 2 automatic.
    // Automatic translation moves smoothly while its step is tiny, or keeps
    // its direction without growing tenfold; a reversal or a jump snaps.
    void classifyTranslation(const Float4x4& previous, const Float4x4& current, uint8_t positionMode);
    // Automatic rotation always interpolates and lets automatic scale and skew
    // interpolate with it.
    void classifyRotation(const Float4x4& previous, const Float4x4& current, uint8_t rotationMode, uint8_t scaleMode,
                          uint8_t skewMode);
    void setPerspective(uint8_t perspectiveMode);
    // Stores the current matrix's decomposition (none for mode 0) in the other
    // half and makes it the current one.
    void pushDecomposition(const Float4x4& current, uint8_t mode);
    // The matrix at weight w (0 previous, 1 current).
    Float4x4 interpolate(float w, const Float4x4& previous, const Float4x4& current, bool slerp) const;
};

}  // namespace Vexa
