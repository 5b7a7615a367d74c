#pragma once
// The generic raster pipelines: one vertex and one pixel program that read each
// draw's render parameters at run time, so they can draw anything while the
// specialised pipelines are still being compiled. What a program cannot change
// by itself (depth test, depth write, coverage-wrap alpha) is covered by eight
// pipelines, one per combination, compiled on background threads while the
// renderer starts. Also the three post-blend pipelines of the extra passes and
// the pipeline layout that every raster pipeline shares.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "raster_pipeline.h"
#include "vorne/render_interface.h"

namespace Vexa {

class ShaderLibrary;

class RasterUbershader {
public:
    static constexpr uint32_t PipelineCount = 8;
    static constexpr uint32_t MaxThreads = 8;

    // Builds the programs, the layout and the post-blend pipelines, and starts
    // the pre-compile threads (`threadCount` taken within 1 to 8). A shader
    // format without embedded programs, or no device or library, leaves the
    // object empty. Throws std::system_error when a thread cannot start, after
    // joining those that did.
    RasterUbershader(vorne::RenderDevice* device, vorne::RenderShaderFormat shaderFormat,
                     const vorne::RenderMultisampling& multisampling, const ShaderLibrary* library, uint32_t threadCount);
    ~RasterUbershader();
    RasterUbershader(const RasterUbershader&) = delete;
    RasterUbershader& operator=(const RasterUbershader&) = delete;

    static uint32_t pipelineSlot(bool depthTest, bool depthWrite, bool coverageWrapAlpha) {
        return uint32_t(depthTest) | uint32_t(depthWrite) << 1 | uint32_t(coverageWrapAlpha) << 2;
    }
    // The pipeline slots each pre-compile thread builds, in order: the eight
    // slots dealt round-robin over min(threadCount, 8) threads (0 taken as 1).
    static std::vector<std::vector<uint32_t>> jobSlots(uint32_t threadCount);

    // Valid once `stopThreads` has returned.
    vorne::RenderPipeline* getPipeline(bool depthTest, bool depthWrite, bool coverageWrapAlpha) const {
        return pipelines[pipelineSlot(depthTest, depthWrite, coverageWrapAlpha)].get();
    }
    // Waits for the pre-compile threads and releases what only they needed;
    // afterwards every pipeline exists. Later calls return at once.
    void stopThreads();

    std::unique_ptr<vorne::RenderPipeline> pipelines[PipelineCount];
    std::unique_ptr<vorne::RenderPipeline> postBlendAddPipeline;
    std::unique_ptr<vorne::RenderPipeline> postBlendSubtractPipeline;
    std::unique_ptr<vorne::RenderPipeline> postBlendSubtractAltPipeline;
    std::mutex pipelineMutex;
    std::condition_variable pipelineReady;
    bool stopped = false;
    std::unique_ptr<vorne::RenderPipelineLayout> pipelineLayout;
    std::vector<std::vector<RasterPipelineSetup>> jobLists;
    std::vector<std::thread> threads;
    std::unique_ptr<vorne::RenderShader> vertexShader;
    std::unique_ptr<vorne::RenderShader> pixelShader;

private:
    void pipelineThread(uint32_t index);

    bool firstPipelineDone_ = false;  // under pipelineMutex
};

// The description of a post-blend pipeline: the setup's layout, programs,
// multisampling and colour format, no depth, and the target blended with
// colour ONE, ONE under `operation` while alpha is kept.
vorne::RenderGraphicsPipelineDesc describePostBlendPipeline(const RasterPipelineSetup& setup,
                                                            vorne::RenderBlendOperation operation);

}  // namespace Vexa
