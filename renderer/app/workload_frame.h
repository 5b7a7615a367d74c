#pragma once
// One output frame of a workload: the interpolation stages, the render targets
// of every framebuffer pair, the recording of the pairs and the frame's
// uploads, submitted on the workload worker and timed on the GPU.
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "gpu_vertex_processor.h"
#include "interpolation_stages.h"
#include "profiling_timer.h"
#include "vertex_interpolation_job.h"
#include "workload_queue.h"

namespace vorne {
class RenderQueryPool;
}

namespace Vexa {

class FramebufferRenderer;
class ShaderCache;
class TextureCache;
struct SharedFrameState;

// The targets one pair draws into, as `prepareFramebufferPairTargets` chose them.
struct PairTargets {
    Framebuffer* colorFramebuffer = nullptr;
    Framebuffer* depthFramebuffer = nullptr;
    RenderTarget* colorTarget = nullptr;
    RenderTarget* depthTarget = nullptr;
    // The framebuffer objects binding the two targets: the depth key is empty
    // for a pair drawn with the shared resolve target, and the tag is the
    // target number, so that a loaned interpolation target gets objects of its own.
    FramebufferObjectKey objectKey;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t targetWidth = 0;
    uint32_t targetHeight = 0;
    float resolutionScale[2] = {1.0f, 1.0f};
    uint32_t downsampleMultiplier = 1;
    uint32_t targetNumber = 0;  // the interpolation target's number when it is one
};

// The buffers one output frame draws with where frame matching or the
// interpolation stages refreshed them; null members keep the workload's
// recorded buffers.
struct FrameSources {
    VertexPassSources vertexPass;
    const UploadTarget* rdpTiles = nullptr;
};

// What one output frame asks of the framebuffer renderer, the GPU vertex
// processor, the framebuffer operations and the texture cache.
class FrameServices {
public:
    virtual ~FrameServices() = default;
    // The GPU vertex processor's job over the workload's vertices, reading the
    // deltas, transforms and look-ats from `sources` where given.
    virtual void setupVertexJob(Workload& workload, float previousWeight, float weight,
                                const VertexPassSources& sources) = 0;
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
    // The CPU side of the operations' tile copies at `scale`; targets they grow join `resized`.
    virtual void prepareOperations(const std::vector<FramebufferOperation>& operations, const float scale[2],
                                   std::unordered_set<RenderTarget*>& resized) = 0;
    virtual void incrementTextureLock() = 0;
    virtual void decrementTextureLock() = 0;
    virtual void copyTextureCacheState() = 0;
    virtual void clearTexturePoolUsage() = 0;
    virtual void resetOperationCount() = 0;
    virtual void resetFrame(bool ubershadersVisible, float renderScale) = 0;
    // Prepares one pair's draws; `drawLimit` draws may still be drawn, and it
    // goes down by those prepared.
    virtual void prepareFramebufferPair(uint32_t pairIndex, const FramebufferPair& pair, const PairTargets& targets,
                                        const OutputFrame& frame, bool ubershadersOnly, uint32_t& drawLimit) = 0;
    // The draws' texture records, uploaded through the third uploader; false when there are none.
    virtual bool prepareDrawTextures(Workload& workload) = 0;
    // The renderer's own uploads and descriptor sets; `rdpTiles` in place of
    // the recorded tiles when given.
    virtual void submitBufferUploads(Workload& workload, const UploadTarget* rdpTiles) = 0;
    // Records the copies of the frame's uploaders, the vertex job, then the
    // vertex interpolation (null: none this frame).
    virtual void recordUploads(const std::vector<BufferUploader*>& uploaders, VertexInterpolationJob* vertexInterpolation,
                               Workload& workload) = 0;
    // Records pair `pairIndex`'s operations against the workload's RDRAM snapshots.
    virtual void recordOperations(Workload& workload, uint32_t pairIndex,
                                  const std::vector<FramebufferOperation>& operations) = 0;
    // Brings the pair's targets up to date (clears, copies between colour and
    // depth, RDRAM rows from the workload's snapshots).
    virtual void updateTargets(Workload& workload, uint32_t pairIndex, const PairTargets& targets) = 0;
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
    // The workload thread's framebuffer objects; a grown target loses its own.
    FramebufferObjectCache* objectCache = nullptr;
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
    // Returns the workload's buffers the stages refreshed for this frame.
    FrameSources interpolate(const OutputFrame& frame, std::vector<BufferUploader*>& uploads);
    void prepareVertexInterpolation(Workload& workload, const OutputFrame& frame, const VertexPassSources& sources);
    void submit(Workload& workload, const OutputFrame& frame, uint32_t pairLimit,
                const std::vector<std::pair<uint32_t, PairTargets>>& prepared, const std::vector<BufferUploader*>& uploads,
                const FrameSources& sources, bool previousMatched);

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

// What the program's services render with on the workload thread. Only the
// worker is needed; without the library nothing is recorded but the uploads,
// without the shader cache's ubershader no pair is prepared or recorded.
struct FrameServiceParts {
    CommandWorker* worker = nullptr;
    const ShaderLibrary* library = nullptr;
    ShaderCache* shaderCache = nullptr;
    TextureCache* textureCache = nullptr;
    SharedFrameState* shared = nullptr;  // its framebuffer manager and render targets
    FramebufferObjectCache* objectCache = nullptr;
    BufferUploader* textureUploader = nullptr;  // the draws' texture records
};

// The program's services: the workload thread's own framebuffer renderer and
// GPU vertex processor (never the interpreter's), the shared frame state's
// framebuffer manager and render targets, the texture cache, recording on the
// workload worker. Pair preparation is the renderer's: each prepared pair
// takes the draws it prepared off the frame's draw limit.
class ProgramFrameServices : public FrameServices {
public:
    explicit ProgramFrameServices(const FrameServiceParts& parts);
    ~ProgramFrameServices() override;
    void setupVertexJob(Workload& workload, float previousWeight, float weight, const VertexPassSources& sources) override;
    void vertexInputs(Workload& workload, VertexInterpolationJobContext& context) override;
    void resetStorageToLatest(Framebuffer& framebuffer) override;
    bool resizeTarget(RenderTarget& target, uint32_t width, uint32_t height) override;
    void setupResolveTarget(RenderTarget& target, uint32_t width, uint32_t height) override;
    void computeTargetSize(uint32_t width, uint32_t height, float scale[2], uint32_t& targetWidth,
                           uint32_t& targetHeight) override;
    void prepareOperations(const std::vector<FramebufferOperation>& operations, const float scale[2],
                           std::unordered_set<RenderTarget*>& resized) override;
    void incrementTextureLock() override;
    void decrementTextureLock() override;
    void copyTextureCacheState() override;
    void clearTexturePoolUsage() override;
    void resetOperationCount() override;
    void resetFrame(bool ubershadersVisible, float renderScale) override;
    void prepareFramebufferPair(uint32_t pairIndex, const FramebufferPair& pair, const PairTargets& targets,
                                const OutputFrame& frame, bool ubershadersOnly, uint32_t& drawLimit) override;
    bool prepareDrawTextures(Workload& workload) override;
    void submitBufferUploads(Workload& workload, const UploadTarget* rdpTiles) override;
    void recordUploads(const std::vector<BufferUploader*>& uploaders, VertexInterpolationJob* vertexInterpolation,
                       Workload& workload) override;
    void recordOperations(Workload& workload, uint32_t pairIndex,
                          const std::vector<FramebufferOperation>& operations) override;
    void updateTargets(Workload& workload, uint32_t pairIndex, const PairTargets& targets) override;
    void recordFramebufferPair(uint32_t pairIndex) override;
    void resolveInto(RenderTarget& interpolationTarget, RenderTarget& colorTarget) override;
    void waitForUploaders() override;
    void nextFrame() override;
    void releaseDummyTargets() override;

    // The renderer this thread records with (made on first use; null without
    // the worker, the library or the shader cache's ubershader).
    FramebufferRenderer* renderer();
    const GpuVertexProcessor* vertexProcessor() const { return vertexJobReady_ ? vertexProcessor_.get() : nullptr; }

private:
    bool gpu() const { return parts_.worker != nullptr && parts_.library != nullptr; }
    // Brings one target up to date before its pair draws.
    void updateTarget(Workload& workload, uint32_t version, Framebuffer& framebuffer, RenderTarget& target, uint32_t kind,
                      bool clears, uint8_t format);

    FrameServiceParts parts_;
    std::unique_ptr<FramebufferRenderer> renderer_;
    uint32_t frameCount_ = 0;  // carried over to a renderer made again
    std::unique_ptr<GpuVertexProcessor> vertexProcessor_;
    bool vertexJobReady_ = false;
    bool worldJobReady_ = false;  // every buffer the vertex interpolation reads and writes exists
    // The renderer's prepared-pair number of each pair of this frame (-1: not prepared).
    std::vector<int32_t> preparedIndices_;
    std::vector<BufferUploader*> uploaders_;
};

}  // namespace Vexa
