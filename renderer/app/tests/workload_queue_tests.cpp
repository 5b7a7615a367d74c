#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "shared_frame_state.h"
#include "workload_queue.h"

namespace Vexa {
namespace {

constexpr uint32_t kShown = 0x100000;

// What the workload thread asked for one output frame.
struct Rendered {
    uint32_t workloadIndex;
    float weight;
    float previousWeight;
    uint32_t targetNumber;
    bool hasTarget;
};

// Records the frames; each frame costs `frameCost` nanoseconds of the
// injected clock, and `onFrame` runs inside the n-th frame (counted from 0).
class FakeProcessing final : public FrameProcessing {
public:
    explicit FakeProcessing(std::atomic<uint64_t>& clock) : clock_(clock) {}
    void setWorkloads(uint32_t record, uint32_t workloadIndex) override {
        std::lock_guard lock(mutex);
        gameFrames.push_back({record, workloadIndex});
    }
    MatchResult match(uint32_t, uint32_t) override { return {}; }
    void processWorkload(const OutputFrame& frame) override {
        std::function<void()> hook;
        {
            std::lock_guard lock(mutex);
            frames.push_back({frame.workloadIndex, frame.weight, frame.previousWeight, frame.targetNumber,
                              frame.interpolationTarget != nullptr});
            if (frames.size() - 1 == hookFrame) hook = onFrame;
        }
        clock_ += frameCost;
        if (hook) hook();
        condition.notify_all();
    }
    void dispatchIdle() override { ++idleDispatches; }
    void releaseDummyTargets() override {}

    // Waits until `n` frames were rendered in all.
    void waitForFrames(size_t n) {
        std::unique_lock lock(mutex);
        condition.wait_for(lock, std::chrono::seconds(10), [&] { return frames.size() >= n; });
    }

    std::mutex mutex;
    std::condition_variable condition;
    std::vector<Rendered> frames;
    std::vector<std::pair<uint32_t, uint32_t>> gameFrames;
    std::atomic<uint64_t> frameCost{0};
    size_t hookFrame = SIZE_MAX;
    std::function<void()> onFrame;
    std::atomic<uint32_t> idleDispatches{0};

private:
    std::atomic<uint64_t>& clock_;
};

class ImmediatePresentQueue final : public PresentQueue {
public:
    void setup(const PresentQueueSetup&) override {}
    void waitForPresentId(uint64_t) override {}
    void waitForIdle() override {}
};

class WorkloadQueueTest : public ::testing::Test {
public:
    WorkloadQueueTest() : shared_(std::make_unique<RenderTargetManager>()) {
        auto processing = std::make_unique<FakeProcessing>(clock_);
        processing_ = processing.get();
        shared_.userConfig.idleWorkActive = false;
        shared_.userConfig.refreshRate = UserConfiguration::RefreshRate::Manual;
        // The framebuffer the present thread showed last: the interpolation candidate.
        shared_.framebufferManager.get(kShown, 2, 320, 240).presented = 1;
        queue_ = std::make_unique<RenderWorkloadQueue>(std::move(processing), [this] { return clock_.load(); });
    }
    ~WorkloadQueueTest() override { queue_.reset(); }

    void start() {
        WorkloadQueueSetup setup{};
        setup.presentQueue = &present_;
        setup.shared = &shared_;
        queue_->setup(setup);
    }
    void setTargetRate(int32_t rate) {
        std::lock_guard lock(shared_.mutex);
        shared_.userConfig.refreshRateTarget = rate;
    }
    // Hands over a game frame at `rate` that draws into the shown framebuffer.
    void submit(uint32_t rate, uint64_t presentId, bool paused = false) {
        Workload& w = queue_->workloads.writeWorkload();
        fill(w, rate, presentId, paused);
        queue_->workloads.advanceToNextWorkload();
    }
    void fill(Workload& w, uint32_t rate, uint64_t presentId, bool paused) {
        w.framebufferPairs.clear();
        w.addFramebufferPair(kShown, 0, 2, 320, 0);
        w.framebufferPairs[0].drawColorRect = FixedRect(0, 0, 320 * 4, 240 * 4);
        w.gameFrameRate = rate;
        w.workloadId = ++workloadId_;
        w.presentId = presentId;
        w.paused = paused;
    }
    // Submits and waits until the thread finished it.
    void process(uint32_t rate, uint64_t presentId) {
        presentAll();
        submit(rate, presentId);
        queue_->waitForWorkloadId(workloadId_);
        queue_->waitForIdle();
    }
    // The present thread showed everything produced so far.
    void presentAll() {
        std::lock_guard lock(shared_.counterMutex);
        for (PresentFrameCounter& counter : shared_.presentFrameCounters) counter.presented = counter.produced;
        shared_.counterCondition.notify_all();
    }
    std::vector<Rendered> takeFrames() {
        std::lock_guard lock(processing_->mutex);
        std::vector<Rendered> frames = std::move(processing_->frames);
        processing_->frames.clear();
        return frames;
    }
    PresentFrameCounter currentCounter() {
        std::lock_guard lock(shared_.counterMutex);
        return shared_.presentFrameCounters[shared_.currentCounterIndex.load()];
    }

