#pragma once
// The compute pass that moves a workload's vertices to an output frame's
// weight: each vertex goes back along its position delta, is transformed with
// the interpolated world transform (its normal with the normal matrix), and
// gets a motion vector against the frame before.
#include <cstdint>

#include "buffer_uploader.h"
#include "descriptor_sets.h"

namespace Vexa {

class CommandWorker;
class ShaderLibrary;

// The program's push constants.
struct RSPWorldCB {
    uint32_t vertexStart;
    uint32_t vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
};
static_assert(sizeof(RSPWorldCB) == 16);

// The GPU vertex processor's three output lists (positions, normals, motion
// vectors; 16 bytes per vertex) and how far the jobs of this frame filled them.
struct VertexOutputLists {
    vorne::RenderBuffer* positions = nullptr;
    vorne::RenderBuffer* normals = nullptr;
    vorne::RenderBuffer* velocities = nullptr;
    uint64_t byteOffsets[3] = {};
};

struct VertexInterpolationJobContext {
    CommandWorker* worker = nullptr;
    uint32_t vertexCount = 0;  // of the workload
    // The workload's per-vertex inputs, each read through its first formatted
    // view (the normals through `normalView`): positions and their deltas
    // (three floats), normals (four signed bytes; optional) and
    // world-transform indices (16 bits).
    const UploadTarget* positions = nullptr;
    const UploadTarget* positionDeltas = nullptr;
    const UploadTarget* normals = nullptr;
    uint32_t normalView = 0;
    const UploadTarget* worldIndices = nullptr;
    // The world-transform stage's lists (64-byte matrices).
    const UploadTarget* world = nullptr;
    const UploadTarget* normalMatrices = nullptr;
    const UploadTarget* previousWorld = nullptr;
    VertexOutputLists* outputs = nullptr;
    float weight = 1.0f;
    float previousWeight = 0.0f;
};

class VertexInterpolationJob {
public:
    explicit VertexInterpolationJob(vorne::RenderDevice* device);

    // Takes the vertices from the processor's first output offset on, moves
    // the three offsets past them and binds the buffers.
    void prepare(const VertexInterpolationJobContext& context);
    // Records the dispatch of the last prepared job (nothing without vertices).
    void record(CommandWorker* worker, const ShaderLibrary& library, const VertexOutputLists& outputs);

    const RSPWorldCB& job() const { return job_; }

private:
    RSPWorldCB job_{};
    VertexInterpolationDescriptorSet set_;
};

}  // namespace Vexa
