#pragma once
// One output frame of a workload: the interpolation stages, the render targets
// of every framebuffer pair, the recording of the pairs and the frame's
// uploads, submitted on the workload worker and timed on the GPU.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "profiling_timer.h"
#include "workload_queue.h"

namespace vorne {
class RenderQueryPool;
}

namespace Vexa {

struct SharedFrameState;

// The stages that move this output frame's records between the previous and
// the current game frame.
enum class InterpolationStage : uint32_t { Projection, WorldTransform, Tile, LookAt };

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
// processing, the interpolation stages and the texture cache.
class FrameServices {
public:
    virtual ~FrameServices() = default;
    // The game-frame records: matched with the frame before, drawn with the free camera.
    virtual bool isMatched(uint32_t gameFrame) = 0;
    virtual bool usesFreeCamera(uint32_t gameFrame) = 0;
    // Runs one stage; its uploader joins the frame's uploads.
    virtual void runInterpolation(InterpolationStage stage, const OutputFrame& frame) = 0;
    virtual void setupVertexJob(Workload& workload, float previousWeight, float weight) = 0;
    virtual void prepareVertexInterpolation(Workload& workload, const OutputFrame& frame) = 0;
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
    virtual void recordUploads(bool withVertexInterpolation) = 0;
    virtual void recordOperations(const std::vector<FramebufferOperation>& operations) = 0;
    // Brings the pair's targets up to date (clears, copies between colour and depth, RDRAM rows).
    virtual void updateTargets(const FramebufferPair& pair, const PairTargets& targets) = 0;
    virtual void recordFramebufferPair(uint32_t pairIndex) = 0;
    virtual void resolveInto(RenderTarget& interpolationTarget, RenderTarget& colorTarget) = 0;
    virtual void waitForUploaders() = 0;
    virtual void nextFrame() = 0;
    virtual void releaseDummyTargets() = 0;
};

class WorkloadFrameRenderer final : public FrameProcessing {
public:
    // `worker` and `library` may be null (nothing is submitted then).
    WorkloadFrameRenderer(SharedFrameState* shared, CommandWorker* worker, ShaderLibrary* library,
                          std::unique_ptr<FrameServices> services, RenderWorkloadQueue* queue = nullptr);
    ~WorkloadFrameRenderer() override;

    void setWorkloads(uint32_t record, uint32_t workloadIndex) override;
    MatchResult match(uint32_t currentRecord, uint32_t previousRecord) override;
    void processWorkload(const OutputFrame& frame) override;
    void dispatchIdle() override;
    // The resolve target and the renderer's placeholder targets go.
    void releaseDummyTargets() override;

    // Chooses the framebuffers and targets of pair `k`; false for a pair that drew nothing.
    bool prepareFramebufferPairTargets(const Workload& workload, uint32_t k, const OutputFrame& frame,
                                       PairTargets& targets);

    ProfilingTimer cpuTimer{120};  // "Renderer (CPU)"
    ProfilingTimer gpuTimer{120};  // "Renderer (GPU)"

private:
    void submit(const Workload& workload, const OutputFrame& frame, uint32_t pairLimit,
                const std::vector<std::pair<uint32_t, PairTargets>>& prepared);

    SharedFrameState* shared_;
    CommandWorker* worker_;
    ShaderLibrary* library_;
    std::unique_ptr<FrameServices> services_;
    RenderWorkloadQueue* queue_;
    std::unique_ptr<vorne::RenderQueryPool> queryPool_;
    std::unique_ptr<RenderTarget> resolveTarget_;
};

// The program's stand-ins until the framebuffer renderer and the vertex
// processing exist: they accept every call and draw nothing.
std::unique_ptr<FrameServices> makeIdleFrameServices();

} // namespace Vexa
