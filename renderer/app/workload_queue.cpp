#include "workload_queue.h"

#include <algorithm>
#include <chrono>

#include "shared_frame_state.h"
#include "thread_utilities.h"
#include "workload_frame.h"

namespace Vexa {

RenderWorkloadQueue::RenderWorkloadQueue(std::unique_ptr<FrameProcessing> processing, std::function<uint64_t()> clock)
    : processing_(std::move(processing)), clock_(clock ? std::move(clock) : std::function<uint64_t()>(timestampNow)) {}

RenderWorkloadQueue::~RenderWorkloadQueue() {
    // Every wait checks `running_` under its own mutex, so each flag change is
    // published under the mutex of the condition its waiter sleeps on.
    running_ = false;
    workloads.stop();
    {
        std::lock_guard lock(idleMutex_);
        idleCondition_.notify_all();
    }
    if (parts_.shared != nullptr) {
        std::lock_guard lock(parts_.shared->counterMutex);
        parts_.shared->counterCondition.notify_all();
    }
    if (parts_.presentQueue != nullptr) parts_.presentQueue->releaseWaiters();
    if (workloadThread_.joinable()) workloadThread_.join();
    if (idleThread_.joinable()) idleThread_.join();
    {
        std::unique_lock lock(processedMutex_);
        processedCondition_.notify_all();
        processedCondition_.wait(lock, [&] { return processedWaiters_ == 0; });
    }
    framebufferObjectCache.reset();
    processing_.reset();
}

void RenderWorkloadQueue::setup(const WorkloadQueueSetup& setup) {
    parts_ = setup;
    framebufferObjectCache = std::make_unique<FramebufferObjectCache>(setup.device);
    if (processing_ == nullptr) {
        FrameRendererParts parts;
        parts.shared = setup.shared;
        parts.workloads = &workloads.workloads;
        parts.worker = setup.worker;
        parts.library = setup.shaderLibrary;
        if (setup.uploaders != nullptr) {
            parts.matchingUploader = setup.uploaders[1];
            parts.textureUploader = setup.uploaders[2];
        }
        parts.queue = this;
        parts.objectCache = framebufferObjectCache.get();
        if (frameServices == nullptr) {
            // The workload thread's own renderer and vertex processor, never the interpreter's.
            FrameServiceParts services;
            services.worker = setup.worker;
            services.library = setup.shaderLibrary;
            services.shaderCache = setup.shaderCache;
            services.textureCache = setup.textureCache;
            services.shared = setup.shared;
            services.objectCache = framebufferObjectCache.get();
            services.textureUploader = parts.textureUploader;
            frameServices = std::make_unique<ProgramFrameServices>(services);
        }
        processing_ = std::make_unique<WorkloadFrameRenderer>(parts, std::move(frameServices));
    }
    workloads.attachConsumer();
    running_ = true;
    workloadThread_ = std::thread([this] { threadLoop(); });
    idleThread_ = std::thread([this] { idleThreadLoop(); });
}

void RenderWorkloadQueue::waitForWorkloadId(uint64_t id) {
    std::unique_lock lock(processedMutex_);
    ++processedWaiters_;
    processedCondition_.wait(lock, [&] { return lastProcessedId_ >= id || !running_; });
    --processedWaiters_;
    processedCondition_.notify_all();
}

uint64_t RenderWorkloadQueue::lastProcessedWorkloadId() {
    std::lock_guard lock(processedMutex_);
    return lastProcessedId_;
}

void RenderWorkloadQueue::waitForIdle() { std::lock_guard lock(processingMutex_); }

void RenderWorkloadQueue::resetRenderTargets() {
    if (framebufferObjectCache != nullptr) framebufferObjectCache->clear();
    processing_->releaseDummyTargets();
}

int64_t RenderWorkloadQueue::microsecondsSince(uint64_t start) const {
    return (static_cast<int64_t>(clock_()) - static_cast<int64_t>(start)) / 1000;
}

void RenderWorkloadQueue::updateSettings(WorkloadSettings& settings, uint32_t viWidth, uint32_t viHeight) {
    SharedFrameState& shared = *parts_.shared;
    bool resetTargets = false;
    bool configurationChanged = false;
    bool idleWork = false;
    {
        std::lock_guard lock(shared.mutex);
        settings = computeWorkloadSettings(shared.userConfig, shared.emulatorConfig,
                                           {shared.swapChainWidth, shared.swapChainHeight, shared.displayRefreshRate},
                                           viWidth, viHeight);
        shared.resolutionScaleX = settings.resolutionScale[0];
        shared.resolutionScaleY = settings.resolutionScale[1];
        shared.targetRefreshRate = settings.targetRefreshRate;
        resetTargets = shared.targetsNeedReset || shared.sizeChanged;
        shared.targetsNeedReset = false;
        shared.sizeChanged = false;
        configurationChanged = shared.configurationChanged;
        idleWork = shared.userConfig.idleWorkActive;
    }

    if (resetTargets) {
        {
            // The frames already produced still show from their targets. The
            // shared lock is not held here: the present thread takes it
            // before it shows them.
            std::unique_lock counterLock(shared.counterMutex);
            shared.counterCondition.wait(counterLock, [&] {
                const PresentFrameCounter& current = shared.presentFrameCounters[shared.currentCounterIndex.load()];
                return current.presented >= current.produced || !running_;
            });
        }
        std::lock_guard targetLock(shared.renderTargetMutex);
        if (framebufferObjectCache != nullptr) framebufferObjectCache->clear();
        if (shared.renderTargetManager != nullptr) shared.renderTargetManager->destroyAll();
        // Tile copies are textures in the targets' colour format.
        shared.framebufferManager.clearTileCopies();
        shared.interpolationTargets.clear();
    }
    if (configurationChanged) {
        std::lock_guard idleLock(idleMutex_);
        idleActive_ = idleWork;
        idleCondition_.notify_all();
    }
}

void RenderWorkloadQueue::threadLoop() {
    setCurrentThreadName("Vexa Workload");
    uint32_t index = 0;
    while (workloads.takeNext(index)) {
        std::unique_lock processing(processingMutex_);
        // A new game frame waits until the screen update queued ahead of it was shown.
        if (parts_.presentQueue != nullptr) parts_.presentQueue->waitForPresentId(workloads.workloads[index].presentId);
        if (!running_) return;
        processOne(index);
    }
}

void RenderWorkloadQueue::processOne(uint32_t index) {
    SharedFrameState& shared = *parts_.shared;
    Workload& workload = workloads.workloads[index];
    const uint64_t start = clock_();
    workloadTimer.start();
    updateSettings(settings_, workload.viImageWidth, workload.viImageHeight);

    // The game frames: a paused workload rendered again keeps both records.
    if (!(workload.paused && gameFrameWorkload_[currentGameFrame_] == index)) {
        std::swap(previousGameFrame_, currentGameFrame_);
    }
    processing_->setWorkloads(currentGameFrame_, index);
    gameFrameWorkload_[currentGameFrame_] = index;

    // The framebuffers the frame drew that the screen may show, newest first,
    // and the one shown last time, which interpolated frames redraw.
    InterpolationCandidate candidate;
    uint32_t candidatePairIndex = 0;
    {
        std::lock_guard lock(shared.renderTargetMutex);
        shared.displayedFramebuffers.clear();
        shared.displayedAddresses.clear();
        for (uint32_t p = workload.framebufferPairCount(); p-- > 0;) {
            const FramebufferPair& pair = workload.framebufferPairs[p];
            if (pair.drawColorRect.isEmpty() || shared.displayedAddresses.count(pair.colorAddress) != 0) continue;
            const bool safe = pair.isBlenderSafe();
            if (safe) shared.displayedFramebuffers.push_back(pair.colorAddress);
            shared.displayedAddresses.insert(pair.colorAddress);
            if (candidate.valid || !safe) continue;
            const Framebuffer* framebuffer = shared.framebufferManager.find(pair.colorAddress);
            if (framebuffer != nullptr && framebuffer->presented != 0 && pair.colorWidth != 0) {
                candidate = {pair.colorAddress, pair.colorWidth, pair.colorSiz, true};
                candidatePairIndex = p;
            }
        }
    }

    // How many output frames this game frame gets.
    const uint32_t gameRate = workload.gameFrameRate;
    const uint32_t targetRate = settings_.targetRefreshRate;
    MatchResult matching;
    if (targetRate != 0) {
        matchingTimer.clear();
        matchingTimer.start();
        matching = processing_->match(currentGameFrame_, previousGameFrame_);
        matchingTimer.end();
        matchingTimer.log();
    }
    const FramePacing::Plan plan = pacing_.plan(gameRate, targetRate, workload.paused, candidate.valid);
    const bool interpolating = plan.interpolate;
    const uint32_t count = std::max(plan.count, 1u);
    const float timeStep = plan.timeStep;
    shared.gameFrameRate = gameRate;

    // The present-frame counters: a new present gets the other counter.
    const uint32_t previousCounter = shared.currentCounterIndex.load();
    {
        std::unique_lock lock(shared.counterMutex);
        PresentFrameCounter& previous = shared.presentFrameCounters[previousCounter];
        if (workload.presentId != lastPresentId_) {
            shared.currentCounterIndex = previousCounter ^ 1;
            lastPresentId_ = workload.presentId;
        } else if (interpolating) {
            shared.counterCondition.wait(
                lock, [&] { return previous.presented == 0 || previous.presented >= previous.produced || !running_; });
        }
        shared.presentFrameCounters[shared.currentCounterIndex.load()] = {0, 0, count, false};
        shared.counterCondition.notify_all();
    }
    const uint32_t currentCounter = shared.currentCounterIndex.load();
    const bool samePresent = currentCounter == previousCounter;

    // The targets of the interpolated frames; the first frame uses the
    // framebuffer's own target unless multisampling needs a resolve.
    uint32_t sampleCount = 1;
    {
        std::lock_guard lock(shared.renderTargetMutex);
        if (shared.renderTargetManager != nullptr) sampleCount = shared.renderTargetManager->multisampling.sampleCount;
        const uint32_t needed = (!interpolating || sampleCount < 2) ? count - 1 : count;
        while (shared.interpolationTargets.size() < needed) {
            const bool usesHDR = shared.renderTargetManager != nullptr && shared.renderTargetManager->usesHDR;
            shared.interpolationTargets.push_back(std::make_unique<RenderTarget>(candidate.colorAddress, RenderTarget::Color,
                                                                                 vorne::RenderMultisampling(), usesHDR));
        }
    }

    // The game frame's time budget.
    const int64_t frameTime = gameRate != 0 ? 1000000 / gameRate : 0;
    const int64_t elapsed0 = microsecondsSince(start);
    const int64_t remaining = frameTime - elapsed0;
    const int64_t perFrame = remaining / static_cast<int64_t>(count);

    uint32_t nextTarget = 0;
    uint32_t rendered = 0;
    int64_t busy = 0;
    bool abort = false;
    bool skipped = false;
    for (uint32_t i = 0; i < count && !abort; ++i) {
        if (i > 0 && frameTime > 0) {
            // An extra frame starts only on schedule and when one more frame
            // of the average duration still fits.
            const int64_t now = microsecondsSince(start) - elapsed0;
            if (now > static_cast<int64_t>(i) * perFrame || busy / rendered + now > remaining) {
                pacing_.skipFrames(1);
                skipped = true;
                continue;
            }
        }
        OutputFrame frame;
        frame.workload = &workload;
        frame.workloadIndex = index;
        frame.currentGameFrame = currentGameFrame_;
        frame.previousGameFrame = previousGameFrame_;
        frame.settings = &settings_;
        frame.limits = workload.debuggerLimits;
        frame.timeStep = timeStep;
        frame.candidate = candidate;
        frame.candidatePairIndex = candidatePairIndex;
        frame.matching = matching;
        if (interpolating) {
            pacing_.nextWeights(frame.previousWeight, frame.weight);
            if (sampleCount >= 2 || i > 0) {
                {
                    std::lock_guard lock(shared.renderTargetMutex);
                    frame.interpolationTarget = shared.interpolationTargets[nextTarget].get();
                }
                frame.targetNumber = nextTarget + 1;
                if (!samePresent) {
                    // The previous present may still show from this target.
                    std::unique_lock lock(shared.counterMutex);
                    const PresentFrameCounter& previous = shared.presentFrameCounters[previousCounter];
                    if (previous.produced > nextTarget && previous.presented <= nextTarget) {
                        shared.counterCondition.wait(lock, [&] { return previous.presented > nextTarget || !running_; });
                        pacing_.setLate();
                    }
                }
                ++nextTarget;
            }
        } else if (workload.paused) {
            frame.weight = workload.debuggerLimits.interpolationWeight;
            frame.previousWeight = 1.0f - frame.weight;
        }

        const int64_t t0 = microsecondsSince(start);
        processing_->processWorkload(frame);
        const int64_t t1 = microsecondsSince(start);
        if (i == 0) {
            std::lock_guard lock(processedMutex_);
            lastProcessedId_ = workload.workloadId;
            processedCondition_.notify_all();
        }
        if (interpolating && frame.interpolationTarget != nullptr) {
            const bool newerWaits = workloads.newerWaits();
            std::lock_guard lock(shared.counterMutex);
            PresentFrameCounter& current = shared.presentFrameCounters[currentCounter];
            current.skipRemaining = i + 1 < count && newerWaits;
            current.produced += 1;
            if (current.skipRemaining) pacing_.skipFrames(count - i - 1);
            shared.counterCondition.notify_all();
            abort = current.skipRemaining;
        }
        busy += t1 - t0;
        rendered += 1;
    }
    if (skipped && !abort) {
        std::lock_guard lock(shared.counterMutex);
        shared.presentFrameCounters[currentCounter].skipRemaining = true;
        shared.counterCondition.notify_all();
    }
    {
        std::lock_guard lock(shared.mutex);
        if (shared.configurationChanged) {
            shared.configurationApplied = true;
            shared.configurationChanged = false;
        }
    }
    if (!workload.paused) workloads.complete();
    workloadTimer.end();
    workloadTimer.log();
    workloadTimer.clear();
}

void RenderWorkloadQueue::idleThreadLoop() {
    setCurrentThreadName("Vexa Idle");
    while (running_) {
        {
            std::unique_lock lock(idleMutex_);
            idleCondition_.wait(lock, [&] { return idleActive_ || !running_; });
        }
        if (!running_) break;
        // Never in a frame's way: the dispatch only runs while no frame submits.
        if (processing_->idleWorkMutex.try_lock()) {
            processing_->dispatchIdle();
            processing_->idleWorkMutex.unlock();
        }
        sleepMilliseconds(1);
    }
}

}  // namespace Vexa
