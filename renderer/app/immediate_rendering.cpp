#include "immediate_rendering.h"

#include <algorithm>

#include "buffer_uploader.h"
#include "command_worker.h"
#include "configurations.h"
#include "framebuffer_renderer.h"
#include "gpu_vertex_processor.h"
#include "texture_cache.h"
#include "texture_pool.h"

namespace Vexa {

namespace {

// What one thread keeps between the steps of a sync.
struct Scratch {
    std::unordered_set<RenderTarget*> resized;                        // targets grown since the last flush
    std::vector<std::pair<RenderTarget*, RenderTarget*>> alignPairs;  // {colour, depth}
    std::vector<GroupUploader> uploaders;
};

Scratch& scratch() {
    static thread_local Scratch value;
    return value;
}

uint32_t pixels(int32_t edge) { return static_cast<uint32_t>(std::max(edge, 0)); }

}  // namespace

ImmediatePairRenderer::ImmediatePairRenderer(InterpreterState& state, std::unique_ptr<ImmediateServices> services)
    : state_(state), services_(std::move(services)) {}

ImmediatePairRenderer::~ImmediatePairRenderer() = default;

bool ImmediatePairRenderer::prepareFramebuffers(uint32_t index) {
    const FramebufferPair& source = workload_->framebufferPairs[index];
    ImmediatePair& pair = pairs_[index];
    pair = ImmediatePair();
    // Only what the game reads back is rendered: everything with render to
    // RAM, else the 8-bit colour images.
    if (!renderToRAMActive_ && source.colorSiz != 1) return false;
    const FixedRect& colorRect = source.drawColorRect;
    if (colorRect.isEmpty()) return false;
    pair.height = pixels(colorRect.bottom(true));
    pair.colorWidth = source.colorWidth;
    // A single row is read back only up to where the pair drew.
    if (pair.height < 2) pair.colorWidth = std::min(pair.colorWidth, pixels(colorRect.right(true)));
    FramebufferManager& manager = *state_.framebufferManager;
    pair.colorFramebuffer = &manager.get(source.colorAddress, source.colorSiz, source.colorWidth, pair.height);
    pair.colorFramebuffer->fmt = source.colorFormat;
    pair.colorTop = pixels(colorRect.top(false));
    pair.colorBottom = pixels(colorRect.bottom(true));
    if (source.depthCompare || source.depthUpdate) {
        const FixedRect& depthRect = source.drawDepthRect;
        if (!depthRect.isEmpty()) {
            pair.depthWidth = pair.colorWidth;
            if (depthRect.bottom(true) <= 1) pair.depthWidth = std::min(pair.depthWidth, pixels(depthRect.right(true)));
            pair.depthTop = pixels(depthRect.top(false));
            pair.depthBottom = pixels(depthRect.bottom(true));
        }
        pair.depthFramebuffer = &manager.get(source.depthAddress, 2, source.colorWidth, pair.height);
        pair.depthFramebuffer->usedAsDepth = 1;
    }
    return true;
}

bool ImmediatePairRenderer::prepareTargets(uint32_t index) {
    if (!prepareFramebuffers(index)) return false;
    ImmediatePair& pair = pairs_[index];
    const Framebuffer& color = *pair.colorFramebuffer;
    const RenderTargetKey colorKey(color.address, color.width, color.siz, RenderTarget::Color);
    pair.colorTarget = &state_.renderTargetManager->get(colorKey, false);
    pair.targetWidth = std::max(color.width, pair.colorTarget->width);
    pair.targetHeight = std::max(pair.height, pair.colorTarget->height);
    pair.objectKey.color = colorKey;
    if (pair.depthFramebuffer != nullptr) {
        const Framebuffer& depth = *pair.depthFramebuffer;
        const RenderTargetKey depthKey(depth.address, depth.width, depth.siz, RenderTarget::Depth);
        pair.depthTarget = &state_.renderTargetManager->get(depthKey, false);
        pair.targetWidth = std::max(pair.targetWidth, pair.depthTarget->width);
        pair.targetHeight = std::max(pair.targetHeight, pair.depthTarget->height);
        pair.objectKey.depth = depthKey;
    } else {
        pair.depthTarget = state_.renderTarget.get();
    }
    return true;
}

void ImmediatePairRenderer::flushResizedTargets(bool alignPairs) {
    Scratch& local = scratch();
    if (alignPairs) {
        for (auto& [color, depth] : local.alignPairs) {
            if (services_->resizeTarget(*depth, color->width, color->height)) local.resized.insert(depth);
        }
    }
    // A grown target's textures were made again: its pixels are gone, so its
    // framebuffer's rows are loaded again before it is drawn into, and no
    // framebuffer object made of the old textures may be used.
    if (!local.resized.empty()) {
        for (ImmediatePair& pair : pairs_) {
            if (pair.colorFramebuffer != nullptr && local.resized.count(pair.colorTarget) != 0) {
                pair.colorFramebuffer->rowsLoaded = 0;
            }
            if (pair.depthFramebuffer != nullptr && local.resized.count(pair.depthTarget) != 0) {
                pair.depthFramebuffer->rowsLoaded = 0;
            }
        }
    }
    for (RenderTarget* target : local.resized) services_->eraseFramebufferObjects(*target);
    if (local.resized.bucket_count() > 256) {
        std::unordered_set<RenderTarget*>().swap(local.resized);
    } else {
        local.resized.clear();
    }
}

void ImmediatePairRenderer::beginFrame(Workload& workload) {
    workload_ = &workload;
    renderedPairs_ = 0;
    renderToRAMActive_ = state_.renderToRAM == 0xFF ? state_.emulatorConfig->renderToRAM : state_.renderToRAM != 0;
    pairs_.assign(workload.framebufferPairs.size(), ImmediatePair());
    drawCallCount_ = 0;
    for (const FramebufferPair& pair : workload.framebufferPairs) drawCallCount_ += pair.drawCallCount;
    uploadedDrawCalls_ = 0;
    uploadersAdded_ = false;
    readbackCounter_ = 0;

    Scratch& local = scratch();
    local.alignPairs.clear();
    for (uint32_t i = 0; i < pairs_.size(); ++i) {
        if (!prepareTargets(i)) continue;
        ImmediatePair& pair = pairs_[i];
        services_->resetStorageToLatest(*pair.colorFramebuffer);
        if (pair.depthFramebuffer != nullptr) services_->resetStorageToLatest(*pair.depthFramebuffer);
        if (services_->resizeTarget(*pair.colorTarget, pair.targetWidth, pair.targetHeight)) {
            local.resized.insert(pair.colorTarget);
            pair.colorFramebuffer->rowsLoaded = 0;
        }
        RenderTarget* depth = pair.depthTarget;
        if (pair.depthFramebuffer == nullptr) {
            // Pairs without a depth image draw with the renderer's own.
            std::unique_ptr<RenderTarget>& own = state_.renderTarget;
            if (own == nullptr) {
                own = std::make_unique<RenderTarget>(0, RenderTarget::Depth, state_.renderTargetManager->multisampling,
                                                     state_.usesHDR);
                services_->setupDepth(*own, pair.targetWidth, pair.targetHeight);
            } else if (services_->resizeTarget(*own, pair.targetWidth, pair.targetHeight)) {
                local.resized.insert(own.get());
            }
            depth = own.get();
            pair.depthTarget = depth;
        } else if (services_->resizeTarget(*depth, pair.targetWidth, pair.targetHeight)) {
            local.resized.insert(depth);
        }
        local.alignPairs.emplace_back(pair.colorTarget, depth);
    }
    flushResizedTargets(true);
    services_->lockTextures();
    startFrame();
}

void ImmediatePairRenderer::startFrame() {
    services_->clearTexturePoolUsage();
    services_->beginCommandList();
    // The operations' per-frame records start again. The records' heights stay:
    // they mark what this frame drew, whose RDRAM the frame's end hashes.
    services_->resetOperationCount();
    services_->resetFrame(workload_->renderScale);
}

void ImmediatePairRenderer::restartFrame() { startFrame(); }

bool ImmediatePairRenderer::updateTarget(Framebuffer& framebuffer, RenderTarget& target, uint32_t kind, bool clears,
                                         uint8_t format, uint32_t version) {
    bool copied = false;
    if (clears) {
        framebuffer.clearLastUse();
    } else if (framebuffer.lastUseDiffers(kind)) {
        // Drawn as the other kind of image last: that target holds the pixels.
        const uint32_t otherKind = kind == RenderTarget::Color ? RenderTarget::Depth : RenderTarget::Color;
        RenderTarget& other = state_.renderTargetManager->get(
            RenderTargetKey(framebuffer.address, framebuffer.width, framebuffer.siz, otherKind), false);
        if (!other.isEmpty()) {
            const FixedRect& rect = framebuffer.drawRect;
            const uint32_t left = pixels(rect.left(false));
            const uint32_t top = pixels(rect.top(false));
            services_->copyFromTarget(target, other, left, top,
                                      pixels(rect.right(true)) - std::min(left, pixels(rect.right(true))),
                                      pixels(rect.bottom(true)) - std::min(top, pixels(rect.bottom(true))));
            framebuffer.clearLastUse();
            copied = true;
        }
    }
    if ((!copied && framebuffer.rowsLoaded == 0) || clears) {
        if (kind == RenderTarget::Color) {
            services_->clearColor(target);
        } else {
            services_->clearDepth(target);
        }
        framebuffer.rowsLoaded = 0;
    }
    if (framebuffer.rowsLoaded >= framebuffer.height) return false;
    services_->uploadRows(*workload_, framebuffer, target, kind, format, version, framebuffer.rowsLoaded,
                          framebuffer.height - framebuffer.rowsLoaded);
    framebuffer.rowsLoaded = framebuffer.height;
    return true;
}

void ImmediatePairRenderer::writeBack(Framebuffer& framebuffer, uint32_t width, uint32_t firstRow, uint32_t endRow) {
    endRow = std::min(endRow, framebuffer.height);
    // Only whole rows inside RDRAM are written: an extended address may put
    // the end of the image past the end of guest memory.
    const uint64_t memory = state_.rdram.size();
    const uint64_t stride = framebuffer.imageRowBytes(framebuffer.width);
    const uint64_t rowBytes = framebuffer.imageRowBytes(width);
    if (endRow <= firstRow || rowBytes == 0 || framebuffer.address >= memory) return;
    const uint64_t available = memory - framebuffer.address;
    if (uint64_t{firstRow} * stride + rowBytes > available) return;
    if (stride != 0) endRow = static_cast<uint32_t>(std::min<uint64_t>(endRow, (available - rowBytes) / stride + 1));
    services_->writeReadback(framebuffer, state_.rdram.base() + framebuffer.address, available, width, firstRow, endRow);
}

void ImmediatePairRenderer::renderPairsUpTo(uint32_t last) {
    Workload& workload = *workload_;
    Scratch& local = scratch();
    last = std::min<uint32_t>(last, static_cast<uint32_t>(pairs_.size()));
    for (uint32_t i = renderedPairs_; i < last; ++i) {
        services_->prepareOperations(workload.framebufferPairs[i].startOperations, local.resized);
        services_->prepareOperations(workload.framebufferPairs[i].endOperations, local.resized);
    }
    flushResizedTargets(!local.resized.empty());
    for (uint32_t i = renderedPairs_; i < last; ++i) {
        if (prepareTargets(i)) services_->recordFramebufferPair(workload, i, pairs_[i]);
    }
    services_->waitForTextureUploads();

    // Each draw call is uploaded once across the groups; the vertices are
    // processed with the first group, which holds every vertex of the frame.
    local.uploaders.clear();
    if (uploadedDrawCalls_ < drawCallCount_) {
        services_->prepareDrawTextures(workload, uploadedDrawCalls_, drawCallCount_);
        services_->submitDrawCalls(workload, uploadedDrawCalls_, drawCallCount_);
        uploadedDrawCalls_ = drawCallCount_;
        local.uploaders.push_back(GroupUploader::DrawCalls);
    }
    bool vertexProcessing = false;
    if (!uploadersAdded_) {
        local.uploaders.push_back(GroupUploader::DrawData);
        local.uploaders.push_back(GroupUploader::Vertices);
        vertexProcessing = true;
        uploadersAdded_ = true;
    }
    services_->submitBufferUploads(workload);
    services_->recordUploads(workload, local.uploaders, vertexProcessing);

    barrierCounter_ = 0;
    for (uint32_t d = renderedPairs_; d < last; ++d) {
        const FramebufferPair& source = workload.framebufferPairs[d];
        services_->recordOperations(workload, d, source.startOperations);
        if (prepareTargets(d)) {
            ImmediatePair& pair = pairs_[d];
            Framebuffer& color = *pair.colorFramebuffer;
            updateTarget(color, *pair.colorTarget, RenderTarget::Color, false, color.fmt, d);
            bool depthRefreshed = false;
            if (pair.depthFramebuffer != nullptr && pair.depthTarget != nullptr) {
                depthRefreshed = updateTarget(*pair.depthFramebuffer, *pair.depthTarget, RenderTarget::Depth,
                                              source.depthClear, Framebuffer::kDepthFormat, d);
            }
            services_->recordTargetBarriers(barrierCounter_++);
            const uint64_t modification = state_.framebufferManager->nextModificationId();
            color.drawRect.merge(source.drawColorRect);
            color.lastUse = Framebuffer::Color;
            color.modificationId = modification;
            Framebuffer* depth = pair.depthFramebuffer;
            if (depth != nullptr && pair.depthWidth != 0 &&
                (depthRefreshed || depth->lastUse == Framebuffer::Color || source.depthUpdate)) {
                depth->drawRect.merge(source.drawDepthRect);
                depth->lastUse = Framebuffer::Depth;
                depth->modificationId = modification;
            }
            services_->recordReadback(color, *pair.colorTarget, pair.colorWidth, pair.colorTop, pair.colorBottom, color.fmt,
                                      readbackCounter_++);
            if (depth != nullptr && pair.depthWidth != 0) {
                services_->recordReadback(*depth, *pair.depthTarget, pair.depthWidth, pair.depthTop, pair.depthBottom,
                                          Framebuffer::kDepthFormat, readbackCounter_++);
            }
        }
        services_->recordOperations(workload, d, source.endOperations);
    }
    services_->submitAndWait();

    for (uint32_t d = renderedPairs_; d < last; ++d) {
        if (!prepareFramebuffers(d)) continue;
        ImmediatePair& pair = pairs_[d];
        writeBack(*pair.colorFramebuffer, pair.colorWidth, pair.colorTop, pair.colorBottom);
        if (pair.depthFramebuffer != nullptr && pair.depthWidth != 0) {
            writeBack(*pair.depthFramebuffer, pair.depthWidth, pair.depthTop, pair.depthBottom);
        }
    }
    renderedPairs_ = std::max(renderedPairs_, last);
}

void ImmediatePairRenderer::endFrame() {
    services_->unlockTextures();
    services_->nextFramebufferPair();
    workload_ = nullptr;
}

namespace {

// The program's services: the interpreter state's own framebuffer renderer,
// vertex processor, render targets and their framebuffer objects, recording
// on the framebuffer worker. Without a worker (no device) nothing is recorded.
class ProgramImmediateServices final : public ImmediateServices {
public:
    explicit ProgramImmediateServices(InterpreterState& state) : state_(state) {}

