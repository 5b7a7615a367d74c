#include "interpreter_state.h"

#include <algorithm>
#include <memory>

#include "buffer_uploader.h"
#include "command_worker.h"
#include "configurations.h"
#include "display_list_interpreter.h"
#include "draw_attributes.h"
#include "framebuffer_renderer.h"
#include "gpu_vertex_processor.h"
#include "profiling_timer.h"
#include "raster_pipeline.h"
#include "rdp.h"
#include "rsp.h"
#include "shader_cache.h"
#include "texture_cache.h"
#include "user_configuration.h"
#include "vorne/render_interface.h"

namespace Vexa {

namespace {

// What a state reads before the application hands it its configurations.
const EmulatorConfiguration kDefaultEmulator;
const EnhancementConfiguration kDefaultEnhancement;
const UserConfiguration kDefaultUser;

// The scale of a texture shift: 2^-n up to 10, then 2^(16-n) (32 down to 2).
float shiftScale(uint8_t shift) {
    shift &= 15;
    return shift <= 10 ? 1.0f / static_cast<float>(1u << shift) : static_cast<float>(1u << (16 - shift));
}

// Texels a tile samples on one axis: the clamped range when it clamps (or has
// no mask), else the mask's period, whichever is smaller.
uint16_t sampleSize(uint16_t ul, uint16_t lr, uint8_t mask, uint8_t clampMirror) {
    uint32_t clampSize = 0xFFFF;
    if (mask == 0 || (clampMirror & 2) != 0) {
        clampSize = static_cast<uint32_t>(std::max((static_cast<int32_t>(lr) - static_cast<int32_t>(ul) + 4) / 4, 1));
    }
    const uint32_t maskSize = mask == 0 ? 0xFFFF : (1u << std::min<uint8_t>(mask, 15));
    return static_cast<uint16_t>(std::min({clampSize, maskSize, 0xFFFFu}));
}

// The sampler the GPU can use as it is when the tile repeats exactly over its mask.
uint32_t nativeSampler(uint32_t sMode, uint32_t tMode, uint8_t masks) {
    static constexpr uint32_t kClamp[4] = {7, 8, 9, 9};
    static constexpr uint32_t kMirror[4] = {4, 5, 6, 6};
    static constexpr uint32_t kWrap[4] = {1, 2, 3, 3};
    if (sMode >= 2) return kClamp[tMode & 3];
    if (sMode == 1) return kMirror[tMode & 3];
    if (masks != 0) return kWrap[tMode & 3];
    return 0;
}

// A zeroed tile entry, as the workload's lists grow.
TextureTile zeroTile() {
    TextureTile tile;
    tile.minS = tile.minT = tile.maxS = tile.maxT = 0;
    return tile;
}

// Records that the pair with modification `id` drew `bytes` from the
// framebuffer's address; the other framebuffers under those bytes are
// overwritten.
void markDrawn(FramebufferManager& manager, Framebuffer& framebuffer, uint64_t bytes, uint8_t format, uint64_t id) {
    const uint32_t drawn = static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX));
    framebuffer.maxDrawnBytes = std::max(framebuffer.maxDrawnBytes, drawn);
    framebuffer.rdramChangedBytes =
        static_cast<int32_t>(std::max<int64_t>(0, int64_t{framebuffer.rdramChangedBytes} - int64_t{drawn}));
    framebuffer.fmt = format;
    framebuffer.modificationId = id;
    const uint64_t end = std::min<uint64_t>(uint64_t{framebuffer.address} + drawn, UINT32_MAX);
    manager.markOverlapped(framebuffer, framebuffer.address, static_cast<uint32_t>(end));
}

// A record fetched for a pair changed when its geometry did, or else when
// another framebuffer's drawing covered it.
bool takeChange(Framebuffer& framebuffer) {
    const bool changed = framebuffer.widthChanged != 0 || framebuffer.sizChanged != 0 || framebuffer.overwritten != 0;
    framebuffer.clearChangeFlags();
    return changed;
}

