#include "workload_frame.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "command_worker.h"
#include "framebuffer_renderer.h"
#include "gpu_vertex_processor.h"
#include "shader_cache.h"
#include "shader_library.h"
#include "shared_frame_state.h"
#include "texture_cache.h"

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

ProgramFrameServices::ProgramFrameServices(const FrameServiceParts& parts) : parts_(parts) {
    if (gpu()) vertexProcessor_ = std::make_unique<GpuVertexProcessor>(parts_.worker->device);
}

ProgramFrameServices::~ProgramFrameServices() = default;

FramebufferRenderer* ProgramFrameServices::renderer() {
    // The renderer draws with the ubershader of its time: after a
    // multisampling change the shader cache made a new one, and the renderer
    // is made again (see releaseDummyTargets).
    if (renderer_ == nullptr && gpu() && parts_.shaderCache != nullptr && parts_.shaderCache->getUbershader() != nullptr) {
        renderer_ = std::make_unique<FramebufferRenderer>(parts_.worker->device, *parts_.library,
                                                          *parts_.shaderCache->getUbershader());
        renderer_->frameCount = frameCount_;
    }
    return renderer_.get();
}

void ProgramFrameServices::setupVertexJob(Workload& workload, float previousWeight, float weight,
                                          const VertexPassSources& sources) {
    vertexJobReady_ = false;
    if (vertexProcessor_ == nullptr) return;
    workload.growOutputBuffers(parts_.worker->device);
    // The pass reads every one of these buffers: a workload whose draw data
    // never reached the GPU has nothing the pass could transform.
    namespace B = DrawBuffer;
    static constexpr uint32_t kInputs[] = {B::Positions,    B::PositionDeltas,  B::Texcoords,     B::TexcoordDeltas,
                                           B::Colors,       B::ViewProjIndices, B::WorldIndices,  B::FogIndices,
                                           B::LightIndices, B::LightCounts,     B::LookAtIndices, B::Viewports,
                                           B::Fogs,         B::Lights};
    for (uint32_t input : kInputs) {
        if (workload.gpuBuffers[input].gpuBuffer == nullptr) return;
    }
    const auto chosen = [&](const UploadTarget* source, uint32_t pair) {
        return (source != nullptr ? *source : workload.gpuBuffers[pair]).gpuBuffer != nullptr;
    };
    if (!chosen(sources.lookAts, B::LookAts) || !chosen(sources.viewProjTransforms, B::ViewProjTransforms) ||
        !chosen(sources.worldTransforms, B::WorldTransforms)) {
        return;
    }
    vertexProcessor_->setupJob(workload, previousWeight, weight, sources);
    vertexJobReady_ = true;
}

void ProgramFrameServices::vertexInputs(Workload& workload, VertexInterpolationJobContext& context) {
    context.positions = &workload.gpuBuffers[DrawBuffer::Positions];
    // The colour bytes are the normals too, read as signed through the second view.
    context.normals = &workload.gpuBuffers[DrawBuffer::Colors];
    context.normalView = 1;
    context.worldIndices = &workload.gpuBuffers[DrawBuffer::WorldIndices];
    // The job reads and writes all of these: without one (draw data that
    // never reached the GPU) it is not recorded.
    const auto formatted = [](const UploadTarget* target, uint32_t view) {
        return target != nullptr && target->gpuBuffer != nullptr && target->formattedViews.size() > view;
    };
    const auto structured = [](const UploadTarget* target) { return target != nullptr && target->gpuBuffer != nullptr; };
    worldJobReady_ = vertexProcessor_ != nullptr && formatted(context.positions, 0) &&
                     formatted(context.positionDeltas, 0) && formatted(context.normals, 1) &&
                     formatted(context.worldIndices, 0) && structured(context.world) && structured(context.normalMatrices) &&
                     structured(context.previousWorld) && context.outputs != nullptr &&
                     context.outputs->positions != nullptr && context.outputs->normals != nullptr &&
                     context.outputs->velocities != nullptr;
}

void ProgramFrameServices::resetStorageToLatest(Framebuffer& framebuffer) { framebuffer.storage.resetToLatest(); }