    void lockTextures() override {
        drawnTargets_.clear();
        if (state_.textureCache != nullptr) state_.textureCache->incrementLock();
    }
    void unlockTextures() override {
        if (state_.textureCache != nullptr) state_.textureCache->decrementLock();
    }
    void clearTexturePoolUsage() override { state_.framebufferManager->texturePool.clearUsage(); }
    void beginCommandList() override {
        if (gpu()) state_.framebufferWorker->commandList->begin();
    }
    void resetFrame(float renderScale) override {
        // The renderer's prepared pairs start again with the frame.
        groupRecords_.clear();
        if (renderer() != nullptr) {
            renderer()->resetFrame(state_.framebufferWorker, false, renderScale, state_.renderTargetManager->multisampling);
        }
    }
    void nextFramebufferPair() override {
        if (renderer() != nullptr) renderer()->nextFrame();
    }
    void resetStorageToLatest(Framebuffer& framebuffer) override { framebuffer.storage.resetToLatest(); }
    bool resizeTarget(RenderTarget& target, uint32_t width, uint32_t height) override {
        return gpu() && target.resize(state_.framebufferWorker, width, height);
    }
    void setupDepth(RenderTarget& target, uint32_t width, uint32_t height) override {
        if (gpu()) target.setupDepth(state_.framebufferWorker, width, height);
    }
    void eraseFramebufferObjects(RenderTarget& target) override {
        if (state_.framebufferObjectCache != nullptr) state_.framebufferObjectCache->eraseTarget(&target);
    }
    void clearColor(RenderTarget& target) override {
        if (gpu() && !target.isEmpty()) target.clearColor(state_.framebufferWorker);
    }
    void clearDepth(RenderTarget& target) override {
        if (gpu() && !target.isEmpty()) target.clearDepth(state_.framebufferWorker);
    }
    void copyFromTarget(RenderTarget& destination, RenderTarget& source, uint32_t x, uint32_t y, uint32_t width,
                        uint32_t height) override {
        if (gpu() && !destination.isEmpty()) {
            destination.copyFromTarget(state_.framebufferWorker, &source, x, y, width, height, *state_.shaderLibrary);
        }
    }
    void uploadRows(Workload& workload, Framebuffer& framebuffer, RenderTarget& target, uint32_t kind, uint8_t format,
                    uint32_t version, uint32_t firstRow, uint32_t rows) override {
        if (!gpu() || target.isEmpty()) return;
        const uint64_t rowBytes = framebuffer.imageRowBytes(framebuffer.width);
        const uint64_t start = framebuffer.address + firstRow * rowBytes;
        const uint64_t length = FramebufferManager::readableBytes(state_.rdram, static_cast<uint32_t>(start),
                                                                  static_cast<uint32_t>(rows * rowBytes));
        workload.rdramSnapshots.append(version, static_cast<uint32_t>(start), state_.rdram.pointer(start, length),
                                       static_cast<uint32_t>(length));
        // Only the whole rows saved are drawn: where RDRAM ends first, the rows
        // past it keep what the target holds rather than whatever the upload
        // texture held there.
        const auto saved = static_cast<uint32_t>(std::min<uint64_t>(rows, rowBytes != 0 ? length / rowBytes : 0));
        if (saved == 0) return;
        PooledTexture* uploaded = framebuffer.uploadFromSnapshot(state_.framebufferWorker, workload.rdramSnapshots,
                                                                 state_.framebufferManager->texturePool, kind, format,
                                                                 version, firstRow, saved, *state_.shaderLibrary);
        if (uploaded != nullptr) {
            target.copyFromChanges(state_.framebufferWorker, *uploaded, framebuffer.width, saved, firstRow,
                                   *state_.shaderLibrary);
        }
    }
    void resetOperationCount() override { state_.framebufferManager->resetOperationCount(); }
    void prepareOperations(const std::vector<FramebufferOperation>& operations,
                           std::unordered_set<RenderTarget*>& resized) override {
        state_.framebufferManager->prepareOperations(state_.framebufferWorker, operations, kNativeScale,
                                                     *state_.renderTargetManager, &resized);
    }
    void recordOperations(Workload& workload, uint32_t version,
                          const std::vector<FramebufferOperation>& operations) override {
        if (!gpu()) return;
        state_.framebufferManager->recordOperations(state_.framebufferWorker, state_.framebufferManager->texturePool,
                                                    workload.rdramSnapshots, state_.shaderLibrary, state_.textureCache,
                                                    operations, *state_.renderTargetManager, version, state_.frameCounter);
    }
    void recordFramebufferPair(Workload& workload, uint32_t pairIndex, const ImmediatePair& pair) override {
        // Every pair of the group takes a place, prepared or not, so that the
        // group's barrier counter finds the record of the pair it belongs to.
        groupRecords_.push_back(kNotPrepared);
        if (renderer() == nullptr || state_.framebufferObjectCache == nullptr || pair.colorFramebuffer == nullptr ||
            pair.colorTarget == nullptr || pair.colorTarget->isEmpty() || pair.depthTarget == nullptr ||
            pair.depthTarget->isEmpty()) {
            return;
        }
        FramebufferPairInputs inputs;
        inputs.worker = state_.framebufferWorker;
        inputs.targets = &state_.framebufferObjectCache->get(pair.objectKey, pair.colorTarget, pair.depthTarget);
        inputs.workload = &workload;
        inputs.pairIndex = pairIndex;
        inputs.nativeWidth = pair.colorFramebuffer->width;
        inputs.targetWidth = pair.targetWidth;
        inputs.targetHeight = pair.targetHeight;
        inputs.shaderCache = state_.shaderCache;
        std::copy_n(kNativeScale, 2, inputs.resolutionScale);
        inputs.postBlendNoise = state_.emulatorConfig->postBlendNoise;
        inputs.postBlendNoiseNegative = state_.emulatorConfig->postBlendNoiseNegative;
        groupRecords_.back() = renderer()->preparedPairCount;
        renderer()->prepareFramebufferPair(inputs);
    }
    void waitForTextureUploads() override {
        if (state_.textureCache == nullptr) return;
        state_.textureCache->waitForUploadQueue();
        if (renderer() != nullptr) renderer()->copyTextureCacheState(*state_.textureCache);
    }
    void prepareDrawTextures(Workload& workload, uint32_t firstDraw, uint32_t endDraw) override {
        textures_ = textureRange(workload, firstDraw, endDraw);
        if (renderer() == nullptr) return;
        renderer()->prepareDrawTextures(workload.textureTiles, textures_.first, textures_.second - textures_.first,
                                        workload.drawData.textureSamplings, state_.framebufferManager->tileCopies,
                                        state_.textureCache, state_.frameCounter);
    }
    void submitDrawCalls(Workload& workload, uint32_t, uint32_t) override {
        BufferUploader* uploader = state_.uploaders[0];
        if (!gpu() || uploader == nullptr || textures_.second <= textures_.first) return;
        workload.uploadTextureSamplings(state_.framebufferWorker, *uploader, textures_.first, textures_.second);
    }
    void submitBufferUploads(Workload& workload) override {
        if (gpu() && renderer() != nullptr) renderer()->submitBufferUploads(state_.framebufferWorker, workload);
    }
    void recordUploads(Workload& workload, const std::vector<GroupUploader>& uploaders, bool vertexProcessing) override {
        uploaders_.clear();
        for (GroupUploader kind : uploaders) {
            BufferUploader* uploader = state_.uploaders[static_cast<uint32_t>(kind)];
            if (uploader != nullptr) uploaders_.push_back(uploader);
        }
        if (!gpu()) return;
        // The full sync sets the vertex job up over the frame before rendering
        // it at once only where the program uploads the frame's draw data.
        const GpuVertexProcessor* processor =
            vertexProcessing && state_.setupVertexJob ? state_.vertexProcessor.get() : nullptr;
        if (renderer() != nullptr) {
            renderer()->recordUploads(state_.framebufferWorker, uploaders_, processor, workload);
            return;
        }
        CommandWorker* worker = state_.framebufferWorker;
        for (BufferUploader* uploader : uploaders_) uploader->recordPreCopyBarriers(worker);
        for (BufferUploader* uploader : uploaders_) uploader->recordCopies(worker);
        for (BufferUploader* uploader : uploaders_) uploader->recordPostCopyBarriers(worker);
    }
    void recordTargetBarriers(uint32_t counter) override {
        // Only pairs the renderer prepared in this group are recorded.
        if (renderer() == nullptr || counter >= groupRecords_.size()) return;
        const uint32_t prepared = groupRecords_[counter];
        if (prepared == kNotPrepared || prepared >= renderer()->preparedPairCount) return;
        const FramebufferPairRecord& record = renderer()->pairRecords[prepared];
        renderer()->recordFramebufferPair(state_.framebufferWorker, prepared);
        if (record.targets == nullptr || record.listEntries.empty()) return;
        if (record.targets->colorTarget != nullptr) drawnTargets_.insert(record.targets->colorTarget);
        if (record.targets->depthTarget != nullptr) drawnTargets_.insert(record.targets->depthTarget);
    }
    void recordReadback(Framebuffer& framebuffer, RenderTarget& target, uint32_t width, uint32_t firstRow, uint32_t endRow,
                        uint8_t format, uint32_t counter) override {
        if (!gpu() || target.isEmpty()) return;
        // A target nothing was drawn into this frame holds the image RDRAM
        // gave it (cleared, copied or uploaded): dithering it again would
        // change the guest's pixels each time they pass through the GPU.
        const uint32_t dither = drawnTargets_.count(&target) != 0 ? framebuffer.dominantDitherPattern() : kNoDither;
        framebuffer.storage.recordReadback(state_.framebufferWorker, target, width, firstRow, endRow, framebuffer.siz,
                                           format, dither, counter, *state_.shaderLibrary);
    }
    void submitAndWait() override {
        if (!gpu()) return;
        CommandWorker& worker = *state_.framebufferWorker;
        worker.commandList->end();
        if (renderer() != nullptr) {
            renderer()->waitForUploaders();
        } else {
            for (BufferUploader* uploader : uploaders_) uploader->waitForIdle();
        }
        worker.execute();
        worker.wait();
    }
    void writeReadback(Framebuffer& framebuffer, uint8_t* destination, size_t destinationBytes, uint32_t width,
                       uint32_t firstRow, uint32_t endRow) override {
        if (gpu()) framebuffer.writeReadbackToRDRAM(destination, destinationBytes, width, firstRow, endRow);
    }

private:
    bool gpu() const { return state_.framebufferWorker != nullptr && state_.shaderLibrary != nullptr; }
    FramebufferRenderer* renderer() const { return gpu() ? state_.framebufferRenderer.get() : nullptr; }