// The samples of the configured antialiasing level: 2, 4 or 8 for the MSAA
// levels, 1 otherwise (as the user configuration counts them).
uint32_t configuredSampleCount(const UserConfiguration& config) {
    const uint32_t level = static_cast<uint32_t>(config.antialiasing);
    return level >= 1 && level <= 3 ? 1u << level : 1u;
}

// log2 of a sample count; other counts leave `shift` as it is.
void setSampleCountShift(uint32_t sampleCount, uint32_t& shift) {
    switch (sampleCount) {
    case 1: shift = 0; break;
    case 2: shift = 1; break;
    case 4: shift = 2; break;
    case 8: shift = 3; break;
    default: break;
    }
}

// A framebuffer renderer draws with the ubershader of its time: it is made
// again whenever the shader cache made a new one.
std::unique_ptr<FramebufferRenderer> makeFramebufferRenderer(CommandWorker* worker, const ShaderLibrary* library,
                                                             const ShaderCache* cache) {
    if (worker == nullptr || library == nullptr || cache == nullptr || cache->getUbershader() == nullptr) return nullptr;
    return std::make_unique<FramebufferRenderer>(worker->device, *library, *cache->getUbershader());
}

// Connects the frame's end to the GPU: the draw data and the transforms are
// sent through the state's second and third uploaders on the framebuffer
// worker, the vertex outputs made large enough, and the copies recorded and
// run before the hand-over (or, for a frame rendered at once, with its first
// group). Without a worker or those uploaders the frame is only handed over.
void connectFrameUploads(InterpreterState& state) {
    if (state.shaderCache != nullptr) {
        // The draws' index ranges were recorded with the draws; the workload
        // thread and the frames rendered at once draw with the ubershader's
        // pipelines, which must all exist before the first frame is drawn.
        state.recordIndexCounts = [cache = state.shaderCache](Workload&) { cache->stopUbershaderThreads(); };
        // Each draw's shader is specialised in the background; until it is,
        // the ubershader draws it.
        state.submitShaderDescription = [cache = state.shaderCache](const ShaderDescription& description) {
            cache->submitShaderDescription(description);
        };
    }
    CommandWorker* worker = state.framebufferWorker;
    BufferUploader* drawData = state.uploaders[1];
    BufferUploader* transforms = state.uploaders[2];
    if (worker == nullptr || drawData == nullptr || transforms == nullptr) return;
    state.uploadDrawData = [worker, drawData, transforms](Workload& w) {
        w.updateUploadRanges();
        w.uploadDrawData(worker, *drawData);
        w.uploadTransforms(worker, *transforms);
        // The batches took their ranges: a later batch of the frame sends only what follows.
        w.advanceUploadRanges();
        w.growOutputBuffers(worker->device);
    };
    if (state.vertexProcessor != nullptr) {
        GpuVertexProcessor* processor = state.vertexProcessor.get();
        // The whole frame as it was recorded: nothing of a previous frame is mixed in.
        state.setupVertexJob = [processor](Workload& w) {
            w.resetScreenCursors();
            processor->setupJob(w, 0.0f, 1.0f);
        };
    }
    state.finishUploads = [&state, worker, drawData, transforms] {
        // The staging buffers are filled before the copies out of them run.
        drawData->waitForIdle();
        transforms->waitForIdle();
        {
            CommandListScope scope(worker);
            for (BufferUploader* uploader : {drawData, transforms}) uploader->recordPreCopyBarriers(worker);
            for (BufferUploader* uploader : {drawData, transforms}) uploader->recordCopies(worker);
            for (BufferUploader* uploader : {drawData, transforms}) uploader->recordPostCopyBarriers(worker);
        }
        if (state.textureCache != nullptr) state.textureCache->waitForUploadQueue();
    };
}

}  // namespace

InterpreterState::InterpreterState(RDRAM memory, uint32_t* interrupt, void (*check)())
    : rdram(memory),
      miInterrupt(interrupt),
      checkInterrupts(check),
      framebufferManager(std::make_unique<FramebufferManager>()),
      emulatorConfig(&kDefaultEmulator),
      enhancementConfig(&kDefaultEnhancement),
      userConfig(&kDefaultUser) {
    rsp = std::make_unique<RSP>(this);
    rdp = std::make_unique<RDP>(this);
}

