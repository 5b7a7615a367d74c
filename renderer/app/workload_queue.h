#pragma once
// The workload thread: it takes each game frame the interpreter handed over,
// derives the frame's settings, decides how many output frames the game frame
// gets (several, interpolated, when the display runs faster than the game),
// renders them within the game frame's time and hands them to the present
// thread through the present-frame counters. And the idle thread, which keeps
// the GPU awake with a tiny dispatch while idle work is on.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "game_frame.h"
#include "profiling_timer.h"
#include "services.h"
#include "workload_pacing.h"

namespace Vexa {

// The framebuffer shown last time that the interpolated frames draw into.
struct InterpolationCandidate {
    uint32_t colorAddress = 0;
    uint32_t colorWidth = 0;
    uint32_t siz = 0;
    bool valid = false;
};

// One output frame of a workload.
struct OutputFrame {
    Workload* workload = nullptr;
    uint32_t workloadIndex = 0;
    uint32_t currentGameFrame = 0;  // record 0 or 1
    uint32_t previousGameFrame = 1;
    const WorkloadSettings* settings = nullptr;
    DebuggerLimits limits;
    float weight = 1.0f;
    float previousWeight = 0.0f;
    float timeStep = 0.0f;
    InterpolationCandidate candidate;
    uint32_t candidatePairIndex = 0;
    RenderTarget* interpolationTarget = nullptr;  // null: the framebuffer's own target
    uint32_t targetNumber = 0;                    // 0 own target, Q + 1 interpolation target Q
    MatchResult matching;
};

// The game-frame records, their matching and the rendering of one output
// frame, which the workload thread drives.
class FrameProcessing {
public:
    virtual ~FrameProcessing() = default;
    // Rebuilds game-frame record `record` (0 or 1) from one workload slot.
    virtual void setWorkloads(uint32_t record, uint32_t workloadIndex) = 0;
    // Pairs the current record's transforms with the previous record's.
    virtual MatchResult match(uint32_t currentRecord, uint32_t previousRecord) = 0;
    virtual void processWorkload(const OutputFrame& frame) = 0;
    // The GPU awake dispatch of the idle thread.
    virtual void dispatchIdle() = 0;
    // After a multisampling change: the renderer's placeholder targets go.
    virtual void releaseDummyTargets() = 0;
    // Held while either thread records and submits on the workload worker:
    // a frame's submission takes it, the idle thread only tries it.
    std::mutex idleWorkMutex;
};

class FrameServices;

class RenderWorkloadQueue final : public WorkloadQueue {
public:
    // `clock` gives steady nanoseconds (timestampNow unless a test injects one).
    // Without `processing`, the set-up makes the frame renderer.
    explicit RenderWorkloadQueue(std::unique_ptr<FrameProcessing> processing = nullptr,
                                 std::function<uint64_t()> clock = nullptr);
    ~RenderWorkloadQueue() override;

    void setup(const WorkloadQueueSetup& setup) override;
    void waitForWorkloadId(uint64_t id) override;
    void waitForIdle() override;
    void resetRenderTargets() override;

    // Derives the settings from the shared configuration and the VI image
    // size; releases every render target after a size or target change, once
    // the frames already produced were presented.
    void updateSettings(WorkloadSettings& settings, uint32_t viWidth, uint32_t viHeight);

    uint64_t lastProcessedWorkloadId();
    // Without `processing`, the set-up renders through these services, or the
    // program's when none are given.
    std::unique_ptr<FrameServices> frameServices;
    // The frame processing the workload thread drives (its timers are shown by the game editor).
    FrameProcessing* frameProcessing() const { return processing_.get(); }
    std::atomic<bool> ubershadersOnly{false};
    std::atomic<bool> ubershadersVisible{false};
    std::unique_ptr<FramebufferObjectCache> framebufferObjectCache;
    ProfilingTimer matchingTimer{120};  // "Matching"
    ProfilingTimer workloadTimer{120};  // "Workload"

private:
    void threadLoop();
    void idleThreadLoop();
    void processOne(uint32_t index);
    int64_t microsecondsSince(uint64_t start) const;

    std::unique_ptr<FrameProcessing> processing_;
    std::function<uint64_t()> clock_;
    WorkloadQueueSetup parts_{};

    // The workload thread's planning state, kept across workloads.
    WorkloadSettings settings_;
    FramePacing pacing_;
    uint64_t lastPresentId_ = 0;
    uint32_t currentGameFrame_ = 0;
    uint32_t previousGameFrame_ = 1;
    int64_t gameFrameWorkload_[2] = {-1, -1};

    std::mutex processedMutex_;
    std::condition_variable processedCondition_;
    uint64_t lastProcessedId_ = 0;
    uint32_t processedWaiters_ = 0;  // the destructor lets them leave first

    std::mutex idleMutex_;
    std::condition_variable idleCondition_;
    bool idleActive_ = false;
    std::mutex processingMutex_;
    std::atomic<bool> running_{false};
    std::thread workloadThread_;
    std::thread idleThread_;
};

}  // namespace Vexa