bool ProgramFrameServices::resizeTarget(RenderTarget& target, uint32_t width, uint32_t height) {
    if (parts_.worker != nullptr) return target.resize(parts_.worker, width, height);
    // Without a device only the sizes are kept.
    const bool grows = width > target.width || height > target.height;
    target.width = std::max(target.width, width);
    target.height = std::max(target.height, height);
    return grows;
}

void ProgramFrameServices::setupResolveTarget(RenderTarget& target, uint32_t width, uint32_t height) {
    if (parts_.worker != nullptr) {
        target.setupDepth(parts_.worker, width, height);
        return;
    }
    target.width = width;
    target.height = height;
}

void ProgramFrameServices::computeTargetSize(uint32_t width, uint32_t height, float scale[2], uint32_t& targetWidth,
                                             uint32_t& targetHeight) {
    targetWidth = static_cast<uint32_t>(std::lround(width * scale[0]));
    targetHeight = static_cast<uint32_t>(std::lround(height * scale[1]));
}

void ProgramFrameServices::prepareOperations(const std::vector<FramebufferOperation>& operations, const float scale[2],
                                             std::unordered_set<RenderTarget*>& resized) {
    if (operations.empty() || parts_.shared == nullptr) return;
    const float scales[4] = {scale[0], scale[1], 0.0f, 0.0f};
    parts_.shared->framebufferManager.prepareOperations(parts_.worker, operations, scales,
                                                        *parts_.shared->renderTargetManager, &resized);
}

void ProgramFrameServices::incrementTextureLock() {
    if (parts_.textureCache != nullptr) parts_.textureCache->incrementLock();
}

void ProgramFrameServices::decrementTextureLock() {
    if (parts_.textureCache != nullptr) parts_.textureCache->decrementLock();
}

void ProgramFrameServices::copyTextureCacheState() {
    if (parts_.textureCache == nullptr) return;
    if (FramebufferRenderer* r = renderer()) r->copyTextureCacheState(*parts_.textureCache);
}

void ProgramFrameServices::clearTexturePoolUsage() {
    if (parts_.shared != nullptr) parts_.shared->framebufferManager.texturePool.clearUsage();
}

void ProgramFrameServices::resetOperationCount() {
    if (parts_.shared != nullptr) parts_.shared->framebufferManager.resetOperationCount();
}

void ProgramFrameServices::resetFrame(bool ubershadersVisible, float renderScale) {
    preparedIndices_.clear();
    FramebufferRenderer* r = renderer();
    if (r == nullptr || parts_.shared == nullptr) return;
    r->resetFrame(parts_.worker, ubershadersVisible, renderScale, parts_.shared->renderTargetManager->multisampling);
}

void ProgramFrameServices::prepareFramebufferPair(uint32_t pairIndex, const FramebufferPair& pair,
                                                  const PairTargets& targets, const OutputFrame& frame, bool ubershadersOnly,
                                                  uint32_t& drawLimit) {
    if (preparedIndices_.size() <= pairIndex) preparedIndices_.resize(pairIndex + 1, -1);
    FramebufferRenderer* r = renderer();
    // A pair is drawn only into targets that have their textures.
    if (r == nullptr || parts_.objectCache == nullptr || targets.colorTarget == nullptr || targets.colorTarget->isEmpty() ||
        targets.depthTarget == nullptr || targets.depthTarget->isEmpty()) {
        return;
    }
    FramebufferObjectCache::Entry& objects =
        parts_.objectCache->get(targets.objectKey, targets.colorTarget, targets.depthTarget);
    FramebufferPairInputs inputs;
    inputs.worker = parts_.worker;
    inputs.targets = &objects;
    inputs.workload = frame.workload;
    inputs.pairIndex = pairIndex;
    inputs.nativeWidth = pair.colorWidth;
    inputs.targetWidth = targets.colorTarget->width;
    inputs.targetHeight = targets.colorTarget->height;
    inputs.shaderCache = parts_.shaderCache;
    inputs.resolutionScale[0] = targets.resolutionScale[0];
    inputs.resolutionScale[1] = targets.resolutionScale[1];
    if (frame.settings != nullptr) {
        inputs.nativeAspect = frame.settings->gameAspectRatio;
        inputs.targetAspect = frame.settings->targetAspectRatio;
        inputs.extensionWeight = frame.settings->extendedAspectPercentage;
        inputs.postBlendNoise = frame.settings->postBlendNoise;
        inputs.postBlendNoiseNegative = frame.settings->postBlendNoiseNegative;
    }
    inputs.horizontalMisalignment = static_cast<float>(targets.colorTarget->misalignX);
    inputs.ubershadersOnly = ubershadersOnly;
    inputs.drawLimit = drawLimit;
    const uint32_t drawn = r->prepareFramebufferPair(inputs);
    drawLimit -= std::min(drawLimit, drawn);
    preparedIndices_[pairIndex] = static_cast<int32_t>(r->preparedPairCount) - 1;
}