InterpreterState::~InterpreterState() = default;

void InterpreterState::setup(const InterpreterStateSetup& parts) {
    application = parts.application;
    interpreter = parts.interpreter;
    displayListTimer = parts.displayListTimer;
    if (parts.emulatorConfig != nullptr) emulatorConfig = parts.emulatorConfig;
    if (parts.enhancementConfig != nullptr) enhancementConfig = parts.enhancementConfig;
    if (parts.userConfig != nullptr) userConfig = parts.userConfig;
    textureCache = parts.textureCache;
    framebufferWorker = parts.worker;
    shaderLibrary = parts.shaderLibrary;
    shaderCache = parts.shaderCache;
    if (parts.uploaders != nullptr) std::copy_n(parts.uploaders, 3, uploaders);
    if (shaderLibrary != nullptr) usesHDR = shaderLibrary->usesHDR;
    if (textureCache != nullptr) {
        collectReleasedTextures = [this](std::vector<uint64_t>& released) {
            return textureCache->evictTextures(frameCounter, released);
        };
    }
    if (parts.device != nullptr) {
        sampleLocations = parts.device->get_capabilities().sampleLocations;
        framebufferObjectCache = std::make_unique<FramebufferObjectCache>(parts.device);
        vertexProcessor = std::make_unique<GpuVertexProcessor>(parts.device);
    }
    framebufferRenderer = makeFramebufferRenderer(framebufferWorker, shaderLibrary, shaderCache);
    connectFrameUploads(*this);
    renderTargetManager->setUsesHDR(usesHDR);
    renderTargetManager->setMultisampling(makeMultisampling(configuredSampleCount(*userConfig), sampleLocations));
    setSampleCountShift(renderTargetManager->multisampling.sampleCount, sampleCountShift);
}

void InterpreterState::updateMultisampling() {
    const vorne::RenderMultisampling multisampling = makeMultisampling(configuredSampleCount(*userConfig), sampleLocations);
    // Framebuffer objects bind targets: they go before the targets do.
    if (framebufferObjectCache != nullptr) framebufferObjectCache->clear();
    renderTargetManager->destroyAll();
    renderTargetManager->setMultisampling(multisampling);
    renderTarget.reset();
    if (releaseDummyTargets) releaseDummyTargets();
    // The shader cache was set up again for the new sample count: its new
    // ubershader replaces the one the renderer drew with, dummies included.
    framebufferRenderer = makeFramebufferRenderer(framebufferWorker, shaderLibrary, shaderCache);
    setSampleCountShift(renderTargetManager->multisampling.sampleCount, sampleCountShift);
}

void InterpreterState::resetRSP() { rsp->reset(); }

void InterpreterState::rdpSetColorImage(uint8_t format, uint8_t size, uint16_t width, uint32_t address) {
    rdp->setColorImage(format, size, width, address);
}

void InterpreterState::rdpSetOtherMode(uint32_t high, uint32_t low) { rdp->setOtherMode(high, low); }

void InterpreterState::rdpFillRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) { rdp->fillRect(ulx, uly, lrx, lry); }

void InterpreterState::beginTiming() {
    if (displayListTimer != nullptr) displayListTimer->start();
}

void InterpreterState::endTiming() {
    if (displayListTimer != nullptr) displayListTimer->end();
}

void InterpreterState::raiseSPInterrupt() {
    if (miInterrupt != nullptr) *miInterrupt |= 0x01;
    if (checkInterrupts != nullptr) checkInterrupts();
}

void InterpreterState::raiseDPInterrupt() {
    if (miInterrupt != nullptr) *miInterrupt |= 0x20;
    if (checkInterrupts != nullptr) checkInterrupts();
}

uint32_t InterpreterState::fromSegmentedMasked(uint32_t address) const { return rsp->fromSegmentedMasked(address); }

