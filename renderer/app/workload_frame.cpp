#include "workload_frame.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "command_worker.h"
#include "gpu_vertex_processor.h"
#include "shader_library.h"
#include "shared_frame_state.h"

namespace Vexa {

namespace {

// The world-space outputs of a workload (positions, normals, velocities).
VertexOutputLists worldOutputs(Workload& workload) {
    VertexOutputLists outputs;
    vorne::RenderBuffer** buffers[3] = {&outputs.positions, &outputs.normals, &outputs.velocities};
    for (uint32_t i = 0; i < 3; ++i) {
        const VertexOutputBuffer& output = workload.outputBuffers[3 + i];
        *buffers[i] = output.buffer.get();
        outputs.byteOffsets[i] = output.cursor;
    }
    return outputs;
}

RenderTargetKey colorKey(const Framebuffer& framebuffer) {
    return {framebuffer.address, framebuffer.width, framebuffer.siz, RenderTarget::Color};
}

}  // namespace

ProgramFrameServices::ProgramFrameServices(CommandWorker* worker, const ShaderLibrary* library)
    : worker_(worker), library_(library) {
    if (worker_ != nullptr && library_ != nullptr) {
        vertexProcessor_ = std::make_unique<GpuVertexProcessor>(worker_->device);
    }
}

ProgramFrameServices::~ProgramFrameServices() = default;

void ProgramFrameServices::setupVertexJob(Workload& workload, float previousWeight, float weight) {
    // The pass reads every one of these lists: without a GPU buffer for each
    // (draw data that never reached the GPU, transforms not uploaded into the
    // workload's buffers) it would read unbound descriptors, so no job runs.
    namespace B = DrawBuffer;
    static constexpr uint32_t kInputs[] = {
        B::Positions,    B::PositionDeltas, B::Texcoords,    B::TexcoordDeltas,     B::Colors,         B::ViewProjIndices,
        B::WorldIndices, B::FogIndices,     B::LightIndices, B::LightCounts,        B::LookAtIndices,  B::Viewports,
        B::Fogs,         B::Lights,         B::LookAts,      B::ViewProjTransforms, B::WorldTransforms};
    vertexJobReady_ = vertexProcessor_ != nullptr;
    for (uint32_t input : kInputs) vertexJobReady_ = vertexJobReady_ && workload.gpuBuffers[input].gpuBuffer != nullptr;
    if (!vertexJobReady_) return;
    workload.growOutputBuffers(worker_->device);
    vertexProcessor_->setupJob(workload, previousWeight, weight);
}

void ProgramFrameServices::resetStorageToLatest(Framebuffer& framebuffer) { framebuffer.storage.resetToLatest(); }

bool ProgramFrameServices::resizeTarget(RenderTarget& target, uint32_t width, uint32_t height) {
    const bool grows = width > target.width || height > target.height;
    target.width = std::max(target.width, width);
    target.height = std::max(target.height, height);
    return grows;
}

void ProgramFrameServices::setupResolveTarget(RenderTarget& target, uint32_t width, uint32_t height) {
    target.width = width;
    target.height = height;
}

void ProgramFrameServices::computeTargetSize(uint32_t width, uint32_t height, float scale[2], uint32_t& targetWidth,
                                             uint32_t& targetHeight) {
    targetWidth = static_cast<uint32_t>(std::lround(width * scale[0]));
    targetHeight = static_cast<uint32_t>(std::lround(height * scale[1]));
}

void ProgramFrameServices::recordUploads(const std::vector<BufferUploader*>& uploaders, VertexInterpolationJob*,
                                         Workload& workload) {
    uploaders_ = uploaders;
    if (worker_ == nullptr) return;
    for (BufferUploader* uploader : uploaders_) uploader->recordPreCopyBarriers(worker_);
    for (BufferUploader* uploader : uploaders_) uploader->recordCopies(worker_);
    for (BufferUploader* uploader : uploaders_) uploader->recordPostCopyBarriers(worker_);
    // The vertex pass reads what the copies just wrote.
    if (vertexJobReady_) vertexProcessor_->recordJob(worker_, *library_, workload.outputBuffers);
}

void ProgramFrameServices::waitForUploaders() {
    for (BufferUploader* uploader : uploaders_) uploader->waitForIdle();
}

WorkloadFrameRenderer::WorkloadFrameRenderer(const FrameRendererParts& parts, std::unique_ptr<FrameServices> services)
    : parts_(parts), shared_(parts.shared), worker_(parts.worker), services_(std::move(services)), queue_(parts.queue) {
    vorne::RenderDevice* device = worker_ != nullptr ? worker_->device : nullptr;
    if (device != nullptr) {
        queryPool_ = device->create_query_pool(2);
        vertexInterpolation_ = std::make_unique<VertexInterpolationJob>(device);
        stages_.setup(device);
    }
}

WorkloadFrameRenderer::~WorkloadFrameRenderer() = default;

void WorkloadFrameRenderer::releaseDummyTargets() {
    resolveTarget_.reset();
    services_->releaseDummyTargets();
}

void WorkloadFrameRenderer::setWorkloads(uint32_t record, uint32_t workloadIndex) {
    gameFrames_[record].setWorkloads(*parts_.workloads, &workloadIndex, 1);
}

MatchResult WorkloadFrameRenderer::match(uint32_t currentRecord, uint32_t previousRecord) {
    return gameFrames_[currentRecord].match(worker_, *parts_.workloads, gameFrames_[previousRecord],
                                            worker_ != nullptr ? parts_.matchingUploader : nullptr);
}

void WorkloadFrameRenderer::interpolate(const OutputFrame& frame, std::vector<BufferUploader*>& uploads) {
    GameFrame& current = gameFrames_[frame.currentGameFrame];
    const GameFrame& previous = gameFrames_[frame.previousGameFrame];
    InterpolationContext context;
    context.worker = worker_;
    context.workloads = parts_.workloads;
    context.current = &current;
    context.previous = previous.workloadIndices.empty() ? nullptr : &previous;
    context.weight = frame.weight;
    context.previousWeight = frame.previousWeight;
    context.aspectScale = frame.settings->aspectScale;
    const auto run = [&](InterpolationStage& stage) {
        stage.interpolate(context);
        stage.upload(context);
        if (stage.uploader() != nullptr) uploads.push_back(stage.uploader());
    };
    // Only stages whose data can change this frame run: the projections also
    // carry the wide-screen correction and the free camera.
    if (std::fabs(context.aspectScale - 1.0f) > 0.000001f || previous.matched || current.usesFreeCamera(*parts_.workloads)) {
        run(stages_.projections);
    }
    if (previous.matched) run(stages_.worldTransforms);
    if (frame.matching.tileOffsets) run(stages_.tiles);
    if (frame.matching.lookAtDeltas) run(stages_.lookAts);
}

void WorkloadFrameRenderer::prepareVertexInterpolation(Workload& workload, const OutputFrame& frame) {
    InterpolatedLists& lists = workload.interpolated;
    VertexOutputLists outputs = worldOutputs(workload);
    VertexInterpolationJobContext context;
    context.worker = worker_;
    context.vertexCount = static_cast<uint32_t>(workload.drawData.vertexCount());
    context.positionDeltas = &lists.positionDeltaBuffer;
    context.world = &lists.worldBuffer;
    context.normalMatrices = &lists.normalBuffer;
    context.previousWorld = &lists.previousWorldBuffer;
    context.outputs = &outputs;
    context.weight = frame.weight;
    context.previousWeight = frame.previousWeight;
    services_->vertexInputs(workload, context);
    if (vertexInterpolation_ == nullptr) return;
    vertexInterpolation_->prepare(context);
    for (uint32_t i = 0; i < 3; ++i) workload.outputBuffers[3 + i].cursor = outputs.byteOffsets[i];
}

bool WorkloadFrameRenderer::prepareFramebufferPairTargets(const Workload& workload, uint32_t k, const OutputFrame& frame,
                                                          PairTargets& targets) {
    const FramebufferPair& pair = workload.framebufferPairs[k];
    targets = PairTargets();
    targets.resolutionScale[0] = frame.settings->resolutionScale[0];
    targets.resolutionScale[1] = frame.settings->resolutionScale[1];
    targets.downsampleMultiplier = frame.settings->downsampleMultiplier;
    if (pair.drawColorRect.isEmpty()) return false;

    targets.width = pair.colorWidth;
    targets.height = static_cast<uint32_t>(std::max(pair.drawColorRect.bottom(true), 0));
    // Tall images (interlaced or high resolution) need less upscaling.
    const uint32_t viHeight = workload.viImageHeight;
    const bool tall = viHeight != 0 ? targets.height >= viHeight * 3 / 2 : targets.height >= 360;
    if (tall && targets.resolutionScale[1] >= 2.0f) {
        targets.resolutionScale[0] = std::max(targets.resolutionScale[0] / 2.0f, 1.0f);
        targets.resolutionScale[1] = std::max(targets.resolutionScale[1] / 2.0f, 1.0f);
        targets.downsampleMultiplier = targets.downsampleMultiplier < 2 ? 1 : targets.downsampleMultiplier / 2;
    }

    FramebufferManager& manager = shared_->framebufferManager;
    if (pair.depthCompare || pair.depthUpdate || pair.depthOnly) {
        const uint32_t depthAddress = pair.depthOnly ? pair.colorAddress : pair.depthAddress;
        targets.depthFramebuffer = &manager.get(depthAddress, 2, targets.width, targets.height);
        targets.depthFramebuffer->usedAsDepth = 1;
    }
    if (!pair.depthOnly) {
        targets.colorFramebuffer = &manager.get(pair.colorAddress, pair.colorSiz, targets.width, targets.height);
    }
    RenderTargetManager& rtm = *shared_->renderTargetManager;
    const Framebuffer& keyed = targets.colorFramebuffer != nullptr ? *targets.colorFramebuffer : *targets.depthFramebuffer;
    targets.colorTarget = &rtm.get(colorKey(keyed), false);
    if (targets.colorTarget == frame.interpolationTarget) targets.targetNumber = frame.targetNumber;

    services_->computeTargetSize(targets.width, targets.height, targets.resolutionScale, targets.targetWidth,
                                 targets.targetHeight);
    if (targets.depthFramebuffer != nullptr) {
        const Framebuffer& depth = *targets.depthFramebuffer;
        targets.depthTarget = &rtm.get({depth.address, depth.width, depth.siz, RenderTarget::Depth}, false);
        std::copy_n(targets.resolutionScale, 2, targets.depthTarget->resolutionScale);
    }
    targets.targetWidth = std::max(targets.targetWidth, targets.colorTarget->width);
    targets.targetHeight = std::max(targets.targetHeight, targets.colorTarget->height);
    std::copy_n(targets.resolutionScale, 2, targets.colorTarget->resolutionScale);
    targets.colorTarget->downsampleMultiplier = targets.downsampleMultiplier;
    return true;
}

void WorkloadFrameRenderer::processWorkload(const OutputFrame& frame) {
    std::lock_guard frameLock(shared_->frameMutex);
    cpuTimer.start();
    Workload& workload = *frame.workload;
    const bool previousMatched = gameFrames_[frame.previousGameFrame].matched;

    // The records this output frame moves between the two game frames.
    static thread_local std::vector<BufferUploader*> stageUploads;
    stageUploads.clear();
    interpolate(frame, stageUploads);

    std::unique_lock targetLock(shared_->renderTargetMutex);
    FramebufferManager& manager = shared_->framebufferManager;
    RenderTargetManager& rtm = *shared_->renderTargetManager;
    manager.resetFrameState();
    // Drawing into the shown framebuffer goes into the interpolation target.
    RenderTargetKey loanKey;
    const bool loaned = rtm.multisampling.sampleCount < 2 && frame.interpolationTarget != nullptr;
    if (loaned) {
        loanKey = {frame.candidate.colorAddress, frame.candidate.colorWidth, frame.candidate.siz, RenderTarget::Color};
        rtm.insert(loanKey, frame.interpolationTarget);
    }

    workload.resetScreenCursors();
    services_->setupVertexJob(workload, frame.previousWeight, frame.weight);
    if (previousMatched) {
        workload.resetWorldCursors();
        prepareVertexInterpolation(workload, frame);
    }
    const uint32_t pairCount = workload.framebufferPairCount();
    const uint32_t pairLimit = frame.limits.framebufferPairLimit < 0
                                   ? pairCount
                                   : std::min<uint32_t>(pairCount, frame.limits.framebufferPairLimit + 1);
    uint32_t drawLimit =
        frame.limits.drawCallLimit < 0 ? workload.drawCallCount : static_cast<uint32_t>(frame.limits.drawCallLimit) + 1;

    static thread_local std::vector<std::pair<uint32_t, PairTargets>> prepared;
    static thread_local std::unordered_set<RenderTarget*> changedTargets;
    static thread_local std::vector<std::pair<RenderTarget*, RenderTarget*>> targetPairs;
    prepared.clear();
    changedTargets.clear();
    targetPairs.clear();
    for (uint32_t k = 0; k < pairLimit; ++k) {
        PairTargets targets;
        if (!prepareFramebufferPairTargets(workload, k, frame, targets)) continue;
        if (targets.colorFramebuffer != nullptr) services_->resetStorageToLatest(*targets.colorFramebuffer);
        if (targets.depthFramebuffer != nullptr) services_->resetStorageToLatest(*targets.depthFramebuffer);
        if (services_->resizeTarget(*targets.colorTarget, targets.targetWidth, targets.targetHeight)) {
            changedTargets.insert(targets.colorTarget);
        }
        if (targets.depthTarget != nullptr) {
            if (services_->resizeTarget(*targets.depthTarget, targets.targetWidth, targets.targetHeight)) {
                changedTargets.insert(targets.depthTarget);
            }
        } else {
            // Pairs without a depth image still need one to draw with.
            if (resolveTarget_ == nullptr) {
                resolveTarget_ = std::make_unique<RenderTarget>(0, RenderTarget::Depth, rtm.multisampling, rtm.usesHDR);
                services_->setupResolveTarget(*resolveTarget_, targets.targetWidth, targets.targetHeight);
            }
            targets.depthTarget = resolveTarget_.get();
        }
        targetPairs.emplace_back(targets.colorTarget, targets.depthTarget);
        const FramebufferPair& pair = workload.framebufferPairs[k];
        services_->prepareOperations(pair.startOperations);
        services_->prepareOperations(pair.endOperations);
        prepared.emplace_back(k, targets);
    }
    for (const auto& [first, second] : targetPairs) {
        if (services_->resizeTarget(*first, second->width, second->height)) changedTargets.insert(first);
    }
    if (queue_ != nullptr && queue_->framebufferObjectCache != nullptr) {
        for (RenderTarget* target : changedTargets) queue_->framebufferObjectCache->eraseTarget(target);
    }

    services_->incrementTextureLock();
    services_->copyTextureCacheState();
    for (uint32_t k = 0; k < pairLimit; ++k) manager.eraseFramebuffers(workload.framebufferPairs[k].discards);
    services_->clearTexturePoolUsage();
    services_->resetOperationCount();
    services_->resetFrame(queue_ != nullptr && queue_->ubershadersVisible.load(), workload.renderScale);
    const bool ubershadersOnly = queue_ != nullptr && queue_->ubershadersOnly.load();
    for (const auto& [k, targets] : prepared) {
        services_->prepareFramebufferPair(k, workload.framebufferPairs[k], targets, frame, ubershadersOnly, drawLimit);
    }
    // The frame's uploads: the draws' textures, matching's vertex deltas,
    // then the stages that ran.
    static thread_local std::vector<BufferUploader*> uploads;
    uploads.clear();
    if (services_->prepareDrawTextures(workload) && parts_.textureUploader != nullptr) {
        uploads.push_back(parts_.textureUploader);
    }
    if (frame.matching.vertexDeltasUploaded && parts_.matchingUploader != nullptr) {
        uploads.push_back(parts_.matchingUploader);
    }
    uploads.insert(uploads.end(), stageUploads.begin(), stageUploads.end());

    submit(workload, frame, pairLimit, prepared, uploads, previousMatched);
    if (loaned) rtm.erase(loanKey);
    targetLock.unlock();
    services_->nextFrame();
    cpuTimer.end();
    cpuTimer.log();
    cpuTimer.clear();
}

void WorkloadFrameRenderer::submit(Workload& workload, const OutputFrame& frame, uint32_t pairLimit,
                                   const std::vector<std::pair<uint32_t, PairTargets>>& prepared,
                                   const std::vector<BufferUploader*>& uploads, bool previousMatched) {
    FramebufferManager& manager = shared_->framebufferManager;
    const uint32_t sampleCount = shared_->renderTargetManager->multisampling.sampleCount;
    std::unique_lock idleWork(idleWorkMutex);
    vorne::RenderCommandList* list = worker_ != nullptr ? worker_->commandList.get() : nullptr;
    if (list != nullptr) {
        list->begin();
        if (queryPool_ != nullptr) {
            list->reset_query_pool(queryPool_.get(), 0, 2);
            list->write_timestamp(queryPool_.get(), 0);
        }
    }
    services_->submitBufferUploads();
    services_->recordUploads(uploads, previousMatched ? vertexInterpolation_.get() : nullptr, workload);
    auto next = prepared.begin();
    for (uint32_t k = 0; k < pairLimit; ++k) {
        const FramebufferPair& pair = workload.framebufferPairs[k];
        services_->recordOperations(pair.startOperations);
        if (next != prepared.end() && next->first == k) {
            const PairTargets& targets = next->second;
            services_->updateTargets(pair, targets);
            services_->recordFramebufferPair(k);
            if (sampleCount >= 2 && frame.interpolationTarget != nullptr && k == frame.candidatePairIndex) {
                services_->resizeTarget(*frame.interpolationTarget, targets.colorTarget->width, targets.colorTarget->height);
                services_->resolveInto(*frame.interpolationTarget, *targets.colorTarget);
            }
            // The framebuffers now hold this pair's drawing.
            const uint64_t modification = manager.nextModificationId();
            if (targets.colorFramebuffer != nullptr) {
                targets.colorFramebuffer->drawRect.merge(pair.drawColorRect);
                targets.colorFramebuffer->lastUse = Framebuffer::Color;
                targets.colorFramebuffer->siz = pair.colorSiz;
                targets.colorFramebuffer->modificationId = modification;
            }
            if (targets.depthFramebuffer != nullptr && !pair.drawDepthRect.isNull()) {
                targets.depthFramebuffer->drawRect.merge(pair.drawDepthRect);
                targets.depthFramebuffer->lastUse = Framebuffer::Depth;
                targets.depthFramebuffer->modificationId = modification;
            }
            ++next;
        }
        services_->recordOperations(pair.endOperations);
    }
    if (list != nullptr) {
        if (queryPool_ != nullptr) list->write_timestamp(queryPool_.get(), 1);
        list->end();
    }
    services_->waitForUploaders();
    if (list != nullptr) {
        worker_->execute();
        worker_->wait();
    }
    idleWork.unlock();
    if (list != nullptr) {
        if (queryPool_ != nullptr) {
            queryPool_->query_results();
            const uint64_t* results = queryPool_->get_results();
            gpuTimer.addValue(static_cast<double>(results[1] - results[0]) / 1000000.0);
        }
    }
    services_->decrementTextureLock();
}

void WorkloadFrameRenderer::dispatchIdle() {
    if (worker_ == nullptr || parts_.library == nullptr || parts_.library->idle.pipeline == nullptr) return;
    vorne::RenderCommandList* list = worker_->commandList.get();
    list->begin();
    list->set_pipeline(parts_.library->idle.pipeline.get());
    list->set_compute_pipeline_layout(parts_.library->idle.layout.get());
    list->dispatch(1, 1, 1);
    list->end();
    worker_->execute();
    worker_->wait();
}

}  // namespace Vexa