bool ProgramFrameServices::prepareDrawTextures(Workload& workload) {
    FramebufferRenderer* r = renderer();
    const auto count = static_cast<uint32_t>(workload.textureTiles.size());
    if (r == nullptr || count == 0 || parts_.shared == nullptr) return false;
    r->prepareDrawTextures(workload.textureTiles, 0, count, workload.drawData.textureSamplings,
                           parts_.shared->framebufferManager.tileCopies, parts_.textureCache, workload.frameNumber);
    if (parts_.textureUploader == nullptr) return false;
    workload.uploadTextureSamplings(parts_.worker, *parts_.textureUploader, 0, count);
    return true;
}

void ProgramFrameServices::submitBufferUploads(Workload& workload, const UploadTarget* rdpTiles) {
    if (FramebufferRenderer* r = renderer()) r->submitBufferUploads(parts_.worker, workload, rdpTiles);
}

void ProgramFrameServices::recordUploads(const std::vector<BufferUploader*>& uploaders,
                                         VertexInterpolationJob* vertexInterpolation, Workload& workload) {
    uploaders_ = uploaders;
    CommandWorker* worker = parts_.worker;
    if (worker == nullptr) return;
    if (FramebufferRenderer* r = renderer()) {
        r->recordUploads(worker, uploaders_, vertexProcessor(), workload);
    } else {
        for (BufferUploader* uploader : uploaders_) uploader->recordPreCopyBarriers(worker);
        for (BufferUploader* uploader : uploaders_) uploader->recordCopies(worker);
        for (BufferUploader* uploader : uploaders_) uploader->recordPostCopyBarriers(worker);
        // The vertex pass reads what the copies just wrote.
        if (const GpuVertexProcessor* processor = vertexProcessor()) {
            processor->recordJob(worker, *parts_.library, workload.outputBuffers);
        }
    }
    // The world-space vertices at the frame's weight, from the same copies.
    if (vertexInterpolation != nullptr && worldJobReady_ && parts_.library != nullptr) {
        VertexOutputLists outputs;
        outputs.positions = workload.outputBuffers[3].buffer.get();
        outputs.normals = workload.outputBuffers[4].buffer.get();
        outputs.velocities = workload.outputBuffers[5].buffer.get();
        vertexInterpolation->record(worker, *parts_.library, outputs);
    }
    worldJobReady_ = false;
}

void ProgramFrameServices::recordOperations(Workload& workload, uint32_t pairIndex,
                                            const std::vector<FramebufferOperation>& operations) {
    if (!gpu() || operations.empty() || parts_.shared == nullptr) return;
    FramebufferManager& manager = parts_.shared->framebufferManager;
    manager.recordOperations(parts_.worker, manager.texturePool, workload.rdramSnapshots, parts_.library,
                             parts_.textureCache, operations, *parts_.shared->renderTargetManager, pairIndex,
                             workload.frameNumber);
}