FramebufferPair& InterpreterState::currentFramebufferPair() {
    if (workload().framebufferPairs.empty()) rdp->checkFramebufferPair();
    return workload().framebufferPairs.back();
}

bool InterpreterState::flushIfAttributesChanged() {
    if (!anyBitSet(pendingAttributes)) return false;
    flush();
    return true;
}

void InterpreterState::flush() {
    if (drawState.triangleCount == 0) return;
    Workload& w = workload();
    FramebufferPair& pair = currentFramebufferPair();
    if (pair.projections.empty()) pair.addProjection(rsp->currentProjectionKind(), rsp->transformsIndex);
    drawState.cullMask = rsp->cullBothMask;
    drawState.shadingSmoothMask = rsp->shadingSmoothMask;
    drawState.noNearClipping = rsp->noN;
    drawState.changedAttributes = pendingAttributes;
    drawState.callIndex = w.drawCallCount++;
    pair.addDrawCall(drawState);
    Projection& projection = pair.projections.back();
    if (drawGroup.owner != nullptr) {
        if (drawGroup.drawCount == 0) {
            drawGroup.pairIndex = w.framebufferPairCount() - 1;
            drawGroup.projectionIndex = static_cast<uint32_t>(pair.projections.size() - 1);
            drawGroup.firstCall = static_cast<uint32_t>(projection.drawCalls.size() - 1);
        }
        ++drawGroup.drawCount;
    }
    if (lightsActive == 1) {
        const bool pointLighting = interpreter != nullptr && interpreter->currentGBI != nullptr &&
                                   interpreter->currentGBI->pointLighting && (rsp->geometryMode() & 0x00400000) != 0;
        const uint32_t count = std::min<uint32_t>(rsp->lightCount, RSP::kLightCount);
        for (uint32_t i = 0; i < count; ++i) {
            projection.lightAccumulator.addDirectionalLight(reinterpret_cast<const uint8_t*>(rsp->lights[i].data()),
                                                            pointLighting);
        }
        // The ambient light follows the last directional one.
        if (count < RSP::kLightCount) {
            projection.lightAccumulator.addAmbientLight(reinterpret_cast<const uint8_t*>(rsp->lights[count].data()));
        }
    }
    if (drawState.vertexTestMode == 2) {
        vertexTestCounting = 0;
    } else if (drawState.vertexTestMode == 1) {
        vertexTestCounting = 1;
    } else if (vertexTestCounting == 1) {
        w.vertexTestIndexCount += 3 * drawState.triangleCount;
    }
    drawState.rectDsdx = 0;
    drawState.rectDtdy = 0;
    drawState.firstLoadOperation = 0;
    drawState.loadOperationCount = 0;
    drawState.minWorldMatrix = 0xFFFF;
    drawState.maxWorldMatrix = 0;
    drawState.triangleCount = 0;
}