    std::atomic<uint64_t> clock_{1000000000};
    SharedFrameState shared_;
    ImmediatePresentQueue present_;
    FakeProcessing* processing_ = nullptr;
    std::unique_ptr<RenderWorkloadQueue> queue_;
    uint64_t workloadId_ = 0;
};

void expectFrames(const std::vector<Rendered>& actual, const std::vector<Rendered>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].weight, expected[i].weight, 1e-6) << i;
        EXPECT_NEAR(actual[i].previousWeight, expected[i].previousWeight, 1e-6) << i;
        EXPECT_EQ(actual[i].targetNumber, expected[i].targetNumber) << i;
        EXPECT_EQ(actual[i].hasTarget, expected[i].hasTarget) << i;
    }
}

TEST_F(WorkloadQueueTest, OutputFramesAndWeightsFollowTheTwoRates) {
    struct Case {
        uint32_t gameRate;
        int32_t targetRate;
        uint32_t samples;
        std::vector<Rendered> frames;  // per game frame, the same twice
    };
    const float third = 1.0f / 3.0f;
    const Case cases[] = {
        {20, 60, 1, {{0, third, 0, 0, false}, {0, 2 * third, third, 1, true}, {0, 1, 2 * third, 2, true}}},
        {30, 60, 1, {{0, 0.5f, 0, 0, false}, {0, 1, 0.5f, 1, true}}},
        // Multisampled frames are resolved into interpolation targets, the first too.
        {30, 60, 4, {{0, 0.5f, 0, 1, true}, {0, 1, 0.5f, 2, true}}},
        {60, 60, 1, {{0, 1, 0, 0, false}}},
        {60, 30, 1, {{0, 1, 0, 0, false}}},
        {30, 0, 1, {{0, 1, 0, 0, false}}},
    };
    start();
    uint64_t presentId = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gameRate) + " " + std::to_string(c.targetRate) + " " + std::to_string(c.samples));
        setTargetRate(c.targetRate);
        {
            std::lock_guard lock(shared_.renderTargetMutex);
            shared_.renderTargetManager->multisampling.sampleCount = c.samples;
        }
        for (int frame = 0; frame < 2; ++frame) {
            process(c.gameRate, ++presentId);
            expectFrames(takeFrames(), c.frames);
            EXPECT_EQ(currentCounter().total, c.frames.size());
        }
    }
}

TEST_F(WorkloadQueueTest, ARateChangeStartsTheAccumulatorsAgain) {
    start();
    setTargetRate(60);
    process(40, 1);  // one frame, 20 of display time left over
    expectFrames(takeFrames(), {{0, 40.0f / 60.0f, 0, 0, false}});
    setTargetRate(50);
    process(40, 2);
    // Counted afresh: 50 / 40 gives one frame at 40 / 50, not at 0.4 from the old remainder.
    expectFrames(takeFrames(), {{0, 0.8f, 0, 0, false}});
}

TEST_F(WorkloadQueueTest, WithoutAShownFramebufferNothingIsInterpolated) {
    shared_.framebufferManager.find(kShown)->presented = 0;
    start();
    setTargetRate(60);
    process(20, 1);
    expectFrames(takeFrames(), {{0, 1, 0, 0, false}});
}