void ProgramFrameServices::updateTarget(Workload& workload, uint32_t version, Framebuffer& framebuffer, RenderTarget& target,
                                        uint32_t kind, bool clears, uint8_t format) {
    CommandWorker* worker = parts_.worker;
    bool copied = false;
    if (clears) {
        framebuffer.clearLastUse();
    } else if (framebuffer.lastUseDiffers(kind)) {
        // Drawn as the other kind of image last: that target holds the pixels.
        const uint32_t otherKind = kind == RenderTarget::Color ? RenderTarget::Depth : RenderTarget::Color;
        RenderTarget& other = parts_.shared->renderTargetManager->get(
            RenderTargetKey(framebuffer.address, framebuffer.width, framebuffer.siz, otherKind), false);
        if (!other.isEmpty()) {
            // The drawn rectangle in whole native pixels, at the target's scale.
            const FixedRect& rect = framebuffer.drawRect;
            const auto scaled = [](int32_t edge, float scale, uint32_t size) {
                const auto pixels = static_cast<uint32_t>(std::lround(float(std::max(edge, 0)) * scale));
                return std::min(pixels, size);
            };
            const uint32_t left = scaled(rect.left(false), target.resolutionScale[0], target.width);
            const uint32_t top = scaled(rect.top(false), target.resolutionScale[1], target.height);
            const uint32_t right = scaled(rect.right(true), target.resolutionScale[0], target.width);
            const uint32_t bottom = scaled(rect.bottom(true), target.resolutionScale[1], target.height);
            if (right > left && bottom > top) {
                target.copyFromTarget(worker, &other, left, top, right - left, bottom - top, *parts_.library);
            }
            framebuffer.clearLastUse();
            copied = true;
        }
    }
    // A target with no valid rows (new, or its textures made again) starts from a clear.
    if ((!copied && framebuffer.rowsLoaded == 0) || clears) {
        if (kind == RenderTarget::Color) {
            target.clearColor(worker);
        } else {
            target.clearDepth(worker);
        }
        framebuffer.rowsLoaded = 0;
    }
    if (framebuffer.rowsLoaded >= framebuffer.height) return;
    const uint32_t firstRow = framebuffer.rowsLoaded;
    framebuffer.rowsLoaded = framebuffer.height;
    // Only the whole rows the frame saved are drawn: a shorter span leaves
    // the rest of the target as it was.
    const uint32_t rowBytes = framebuffer.imageRowBytes(framebuffer.width);
    const RDRAMSnapshotEntry* saved = workload.rdramSnapshots.find(version, framebuffer.address + firstRow * rowBytes);
    if (saved == nullptr || rowBytes == 0) return;
    const uint32_t rows = std::min(framebuffer.height - firstRow, saved->length / rowBytes);
    PooledTexture* uploaded =
        framebuffer.uploadFromSnapshot(worker, workload.rdramSnapshots, parts_.shared->framebufferManager.texturePool, kind,
                                       format, version, firstRow, rows, *parts_.library);
    if (uploaded != nullptr) target.copyFromChanges(worker, *uploaded, framebuffer.width, rows, firstRow, *parts_.library);
}

void ProgramFrameServices::updateTargets(Workload& workload, uint32_t pairIndex, const PairTargets& targets) {
    if (!gpu() || parts_.shared == nullptr) return;
    const FramebufferPair& pair = workload.framebufferPairs[pairIndex];
    if (targets.colorFramebuffer != nullptr && targets.colorTarget != nullptr && !targets.colorTarget->isEmpty()) {
        updateTarget(workload, pairIndex, *targets.colorFramebuffer, *targets.colorTarget, RenderTarget::Color, false,
                     pair.colorFormat);
    }
    if (targets.depthFramebuffer != nullptr && targets.depthTarget != nullptr && !targets.depthTarget->isEmpty()) {
        updateTarget(workload, pairIndex, *targets.depthFramebuffer, *targets.depthTarget, RenderTarget::Depth,
                     pair.depthClear, Framebuffer::kDepthFormat);
    }
}

void ProgramFrameServices::recordFramebufferPair(uint32_t pairIndex) {
    FramebufferRenderer* r = renderer();
    if (r == nullptr || pairIndex >= preparedIndices_.size() || preparedIndices_[pairIndex] < 0) return;
    r->recordFramebufferPair(parts_.worker, static_cast<uint32_t>(preparedIndices_[pairIndex]));
}

