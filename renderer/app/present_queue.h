#pragma once
// The present thread: it shows each screen update's record in the window. It
// picks the framebuffer the VI points at (or a newer one the VI showed
// recently), shows the output frames the workload thread rendered for it,
// lets the UI and the inspector draw on top, paces the presents to the target
// rate, and keeps the swap chain sized and its refresh rate published.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "profiling_timer.h"
#include "services.h"

struct FrameGeneratorState;

namespace Vexa {

class VIOutput;

// What the output draw needs for one frame: the game's image (may be null)
// scaled into the swap-chain image under the current settings.
struct OutputDrawContext {
    vorne::RenderDevice* device = nullptr;
    vorne::RenderCommandList* commandList = nullptr;
    vorne::RenderTexture* texture = nullptr;
    vorne::RenderSwapChain* swapChain = nullptr;
    // The size of the image drawn into: the swap chain's unless given.
    uint32_t outputWidth = 0;
    uint32_t outputHeight = 0;
    ShaderLibrary* shaderLibrary = nullptr;
    float scale[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    uint32_t downsampleFactor = 1;
    uint32_t textureWidth = 0;
    uint32_t textureHeight = 0;
    uint32_t filtering = 0;  // 0 nearest, 1 linear, 2 pixel scaling
    const VI* vi = nullptr;
    const RenderTarget* sourceTarget = nullptr;  // where `texture` comes from
    bool removeBlackBorders = false;
    bool fill = false;
    bool hybridDimming = false;
};

class RenderPresentQueue final : public PresentQueue {
public:
    using OutputDraw = std::function<void(const OutputDrawContext&)>;
    // Without `drawOutput` the VI output draws the picture. `clock` gives steady
    // nanoseconds and `sleepUntil` waits for such a time (timestampNow and
    // preciseSleepUntil unless a test injects them).
    explicit RenderPresentQueue(OutputDraw drawOutput = nullptr, std::function<uint64_t()> clock = nullptr,
                                std::function<void(uint64_t)> sleepUntil = nullptr);
    ~RenderPresentQueue() override;

    void setup(const PresentQueueSetup& setup) override;
    void waitForPresentId(uint64_t id) override;
    void waitForIdle() override;
    void releaseWaiters() override;
    uint64_t lastPresentedId();

    ProfilingTimer presentTimer{120};  // "Present"
    // The last three VI states shown, with the framebuffer widths.
    VISnapshots viRing;

private:
    // Which image one record shows and how many output frames it has.
    struct Source {
        Framebuffer* framebuffer = nullptr;
        RenderTarget* target = nullptr;
        uint32_t frameCount = 1;
        bool holdsFrameMutex = false;
    };

    void threadLoop();
    void present(uint32_t index, bool& swapChainReady);
    Source chooseSource(PresentRecord& record, uint32_t totalFrames);
    // Draws one frame into swap-chain texture `textureIndex` and submits it.
    void outputFrame(const PresentRecord& record, RenderTarget* target, const OutputDrawContext& settings,
                     uint32_t textureIndex);
    // Fills the present framebuffer's target from the record's RDRAM copy.
    void uploadRDRAMCopy(const PresentRecord& record);
    void resizeSwapChain(bool& swapChainReady);
    void publishRefreshRate();
    void ensureReleaseSemaphores();
    void setPresentedId(uint64_t id);
    void shutdownAcquire();

    PresentQueueSetup parts_{};
    std::unique_ptr<VIOutput> viOutput_;
    OutputDraw drawOutput_;
    std::function<uint64_t()> clock_;
    std::function<void(uint64_t)> sleepUntil_;
    FrameGeneratorState* frameGenerator_ = nullptr;
    uint64_t lastGeneratedPresentId_ = 0;

    std::mutex presentedMutex_;
    std::condition_variable presentedCondition_;
    uint64_t lastPresentedId_ = 0;
    uint32_t presentedWaiters_ = 0;
    bool waitersReleased_ = false;
    std::mutex presentMutex_;
    std::atomic<bool> running_{false};
    std::thread thread_;

    // Stands for an image no draw produced: filled from the record's RDRAM copy.
    Framebuffer presentFramebuffer_;
    std::unique_ptr<RenderTarget> presentTarget_;
    TexturePool presentPool_;  // the textures of those uploads
    std::vector<std::unique_ptr<vorne::RenderFramebuffer>> swapChainFramebuffers_;
    std::unique_ptr<vorne::RenderCommandSemaphore> acquireSemaphore_;
    std::vector<std::unique_ptr<vorne::RenderCommandSemaphore>> releaseSemaphores_;
    uint64_t lastPresentTime_ = 0;
    bool presentWait_ = false;
    uint32_t swapChainRefreshRate_ = 0xFFFFFFFF;
};

}  // namespace Vexa
