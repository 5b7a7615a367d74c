#pragma once
// One output frame of a workload: the interpolation stages, the render targets
// of every framebuffer pair, the recording of the pairs and the frame's
// uploads, submitted on the workload worker and timed on the GPU.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "interpolation_stages.h"
#include "profiling_timer.h"
#include "vertex_interpolation_job.h"
#include "workload_queue.h"

namespace vorne {
class RenderQueryPool;
}

namespace Vexa {

class GpuVertexProcessor;
struct SharedFrameState;

// The targets one pair draws into, as `prepareFramebufferPairTargets` chose them.
struct PairTargets {
    Framebuffer* colorFramebuffer = nullptr;
    Framebuffer* depthFramebuffer = nullptr;
    RenderTarget* colorTarget = nullptr;
    RenderTarget* depthTarget = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t targetWidth = 0;
    uint32_t targetHeight = 0;
    float resolutionScale[2] = {1.0f, 1.0f};
    uint32_t downsampleMultiplier = 1;
    uint32_t targetNumber = 0;  // the interpolation target's number when it is one
};

// What one output frame asks of the framebuffer renderer, the GPU vertex
// processor and the texture cache.
class FrameServices {
public:
    virtual ~FrameServices() = default;
    // The GPU vertex processor's job over the workload's vertices.
    virtual void setupVertexJob(Workload& workload, float previousWeight, float weight) = 0;
    // The vertex processor's per-vertex inputs that the vertex interpolation
    // reads (positions, normals, world-transform indices); null ones are not bound.
    virtual void vertexInputs(Workload& workload, VertexInterpolationJobContext& context) = 0;
    // The pair's framebuffers back to their newest stored contents.
    virtual void resetStorageToLatest(Framebuffer& framebuffer) = 0;
    // Grows a target; true when its textures were made again.
    virtual bool resizeTarget(RenderTarget& target, uint32_t width, uint32_t height) = 0;
    virtual void setupResolveTarget(RenderTarget& target, uint32_t width, uint32_t height) = 0;
    // The whole-pixel target size of a framebuffer at a scale (the scale may be adjusted).
    virtual void computeTargetSize(uint32_t width, uint32_t height, float scale[2], uint32_t& targetWidth,
                                   uint32_t& targetHeight) = 0;
    virtual void prepareOperations(const std::vector<FramebufferOperation>& operations) = 0;
    virtual void incrementTextureLock() = 0;
    virtual void decrementTextureLock() = 0;
    virtual void copyTextureCacheState() = 0;
    virtual void clearTexturePoolUsage() = 0;
    virtual void resetOperationCount() = 0;
    virtual void resetFrame(bool ubershadersVisible, float renderScale) = 0;
    // Records one pair's draws; `drawLimit` draws may still be drawn.
    virtual void prepareFramebufferPair(uint32_t pairIndex, const FramebufferPair& pair, const PairTargets& targets,
                                        const OutputFrame& frame, bool ubershadersOnly, uint32_t& drawLimit) = 0;
    // The draws' texture records, uploaded through the third uploader; false when there are none.
    virtual bool prepareDrawTextures(Workload& workload) = 0;
    virtual void submitBufferUploads() = 0;
    // Records the copies of the frame's uploaders, then the vertex
    // interpolation (null: none this frame).
    virtual void recordUploads(const std::vector<BufferUploader*>& uploaders, VertexInterpolationJob* vertexInterpolation,
                               Workload& workload) = 0;
    virtual void recordOperations(const std::vector<FramebufferOperation>& operations) = 0;
    // Brings the pair's targets up to date (clears, copies between colour and depth, RDRAM rows).
    virtual void updateTargets(const FramebufferPair& pair, const PairTargets& targets) = 0;
    virtual void recordFramebufferPair(uint32_t pairIndex) = 0;
    virtual void resolveInto(RenderTarget& interpolationTarget, RenderTarget& colorTarget) = 0;
    // Returns once the uploaders of the last `recordUploads` copied their data.
    virtual void waitForUploaders() = 0;
    virtual void nextFrame() = 0;
    virtual void releaseDummyTargets() = 0;
};

// What the frame renderer works with. The worker, the library and the
// uploaders may be null: nothing is then uploaded or submitted.
struct FrameRendererParts {
    SharedFrameState* shared = nullptr;
    WorkloadSlots* workloads = nullptr;  // the queue's slots the game frames are built from
    CommandWorker* worker = nullptr;
    ShaderLibrary* library = nullptr;
    BufferUploader* matchingUploader = nullptr;  // matching's vertex deltas
    BufferUploader* textureUploader = nullptr;   // the draws' texture records
    RenderWorkloadQueue* queue = nullptr;
};

class WorkloadFrameRenderer final : public FrameProcessing {
public:
    WorkloadFrameRenderer(const FrameRendererParts& parts, std::unique_ptr<FrameServices> services);
    ~WorkloadFrameRenderer() override;

