#pragma once
// Turns a workload's RSP vertices into the screen positions, texture
// coordinates and colours that the raster draws read, on the GPU: the vertex
// pass transforms and lights the vertices appended since the last job (mixing
// the previous and the current frame by two weights), then the modify pass
// writes single vertices' screen positions from the modify entries.
//
// A job is `setupJob` (fixes the range, writes the descriptor sets) followed by
// `recordJob`; a new setup rewrites the sets, so it must not run while the GPU
// may still execute the previous job.
#include <cstdint>
#include <memory>

#include "descriptor_sets.h"
#include "workload.h"

namespace Vexa {

class CommandWorker;
class ShaderLibrary;

// Lists an output frame transforms its vertices with in place of the ones the
// interpreter recorded (frame matching's vertex deltas and the interpolation
// stages' outputs when they were refreshed); a null member keeps the
// workload's own buffer.
struct VertexPassSources {
    const UploadTarget* positionDeltas = nullptr;  // matching's, read through their first view
    const UploadTarget* texcoordDeltas = nullptr;
    const UploadTarget* viewProjTransforms = nullptr;
    const UploadTarget* worldTransforms = nullptr;
    const UploadTarget* lookAts = nullptr;
};

class GpuVertexProcessor {
public:
    explicit GpuVertexProcessor(vorne::RenderDevice* device);
    ~GpuVertexProcessor();
    GpuVertexProcessor(const GpuVertexProcessor&) = delete;
    GpuVertexProcessor& operator=(const GpuVertexProcessor&) = delete;

    // Takes the vertices from output buffer 0's cursor to the workload's
    // vertex count and moves the screen cursors past them. The output buffers
    // must already hold every vertex (`Workload::growOutputBuffers`).
    void setupJob(Workload& workload, float prevFrameWeight, float curFrameWeight,
                  const VertexPassSources& sources = VertexPassSources());
    // Records the two passes into the worker's list; a pass with nothing to
    // do records nothing.
    void recordJob(CommandWorker* worker, const ShaderLibrary& library,
                   const std::array<VertexOutputBuffer, Workload::kOutputBufferCount>& outputBuffers) const;

    // The vertex pass's push constants, byte for byte ("RSPProcessCB").
    uint32_t vertexStart = 0;
    uint32_t vertexCount = 0;
    float prevFrameWeight = 0.0f;
    float curFrameWeight = 1.0f;
    // The modify pass's push constant ("RSPModifyCB").
    uint32_t modifyCount = 0;

private:
    std::unique_ptr<VertexProcessorInputDescriptorSet> inputSet_;
    std::unique_ptr<VertexProcessorOutputDescriptorSet> outputSet_;
};

}  // namespace Vexa