    // The draw textures of draws [firstDraw, endDraw), in draw order.
    static std::pair<uint32_t, uint32_t> textureRange(const Workload& workload, uint32_t firstDraw, uint32_t endDraw) {
        const uint32_t total = static_cast<uint32_t>(workload.textureTiles.size());
        uint32_t draw = 0;
        for (const FramebufferPair& pair : workload.framebufferPairs) {
            for (const Projection& projection : pair.projections) {
                for (const DrawCall& call : projection.drawCalls) {
                    if (draw == firstDraw && draw < endDraw) return {std::min(call.firstTextureTile, total), total};
                    ++draw;
                }
            }
        }
        return {total, total};
    }

    // The RDP's colour-dither selection that leaves pixels as they are.
    static constexpr uint32_t kNoDither = 3;
    static constexpr uint32_t kNotPrepared = 0xFFFFFFFF;
    // Frames rendered at once draw at the console's own resolution: what the
    // game reads back is its own pixels.
    static constexpr float kNativeScale[4] = {1.0f, 1.0f, 0.0f, 0.0f};

    InterpreterState& state_;
    std::unordered_set<const RenderTarget*> drawnTargets_;  // by the pairs recorded in this frame
    std::vector<uint32_t> groupRecords_;                    // per pair of the group, its prepared record or kNotPrepared
    std::pair<uint32_t, uint32_t> textures_{0, 0};
    std::vector<BufferUploader*> uploaders_;
};

}  // namespace

std::unique_ptr<ImmediateServices> makeImmediateServices(InterpreterState& state) {
    return std::make_unique<ProgramImmediateServices>(state);
}

}  // namespace Vexa