TEST_F(WorkloadQueueTest, LateFramesAreSkippedButTheFirstIsAlwaysRendered) {
    start();
    setTargetRate(60);
    // 50 ms per game frame and three frames planned; each frame takes 30 ms.
    processing_->frameCost = 30000000;
    process(20, 1);
    expectFrames(takeFrames(), {{0, 1.0f / 3.0f, 0, 0, false}});
    const PresentFrameCounter counter = currentCounter();
    EXPECT_TRUE(counter.skipRemaining);
    EXPECT_EQ(counter.produced, 0u);
    EXPECT_EQ(counter.total, 3u);

    // The skipped frames' game time was accounted: the next game frame starts in step.
    processing_->frameCost = 0;
    process(20, 2);
    expectFrames(takeFrames(),
                 {{0, 1.0f / 3.0f, 0, 0, false}, {0, 2.0f / 3.0f, 1.0f / 3.0f, 1, true}, {0, 1, 2.0f / 3.0f, 2, true}});
}

TEST_F(WorkloadQueueTest, ANewerWorkloadSkipsTheRemainingFrames) {
    start();
    setTargetRate(60);
    // While the second frame renders, the interpreter hands over the next game frame.
    processing_->hookFrame = 1;
    processing_->onFrame = [this] { submit(20, 1); };  // the same screen update
    presentAll();
    submit(20, 1);
    processing_->waitForFrames(5);
    queue_->waitForWorkloadId(workloadId_);
    queue_->waitForIdle();
    const std::vector<Rendered> frames = takeFrames();
    // Two of three frames of the first; the third's time is accounted, so the
    // second game frame gets three frames again (not four).
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[1].workloadIndex, 0u);
    EXPECT_EQ(frames[2].workloadIndex, 1u);
    EXPECT_NEAR(frames[2].previousWeight, 0.0f, 1e-6);
    EXPECT_NEAR(frames[2].weight, 1.0f / 3.0f, 1e-6);
}

TEST_F(WorkloadQueueTest, BackPressureFromThePresentThreadDropsAFrameOfTheNextGameFrame) {
    start();
    setTargetRate(60);
    process(20, 1);  // two frames wait in interpolation targets 0 and 1
    takeFrames();
    // The next present needs target 0 again before the present thread showed it.
    submit(20, 2);
    processing_->waitForFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    presentAll();
    queue_->waitForWorkloadId(workloadId_);
    queue_->waitForIdle();
    EXPECT_EQ(takeFrames().size(), 3u);
    process(20, 3);
    const float third = 1.0f / 3.0f;
    expectFrames(takeFrames(), {{0, 2 * third, third, 0, false}, {0, 1, 2 * third, 1, true}});
}

TEST_F(WorkloadQueueTest, APausedWorkloadIsRenderedAgainWithItsWeight) {
    start();
    setTargetRate(0);
    process(30, 1);
    takeFrames();
    Workload& last = queue_->workloads.workloads[queue_->lastWorkloadIndex()];
    last.paused = true;
    last.debuggerLimits.interpolationWeight = 0.25f;
    last.workloadId = ++workloadId_;
    queue_->repeatLastWorkload();
    queue_->waitForWorkloadId(workloadId_);
    queue_->waitForIdle();
    expectFrames(takeFrames(), {{0, 0.25f, 0.75f, 0, false}});
    std::lock_guard lock(processing_->mutex);
    // The paused frame keeps its game-frame record; it is rebuilt in place.
    EXPECT_EQ(processing_->gameFrames, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}, {1, 0}}));
}

