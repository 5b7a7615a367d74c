// The end of one game frame's commands: the last pair is closed, every record
// of the workload completed (sampled texel ranges, shader descriptions and
// parameters, texture loads replayed and their textures requested), the
// workload handed to the workload thread and the per-frame values reset.
#include "full_sync.h"

#include <xxhash.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "configurations.h"
#include "rdp.h"
#include "rsp.h"
#include "texture_tracker.h"
#include "user_configuration.h"

namespace Vexa {

namespace {

// The inputs of one blender cycle and what they make of the framebuffer colour.
struct BlenderCycle {
    uint32_t p, a, m, b;
    bool passthrough, overflow, readsFramebuffer, simple;
};

BlenderCycle blenderCycle(uint32_t otherModeL, uint32_t cycle) {
    const uint32_t shift = cycle == 0 ? 0 : 2;
    BlenderCycle c;
    c.p = (otherModeL >> (30 - shift)) & 3;
    c.a = (otherModeL >> (26 - shift)) & 3;
    c.m = (otherModeL >> (22 - shift)) & 3;
    c.b = (otherModeL >> (18 - shift)) & 3;
    // P, M: 0 combined, 1 framebuffer; A: 0 combined alpha, 3 zero; B: 0 one minus A, 2 one, 3 zero.
    c.passthrough = c.a == 3 || c.b == 3 || (c.b == 0 && c.p == c.m);
    c.overflow = !c.passthrough && c.b != 0;
    c.readsFramebuffer = c.p == 1 || c.m == 1;
    c.simple = !c.overflow;
    return c;
}

// The pair of texel coordinates a tile samples on one axis, in texels from the
// tile's upper-left corner.
struct SampledRange {
    int32_t low, high;
};

SampledRange sampledRange(int32_t minimum, int32_t maximum, float scale, uint16_t ul, uint16_t lr, bool clamps,
                          uint8_t mask) {
    SampledRange r{INT_MIN, INT_MAX};
    if (maximum >= minimum) {
        r.low = static_cast<int32_t>(std::trunc(static_cast<double>(scale) * minimum)) - ul / 4;
        r.high = static_cast<int32_t>(std::ceil(static_cast<double>(scale) * maximum)) - ul / 4;
    }
    if (clamps) {
        r.low = std::max(r.low, 0);
        r.high = std::min(r.high, (static_cast<int32_t>(lr) - static_cast<int32_t>(ul) + 3) >> 2);
    }
    if (mask != 0) {
        const int32_t period = 1 << std::min<uint8_t>(mask, 15);
        r.high = r.low < 0 ? period : std::min(period, r.high);
    }
    return r;
}

// The tile's clamp and mirror bits of one axis for the shader flags.
uint32_t tileModes(const GpuTile& gpu) { return (gpu.cms & 3) | ((gpu.cmt & 3) << 2); }

}  // namespace

BlenderAnalysis analyzeBlender(uint32_t otherModeH, uint32_t otherModeL) {
    const uint32_t cycleType = (otherModeH >> 20) & 3;
    const uint32_t cycles = cycleType == 0 ? 1 : (cycleType == 1 ? 2 : 0);
    const bool forceBlend = (otherModeL & (1u << 14)) != 0;
    const uint32_t used = forceBlend ? cycles : (cycles == 0 ? 0 : cycles - 1);
    if (used == 0) return {true, 0};
    const BlenderCycle c0 = blenderCycle(otherModeL, 0);
    if (used == 1) return {c0.simple || !c0.readsFramebuffer, 0};
    const BlenderCycle c1 = blenderCycle(otherModeL, 1);
    const bool fastPath = (!c0.readsFramebuffer || c0.simple) && (c0.passthrough || !(c0.simple && c0.readsFramebuffer)) &&
                          !(c1.overflow && c1.readsFramebuffer);
    if (fastPath) return {true, 0};
    const bool blendsFramebuffer = c0.m == 1 && c1.m == 1 && c0.b == 0 && c1.b == 0;
    if (blendsFramebuffer && c0.p == 0 && c1.p == 0 && c0.a == 0 && c1.a == 0) return {false, 1};
    if (blendsFramebuffer && c1.p == 0 && c0.p != 1) return {false, 2};
    return {false, 0};
}

uint32_t computeShaderFlags(const InterpreterState& state, const Projection& projection, const DrawCall& draw,
                            uint32_t approximation) {
    const bool rectangle = projection.kind == Projection::Rectangle;
    const uint32_t otherModeH = draw.shaderDescription.otherModeH;
    uint32_t flags = 0;
    if (rectangle) {
        flags |= ShaderFlag::Rectangle | ShaderFlag::NoNearClipping | ShaderFlag::SmoothShading;
    } else {
        if (draw.noNearClipping != 0) flags |= ShaderFlag::NoNearClipping;
        if ((draw.geometryMode & draw.cullMask) != 0) flags |= ShaderFlag::Culling;
        if ((draw.geometryMode & draw.shadingSmoothMask) != 0) flags |= ShaderFlag::SmoothShading;
    }
    const uint32_t extendedFilter = (draw.extendedFlags >> 1) & 3;
    const uint32_t textureFilter = (otherModeH >> 12) & 3;
    if (extendedFilter == 2 || (extendedFilter == 1 && textureFilter == 2) || !state.userConfig->threePointFiltering) {
        flags |= ShaderFlag::LinearFiltering;
    }
    const bool oneCycle = draw.cycleType() == 0;
    if (ColorCombiner::usesTexture(draw.combine, otherModeH, 0, oneCycle)) flags |= ShaderFlag::UsesTexel0;
    if (ColorCombiner::usesTexture(draw.combine, otherModeH, 1, oneCycle)) flags |= ShaderFlag::UsesTexel1;
    flags |= (approximation & 3) << ShaderFlag::BlenderApproximationShift;
    if (state.usesHDR) flags |= ShaderFlag::HDR;
    flags |= (state.sampleCountShift & 3) << ShaderFlag::SampleCountShift;
    const bool textureLOD = (otherModeH & (1u << 16)) != 0;
    if (textureLOD && (state.enhancementConfig->scaleLOD || (draw.extendedFlags & 8) != 0)) {
        flags |= ShaderFlag::ScaleLOD;
    }
    bool upscaled = true;
    if (rectangle) {
        const bool extendedUpscale = (draw.extendedFlags & 1) != 0;
        switch (state.userConfig->upscale2D) {
        case UserConfiguration::Upscale2D::All: upscaled = true; break;
        case UserConfiguration::Upscale2D::ScaledOnly: upscaled = extendedUpscale || !draw.isRectOneToOne(); break;
        default: upscaled = extendedUpscale; break;
        }
    }
    if (upscaled) flags |= ShaderFlag::Upscaled;
    return flags;
}

uint32_t tileShaderFlags(const Workload& workload, const DrawCall& draw, FramebufferPair& pair) {
    if (draw.textureTileCount == 0) return 0;
    uint32_t flags = 0;
    const uint32_t first = draw.firstTextureTile;
    const uint32_t end =
        std::min<uint32_t>(first + draw.textureTileCount, static_cast<uint32_t>(workload.textureTiles.size()));
    if (first >= end) return 0;
    for (uint32_t i = first; i < end; ++i) {
        const TextureTile& tile = workload.textureTiles[i];
        if (tile.tmemOverflow != 0) flags |= ShaderFlag::TMEMOverflow;
        if (tile.fromFramebuffer != 0 && tile.usesTileCopy == 0) pair.syncRequired = true;
    }
    const GpuTile& tile0 = workload.gpuTiles[first];
    const GpuTile& tile1 = end - first > 1 ? workload.gpuTiles[first + 1] : tile0;
    const bool textureLOD = (draw.otherModeH & (1u << 16)) != 0;
    if (end - first == 1 || !textureLOD) {
        flags |= tileModes(tile0) << ShaderFlag::Tile0ModesShift | tileModes(tile1) << ShaderFlag::Tile1ModesShift;
        flags |= (tile0.nativeSampler & 15) << ShaderFlag::Tile0SamplerShift | (tile1.nativeSampler & 15)
                                                                                   << ShaderFlag::Tile1SamplerShift;
        return flags;
    }
    for (uint32_t i = first + 1; i < end; ++i) {
        const GpuTile& other = workload.gpuTiles[i];
        if (other.cms != tile0.cms || other.cmt != tile0.cmt || other.fmt != tile0.fmt || other.siz != tile0.siz) {
            return flags | ShaderFlag::DifferentTiles;
        }
    }
    flags |= tileModes(tile0) << ShaderFlag::Tile0ModesShift | tileModes(tile0) << ShaderFlag::Tile1ModesShift;
    flags |= (tile0.nativeSampler & 15) << ShaderFlag::Tile0SamplerShift | (tile0.nativeSampler & 15)
                                                                               << ShaderFlag::Tile1SamplerShift;
    return flags;
}

namespace {

void completeTextureTiles(InterpreterState& state, Workload& w) {
    const bool developer = state.userConfig->developerMode;
    for (uint32_t i = 0; i < w.textureTiles.size(); ++i) {
        TextureTile& tile = w.textureTiles[i];
        if (tile.used != 1) continue;
        const TileDescriptor& d = tile.tile;
        const bool clampS = (d.cms & 2) != 0 || d.masks == 0;
        const bool clampT = (d.cmt & 2) != 0 || d.maskt == 0;
        if (developer && clampS && d.uls > d.lrs) {
            w.addMessage(1,
                         "Texture tile #" + std::to_string(i) +
                             ": The tile uses horizontal clamp, but the left coordinate is a higher value than the "
                             "right coordinate. Only one column of pixels can be used.",
                         i);
        }
        if (developer && clampT && d.ult > d.lrt) {
            w.addMessage(1,
                         "Texture tile #" + std::to_string(i) +
                             ": The tile uses vertical clamp, but the top coordinate is a higher value than the bottom "
                             "coordinate. Only one row of pixels can be used.",
                         i);
        }
        if (tile.usesTileCopy == 0 && tile.tmemOverflow == 0) continue;
        const GpuTile& gpu = w.gpuTiles[i];
        const SampledRange s = sampledRange(tile.minS, tile.maxS, gpu.shifts, d.uls, d.lrs, clampS, d.masks);
        const SampledRange t = sampledRange(tile.minT, tile.maxT, gpu.shiftt, d.ult, d.lrt, clampT, d.maskt);
        if (tile.usesTileCopy != 0) {
            if (tile.tileCopyWidth >= s.high && tile.tileCopyHeight >= t.high) {
                tile.tmemOverflow = 0;
            } else {
                tile.usesTileCopy = 0;
            }
        }
        if (tile.tmemOverflow == 1 && (tile.sampleWidth > 4096 || tile.sampleHeight > 4096)) {
            tile.sampleWidth = static_cast<uint16_t>(std::clamp(s.high, 0, 0xFFFF));
            tile.sampleHeight = static_cast<uint16_t>(std::clamp(t.high, 0, 0xFFFF));
            tile.tmemOverflow = tile.overflowsTMEM();
        }
        if (developer && tile.tmemOverflow == 1) {
            w.addMessage(1,
                         "Texture tile #" + std::to_string(i) +
                             ": The tile can sample more bytes than what TMEM can hold due to using a big mask or big "
                             "clamp coordinates. Unable to provide a fast path for texture sampling.",
                         i);
        }
    }
}

void completeDrawCalls(InterpreterState& state, Workload& w) {
    uint32_t rspCounter = 0;
    uint32_t rasterCounter = 0;
    for (uint32_t p = 0; p < w.framebufferPairs.size(); ++p) {
        FramebufferPair& pair = w.framebufferPairs[p];
        for (uint32_t j = 0; j < pair.projections.size(); ++j) {
            Projection& projection = pair.projections[j];
            for (uint32_t k = 0; k < projection.drawCalls.size(); ++k) {
                DrawCall& draw = projection.drawCalls[k];
                draw.presetEnabled = 1;
                draw.presetMatch = 0;
                if (projection.isRSPDraw()) {
                    draw.rspIndexStart = rspCounter;
                    rspCounter += 3 * draw.triangleCount;
                } else {
                    draw.rasterIndexStart = rasterCounter;
                    rasterCounter += 3 * draw.triangleCount;
                }
                ShaderDescription& description = draw.shaderDescription;
                description.combine[0] = draw.combine[0];
                description.combine[1] = draw.combine[1];
                description.otherModeL = draw.otherModeL;
                description.otherModeH = draw.otherModeH;
                if (textureFilterOption() && projection.kind == Projection::Rectangle && std::abs(draw.rectDsdx) >= 512 &&
                    std::abs(draw.rectDtdy) >= 512) {
                    description.otherModeH &= ~0x3000u;
                }
                const BlenderAnalysis blender = analyzeBlender(draw.otherModeH, draw.otherModeL);
                if (state.userConfig->developerMode && !blender.fastPath && blender.approximation == 0) {
                    w.addMessage(2,
                                 "Unable to provide a fast rendering path for blender with non-standard behavior. The "
                                 "render mode might not be intentional.",
                                 p, j, k);
                }
                description.flags =
                    computeShaderFlags(state, projection, draw, blender.approximation) | tileShaderFlags(w, draw, pair);
                if (draw.cycleType() != 3 && state.submitShaderDescription) state.submitShaderDescription(description);
                DrawParameters parameters;
                std::copy_n(draw.primColor, 4, parameters.primColor);
                parameters.primLODFrac = draw.primLODFrac;
                parameters.primMinLevel = draw.primMinLevel;
                parameters.primDepthZ = draw.primDepthZ;
                parameters.primDepthDeltaZ = draw.primDepthDeltaZ;
                std::copy_n(draw.envColor, 4, parameters.envColor);
                std::copy_n(draw.fogColor, 4, parameters.fogColor);
                std::copy_n(draw.blendColor, 4, parameters.blendColor);
                std::copy_n(draw.keyCenter, 3, parameters.keyCenter);
                std::copy_n(draw.keyScale, 3, parameters.keyScale);
                std::copy_n(draw.convertK, 6, parameters.convertK);
                w.drawParameters.push_back(parameters);
                w.shaderDescriptions.push_back(description);
            }
        }
    }
}

// The key of one reinterpreted tile copy.
struct ReinterpretKey {
    uint64_t tileCopyId;
    uint64_t tlutHash;
    uint32_t siz;
    uint32_t fmt;
    int32_t aligned;
    int32_t columnOffset;
    int32_t columnStep;
};

}  // namespace

void InterpreterState::replayTextureLoads(Workload& w, uint32_t pairIndex, uint32_t& loadCursor, uint32_t& tileCursor) {
    FramebufferPair& pair = w.framebufferPairs[pairIndex];
    for (Projection& projection : pair.projections) {
        for (DrawCall& draw : projection.drawCalls) {
            const uint32_t loadEnd = std::min<uint32_t>(draw.firstLoadOperation + draw.loadOperationCount,
                                                        static_cast<uint32_t>(w.loadOperations.size()));
            for (; loadCursor < loadEnd; ++loadCursor) {
                const LoadOperation& load = w.loadOperations[loadCursor];
                const uint32_t word = load.tile.tmem & 0x1FF;
                if (word < rdp->loadRecord.size()) rdp->loadRecord[word] = load;
                rdp->executeLoad(load);
            }
            const uint32_t tileEnd = std::min<uint32_t>(draw.firstTextureTile + draw.textureTileCount,
                                                        static_cast<uint32_t>(w.textureTiles.size()));
            for (; tileCursor < tileEnd; ++tileCursor) {
                TextureTile& tile = w.textureTiles[tileCursor];
                if (tile.used == 0) continue;
                if (tile.usesTileCopy == 0) {
                    if (textureTracker == nullptr) continue;
                    bool dumpable = true;
                    if (tile.textureId != 0) {
                        textureTracker->requestById(tile.sampleWidth, tile.sampleHeight, tile.textureId);
                        continue;
                    }
                    if (tile.tmemOverflow != 0) {
                        tile.textureId = textureTracker->requestTMEMRegion(rdp->tmem, 0, 4096, tile.sampleWidth,
                                                                           tile.sampleHeight, tile.tlut);
                        dumpable = tile.sampleWidth >= 1 && tile.sampleWidth <= 4096 && tile.sampleHeight >= 1 &&
                                   tile.sampleHeight <= 4096;
                    } else {
                        tile.textureId = textureTracker->requestTile(rdp->tmem, tile.tile, tile.sampleWidth,
                                                                     tile.sampleHeight, tile.tlut);
                    }
                    if (dumpable && !textureDumpFolder.empty() && dumpedTextureHashes.insert(tile.textureId).second) {
                        textureTracker->dumpTexture(tile.textureId, rdp->tmem, tile.tile, tile.sampleWidth,
                                                    tile.sampleHeight, tile.tlut, textureDumpFolder);
                    }
                    continue;
                }
                if (tile.reinterpret == 0) continue;
                ReinterpretKey key{tile.textureId, 0, tile.tileCopySiz, tile.tileCopyFmt, 1, 0, -1};
                if (tile.tlut != 0) {
                    key.tlutHash = tile.tile.siz >= 1
                                       ? XXH3_64bits(rdp->tmem.data() + 2048, 2048)
                                       : XXH3_64bits(rdp->tmem.data() + 2048 + (tile.tile.palette & 15) * 128, 256);
                }
                const int32_t dsdx = draw.rectDsdx;
                const int32_t n = dsdx / 1024;
                if (tile.tile.siz < tile.tileCopySiz && dsdx % 1024 == 0 && n >= 2 && (n & (n - 1)) == 0 &&
                    tile.tile.uls % 4 == 0) {
                    key.columnStep = -n;
                    key.columnOffset = (tile.tile.uls / 4) % n;
                    if (enhancementConfig->reinterpretationFixULS &&
                        tile.tile.uls / 4 <= (1 << (tile.tileCopySiz - tile.tile.siz))) {
                        key.aligned = 0;
                    }
                }
                const uint64_t hash = XXH3_64bits(&key, sizeof key);
                const auto known = reinterpretedCopies.find(hash);
                if (known != reinterpretedCopies.end()) {
                    tile.textureId = known->second;
                    continue;
                }
                const uint64_t id = framebufferManager->acquireTileCopyId(tile.tileCopyWidth, tile.tileCopyHeight);
                ReinterpretTileFields fields;
                fields.srcTileId = tile.textureId;
                fields.srcSiz = tile.tileCopySiz;
                fields.srcFmt = tile.tileCopyFmt;
                fields.dstTileId = id;
                fields.dstSiz = tile.tile.siz;
                fields.dstFmt = tile.tile.fmt;
                fields.ulScaleS = static_cast<uint8_t>(key.aligned);
                fields.texelShift[0] = static_cast<uint32_t>(key.columnOffset);
                fields.texelMask[0] = static_cast<uint32_t>(key.columnStep);
                fields.tlutHash = key.tlutHash;
                fields.tlutType = tile.tlut == 0xC000 ? 1 : 0;
                FramebufferOperation operation;
                makeReinterpretTileOperation(operation, fields);
                pair.endOperations.push_back(operation);
                reinterpretedCopies.emplace(hash, id);
                tile.textureId = id;
            }
        }
    }
}

const VI* InterpreterState::findPresentableVI(const Workload& w) const {
    for (auto pair = w.framebufferPairs.rbegin(); pair != w.framebufferPairs.rend(); ++pair) {
        if (!pair->isBlenderSafe()) continue;
        for (uint32_t age = 0; age < 3; ++age) {
            const VI& vi = viSnapshots.recent(age);
            if (vi.pixelSiz() != 0 && pair->colorAddress == (vi.framebufferAddress() & 0xFFFFFF) &&
                pair->colorWidth == vi.width && pair->colorSiz == vi.pixelSiz()) {
                return &vi;
            }
        }
    }
    return nullptr;
}

void InterpreterState::fullSync() {
    // 1-3: the last pair, the operations no pair took yet, the frame's values.
    flush();
    submitFramebufferPair(FlushReason::ProcessedAllDisplayLists);
    Workload& w = workload();
    if (!pendingFramebufferOperations.empty() || !pendingDiscards.empty()) {
        if (w.framebufferPairs.empty()) {
            w.addFramebufferPair(rdp->colorImage.address, rdp->colorImage.fmt, rdp->colorImage.siz, rdp->colorImage.width,
                                 rdp->depthImageAddress);
        }
        FramebufferPair& last = w.framebufferPairs.back();
        last.endOperations.insert(last.endOperations.end(), pendingFramebufferOperations.begin(),
                                  pendingFramebufferOperations.end());
        last.discards.insert(last.discards.end(), pendingDiscards.begin(), pendingDiscards.end());
        pendingFramebufferOperations.clear();
        pendingDiscards.clear();
    }
    w.renderScale = extendedFactor;
    std::copy_n(texcoordPeriod, 4, w.texcoordPeriod);

    // 4: whether the game reads this frame back from RDRAM.
    bool atOnce = renderToRAM == 0xFF ? emulatorConfig->renderToRAM : renderToRAM != 0;
    for (const FramebufferPair& pair : w.framebufferPairs) {
        if (!pair.drawColorRect.isEmpty() && pair.colorSiz == 1) atOnce = true;
    }

    // 5-6: tiles and draws.
    completeTextureTiles(*this, w);
    completeDrawCalls(*this, w);

    // 7-9: the frame's GPU buffers and counts.
    ImmediateRenderer* renderer = atOnce ? immediateRenderer.get() : nullptr;
    if (uploadDrawData) uploadDrawData(w);
    if (renderer != nullptr && setupVertexJob) setupVertexJob(w);
    if (recordIndexCounts) recordIndexCounts(w);

    // 10-11: texture loads replayed into TMEM in draw order; a frame rendered
    // at once is rendered in groups, each written back before a pair that
    // loads from the earlier ones.
    reinterpretedCopies.clear();
    uint32_t loadCursor = 0;
    uint32_t tileCursor = 0;
    const uint32_t pairCount = static_cast<uint32_t>(w.framebufferPairs.size());
    if (renderer != nullptr) renderer->beginFrame(w);
    for (uint32_t p = 0; p < pairCount; ++p) {
        if (renderer != nullptr) {
            FramebufferPair& pair = w.framebufferPairs[p];
            // Without GPU copies every pair reads the one before from RDRAM.
            if (!emulatorConfig->copyWithGPU) pair.syncRequired = p != 0;
            if (pair.syncRequired && p != 0) {
                renderer->renderPairsUpTo(p);
                renderer->restartFrame();
            }
        }
        replayTextureLoads(w, p, loadCursor, tileCursor);
    }
    if (renderer != nullptr) {
        renderer->renderPairsUpTo(pairCount);
    } else if (finishUploads) {
        // Nothing renders the frame here: its uploads reach the GPU before
        // the workload thread gets it.
        finishUploads();
    }

    // 12: textures the cache let go are requested again when next used.
    std::vector<uint64_t> released;
    if (collectReleasedTextures && collectReleasedTextures(released) && textureTracker != nullptr) {
        textureTracker->forgetReleased(released);
    }
    if (atOnce) {
        if (renderer != nullptr) renderer->endFrame();
        // The framebuffers now hold what the game reads back: their RDRAM is
        // the new reference for detecting the CPU's writes.
        framebufferManager->updateRDRAMHashes(rdram);
        checkFramebuffers = 1;
    }

    // 13-14: the game's rate and the image the VI shows.
    w.gameFrameRate = refreshRate != 0xFFFF ? refreshRate : viSnapshots.estimateRefreshRate();
    const VI::Size shownSize = viSnapshots.latest().imageSize();
    if (shownSize.width != 0) {
        w.viImageWidth = shownSize.width;
        w.viImageHeight = shownSize.height;
    }
    screenWorkloadIndex = workloads->writeCursor();

    // 15-16: the developer's editor, then the lights the frame suggests.
    if (userConfig->developerMode && drawGameEditor) drawGameEditor();
    for (FramebufferPair& pair : w.framebufferPairs) {
        for (Projection& projection : pair.projections) {
            if (lightEstimation && estimateLight && projection.kind == Projection::Perspective) {
                estimateLight(projection);
            }
        }
    }

    // 17-18: identities and the hand-over.
    w.workloadId = ++workloadCounter;
    w.presentId = presentCounter;
    w.inspectorCamera = inspectorCamera;
    w.paused = false;
    workloads->advanceToNextWorkload();

    // 19: "Present Early" shows the last pair the screen may show at once.
    const bool rdramView = rdramViewSwitch != nullptr && rdramViewSwitch->load();
    if (!rdramView && enhancementConfig->presentationMode == EnhancementConfiguration::Presentation::PresentEarly) {
        if (const VI* shown = findPresentableVI(w)) {
            const VI vi = *shown;
            updateScreen(vi, true);
        }
    }

    // 20: the next frame starts clean.
    workloads->writeWorkload().begin(frameCounter++);
    framebufferManager->resetFrameMaps();
    framebufferManager->resetFrameState();
    clearExtendedOpcode();
    std::fill(std::begin(texcoordPeriod), std::end(texcoordPeriod), 0.0f);
    texcoordPeriod[0] = texcoordPeriod[1] = 8092.0f;
    refreshRate = 0xFFFF;
    renderToRAM = 0xFF;
    vertexTestCounting = 0;
    extendedFactor = 1.0f;
    extendedRDRAM = 0;
    rsp->resetTransformGroups();
    rdp->resetAlign();
}

}  // namespace Vexa
