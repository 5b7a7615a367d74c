#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "application_window.h"
#include "command_worker.h"
#include "present_queue.h"
#include "recording_device.h"
#include "shared_frame_state.h"
#include "vi_pictures.h"

namespace Vexa {
namespace {

constexpr uint32_t kShown = 0x100000;
constexpr uint32_t kOther = 0x200000;

// A swap chain of two recording textures; a test may make it empty
// (minimised) or ask for a resize.
class FakeSwapChain final : public vorne::RenderSwapChain {
public:
    explicit FakeSwapChain(vorne::RenderDevice& device) {
        vorne::RenderTextureDesc desc;
        desc.dimension = vorne::RenderTextureDimension::TEXTURE_2D;
        desc.width = 1280;
        desc.height = 720;
        desc.format = vorne::RenderFormat::B8G8R8A8_UNORM;
        for (int i = 0; i < 2; ++i) textures.push_back(device.create_texture(desc));
    }
    bool present(uint32_t textureIndex, vorne::RenderCommandSemaphore**, uint32_t) override {
        presented.push_back(textureIndex);
        return true;
    }
    void wait_for_present() override {}
    bool resize() override {
        ++resizes;
        needsResize = false;
        return true;
    }
    bool needs_resize() const override { return needsResize.load(); }
    void set_vsync_enabled(bool) override {}
    bool is_vsync_enabled() const override { return true; }
    uint32_t get_width() const override { return 1280; }
    uint32_t get_height() const override { return 720; }
    vorne::RenderTexture* get_texture(uint32_t index) override { return textures[index].get(); }
    uint32_t get_texture_count() const override { return static_cast<uint32_t>(textures.size()); }
    bool acquire_texture(vorne::RenderCommandSemaphore*, uint32_t* index) override {
        *index = next;
        next = (next + 1) % 2;
        return true;
    }
    vorne::RenderWindow get_window() const override { return {}; }
    bool is_empty() const override { return empty.load(); }
    uint32_t get_refresh_rate() const override { return refreshRate.load(); }

    std::vector<std::unique_ptr<vorne::RenderTexture>> textures;
    std::vector<uint32_t> presented;
    std::atomic<bool> empty{false};
    std::atomic<bool> needsResize{false};
    std::atomic<uint32_t> resizes{0};
    std::atomic<uint32_t> refreshRate{0};
    uint32_t next = 0;
};

std::atomic<uint32_t> uiDraws{0};
void countUIDraw(vorne::RenderCommandList*, vorne::RenderFramebuffer*) { ++uiDraws; }
UIDrawHook uiHook() { return countUIDraw; }

// A device that reports the swap chain's refresh rate.
const vorne::RenderDeviceCapabilities* withDisplayTiming() {
    static vorne::RenderDeviceCapabilities capabilities = [] {
        vorne::RenderDeviceCapabilities value;
        value.maxTextureSize = 16384;
        value.displayTiming = true;
        return value;
    }();
    return &capabilities;
}

std::atomic<int> windowRate{0};
bool queryWindowRate(SDL_Window*, int& hz) {
    hz = windowRate.load();
    return true;
}

class PresentQueueTest : public ::testing::Test {
public:
    PresentQueueTest()
        : log_(std::make_shared<test::RecordingLog>()),
          device_(test::makeRecordingDevice(log_, withDisplayTiming())),
          swapChain_(*device_),
          worker_(device_.get(), "Present Graphics", vorne::RenderCommandListType::DIRECT),
          shared_(std::make_unique<RenderTargetManager>()) {
        uiDraws = 0;
        queue_ = std::make_unique<RenderPresentQueue>(
            [this](const OutputDrawContext& context) {
                std::lock_guard lock(mutex_);
                drawn_.push_back(context.sourceTarget);
            },
            [] { return uint64_t{5000000000}; },
            [this](uint64_t target) {
                std::lock_guard lock(mutex_);
                sleeps_.push_back(target);
            });
        // The framebuffer the VI points at, rendered by the last workload.
        addFramebuffer(kShown);
        shared_.targetRefreshRate = 60;
        shared_.gameFrameRate = 30;
    }
    ~PresentQueueTest() override { queue_.reset(); }

