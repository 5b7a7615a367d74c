#pragma once
// What one output frame draws a workload with when it lies between two game
// frames: the lists the interpolation stages fill from the recorded ones, and
// the GPU buffers they and frame matching upload into.
#include <cstdint>
#include <vector>

#include "buffer_uploader.h"
#include "matrix.h"
#include "texture_tile.h"

namespace Vexa {

// The inspector's free camera: while enabled it replaces the view and
// projection of the perspective projections of one camera group.
struct InspectorCamera {
    bool enabled = false;
    uint32_t groupIndex = 0;
    Float4x4 view = Float4x4::identity();
    Float4x4 projection = Float4x4::identity();
};

struct InterpolatedLookAt {
    float x[3];
    float y[3];
};
static_assert(sizeof(InterpolatedLookAt) == 24);

struct InterpolatedLists {
    std::vector<GpuTile> tiles;
    std::vector<InterpolatedLookAt> lookAts;
    std::vector<Float4x4> worldTransforms;          // at the output frame's weight
    std::vector<Float4x4> previousWorldTransforms;  // at the weight of the frame before it
    std::vector<Float4x4> normalTransforms;         // inverse-transpose of the first
    std::vector<Float4x4> viewTransforms;
    std::vector<Float4x4> projectionTransforms;
    std::vector<Float4x4> viewProjTransforms;
    std::vector<Float4x4> previousViewTransforms;
    std::vector<Float4x4> previousProjectionTransforms;
    std::vector<Float4x4> previousViewProjTransforms;

    UploadTarget tileBuffer;
    UploadTarget lookAtBuffer;
    UploadTarget worldBuffer;
    UploadTarget previousWorldBuffer;
    UploadTarget normalBuffer;
    UploadTarget viewProjBuffer;
    // Matching's per-vertex deltas of transforms whose vertices changed.
    UploadTarget positionDeltaBuffer;
    UploadTarget texcoordDeltaBuffer;
};

}  // namespace Vexa