TEST_F(WorkloadQueueTest, SettingsComeFromTheSharedStateAndArePublishedBack) {
    struct Case {
        UserConfiguration::Resolution resolution;
        UserConfiguration::RefreshRate refresh;
        int32_t refreshTarget;
        uint32_t swapHeight, display;
        float scale;
        uint32_t targetRate;
    };
    using Res = UserConfiguration::Resolution;
    using RR = UserConfiguration::RefreshRate;
    const Case cases[] = {
        {Res::Original, RR::Original, 0, 720, 60, 1, 0},
        // Integer scale from the window height; the manual rate capped by the display.
        {Res::WindowIntegerScale, RR::Manual, 120, 720, 60, 3, 60},
        {Res::WindowIntegerScale, RR::Display, 0, 1000, 144, 5, 144},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        {
            std::lock_guard lock(shared_.mutex);
            shared_.userConfig.resolution = c.resolution;
            shared_.userConfig.refreshRate = c.refresh;
            shared_.userConfig.refreshRateTarget = c.refreshTarget;
            shared_.swapChainWidth = 1280;
            shared_.swapChainHeight = c.swapHeight;
            shared_.displayRefreshRate = c.display;
        }
        WorkloadSettings settings;
        queue_->updateSettings(settings, 320, 240);
        EXPECT_FLOAT_EQ(settings.resolutionScale[1], c.scale);
        EXPECT_EQ(settings.targetRefreshRate, c.targetRate);
        std::lock_guard lock(shared_.mutex);
        EXPECT_EQ(shared_.targetRefreshRate, c.targetRate);
        EXPECT_FLOAT_EQ(shared_.resolutionScaleX, c.scale);
        EXPECT_FLOAT_EQ(shared_.resolutionScaleY, c.scale);
    }
}

TEST_F(WorkloadQueueTest, ASizeChangeReleasesTheTargetsOnceTheProducedFramesWerePresented) {
    start();
    WorkloadSettings settings;
    queue_->updateSettings(settings, 320, 240);  // the first targets reset
    {
        std::lock_guard lock(shared_.renderTargetMutex);
        shared_.renderTargetManager->get(RenderTargetKey(kShown, 320, 2, RenderTarget::Color), true);
        shared_.framebufferManager.acquireTileCopyId(16, 16);
        shared_.interpolationTargets.push_back(
            std::make_unique<RenderTarget>(kShown, RenderTarget::Color, vorne::RenderMultisampling(), false));
    }
    {
        std::lock_guard lock(shared_.counterMutex);
        shared_.presentFrameCounters[shared_.currentCounterIndex.load()] = {1, 2, 3, false};
    }
    {
        std::lock_guard lock(shared_.mutex);
        shared_.sizeChanged = true;
    }
    auto update = std::async(std::launch::async, [&] { queue_->updateSettings(settings, 320, 240); });
    EXPECT_EQ(update.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    {
        std::lock_guard lock(shared_.renderTargetMutex);
        EXPECT_EQ(shared_.interpolationTargets.size(), 1u);
    }
    presentAll();
    update.get();
    std::lock_guard lock(shared_.renderTargetMutex);
    EXPECT_TRUE(shared_.interpolationTargets.empty());
    EXPECT_TRUE(shared_.renderTargetManager->targets.empty());
    EXPECT_TRUE(shared_.framebufferManager.tileCopies.empty()) << "copies in the old colour format";
    std::lock_guard sharedLock(shared_.mutex);
    EXPECT_FALSE(shared_.sizeChanged);
}

TEST_F(WorkloadQueueTest, TheIdleThreadDispatchesOnlyWhileIdleWorkIsOn) {
    start();
    WorkloadSettings settings;
    queue_->updateSettings(settings, 320, 240);  // applies "off"
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(processing_->idleDispatches.load(), 0u);
    {
        std::lock_guard lock(shared_.mutex);
        shared_.userConfig.idleWorkActive = true;
        shared_.configurationChanged = true;
    }
    queue_->updateSettings(settings, 320, 240);
    for (int i = 0; i < 1000 && processing_->idleDispatches.load() < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(processing_->idleDispatches.load(), 3u);
    // While a frame submits (the idle-work lock is held) the idle thread waits its turn.
    std::lock_guard hold(processing_->idleWorkMutex);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const uint32_t before = processing_->idleDispatches.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(processing_->idleDispatches.load(), before);
}

TEST_F(WorkloadQueueTest, DestructionJoinsTheThreadsAndReleasesWaiters) {
    start();
    queue_.reset();  // right after set-up

    auto processing = std::make_unique<FakeProcessing>(clock_);
    queue_ = std::make_unique<RenderWorkloadQueue>(std::move(processing), [this] { return clock_.load(); });
    start();
    std::atomic<bool> released{false};
    RenderWorkloadQueue* queue = queue_.get();
    std::thread waiter([&] {
        queue->waitForWorkloadId(99);
        released = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(released.load());
    queue_.reset();
    waiter.join();
    EXPECT_TRUE(released.load());
}

}  // namespace
}  // namespace Vexa