    // Rebuilds game frame `record` from the one workload slot.
    void setWorkloads(uint32_t record, uint32_t workloadIndex) override;
    MatchResult match(uint32_t currentRecord, uint32_t previousRecord) override;
    void processWorkload(const OutputFrame& frame) override;
    void dispatchIdle() override;
    // The resolve target and the renderer's placeholder targets go.
    void releaseDummyTargets() override;

    // Chooses the framebuffers and targets of pair `k`; false for a pair that drew nothing.
    bool prepareFramebufferPairTargets(const Workload& workload, uint32_t k, const OutputFrame& frame, PairTargets& targets);

    InterpolationStages& stages() { return stages_; }

    ProfilingTimer cpuTimer{120};  // "Renderer (CPU)"
    ProfilingTimer gpuTimer{120};  // "Renderer (GPU)"

private:
    // Runs the stages this output frame needs; their uploaders join `uploads`.
    void interpolate(const OutputFrame& frame, std::vector<BufferUploader*>& uploads);
    void prepareVertexInterpolation(Workload& workload, const OutputFrame& frame);
    void submit(Workload& workload, const OutputFrame& frame, uint32_t pairLimit,
                const std::vector<std::pair<uint32_t, PairTargets>>& prepared, const std::vector<BufferUploader*>& uploads,
                bool previousMatched);

    FrameRendererParts parts_;
    SharedFrameState* shared_;
    CommandWorker* worker_;
    std::unique_ptr<FrameServices> services_;
    RenderWorkloadQueue* queue_;
    std::unique_ptr<vorne::RenderQueryPool> queryPool_;
    std::unique_ptr<RenderTarget> resolveTarget_;
    GameFrame gameFrames_[2];
    InterpolationStages stages_;
    std::unique_ptr<VertexInterpolationJob> vertexInterpolation_;
};

// The program's framebuffer-renderer services until those are wired: the
// framebuffers' storage is reset, the frame's uploads are recorded and waited
// for, and (given the shader library) the GPU vertex processor transforms the
// workload's uploaded vertices after the copies. Targets only keep their sizes
// and pairs record no draws. The vertex interpolation is not recorded yet.
class ProgramFrameServices : public FrameServices {
public:
    // Without a worker or a library no vertex job is set up.
    explicit ProgramFrameServices(CommandWorker* worker, const ShaderLibrary* library = nullptr);
    ~ProgramFrameServices() override;
    void setupVertexJob(Workload& workload, float previousWeight, float weight) override;
    void vertexInputs(Workload&, VertexInterpolationJobContext&) override {}
    void resetStorageToLatest(Framebuffer& framebuffer) override;
    bool resizeTarget(RenderTarget& target, uint32_t width, uint32_t height) override;
    void setupResolveTarget(RenderTarget& target, uint32_t width, uint32_t height) override;
    void computeTargetSize(uint32_t width, uint32_t height, float scale[2], uint32_t& targetWidth,
                           uint32_t& targetHeight) override;
    void prepareOperations(const std::vector<FramebufferOperation>&) override {}
    void incrementTextureLock() override {}
    void decrementTextureLock() override {}
    void copyTextureCacheState() override {}
    void clearTexturePoolUsage() override {}
    void resetOperationCount() override {}
    void resetFrame(bool, float) override {}
    void prepareFramebufferPair(uint32_t, const FramebufferPair&, const PairTargets&, const OutputFrame&, bool,
                                uint32_t&) override {}
    bool prepareDrawTextures(Workload&) override { return false; }
    void submitBufferUploads() override {}
    void recordUploads(const std::vector<BufferUploader*>& uploaders, VertexInterpolationJob* vertexInterpolation,
                       Workload& workload) override;
    void recordOperations(const std::vector<FramebufferOperation>&) override {}
    void updateTargets(const FramebufferPair&, const PairTargets&) override {}
    void recordFramebufferPair(uint32_t) override {}
    void resolveInto(RenderTarget&, RenderTarget&) override {}
    void waitForUploaders() override;
    void nextFrame() override {}
    void releaseDummyTargets() override {}

private:
    CommandWorker* worker_;
    const ShaderLibrary* library_;
    std::unique_ptr<GpuVertexProcessor> vertexProcessor_;
    bool vertexJobReady_ = false;
    std::vector<BufferUploader*> uploaders_;
};

}  // namespace Vexa
