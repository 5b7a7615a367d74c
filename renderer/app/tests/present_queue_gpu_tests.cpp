// The present thread on the software Vulkan device with a real swap chain in
// a window (under Xvfb in the test runner), the VI output drawing each frame
// and the validation layer watching. The workload side is played by the test.
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "command_worker.h"
#include "library_gpu_test.h"
#include "present_queue.h"
#include "shared_frame_state.h"
#include "texture_pool.h"
#include "vi_output.h"
#include "vi_pictures.h"

// After the Vulkan headers, so that SDL uses their handle types.
#include <SDL2/SDL.h>

namespace Vexa {
namespace {

constexpr uint32_t kShown = 0x100000;
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;
// A 16-bit RGBA5551 pixel: opaque red, and opaque green.
constexpr uint32_t kRedWord = 0xF801F801;
constexpr uint32_t kGreenWord = 0x07C107C1;

bool hasDisplay() { return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr; }

// A 320 x 240 16-bit image of one pixel value, as RDRAM holds it.
std::vector<uint8_t> solidImage(uint32_t word) {
    std::vector<uint8_t> bytes(kWidth * kHeight * 2);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        for (size_t b = 0; b < 4; ++b) bytes[i + b] = static_cast<uint8_t>(word >> (8 * b));
    }
    return bytes;
}

class PresentQueueGpuTest : public test::LibraryGpuTest {
protected:
    static void SetUpTestSuite() {
        if (!hasDisplay()) return;
        // A display server busy with many test processes may refuse a connection now and then.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
        for (int attempt = 0; attempt < 10 && !videoReady_; ++attempt) {
            videoReady_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
            if (!videoReady_) SDL_Delay(200);
        }
        LibraryGpuTest::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        LibraryGpuTest::TearDownTestSuite();
        if (videoReady_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoReady_ = false;
    }

    void SetUp() override {
        if (!hasDisplay()) GTEST_SKIP() << "no display: the test runner starts one with xvfb-run";
        ASSERT_TRUE(videoReady_) << SDL_GetError();
        LibraryGpuTest::SetUp();
        window_ = SDL_CreateWindow("Vexa", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480,
                                   SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        worker_ = std::make_unique<CommandWorker>(device_.get(), "Present Graphics", vorne::RenderCommandListType::DIRECT);
        vorne::RenderSwapChainDesc desc;
        desc.window = window_;
        desc.format = vorne::RenderFormat::B8G8R8A8_UNORM;
        desc.textureCount = 2;
        swapChain_ = worker_->commandQueue->create_swap_chain(desc);
        ASSERT_NE(swapChain_, nullptr);
        shared_ = std::make_unique<SharedFrameState>(std::make_unique<RenderTargetManager>());
        shared_->targetRefreshRate = 60;
        shared_->gameFrameRate = 30;
        queue_ = std::make_unique<RenderPresentQueue>(
            [this](const OutputDrawContext& context) {
                output_.draw(context);
                std::lock_guard lock(mutex_);
                drawn_.push_back(context.sourceTarget);
                if (context.texture != nullptr) {
                    // What the picture was drawn from, read back once the frame ran.
                    readback_ = vorne::test::record_texture_readback(*device_, *context.commandList, *context.texture);
                }
            },
            [] { return uint64_t{5000000000}; },
            [this](uint64_t target) {
                std::lock_guard lock(mutex_);
                sleeps_.push_back(target);
            });
    }
    void TearDown() override {
        queue_.reset();
        readback_.reset();
        shared_.reset();
        swapChain_.reset();
        worker_.reset();
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        window_ = nullptr;
        if (!IsSkipped()) LibraryGpuTest::TearDown();
    }

    void start() {
        PresentQueueSetup setup{};
        setup.device = device_.get();
        setup.swapChain = swapChain_.get();
        setup.worker = worker_.get();
        setup.shared = shared_.get();
        setup.shaderLibrary = library_.get();
        setup.graphicsAPI = 1;
        queue_->setup(setup);
    }
    // The framebuffer the VI points at, drawn by the last workload: its target is black.
    RenderTarget& addRenderedFramebuffer() {
        Framebuffer& framebuffer = shared_->framebufferManager.get(kShown, 2, kWidth, kHeight);
        framebuffer.lastUse = Framebuffer::Color;
        shared_->displayedFramebuffers.insert(shared_->displayedFramebuffers.begin(), kShown);
        RenderTarget& target =
            shared_->renderTargetManager->get(RenderTargetKey(kShown, kWidth, 2, RenderTarget::Color), false);
        CommandListScope scope(worker_.get());
        target.setupColor(worker_.get(), kWidth, kHeight);
        target.clearColor(worker_.get());
        return target;
    }
    void counter(PresentFrameCounter value) {
        std::lock_guard lock(shared_->counterMutex);
        shared_->presentFrameCounters[0] = value;
        shared_->counterCondition.notify_all();
    }
    uint32_t presented() {
        std::lock_guard lock(shared_->counterMutex);
        return shared_->presentFrameCounters[0].presented;
    }
    PresentRecord& nextRecord() { return queue_->presents.writeRecord(); }
    void showAndWait() {
        PresentRecord& record = queue_->presents.writeRecord();
        record.vi = testing::visiblePicture(kShown);
        record.presentId = ++presentId_;
        queue_->presents.advanceToNextPresent();
        queue_->waitForPresentId(presentId_);
        queue_->waitForIdle();
    }
    // The first pixel of the last picture's source, as RGBA8.
    uint32_t sourcePixel() {
        std::lock_guard lock(mutex_);
        if (readback_ == nullptr) return 0;
        return vorne::test::read_words(*readback_, 1)[0];
    }
    std::vector<const RenderTarget*> drawn() {
        std::lock_guard lock(mutex_);
        return drawn_;
    }

    static inline bool videoReady_ = false;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<CommandWorker> worker_;
    std::unique_ptr<vorne::RenderSwapChain> swapChain_;
    std::unique_ptr<SharedFrameState> shared_;
    VIOutput output_;
    std::unique_ptr<RenderPresentQueue> queue_;
    std::mutex mutex_;
    std::vector<const RenderTarget*> drawn_;
    std::vector<uint64_t> sleeps_;
    std::unique_ptr<vorne::RenderBuffer> readback_;
    uint64_t presentId_ = 0;
};

TEST_F(PresentQueueGpuTest, AnInterpolatedPresentShowsBothFramesPacedAndSizesTheSwapChain) {
    RenderTarget& own = addRenderedFramebuffer();
    shared_->interpolationTargets.push_back(
        std::make_unique<RenderTarget>(kShown, RenderTarget::Color, vorne::RenderMultisampling(), false));
    {
        CommandListScope scope(worker_.get());
        shared_->interpolationTargets[0]->setupColor(worker_.get(), kWidth, kHeight);
        shared_->interpolationTargets[0]->clearColor(worker_.get());
    }
    counter({0, 1, 2, false});
    start();
    showAndWait();
    EXPECT_EQ(drawn(), (std::vector<const RenderTarget*>{&own, shared_->interpolationTargets[0].get()}));
    EXPECT_EQ(presented(), 2u);
    {
        std::lock_guard lock(mutex_);
        EXPECT_EQ(sleeps_, (std::vector<uint64_t>{5000000000 + 1000000000 / 60}));
    }
    // The new swap chain was sized to the window before its first present.
    std::lock_guard lock(shared_->mutex);
    EXPECT_EQ(shared_->swapChainWidth, swapChain_->get_width());
    EXPECT_GT(shared_->swapChainWidth, 0u);
}

TEST_F(PresentQueueGpuTest, TheRDRAMViewShowsTheRecordsCopyUploaded) {
    addRenderedFramebuffer();
    counter({0, 0, 1, false});
    queue_->debugSwitch = true;
    start();
    nextRecord().rdramCopy = solidImage(kRedWord);
    showAndWait();
    ASSERT_EQ(drawn().size(), 1u);
    EXPECT_EQ(sourcePixel(), 0xFF0000FFu);
    // A later copy replaces the picture.
    nextRecord().rdramCopy = solidImage(kGreenWord);
    showAndWait();
    EXPECT_EQ(sourcePixel(), 0xFF00FF00u);
}

TEST_F(PresentQueueGpuTest, TheCPUsWritesIntoTheShownFramebufferArePaintedBeforeItIsShown) {
    RenderTarget& own = addRenderedFramebuffer();
    counter({0, 0, 1, false});
    start();
    // The screen update uploaded what the CPU wrote into the shown framebuffer.
    uint64_t id = 0;
    {
        std::lock_guard lock(queue_->operationsMutex);
        Framebuffer written;
        written.address = kShown;
        written.width = kWidth;
        written.height = kHeight;
        written.siz = 2;
        const std::vector<uint8_t> image = solidImage(kGreenWord);
        CommandListScope scope(worker_.get());
        PooledTexture* uploaded = written.uploadRDRAM(worker_.get(), queue_->screenUpdatePool, RenderTarget::Color, 0,
                                                      image.data(), image.size(), 0, kHeight, *library_);
        ASSERT_NE(uploaded, nullptr);
        id = uploaded->id;
        FramebufferOperation operation;
        operation.kind = FramebufferOperation::WriteChanges;
        operation.address = kShown;
        operation.textureId = id;
        nextRecord().framebufferOperations.push_back(operation);
    }
    showAndWait();
    EXPECT_EQ(drawn(), (std::vector<const RenderTarget*>{&own}));
    EXPECT_EQ(sourcePixel(), 0xFF00FF00u);
    std::lock_guard lock(queue_->operationsMutex);
    EXPECT_FALSE(queue_->screenUpdatePool.entries.at(id).inUse);
}

}  // namespace
}  // namespace Vexa
