#include "present_queue.h"

#include <algorithm>

#include "application_window.h"
#include "command_worker.h"
#include "frame_generation.h"
#include "shared_frame_state.h"
#include "thread_utilities.h"
#include "vi_output.h"

namespace Vexa {

namespace {

void transition(vorne::RenderCommandList* list, const vorne::RenderTexture* texture, vorne::RenderTextureLayout layout) {
    const vorne::RenderTextureBarrier barrier{texture, layout};
    list->barriers(vorne::RenderBarrierStages::GRAPHICS, nullptr, 0, &barrier, 1);
}

}  // namespace

RenderPresentQueue::RenderPresentQueue(OutputDraw drawOutput, std::function<uint64_t()> clock,
                                       std::function<void(uint64_t)> sleepUntil)
    : drawOutput_(std::move(drawOutput)),
      clock_(clock ? std::move(clock) : std::function<uint64_t()>(timestampNow)),
      sleepUntil_(sleepUntil ? std::move(sleepUntil) : std::function<void(uint64_t)>(preciseSleepUntil)),
      frameGenerator_(frame_generator_create()) {
    if (!drawOutput_) {
        viOutput_ = std::make_unique<VIOutput>();
        drawOutput_ = [this](const OutputDrawContext& context) { viOutput_->draw(context); };
    }
}

RenderPresentQueue::~RenderPresentQueue() {
    running_ = false;
    presents.stop();
    if (parts_.shared != nullptr) {
        std::lock_guard lock(parts_.shared->counterMutex);
        parts_.shared->counterCondition.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    {
        std::unique_lock lock(presentedMutex_);
        presentedCondition_.notify_all();
        presentedCondition_.wait(lock, [&] { return presentedWaiters_ == 0; });
    }
    frame_generator_destroy(frameGenerator_);
}

void RenderPresentQueue::setup(const PresentQueueSetup& setup) {
    parts_ = setup;
    presents.attachConsumer();
    running_ = true;
    thread_ = std::thread([this] { threadLoop(); });
}

void RenderPresentQueue::waitForPresentId(uint64_t id) {
    std::unique_lock lock(presentedMutex_);
    ++presentedWaiters_;
    presentedCondition_.wait(lock, [&] { return lastPresentedId_ >= id || !running_ || waitersReleased_; });
    --presentedWaiters_;
    presentedCondition_.notify_all();
}

void RenderPresentQueue::releaseWaiters() {
    std::lock_guard lock(presentedMutex_);
    waitersReleased_ = true;
    presentedCondition_.notify_all();
}

uint64_t RenderPresentQueue::lastPresentedId() {
    std::lock_guard lock(presentedMutex_);
    return lastPresentedId_;
}

void RenderPresentQueue::waitForIdle() { std::lock_guard lock(presentMutex_); }

void RenderPresentQueue::setPresentedId(uint64_t id) {
    std::lock_guard lock(presentedMutex_);
    lastPresentedId_ = id;
    presentedCondition_.notify_all();
}

void RenderPresentQueue::ensureReleaseSemaphores() {
    while (releaseSemaphores_.size() < parts_.swapChain->get_texture_count()) {
        releaseSemaphores_.push_back(parts_.device->create_command_semaphore());
    }
}

void RenderPresentQueue::publishRefreshRate() {
    // The lower of the two rates that are known.
    uint32_t rate = parts_.window != nullptr ? parts_.window->getRefreshRate() : 0;
    if (swapChainRefreshRate_ != 0xFFFFFFFF)
        rate = rate == 0 ? swapChainRefreshRate_ : std::min(rate, swapChainRefreshRate_);
    std::lock_guard lock(parts_.shared->mutex);
    parts_.shared->displayRefreshRate = rate;
}

void RenderPresentQueue::resizeSwapChain(bool& swapChainReady) {
    // The queue must be idle before the swap chain's textures go.
    parts_.worker->commandList->begin();
    parts_.worker->commandList->end();
    parts_.worker->execute();
    parts_.worker->wait();
    swapChainReady = parts_.swapChain->resize();
    swapChainFramebuffers_.clear();
    if (!swapChainReady) return;
    {
        std::lock_guard lock(parts_.shared->mutex);
        const uint32_t width = parts_.swapChain->get_width();
        const uint32_t height = parts_.swapChain->get_height();
        if (width != parts_.shared->swapChainWidth || height != parts_.shared->swapChainHeight) {
            parts_.shared->swapChainWidth = width;
            parts_.shared->swapChainHeight = height;
            parts_.shared->sizeChanged = true;
        }
    }
    ensureReleaseSemaphores();
}

void RenderPresentQueue::threadLoop() {
    setCurrentThreadName("Vexa Present");
    acquireSemaphore_ = parts_.device->create_command_semaphore();
    ensureReleaseSemaphores();
    const vorne::RenderDeviceCapabilities& capabilities = parts_.device->get_capabilities();
    presentWait_ = capabilities.presentWait;
    const bool displayTiming = capabilities.displayTiming;
    bool swapChainReady = !parts_.swapChain->needs_resize();

    uint32_t index = 0;
    while (presents.takeNext(index)) {
        const bool moreQueued = presents.newerWaits();
        std::unique_lock presentLock(presentMutex_);
        PresentRecord& record = presents.records[index];
        bool resized = false;
        if (parts_.swapChain->needs_resize() || !swapChainReady) {
            resizeSwapChain(swapChainReady);
            resized = true;
        }
        if (parts_.window != nullptr && (parts_.window->detectWindowMoved() || resized)) {
            parts_.window->detectRefreshRate();
            publishRefreshRate();
        } else if (resized) {
            publishRefreshRate();
        }
        if (displayTiming) {
            uint32_t rate = parts_.swapChain->get_refresh_rate();
            if (rate == 0) rate = 0xFFFFFFFF;
            if (rate != swapChainRefreshRate_) {
                swapChainRefreshRate_ = rate;
                publishRefreshRate();
            }
        }

        // Presentation never falls behind the game: a record with a newer
        // one queued behind it, or one for a minimised window, is skipped.
        const bool skip = moreQueued || parts_.swapChain->is_empty();
        if (parts_.workloadQueue != nullptr) parts_.workloadQueue->waitForWorkloadId(record.workloadId);
        if (running_) {
            if (!skip) {
                present(index, swapChainReady);
            } else {
                {
                    std::lock_guard lock(parts_.shared->counterMutex);
                    PresentFrameCounter& current =
                        parts_.shared->presentFrameCounters[parts_.shared->currentCounterIndex.load()];
                    current.presented = current.total;
                    parts_.shared->counterCondition.notify_all();
                }
                setPresentedId(record.presentId);
            }
        }
        if (!record.paused) {
            {
                // The uploads' textures go back to the screen update.
                std::lock_guard lock(operationsMutex);
                for (const FramebufferOperation& operation : record.framebufferOperations) {
                    if (operation.kind == FramebufferOperation::WriteChanges) {
                        screenUpdatePool.release(operation.textureId);
                    }
                }
                record.framebufferOperations.clear();
            }
            presents.complete();
        }
    }
    shutdownAcquire();
    frame_generator_reset(frameGenerator_);
}

void RenderPresentQueue::shutdownAcquire() {
    // No acquire may be left pending when the swap chain goes.
    uint32_t textureIndex = 0;
    if (parts_.swapChain->is_empty() || !parts_.swapChain->acquire_texture(acquireSemaphore_.get(), &textureIndex)) {
        return;
    }
    vorne::RenderCommandList* list = parts_.worker->commandList.get();
    list->begin();
    transition(list, parts_.swapChain->get_texture(textureIndex), vorne::RenderTextureLayout::COLOR_WRITE);
    list->end();
    const vorne::RenderCommandList* lists[] = {list};
    vorne::RenderCommandSemaphore* waits[] = {acquireSemaphore_.get()};
    parts_.worker->commandQueue->execute_command_lists(lists, 1, waits, 1, nullptr, 0, parts_.worker->commandFence.get());
    parts_.worker->wait();
}

void RenderPresentQueue::uploadRDRAMCopy(const PresentRecord& record) {
    // The image as RDRAM holds it, at its native size.
    RenderTarget& target = *presentTarget_;
    CommandListScope scope(parts_.worker);
    target.resize(parts_.worker, presentFramebuffer_.width, presentFramebuffer_.height);
    target.clearColor(parts_.worker);
    if (parts_.shaderLibrary != nullptr && !record.rdramCopy.empty()) {
        const PooledTexture* uploaded = presentFramebuffer_.uploadRDRAM(
            parts_.worker, presentPool_, RenderTarget::Color, presentFramebuffer_.fmt, record.rdramCopy.data(),
            record.rdramCopy.size(), 0, presentFramebuffer_.height, *parts_.shaderLibrary);
        if (uploaded != nullptr) {
            target.copyFromChanges(parts_.worker, *uploaded, presentFramebuffer_.width, presentFramebuffer_.height, 0,
                                   *parts_.shaderLibrary);
        }
    }
    presentPool_.clearUsage();
}

RenderPresentQueue::Source RenderPresentQueue::chooseSource(PresentRecord& record, uint32_t totalFrames) {
    Source source;
    const VI& vi = record.vi;
    const VI::Size size = vi.imageSize();
    if (!vi.isVisible() || size.width == 0 || size.height == 0) return source;

    SharedFrameState& shared = *parts_.shared;
    EnhancementConfiguration::Presentation mode;
    {
        std::lock_guard lock(shared.mutex);
        mode = shared.enhancementConfig.presentationMode;
    }
    {
        std::lock_guard lock(shared.renderTargetMutex);
        FramebufferManager& manager = shared.framebufferManager;
        Framebuffer* preferred = nullptr;
        if (!debugSwitch.load()) {
            preferred = manager.find(vi.framebufferAddress());
            if (record.debuggerActive) {
                if (Framebuffer* stopped = manager.find(record.debuggerAddress)) preferred = stopped;
            }
        }
        if (preferred != nullptr) {
            Framebuffer* chosen = nullptr;
            for (uint32_t address : shared.displayedFramebuffers) {
                Framebuffer* framebuffer = manager.find(address);
                if (framebuffer == nullptr) continue;
                framebuffer->presented = 0;
                if (chosen != nullptr) continue;
                if (mode == EnhancementConfiguration::Presentation::SkipBuffering && !record.debuggerActive) {
                    // A newer frame drawn into a buffer the VI showed lately comes first.
                    for (uint32_t age = 0; age < 3 && chosen == nullptr; ++age) {
                        const VI& recent = viRing.recent(age);
                        if (recent.pixelSiz() != 0 && framebuffer->address == recent.framebufferAddress() &&
                            framebuffer->width == viRing.recentValue(age) && framebuffer->siz == recent.pixelSiz() &&
                            recent.sameGeometry(vi)) {
                            chosen = framebuffer;
                        }
                    }
                }
                if (framebuffer == preferred) chosen = framebuffer;
            }
            if (chosen != nullptr) {
                // Rendered by the last workload, with its interpolated frames.
                chosen->presented = 1;
                source.frameCount = std::max(totalFrames, 1u);
            } else {
                chosen = preferred;
                source.holdsFrameMutex = true;
            }
            source.framebuffer = chosen;
            source.target = &shared.renderTargetManager->get(
                RenderTargetKey(chosen->address, chosen->width, chosen->siz, RenderTarget::Color), false);
        }
    }
    if (source.framebuffer == nullptr) {
        // No draw produced the image: it comes from the RDRAM copy.
        source.holdsFrameMutex = true;
        presentFramebuffer_.address = vi.framebufferAddress();
        presentFramebuffer_.width = size.width;
        presentFramebuffer_.height = size.height;
        presentFramebuffer_.siz = vi.pixelSiz();
        if (presentTarget_ == nullptr) {
            presentTarget_ = std::make_unique<RenderTarget>(presentFramebuffer_.address, RenderTarget::Color,
                                                            vorne::RenderMultisampling(), false);
        }
        source.framebuffer = &presentFramebuffer_;
        source.target = presentTarget_.get();
        source.frameCount = 1;
        uploadRDRAMCopy(record);
    }
    if (!record.paused && vi.differs(viRing.latest())) viRing.push(vi, source.framebuffer->width);
    return source;
}

void RenderPresentQueue::present(uint32_t index, bool& swapChainReady) {
    SharedFrameState& shared = *parts_.shared;
    PresentRecord& record = presents.records[index];
    OutputDrawContext settings;
    uint32_t targetRate = 0;
    {
        std::lock_guard lock(shared.mutex);
        settings.scale[0] = shared.resolutionScaleX;
        settings.scale[1] = shared.resolutionScaleY;
        settings.removeBlackBorders = shared.enhancementConfig.removeBlackBorders;
        settings.fill = shared.userConfig.aspectFill;
        settings.hybridDimming = shared.userConfig.aspectHybrid && !shared.userConfig.aspectExpandCap;
        settings.filtering = static_cast<uint32_t>(shared.userConfig.filtering);
        targetRate = shared.targetRefreshRate;
    }
    const uint32_t gameRate = shared.gameFrameRate.load();
    uint32_t sampleCount = 1;
    {
        std::lock_guard lock(shared.renderTargetMutex);
        sampleCount = shared.renderTargetManager->multisampling.sampleCount;
    }
    const uint32_t counterIndex = shared.currentCounterIndex.load();
    uint32_t totalFrames = 0;
    {
        std::lock_guard lock(shared.counterMutex);
        totalFrames = shared.presentFrameCounters[counterIndex].total;
    }

    if (!record.framebufferOperations.empty()) {
        // The CPU's writes into a shown framebuffer, uploaded by the screen update.
        const float scale[4] = {settings.scale[0], settings.scale[1], 0.0f, 0.0f};
        std::lock_guard operationsLock(operationsMutex);
        std::lock_guard targetLock(shared.renderTargetMutex);
        CommandListScope scope(parts_.worker);
        // Only CPU writes reach the present thread: they paint pooled uploads
        // and never refill a target from a snapshot.
        static const RDRAMSnapshotBuffer noSnapshots;
        shared.framebufferManager.performOperations(parts_.worker, screenUpdatePool, noSnapshots, parts_.shaderLibrary,
                                                    nullptr, record.framebufferOperations, *shared.renderTargetManager, 0,
                                                    shared.framebufferManager.currentFrame(), scale, nullptr);
    }

    Source source = chooseSource(record, totalFrames);
    std::unique_lock frameLock(shared.frameMutex, std::defer_lock);
    if (source.holdsFrameMutex) frameLock.lock();

    if (swapChainFramebuffers_.empty()) {
        for (uint32_t i = 0; i < parts_.swapChain->get_texture_count(); ++i) {
            const vorne::RenderTexture* texture = parts_.swapChain->get_texture(i);
            vorne::RenderFramebufferDesc desc;
            desc.colorAttachments = &texture;
            desc.colorAttachmentsCount = 1;
            swapChainFramebuffers_.push_back(parts_.device->create_framebuffer(desc));
        }
    }

    for (uint32_t i = 0; i < source.frameCount; ++i) {
        RenderTarget* target = source.target;
        uint32_t presentedToBe = 0;
        bool dropped = false;
        if (source.frameCount >= 2) {
            const int32_t t = sampleCount < 2 ? static_cast<int32_t>(i) - 1 : static_cast<int32_t>(i);
            std::unique_lock lock(shared.counterMutex);
            PresentFrameCounter& counter = shared.presentFrameCounters[counterIndex];
            if (t >= 0) {
                const uint32_t wanted = static_cast<uint32_t>(t);
                shared.counterCondition.wait(lock, [&] {
                    return counter.produced > wanted || (counter.produced == wanted && counter.skipRemaining) || !running_;
                });
                if (counter.produced <= wanted) {
                    // The workload thread gave up the rest of this game frame.
                    dropped = true;
                    presentedToBe = counter.total;
                } else {
                    lock.unlock();
                    std::lock_guard targetLock(shared.renderTargetMutex);
                    if (static_cast<size_t>(t) < shared.interpolationTargets.size()) {
                        target = shared.interpolationTargets[t].get();
                    }
                    lock.lock();
                }
            }
            if (!dropped) presentedToBe = counter.presented + 1;
        } else {
            std::lock_guard lock(shared.counterMutex);
            presentedToBe = shared.presentFrameCounters[counterIndex].total;
        }

        bool output = false;
        uint32_t textureIndex = 0;
        if (!dropped && source.frameCount == 1 && swapChainReady && source.target != nullptr && !record.paused &&
            record.presentId != lastGeneratedPresentId_ &&
            frame_generator_prepare(frameGenerator_, parts_.device, parts_.swapChain, parts_.graphicsAPI == 1)) {
            // Frame generation is not available here: prepare never takes a frame.
            lastGeneratedPresentId_ = record.presentId;
        }
        if (!dropped && swapChainReady) {
            if (!parts_.swapChain->acquire_texture(acquireSemaphore_.get(), &textureIndex)) {
                swapChainReady = false;
            } else {
                outputFrame(record, target, settings, textureIndex);
                output = true;
            }
        }
        if (frameLock.owns_lock()) frameLock.unlock();
        if (presentedToBe != 0) {
            std::lock_guard lock(shared.counterMutex);
            shared.presentFrameCounters[counterIndex].presented = presentedToBe;
            shared.counterCondition.notify_all();
        }
        if (i == 0) setPresentedId(record.presentId);
        if (dropped) break;
        if (output && swapChainReady) {
            if (lastPresentTime_ != 0 && targetRate != 0 && gameRate < targetRate) {
                sleepUntil_(lastPresentTime_ + 1000000000ull / targetRate);
            }
            if (presentWait_) parts_.swapChain->wait_for_present();
            lastPresentTime_ = clock_();
            vorne::RenderCommandSemaphore* release = releaseSemaphores_[textureIndex].get();
            swapChainReady = parts_.swapChain->present(textureIndex, &release, 1);
            presentTimer.logInterval();
        }
    }
}

void RenderPresentQueue::outputFrame(const PresentRecord& record, RenderTarget* target, const OutputDrawContext& settings,
                                     uint32_t textureIndex) {
    vorne::RenderCommandList* list = parts_.worker->commandList.get();
    vorne::RenderTexture* swapTexture = parts_.swapChain->get_texture(textureIndex);
    vorne::RenderFramebuffer* framebuffer = swapChainFramebuffers_[textureIndex].get();
    list->begin();
    transition(list, swapTexture, vorne::RenderTextureLayout::COLOR_WRITE);
    OutputDrawContext context = settings;
    context.device = parts_.device;
    context.commandList = list;
    context.swapChain = parts_.swapChain;
    context.shaderLibrary = parts_.shaderLibrary;
    context.vi = &record.vi;
    context.sourceTarget = target;
    if (target != nullptr && !target->isEmpty()) {
        context.texture = target->getResolvedTexture();
        context.textureWidth = target->width;
        context.textureHeight = target->height;
        context.downsampleFactor = std::max(target->downsampleMultiplier, 1u);
        std::copy_n(target->resolutionScale, 4, context.scale);
        transition(list, context.texture, vorne::RenderTextureLayout::SHADER_READ);
    }
    list->set_framebuffer(framebuffer);
    list->clear_color(0, vorne::RenderColor{0.0f, 0.0f, 0.0f, 1.0f});
    if (drawOutput_) drawOutput_(context);
    if (parts_.uiDrawHook != nullptr) {
        if (UIDrawHook hook = parts_.uiDrawHook()) hook(list, framebuffer);
    }
    {
        std::lock_guard lock(inspectorMutex);
        if (inspector != nullptr) inspector->draw(list);
    }
    transition(list, swapTexture, vorne::RenderTextureLayout::PRESENT);
    list->end();
    const vorne::RenderCommandList* lists[] = {list};
    vorne::RenderCommandSemaphore* waits[] = {acquireSemaphore_.get()};
    vorne::RenderCommandSemaphore* signals[] = {releaseSemaphores_[textureIndex].get()};
    parts_.worker->commandQueue->execute_command_lists(lists, 1, waits, 1, signals, 1, parts_.worker->commandFence.get());
    parts_.worker->wait();
}

}  // namespace Vexa