    void addFramebuffer(uint32_t address) {
        shared_.framebufferManager.get(address, 2, 320, 240);
        shared_.displayedFramebuffers.insert(shared_.displayedFramebuffers.begin(), address);
    }
    RenderTarget* ownTarget(uint32_t address) {
        return &shared_.renderTargetManager->get(RenderTargetKey(address, 320, 2, RenderTarget::Color), false);
    }
    void start(ApplicationWindow* window = nullptr) {
        PresentQueueSetup setup{};
        setup.window = window;
        setup.device = device_.get();
        setup.swapChain = &swapChain_;
        setup.worker = &worker_;
        setup.shared = &shared_;
        setup.uiDrawHook = uiHook;
        queue_->setup(setup);
    }
    // Queues a record for a screen update showing `address`.
    void queueRecord(uint32_t address) {
        PresentRecord& record = queue_->presents.writeRecord();
        record.vi = testing::visiblePicture(address);
        record.presentId = ++presentId_;
        queue_->presents.advanceToNextPresent();
    }
    void counter(PresentFrameCounter value) {
        std::lock_guard lock(shared_.counterMutex);
        shared_.presentFrameCounters[shared_.currentCounterIndex.load()] = value;
        shared_.counterCondition.notify_all();
    }
    PresentFrameCounter counter() {
        std::lock_guard lock(shared_.counterMutex);
        return shared_.presentFrameCounters[shared_.currentCounterIndex.load()];
    }
    void showAndWait(uint32_t address) {
        queueRecord(address);
        queue_->waitForPresentId(presentId_);
        queue_->waitForIdle();
    }
    std::vector<const RenderTarget*> drawn() {
        std::lock_guard lock(mutex_);
        return drawn_;
    }