void InterpreterState::applyDrawAttributes() {
    const auto pending = [&](uint32_t bit) { return isBitSet(pendingAttributes, bit); };
    DrawCall& d = drawState;
    if (pending(DrawAttribute::Combine)) std::copy_n(rdp->combine(), 2, d.combine);
    if (pending(DrawAttribute::OtherMode)) {
        d.otherModeL = rdp->otherModeL;
        d.otherModeH = rdp->otherModeH;
    }
    if (pending(DrawAttribute::GeometryMode)) d.geometryMode = rsp->geometryMode();
    if (pending(DrawAttribute::PrimColor)) {
        std::copy_n(rdp->primColor(), 4, d.primColor);
        d.primLODFrac = rdp->primLOD()[0];
        d.primMinLevel = rdp->primLOD()[1];
    }
    if (pending(DrawAttribute::PrimDepth)) {
        d.primDepthZ = rdp->primDepth()[0];
        d.primDepthDeltaZ = rdp->primDepth()[1];
    }
    if (pending(DrawAttribute::EnvColor)) std::copy_n(rdp->envColor(), 4, d.envColor);
    if (pending(DrawAttribute::FogColor)) std::copy_n(rdp->fogColor(), 4, d.fogColor);
    if (pending(DrawAttribute::FillColor)) d.fillColor = rdp->fillColor();
    if (pending(DrawAttribute::BlendColor)) std::copy_n(rdp->blendColor(), 4, d.blendColor);
    if (pending(DrawAttribute::Convert)) std::copy_n(rdp->convertK, 6, d.convertK);
    if (pending(DrawAttribute::Key)) {
        std::copy_n(rdp->keyCenter, 3, d.keyCenter);
        std::copy_n(rdp->keyScale, 3, d.keyScale);
    }
    if (pending(DrawAttribute::Scissor)) {
        d.scissor = rdp->scissor();
        d.scissorMode = rdp->scissorMode();
        d.scissorLeftOrigin = rdp->scissorLeftOrigin();
        d.scissorRightOrigin = rdp->scissorRightOrigin();
    }
    if (pending(DrawAttribute::Combine) || pending(DrawAttribute::OtherMode) || pending(DrawAttribute::Texture)) {
        Workload& w = workload();
        uint32_t count = 0;
        if ((d.otherModeH & 0x10000) != 0) {
            count = d.textureLevels;
        } else if (ColorCombiner::usesTexture(d.combine, d.otherModeH, 1, false)) {
            count = 2;
        } else if (ColorCombiner::usesTexture(d.combine, d.otherModeH, 0, false)) {
            count = 1;
        }
        d.textureTileCount = count;
        if (count != 0) {
            d.firstTextureTile = static_cast<uint32_t>(w.gpuTiles.size());
            w.gpuTiles.resize(d.firstTextureTile + count);
            w.textureTiles.resize(d.firstTextureTile + count, zeroTile());
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t t = (d.textureTile + i) & 7;
                const TileDescriptor& desc = rdp->tiles[t];
                TextureTile& tile = w.textureTiles[d.firstTextureTile + i];
                GpuTile& gpu = w.gpuTiles[d.firstTextureTile + i];
                if (desc.line == 0) {
                    tile.used = 0;
                    continue;
                }
                const bool rgba32 = desc.fmt == 0 && desc.siz == 3;
                const uint32_t siz = desc.siz & 3;
                tile.used = 1;
                tile.tile = desc;
                tile.tlut = d.otherModeH & 0xC000;
                tile.minS = tile.minT = INT_MAX;
                tile.maxS = tile.maxT = INT_MIN;
                tile.lineWidth = static_cast<uint16_t>(rgba32 ? desc.line << 2 : desc.line << (4 - siz));
                tile.sampleWidth = sampleSize(desc.uls, desc.lrs, desc.masks, desc.cms);
                tile.sampleHeight = sampleSize(desc.ult, desc.lrt, desc.maskt, desc.cmt);
                tile.tmemOverflow = tile.overflowsTMEM();

                gpu.fmt = desc.fmt;
                gpu.siz = desc.siz;
                gpu.line = uint32_t{desc.line} * 8;
                gpu.tmem = uint32_t{desc.tmem} * 8;
                gpu.palette = desc.palette;
                gpu.masks = desc.masks == 0 ? 0 : 1u << std::min<uint8_t>(desc.masks, 15);
                gpu.maskt = desc.maskt == 0 ? 0 : 1u << std::min<uint8_t>(desc.maskt, 15);
                gpu.shifts = shiftScale(desc.shifts);
                gpu.shiftt = shiftScale(desc.shiftt);
                const uint32_t sMode = (desc.cms & 3) | (desc.masks == 0 ? 2 : 0);
                const uint32_t tMode = (desc.cmt & 3) | (desc.maskt == 0 ? 2 : 0);
                gpu.cms = sMode;
                gpu.cmt = tMode;
                if (d.textureOn != 0) {
                    gpu.uls = desc.uls;
                    gpu.ult = desc.ult;
                    gpu.lrs = desc.lrs;
                    gpu.lrt = desc.lrt;
                } else {
                    gpu.uls = gpu.lrs = desc.uls;
                    gpu.ult = gpu.lrt = desc.ult;
                    gpu.cms |= 2;
                    gpu.cmt |= 2;
                }
                bool exactPeriod = true;
                if (desc.masks != 0 && (desc.cms & 2) != 0) {
                    exactPeriod = desc.lrs / 4 + 1 - desc.uls / 4 == (1 << (desc.masks & 15));
                }
                if (desc.maskt != 0 && (desc.cmt & 2) != 0) {
                    exactPeriod = exactPeriod && desc.lrt / 4 + 1 - desc.ult / 4 == (1 << (desc.maskt & 15));
                }

                const uint32_t limit = rgba32 ? 256 : 512;
                uint32_t start = (rgba32 || tile.tlut != 0) ? (desc.tmem & 0xFF) : desc.tmem;
                uint32_t end = (start + ((uint32_t{tile.sampleHeight} - 1) * desc.line +
                                         ((uint32_t{tile.sampleWidth} << std::min(siz, 2u)) >> 4))) &
                               0x1FFFFFFF;
                if (end > limit) {
                    start = 0;
                    end = limit;
                }
                TileCopyMatch match;
                framebufferManager->findTileCopyForTile(match, start, end, tile.lineWidth, desc.siz, desc.fmt,
                                                        tile.tlut != 0 ? 1 : 0, desc.palette);
                tile.fromFramebuffer = match.touchesFramebufferData;
                if (match.tileId != 0 && emulatorConfig->copyWithGPU) {
                    tile.usesTileCopy = 1;
                    tile.textureId = match.tileId;
                    tile.tileCopyWidth = static_cast<uint16_t>(std::min<uint32_t>(match.width, UINT16_MAX));
                    tile.tileCopyHeight = static_cast<uint16_t>(std::min<uint32_t>(match.rows, UINT16_MAX));
                    tile.tileCopySiz = match.siz;
                    tile.tileCopyFmt = match.fmt;
                    tile.reinterpret = tile.tlut != 0 || match.reinterpret != 0;
                    gpu.nativeSampler = 0;
                } else {
                    tile.usesTileCopy = 0;
                    tile.textureId = rdp->tileTextureHashes[t];
                    if (tile.fromFramebuffer != 0) currentFramebufferPair().syncRequired = true;
                    gpu.nativeSampler = exactPeriod ? nativeSampler(sMode, tMode, desc.masks) : 0;
                }
            }
        }
        const uint32_t loads = static_cast<uint32_t>(w.loadOperations.size());
        d.loadOperationCount += loads - w.lastLoadOperationCount;
        d.firstLoadOperation = loads - d.loadOperationCount;
        w.lastLoadOperationCount = loads;
    }
    if (pending(DrawAttribute::Lights)) lightsActive = rsp->lightCount > 0 ? 1 : 0;
    if (pending(DrawAttribute::ObjectRenderMode)) d.objRenderMode = rsp->objRenderMode;
    if (pending(DrawAttribute::Extended)) {
        d.vertexTestMode = rsp->vertexTestMode;
        d.vertexTestIndex = rsp->vertexTestVertex;
    }
    if (pending(DrawAttribute::ExtendedFlags)) d.extendedFlags = rdp->extendedFlags;
    pendingAttributes = 0;
}

