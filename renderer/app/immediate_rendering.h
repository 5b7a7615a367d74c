#pragma once
// Rendering a frame's framebuffer pairs at once, on the interpreter's thread
// inside the full sync, so that the game can read back what it drew: the
// pairs' framebuffers and render targets are fetched and sized, each group of
// pairs is recorded with its operations, uploads and target updates, submitted
// and waited for, and the rendered rows are written back into RDRAM.
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "interpreter_state.h"
#include "render_target_manager.h"

namespace Vexa {

// The buffer uploaders of one group: the draw-call records, then the state's
// two others (the frame's draw data and its vertices).
enum class GroupUploader : uint32_t { DrawCalls, DrawData, Vertices };

// One pair's part in its group.
struct ImmediatePair {
    Framebuffer* colorFramebuffer = nullptr;
    Framebuffer* depthFramebuffer = nullptr;  // null: the pair draws no depth image
    RenderTarget* colorTarget = nullptr;
    RenderTarget* depthTarget = nullptr;  // the renderer's own when there is no depth image
    FramebufferObjectKey objectKey;
    uint32_t colorWidth = 0;
    uint32_t depthWidth = 0;  // 0: no depth rows
    uint32_t height = 0;
    uint32_t colorTop = 0;
    uint32_t colorBottom = 0;
    uint32_t depthTop = 0;
    uint32_t depthBottom = 0;
    uint32_t targetWidth = 0;
    uint32_t targetHeight = 0;
};

// What rendering at once asks of the framebuffer renderer, the framebuffer
// operations, the render targets and their framebuffer objects, the texture
// cache and the framebuffer worker.
class ImmediateServices {
public:
    virtual ~ImmediateServices() = default;

    // The frame: the texture cache keeps evicted textures while it is recorded.
    virtual void lockTextures() = 0;
    virtual void unlockTextures() = 0;
    virtual void clearTexturePoolUsage() = 0;
    virtual void beginCommandList() = 0;
    virtual void resetFrame(float renderScale) = 0;
    virtual void nextFramebufferPair() = 0;

    // Targets. `resizeTarget` is true when the target grew (its textures were made again).
    virtual void resetStorageToLatest(Framebuffer& framebuffer) = 0;
    virtual bool resizeTarget(RenderTarget& target, uint32_t width, uint32_t height) = 0;
    virtual void setupDepth(RenderTarget& target, uint32_t width, uint32_t height) = 0;
    virtual void eraseFramebufferObjects(RenderTarget& target) = 0;
    virtual void clearColor(RenderTarget& target) = 0;
    virtual void clearDepth(RenderTarget& target) = 0;
    virtual void copyFromTarget(RenderTarget& destination, RenderTarget& source, uint32_t x, uint32_t y, uint32_t width,
                                uint32_t height) = 0;
    // Draws `rows` rows of the framebuffer's RDRAM from `firstRow` into the
    // target, through the frame's RDRAM snapshot at `version`.
    virtual void uploadRows(Workload& workload, Framebuffer& framebuffer, RenderTarget& target, uint32_t kind,
                            uint8_t format, uint32_t version, uint32_t firstRow, uint32_t rows) = 0;

    // Framebuffer operations carried by the pairs.
    virtual void resetOperationCount() = 0;
    virtual void prepareOperations(const std::vector<FramebufferOperation>& operations,
                                   std::unordered_set<RenderTarget*>& resized) = 0;
    // Records them against the frame's RDRAM snapshot at `version`.
    virtual void recordOperations(Workload& workload, uint32_t version,
                                  const std::vector<FramebufferOperation>& operations) = 0;

    // Recording and submission.
    virtual void recordFramebufferPair(Workload& workload, uint32_t pairIndex, const ImmediatePair& pair) = 0;
    // Waits for the texture cache's uploads and takes its state for the draws.
    virtual void waitForTextureUploads() = 0;
    virtual void prepareDrawTextures(Workload& workload, uint32_t firstDraw, uint32_t endDraw) = 0;
    virtual void submitDrawCalls(Workload& workload, uint32_t firstDraw, uint32_t endDraw) = 0;
    virtual void submitBufferUploads(Workload& workload) = 0;
    virtual void recordUploads(Workload& workload, const std::vector<GroupUploader>& uploaders, bool vertexProcessing) = 0;
    virtual void recordTargetBarriers(uint32_t counter) = 0;
    virtual void recordReadback(Framebuffer& framebuffer, RenderTarget& target, uint32_t width, uint32_t firstRow,
                                uint32_t endRow, uint8_t format, uint32_t counter) = 0;
    // Ends the list, waits for the uploaders, executes the list and waits for it.
    virtual void submitAndWait() = 0;
    // Writes rows [firstRow, endRow) of the framebuffer's last readback into
    // RDRAM (`destination` is RDRAM at its address, `destinationBytes` long).
    virtual void writeReadback(Framebuffer& framebuffer, uint8_t* destination, size_t destinationBytes, uint32_t width,
                               uint32_t firstRow, uint32_t endRow) = 0;
};

class ImmediatePairRenderer final : public ImmediateRenderer {
public:
    ImmediatePairRenderer(InterpreterState& state, std::unique_ptr<ImmediateServices> services);
    ~ImmediatePairRenderer() override;

    void beginFrame(Workload& workload) override;
    void restartFrame() override;
    void renderPairsUpTo(uint32_t last) override;
    void endFrame() override;

    // Whether pair `index` takes part; fetches its framebuffers and rows.
    bool prepareFramebuffers(uint32_t index);
    // As prepareFramebuffers, then its render targets and their size.
    bool prepareTargets(uint32_t index);
    // Aligns depth targets to their colour targets (when asked) and drops the
    // framebuffer objects of every target resized since the last flush.
    void flushResizedTargets(bool alignPairs);

    const ImmediatePair& pair(uint32_t index) const { return pairs_[index]; }

private:
    void startFrame();
    // Brings a target up to date before its pair draws; true when RDRAM rows were drawn into it.
    bool updateTarget(Framebuffer& framebuffer, RenderTarget& target, uint32_t kind, bool clears, uint8_t format,
                      uint32_t version);
    void writeBack(Framebuffer& framebuffer, uint32_t width, uint32_t firstRow, uint32_t endRow);

    InterpreterState& state_;
    std::unique_ptr<ImmediateServices> services_;
    Workload* workload_ = nullptr;
    std::vector<ImmediatePair> pairs_;
    uint32_t renderedPairs_ = 0;
    bool renderToRAMActive_ = false;
    uint32_t uploadedDrawCalls_ = 0;
    uint32_t drawCallCount_ = 0;
    bool uploadersAdded_ = false;
    uint32_t barrierCounter_ = 0;
    uint32_t readbackCounter_ = 0;
};

// The program's services over the interpreter state's worker, shader library,
// texture cache, framebuffer operations, render targets, framebuffer renderer
// and vertex processor.
std::unique_ptr<ImmediateServices> makeImmediateServices(InterpreterState& state);

}  // namespace Vexa