    std::shared_ptr<test::RecordingLog> log_;
    std::unique_ptr<vorne::RenderDevice> device_;
    FakeSwapChain swapChain_;
    CommandWorker worker_;
    SharedFrameState shared_;
    std::unique_ptr<RenderPresentQueue> queue_;
    std::mutex mutex_;
    std::vector<const RenderTarget*> drawn_;
    std::vector<uint64_t> sleeps_;
    uint64_t presentId_ = 0;
};

TEST_F(PresentQueueTest, AnInterpolatedPresentShowsTheOwnTargetThenTheInterpolationTargetPaced) {
    shared_.interpolationTargets.push_back(
        std::make_unique<RenderTarget>(kShown, RenderTarget::Color, vorne::RenderMultisampling(), false));
    counter({0, 1, 2, false});
    start();
    showAndWait(kShown);
    EXPECT_EQ(drawn(), (std::vector<const RenderTarget*>{ownTarget(kShown), shared_.interpolationTargets[0].get()}));
    EXPECT_EQ(uiDraws.load(), 2u);
    EXPECT_EQ(swapChain_.presented.size(), 2u);
    EXPECT_EQ(counter().presented, 2u);
    // The second frame waits 1/60 s after the first one's present.
    std::lock_guard lock(mutex_);
    EXPECT_EQ(sleeps_, (std::vector<uint64_t>{5000000000 + 1000000000 / 60}));
}

TEST_F(PresentQueueTest, SkipRemainingShowsOnlyTheProducedFrames) {
    shared_.interpolationTargets.push_back(
        std::make_unique<RenderTarget>(kShown, RenderTarget::Color, vorne::RenderMultisampling(), false));
    counter({0, 0, 2, true});
    start();
    showAndWait(kShown);
    EXPECT_EQ(drawn(), (std::vector<const RenderTarget*>{ownTarget(kShown)}));
    // The workload thread is released from the whole present.
    EXPECT_EQ(counter().presented, 2u);
}

TEST_F(PresentQueueTest, ARecordWithANewerOneQueuedIsSkippedAndStillReleasesTheWorkloadThread) {
    counter({0, 0, 1, false});
    queueRecord(kShown);  // queued before the thread runs: it finds two
    queueRecord(kShown);
    start();
    queue_->waitForPresentId(2);
    queue_->waitForIdle();
    EXPECT_EQ(drawn().size(), 1u);
    EXPECT_EQ(swapChain_.presented.size(), 1u);
    EXPECT_EQ(queue_->lastPresentedId(), 2u);
}

TEST_F(PresentQueueTest, AMinimisedWindowSkipsAndRestoringResizesOnce) {
    counter({0, 0, 1, false});
    swapChain_.empty = true;
    start();
    showAndWait(kShown);
    EXPECT_TRUE(drawn().empty());
    EXPECT_EQ(counter().presented, 1u);
    swapChain_.empty = false;
    swapChain_.needsResize = true;
    showAndWait(kShown);
    showAndWait(kShown);
    EXPECT_EQ(swapChain_.resizes.load(), 1u);
    EXPECT_EQ(drawn().size(), 2u);
}

TEST_F(PresentQueueTest, TheScreenUpdatesUploadTexturesReturnOnceShown) {
    counter({0, 0, 1, false});
    start();
    uint64_t id = 0;
    {
        std::lock_guard lock(queue_->operationsMutex);
        id = queue_->screenUpdatePool.useTexture(nullptr, false, 320, 240, false).id;
        FramebufferOperation upload;
        upload.kind = FramebufferOperation::WriteChanges;
        upload.textureId = id;
        queue_->presents.writeRecord().framebufferOperations.push_back(upload);
    }
    showAndWait(kShown);
    std::lock_guard lock(queue_->operationsMutex);
    EXPECT_FALSE(queue_->screenUpdatePool.entries.at(id).inUse);
    EXPECT_TRUE(queue_->presents.records[0].framebufferOperations.empty());
}

TEST_F(PresentQueueTest, TheRDRAMViewShowsTheRecordsCopy) {
    counter({0, 0, 1, false});
    queue_->debugSwitch = true;
    start();
    showAndWait(kShown);
    ASSERT_EQ(drawn().size(), 1u);
    EXPECT_NE(drawn()[0], nullptr);
    EXPECT_NE(drawn()[0], ownTarget(kShown));
}

TEST_F(PresentQueueTest, SkipBufferingShowsANewerBufferARecentVIShowed) {
    counter({0, 0, 1, false});
    addFramebuffer(kOther);  // drawn after kShown: the newest
    start();
    showAndWait(kOther);  // the VI showed kOther once
    showAndWait(kShown);  // now it points back at kShown, but kOther holds the newer frame
    EXPECT_EQ(drawn(), (std::vector<const RenderTarget*>{ownTarget(kOther), ownTarget(kOther)}));
    {
        std::lock_guard lock(shared_.mutex);
        shared_.enhancementConfig.presentationMode = EnhancementConfiguration::Presentation::Console;
    }
    showAndWait(kShown);
    EXPECT_EQ(drawn().back(), ownTarget(kShown));
}

}  // namespace
}  // namespace Vexa

namespace Vexa {
namespace {

TEST_F(PresentQueueTest, ThePublishedRateIsTheLowerOfTheWindowsAndTheSwapChains) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        GTEST_SKIP() << "no display: the test runner starts one with xvfb-run";
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ApplicationWindow::setRefreshRateQuery(queryWindowRate);
    {
        ApplicationWindow window;
        window.setup("Vexa", nullptr);
        counter({0, 0, 1, false});
        start(&window);
        struct Case {
            int window;
            uint32_t swapChain;  // 0: not reported
            uint32_t published;
        };
        const Case cases[] = {{144, 75, 75}, {60, 75, 60}, {144, 0, 144}, {59, 120, 60}};
        for (const Case& c : cases) {
            windowRate = c.window;
            swapChain_.refreshRate = c.swapChain;
            swapChain_.needsResize = true;  // the window's display is read again
            showAndWait(kShown);
            std::lock_guard lock(shared_.mutex);
            EXPECT_EQ(shared_.displayRefreshRate, c.published) << c.window << " " << c.swapChain;
        }
        queue_.reset();
    }
    ApplicationWindow::setRefreshRateQuery(nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace Vexa