void InterpreterState::submitFramebufferPair(uint32_t reason) {
    Workload& w = workload();
    if (w.submittedPairCount >= w.framebufferPairCount()) return;
    FramebufferPair& pair = w.framebufferPairs.back();
    pair.flushReason = reason;
    pair.startOperations.insert(pair.startOperations.end(), pendingFramebufferOperations.begin(),
                                pendingFramebufferOperations.end());
    pendingFramebufferOperations.clear();
    pair.discards.insert(pair.discards.end(), pendingDiscards.begin(), pendingDiscards.end());
    pendingDiscards.clear();
    if (!pair.drawColorRect.isEmpty()) {
        const int32_t height = std::max(pair.drawColorRect.bottom(true), 0);
        uint32_t colorWritten = pair.colorWidth;
        if (height <= 1) {
            colorWritten = std::min<uint32_t>(colorWritten, std::max(pair.drawColorRect.right(true), 0));
        }
        FramebufferManager& manager = *framebufferManager;
        Framebuffer& color = manager.get(pair.colorAddress, pair.colorSiz, pair.colorWidth, height);
        pair.colorChanged = takeChange(color);
        int32_t ditherCounts[4];
        for (int i = 0; i < 4; i++) ditherCounts[i] = static_cast<int32_t>(pair.ditherCounts[i]);
        color.addDitherCounts(ditherCounts);
        Framebuffer* depth = nullptr;
        uint32_t depthWritten = 0;
        if (pair.depthCompare || pair.depthUpdate) {
            if (!pair.drawDepthRect.isEmpty()) {
                depthWritten = pair.colorWidth;
                if (height <= 1) {
                    depthWritten = std::min<uint32_t>(depthWritten, std::max(pair.drawDepthRect.right(true), 0));
                }
            }
            depth = &manager.get(pair.depthAddress, 2, pair.colorWidth, height);
            depth->usedAsDepth = 1;
            pair.depthChanged = takeChange(*depth);
            if (w.framebufferPairs.size() >= 2) {
                FramebufferPair& previous = w.framebufferPairs[w.framebufferPairs.size() - 2];
                if (previous.fillRectOnly && previous.colorAddress == pair.depthAddress && previous.colorSiz == 2) {
                    previous.depthClear = true;
                }
            }
        }
        if (pair.colorChanged || pair.depthChanged) pair.syncRequired = true;
        const uint64_t id = manager.nextModificationId();
        markDrawn(manager, color, imageByteSize(colorWritten, color.height, color.siz), pair.colorFormat, id);
        if (depth != nullptr && pair.depthUpdate && depthWritten != 0) {
            markDrawn(manager, *depth, imageByteSize(depthWritten, depth->height, 2), Framebuffer::kDepthFormat, id);
        }
        if (pair.syncRequired) manager.resetTMEMRegionUse();
    }
    pair.displayListAddress = displayListAddress;
    pair.displayListCounter = displayListCounter;
    rdp->colorImageChanged = 1;
    rdp->depthImageChanged = 1;
    ++w.submittedPairCount;
}