void ProgramFrameServices::resolveInto(RenderTarget& interpolationTarget, RenderTarget& colorTarget) {
    if (!gpu() || interpolationTarget.isEmpty() || colorTarget.isEmpty()) return;
    interpolationTarget.resolveFromTarget(parts_.worker, &colorTarget, *parts_.library);
}

void ProgramFrameServices::waitForUploaders() {
    if (renderer_ != nullptr) {
        renderer_->waitForUploaders();
        return;
    }
    for (BufferUploader* uploader : uploaders_) uploader->waitForIdle();
}

void ProgramFrameServices::nextFrame() {
    if (renderer_ != nullptr) renderer_->nextFrame();
}

void ProgramFrameServices::releaseDummyTargets() {
    // Its dummies and its pair records go with it; the next frame makes a
    // renderer for the shader cache's new ubershader, counting frames on.
    if (renderer_ != nullptr) frameCount_ = renderer_->frameCount;
    renderer_.reset();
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

FrameSources WorkloadFrameRenderer::interpolate(const OutputFrame& frame, std::vector<BufferUploader*>& uploads) {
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
    // carry the wide-screen correction and the free camera. What matching or
    // a stage refreshed for this workload is what the frame draws with; the
    // rest is drawn as the interpreter recorded it. The projection and world stages
    // refresh every workload of the game frame, the tile and look-at stages
    // only those whose match is valid.
    FrameSources sources;
    const std::vector<uint32_t>& slots = current.workloadIndices;
    const bool inFrame = std::find(slots.begin(), slots.end(), frame.workloadIndex) != slots.end();
    const bool matched = inFrame && current.workloadMatches[frame.workloadIndex].valid;
    InterpolatedLists& lists = frame.workload->interpolated;
    // Matching's deltas of this game frame, when it sent them.
    if (inFrame && frame.matching.positionDeltasUploaded) sources.vertexPass.positionDeltas = &lists.positionDeltaBuffer;
    if (inFrame && frame.matching.texcoordDeltasUploaded) sources.vertexPass.texcoordDeltas = &lists.texcoordDeltaBuffer;
    if (std::fabs(context.aspectScale - 1.0f) > 0.000001f || previous.matched || current.usesFreeCamera(*parts_.workloads)) {
        run(stages_.projections);
        if (inFrame) sources.vertexPass.viewProjTransforms = &lists.viewProjBuffer;
    }
    if (previous.matched) {
        run(stages_.worldTransforms);
        if (inFrame) sources.vertexPass.worldTransforms = &lists.worldBuffer;
    }
    if (frame.matching.tileOffsets) {
        run(stages_.tiles);
        if (matched) sources.rdpTiles = &lists.tileBuffer;
    }
    if (frame.matching.lookAtDeltas) {
        run(stages_.lookAts);
        if (matched) sources.vertexPass.lookAts = &lists.lookAtBuffer;
    }
    return sources;
}

void WorkloadFrameRenderer::prepareVertexInterpolation(Workload& workload, const OutputFrame& frame,
                                                       const VertexPassSources& sources) {
    InterpolatedLists& lists = workload.interpolated;
    VertexOutputLists outputs = worldOutputs(workload);
    VertexInterpolationJobContext context;
    context.worker = worker_;
    context.vertexCount = static_cast<uint32_t>(workload.drawData.vertexCount());
    // The same deltas as the vertex pass.
    context.positionDeltas =
        sources.positionDeltas != nullptr ? sources.positionDeltas : &workload.gpuBuffers[DrawBuffer::PositionDeltas];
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
    targets.objectKey = FramebufferObjectKey();
    targets.objectKey.color = colorKey(keyed);
    targets.colorTarget = &rtm.get(targets.objectKey.color, false);
    if (targets.colorTarget == frame.interpolationTarget) targets.targetNumber = frame.targetNumber;
    targets.objectKey.tag = targets.targetNumber;

    services_->computeTargetSize(targets.width, targets.height, targets.resolutionScale, targets.targetWidth,
                                 targets.targetHeight);
    if (targets.depthFramebuffer != nullptr) {
        const Framebuffer& depth = *targets.depthFramebuffer;
        targets.objectKey.depth = {depth.address, depth.width, depth.siz, RenderTarget::Depth};
        targets.depthTarget = &rtm.get(targets.objectKey.depth, false);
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
    const FrameSources sources = interpolate(frame, stageUploads);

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
    services_->setupVertexJob(workload, frame.previousWeight, frame.weight, sources.vertexPass);
    if (previousMatched) {
        workload.resetWorldCursors();
        prepareVertexInterpolation(workload, frame, sources.vertexPass);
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
        const FramebufferPair& pair = workload.framebufferPairs[k];
        PairTargets targets;
        if (!prepareFramebufferPairTargets(workload, k, frame, targets)) {
            // A pair that drew nothing may still carry operations: they are
            // recorded with the others, so they are prepared as well.
            services_->prepareOperations(pair.startOperations, frame.settings->resolutionScale, changedTargets);
            services_->prepareOperations(pair.endOperations, frame.settings->resolutionScale, changedTargets);
            continue;
        }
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
            // Pairs without a depth image still need one to draw with; it
            // grows with the largest such pair, as the framebuffer objects
            // binding it need both attachments to cover the pair.
            if (resolveTarget_ == nullptr) {
                resolveTarget_ = std::make_unique<RenderTarget>(0, RenderTarget::Depth, rtm.multisampling, rtm.usesHDR);
                services_->setupResolveTarget(*resolveTarget_, targets.targetWidth, targets.targetHeight);
            } else if (services_->resizeTarget(*resolveTarget_, targets.targetWidth, targets.targetHeight)) {
                changedTargets.insert(resolveTarget_.get());
            }
            targets.depthTarget = resolveTarget_.get();
        }
        targetPairs.emplace_back(targets.colorTarget, targets.depthTarget);
        services_->prepareOperations(pair.startOperations, targets.resolutionScale, changedTargets);
        services_->prepareOperations(pair.endOperations, targets.resolutionScale, changedTargets);
        prepared.emplace_back(k, targets);
    }
    for (const auto& [first, second] : targetPairs) {
        if (services_->resizeTarget(*first, second->width, second->height)) changedTargets.insert(first);
    }
    // A target whose textures were made again lost its pixels and the
    // framebuffer objects made of the old ones.
    for (const auto& [k, targets] : prepared) {
        if (targets.colorFramebuffer != nullptr && changedTargets.count(targets.colorTarget) != 0) {
            targets.colorFramebuffer->rowsLoaded = 0;
        }
        if (targets.depthFramebuffer != nullptr && changedTargets.count(targets.depthTarget) != 0) {
            targets.depthFramebuffer->rowsLoaded = 0;
        }
    }
    if (parts_.objectCache != nullptr) {
        for (RenderTarget* target : changedTargets) parts_.objectCache->eraseTarget(target);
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

    submit(workload, frame, pairLimit, prepared, uploads, sources, previousMatched);
    if (loaned) rtm.erase(loanKey);
    targetLock.unlock();
    services_->nextFrame();
    cpuTimer.end();
    cpuTimer.log();
    cpuTimer.clear();
}

void WorkloadFrameRenderer::submit(Workload& workload, const OutputFrame& frame, uint32_t pairLimit,
                                   const std::vector<std::pair<uint32_t, PairTargets>>& prepared,
                                   const std::vector<BufferUploader*>& uploads, const FrameSources& sources,
                                   bool previousMatched) {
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
    services_->submitBufferUploads(workload, sources.rdpTiles);
    services_->recordUploads(uploads, previousMatched ? vertexInterpolation_.get() : nullptr, workload);
    auto next = prepared.begin();
    for (uint32_t k = 0; k < pairLimit; ++k) {
        const FramebufferPair& pair = workload.framebufferPairs[k];
        services_->recordOperations(workload, k, pair.startOperations);
        if (next != prepared.end() && next->first == k) {
            const PairTargets& targets = next->second;
            services_->updateTargets(workload, k, targets);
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
        services_->recordOperations(workload, k, pair.endOperations);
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