void InterpreterState::checkFramebufferChanges() {
    if (checkFramebuffers == 0) return;
    FramebufferManager& manager = *framebufferManager;
    Workload& w = workload();
    manager.storeRDRAMSnapshots(w.rdramSnapshots, rdram, w.currentFramebufferPairIndex());
    manager.detectRDRAMChanges(rdram, changedFramebuffers, true);
    if (!changedFramebuffers.empty()) {
        // Operations wait in `pendingFramebufferOperations` until the current
        // pair ends, so this upload's are appended after them.
        std::vector<FramebufferOperation> operations;
        std::vector<uint32_t> erased;
        manager.uploadRDRAM(nullptr, changedFramebuffers.data(), changedFramebuffers.size(), w.texturePool, rdram, true,
                            operations, erased, false);
        pendingFramebufferOperations.insert(pendingFramebufferOperations.end(), operations.begin(), operations.end());
        manager.eraseFramebuffers(erased);
        pendingDiscards.insert(pendingDiscards.end(), erased.begin(), erased.end());
    }
    checkFramebuffers = 0;
}

void InterpreterState::beginDrawGroup(const void* owner) {
    if (owner == drawGroup.owner) return;
    flush();
    drawGroup.drawCount = 0;
    drawGroup.owner = owner;
}

void InterpreterState::endDrawGroup() {
    if (drawGroup.owner == nullptr) return;
    flush();
    if (drawGroup.drawCount != 0) {
        workload().drawGroups.push_back(
            {drawGroup.pairIndex, drawGroup.projectionIndex, drawGroup.firstCall, drawGroup.drawCount, drawGroup.owner});
    }
    drawGroup.owner = nullptr;
}

}  // namespace Vexa
