// The GPU side of framebuffer operations: CPU writes painted into render
// targets, tile copies drawn from a framebuffer's target at render resolution,
// and tile copies reinterpreted as another pixel size and format on the GPU.
// All operations of a list are prepared before any is recorded, so that every
// texture and target exists at its final size when the recording starts.
#include <algorithm>
#include <cmath>
#include <string>

#include "command_worker.h"
#include "framebuffer_manager.h"
#include "raster_pipeline.h"
#include "render_target_manager.h"
#include "shader_library.h"
#include "texture_cache.h"

namespace Vexa {

using vorne::RenderBarrierStages;
using vorne::RenderTextureLayout;

namespace {

constexpr uint32_t kMaxSize = 16384;

uint32_t scaledExtent(uint32_t texels, float scale, uint32_t low) {
    const long value = std::lroundf(float(texels) * scale);
    return uint32_t(std::clamp<long>(value, low, kMaxSize));
}

uint32_t roundedTo32(uint32_t size) { return (size + 31) & ~31u; }

// Gives the entry a texture of at least `width` x `height`: one that is too
// small goes, with its framebuffer object, and a new one is rounded up to 32.
void ensureTileTexture(CommandWorker* worker, TileCopy& entry, uint32_t width, uint32_t height, bool usesHDR) {
    if (entry.textureWidth < width || entry.textureHeight < height) {
        entry.framebuffer.reset();
        entry.texture.reset();
    }
    if (entry.texture != nullptr || worker == nullptr) return;
    entry.textureWidth = roundedTo32(width);
    entry.textureHeight = roundedTo32(height);
    vorne::RenderTextureDesc desc;
    desc.dimension = vorne::RenderTextureDimension::TEXTURE_2D;
    desc.width = entry.textureWidth;
    desc.height = entry.textureHeight;
    desc.format = RenderTarget::colorBufferFormat(usesHDR);
    desc.flags = vorne::RenderTextureFlags::RENDER_TARGET | vorne::RenderTextureFlags::STORAGE |
                 vorne::RenderTextureFlags::UNORDERED_ACCESS;
    entry.texture = worker->device->create_texture(desc);
    entry.texture->set_name("Tile Copy #" + std::to_string(entry.id));
    entry.textureNew = 1;
}

// The framebuffer's target of `usage`, grown to the framebuffer's size at the
// scale; true when it was made or grown.
bool prepareSourceTarget(CommandWorker* worker, RenderTargetManager& targets, const Framebuffer& framebuffer, uint32_t usage,
                         const float scale[4], std::unordered_set<RenderTarget*>* resizedTargets) {
    RenderTarget& target = targets.get({framebuffer.address, framebuffer.width, framebuffer.siz, usage}, false);
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t misalign = 0;
    computeScaledSize(framebuffer.width, framebuffer.height, ScaleFactor{scale[0], scale[1]}, width, height, misalign);
    if (worker == nullptr || !target.resize(worker, width, height)) return false;
    std::copy_n(scale, 4, target.resolutionScale);
    if (resizedTargets != nullptr) resizedTargets->insert(&target);
    return true;
}

// Recording's working lists, one set per recording thread.
struct CopyDraw {
    vorne::RenderTexture* source;
    vorne::RenderTexture* tile;
    vorne::RenderFramebuffer* framebuffer;
    vorne::RenderDescriptorSet* descriptorSet;
    float left, top, width, height;
    float sourceWidth, sourceHeight;
};

struct ReinterpretDispatch {
    vorne::RenderTexture* source;
    vorne::RenderTexture* destination;
    FbReinterpretCB constants;
    vorne::RenderDescriptorSet* descriptorSet;
};

struct WorkingLists {
    std::vector<vorne::RenderTexture*> newTextures;
    std::vector<CopyDraw> copyDraws;
    std::vector<RenderTarget*> sourceTargets;  // in first-use order, each once
    std::vector<ReinterpretDispatch> dispatches;
    std::vector<vorne::RenderTextureBarrier> barriers;

    void clear() {
        newTextures.clear();
        copyDraws.clear();
        sourceTargets.clear();
        dispatches.clear();
        barriers.clear();
    }
};

WorkingLists& threadWorkingLists() {
    thread_local WorkingLists lists;
    lists.clear();
    return lists;
}

void recordBarriers(vorne::RenderCommandList& list, RenderBarrierStages stages,
                    const std::vector<vorne::RenderTextureBarrier>& barriers) {
    list.barriers(stages, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
}

}  // namespace

void FramebufferManager::prepareOperations(CommandWorker* worker, const std::vector<FramebufferOperation>& operations,
                                           const float resolutionScale[4], RenderTargetManager& targets,
                                           std::unordered_set<RenderTarget*>* resizedTargets) {
    for (const FramebufferOperation& operation : operations) {
        if (operation.kind == FramebufferOperation::CreateTileCopy) {
            TileCopy& entry = tileCopies[operation.tileId];
            entry.id = operation.tileId;
            entry.lastUsed = tileCopyClock;
            const auto found = framebuffers.find(operation.address);
            if (found == framebuffers.end()) {
                entry.skip = 1;
                continue;
            }
            const Framebuffer& framebuffer = found->second;
            const LoadRegion& region = operation.region;
            const uint32_t w = scaledExtent(region.right - region.left, resolutionScale[0], 1);
            const uint32_t h = scaledExtent(region.bottom - region.top, resolutionScale[1], 1);
            const uint32_t x = scaledExtent(region.left, resolutionScale[0], 0);
            const uint32_t y = scaledExtent(region.top, resolutionScale[1], 0);
            entry.address = operation.address;
            entry.width = w;
            entry.height = h;
            entry.left = x;
            entry.top = y;
            entry.ulScaleS = 1;
            entry.texelShift[0] = entry.texelShift[1] = 0;
            entry.texelMask[0] = entry.texelMask[1] = 0xFFFFFFFF;
            entry.origin[0] = x;
            entry.origin[1] = y;
            entry.ditherPattern = region.ditherPattern;
            entry.colorPrepared = entry.depthPrepared = entry.skip = 0;
            ensureTileTexture(worker, entry, w, h, targets.usesHDR);
            if (entry.texture != nullptr && entry.framebuffer == nullptr) {
                vorne::RenderFramebufferDesc desc;
                const vorne::RenderTexture* color = entry.texture.get();
                desc.colorAttachments = &color;
                desc.colorAttachmentsCount = 1;
                entry.framebuffer = worker->device->create_framebuffer(desc);
            }
            if (prepareSourceTarget(worker, targets, framebuffer, RenderTarget::Color, resolutionScale, resizedTargets)) {
                entry.colorPrepared = 1;
            }
            if (framebuffer.usedAsDepth != 0 &&
                prepareSourceTarget(worker, targets, framebuffer, RenderTarget::Depth, resolutionScale, resizedTargets)) {
                entry.depthPrepared = 1;
            }
        } else if (operation.kind == FramebufferOperation::ReinterpretTile) {
            TileCopy& source = tileCopies[operation.srcTileId];
            source.id = operation.srcTileId;
            source.lastUsed = tileCopyClock;
            if (source.texture == nullptr) {
                source.skip = 1;
                continue;
            }
            uint32_t w = source.width;
            const uint32_t h = source.height;
            float sampleScale = 1.0f;
            if (operation.dstSiz > operation.srcSiz) {
                const uint32_t shift = operation.dstSiz - operation.srcSiz;
                w >>= shift;
                sampleScale = float(1u << shift);
            } else if (operation.dstSiz < operation.srcSiz) {
                const uint32_t shift = operation.srcSiz - operation.dstSiz;
                w <<= shift;
                sampleScale = 1.0f / float(1u << shift);
            }
            // Only texels per row change; rows stay as they are.
            w = std::clamp<uint32_t>(w, 1, kMaxSize);
            const uint32_t clampedHeight = std::clamp<uint32_t>(h, 1, kMaxSize);
            TileCopy& destination = tileCopies[operation.dstTileId];
            destination.id = operation.dstTileId;
            destination.lastUsed = tileCopyClock;
            destination.ulScaleS = operation.ulScaleS;
            std::copy_n(operation.texelShift, 2, destination.texelShift);
            std::copy_n(operation.texelMask, 2, destination.texelMask);
            destination.width = w;
            destination.height = clampedHeight;
            destination.sampleScale = sampleScale;
            std::copy_n(source.origin, 2, destination.origin);
            destination.ditherPattern = source.ditherPattern;
            source.skip = 0;
            ensureTileTexture(worker, destination, w, clampedHeight, targets.usesHDR);
        }
    }
}

void FramebufferManager::recordOperations(CommandWorker* worker, TexturePool& pool, const RDRAMSnapshotBuffer& snapshots,
                                          const ShaderLibrary* library, TextureCache* textureCache,
                                          const std::vector<FramebufferOperation>& operations, RenderTargetManager& targets,
                                          uint32_t version, uint64_t textureFrame) {
    if (worker == nullptr || library == nullptr || operations.empty()) return;
    WorkingLists& lists = threadWorkingLists();
    vorne::RenderCommandList& list = *worker->commandList;

    for (const FramebufferOperation& operation : operations) {
        if (operation.kind == FramebufferOperation::WriteChanges) {
            Framebuffer* framebuffer = find(operation.address);
            if (framebuffer == nullptr || framebuffer->lastUse == Framebuffer::None) continue;
            RenderTarget& target =
                targets.get({framebuffer->address, framebuffer->width, framebuffer->siz, framebuffer->lastUse}, false);
            const PooledTexture* pooled = pool.find(operation.textureId);
            if (target.isEmpty() || pooled == nullptr) continue;
            target.copyFromChanges(worker, *pooled, framebuffer->width, framebuffer->height, 0, *library);
        } else if (operation.kind == FramebufferOperation::CreateTileCopy) {
            const auto copy = tileCopies.find(operation.tileId);
            if (copy == tileCopies.end() || copy->second.skip != 0 || copy->second.texture == nullptr) continue;
            TileCopy& entry = copy->second;
            Framebuffer* framebuffer = find(entry.address);
            if (framebuffer == nullptr) continue;
            RenderTarget& color =
                targets.get({framebuffer->address, framebuffer->width, framebuffer->siz, RenderTarget::Color}, false);
            if (color.isEmpty()) continue;
            if (entry.colorPrepared != 0) {
                // A target made or grown for the copy has lost what was drawn:
                // it starts again from the framebuffer's RDRAM of this pair.
                color.clearColor(worker);
                if (PooledTexture* pooled =
                        framebuffer->uploadFromSnapshot(worker, snapshots, pool, RenderTarget::Color, framebuffer->fmt,
                                                        version, 0, framebuffer->height, *library)) {
                    color.copyFromChanges(worker, *pooled, framebuffer->width, framebuffer->height, 0, *library);
                }
            }
            if (framebuffer->lastUse == Framebuffer::Depth) {
                RenderTarget& depth =
                    targets.get({framebuffer->address, framebuffer->width, framebuffer->siz, RenderTarget::Depth}, false);
                if (!depth.isEmpty()) {
                    if (entry.depthPrepared != 0) {
                        depth.clearDepth(worker);
                        if (PooledTexture* pooled = framebuffer->uploadFromSnapshot(
                                worker, snapshots, pool, RenderTarget::Depth, framebuffer->fmt, version, 0,
                                framebuffer->height, *library)) {
                            depth.copyFromChanges(worker, *pooled, framebuffer->width, framebuffer->height, 0, *library);
                        }
                    }
                    // The depth image is read as colour: its values go into the colour target.
                    const FixedRect& rect = framebuffer->drawRect;
                    const int32_t left = std::max(rect.left(false), 0);
                    const int32_t top = std::max(rect.top(false), 0);
                    const int32_t right = rect.right(true);
                    const int32_t bottom = rect.bottom(true);
                    if (!rect.isEmpty() && right > left && bottom > top) {
                        color.copyFromTarget(worker, &depth, uint32_t(left), uint32_t(top), uint32_t(right - left),
                                             uint32_t(bottom - top), *library);
                    }
                    framebuffer->clearLastUse();
                }
            }
            color.resolveTarget(worker, *library);
            if (std::find(lists.sourceTargets.begin(), lists.sourceTargets.end(), &color) == lists.sourceTargets.end()) {
                lists.sourceTargets.push_back(&color);
            }
            if (color.tileCopyDescriptorSet == nullptr) {
                color.tileCopyDescriptorSet = std::make_unique<TextureDescriptorSet>(worker->device);
                color.tileCopyDescriptorSet->set->set_texture(color.tileCopyDescriptorSet->gInput,
                                                              color.getResolvedTexture(), RenderTextureLayout::SHADER_READ,
                                                              color.getResolvedTextureView());
            }
            if (entry.textureNew != 0) {
                lists.newTextures.push_back(entry.texture.get());
                entry.textureNew = 0;
            }
            // A copy reaching past the target is cut at its edge.
            const uint32_t width = std::min(entry.left + entry.width, color.width) - std::min(entry.left, color.width);
            const uint32_t height = std::min(entry.top + entry.height, color.height) - std::min(entry.top, color.height);
            lists.copyDraws.push_back({color.getResolvedTexture(), entry.texture.get(), entry.framebuffer.get(),
                                       color.tileCopyDescriptorSet->set.get(), float(entry.left), float(entry.top),
                                       float(width), float(height), float(color.width), float(color.height)});
        } else if (operation.kind == FramebufferOperation::ReinterpretTile) {
            const auto sourceEntry = tileCopies.find(operation.srcTileId);
            const auto destinationEntry = tileCopies.find(operation.dstTileId);
            if (sourceEntry == tileCopies.end() || destinationEntry == tileCopies.end()) continue;
            TileCopy& source = sourceEntry->second;
            TileCopy& destination = destinationEntry->second;
            if (source.skip != 0 || source.texture == nullptr || destination.texture == nullptr) continue;
            FbReinterpretCB constants{};
            constants.resolution[0] = destination.width;
            constants.resolution[1] = destination.height;
            constants.sampleScale = destination.sampleScale;
            constants.srcSiz = operation.srcSiz;
            constants.srcFmt = operation.srcFmt;
            constants.dstSiz = operation.dstSiz;
            constants.dstFmt = operation.dstFmt;
            constants.tlutFormat = operation.tlutHash != 0 ? operation.tlutType + 1 : 0;
            constants.ditherPattern = destination.ditherPattern;
            constants.ditherRandomSeed = uint32_t(operation.dstTileId + modificationCounter);
            constants.ditherOffset[0] = destination.origin[0];
            constants.ditherOffset[1] = destination.origin[1];
            constants.usesHDR = library->usesHDR ? 1 : 0;
            if (destination.textureNew != 0) {
                lists.newTextures.push_back(destination.texture.get());
                destination.textureNew = 0;
            }
            if (dummyTLUT == nullptr) {
                vorne::RenderTextureDesc desc;
                desc.dimension = vorne::RenderTextureDimension::TEXTURE_1D;
                desc.width = 4;
                desc.height = 1;
                desc.format = vorne::RenderFormat::R8_UINT;
                dummyTLUT = worker->device->create_texture(desc);
                dummyTLUT->set_name("Tile Reinterpretation Dummy TLUT");
                const vorne::RenderTextureBarrier barrier{dummyTLUT.get(), RenderTextureLayout::SHADER_READ};
                list.barriers(RenderBarrierStages::COMPUTE, nullptr, 0, &barrier, 1);
            }
            if (reinterpretSetCount == reinterpretSets.size()) {
                auto set = std::make_unique<ReinterpretTileDescriptorSet>(worker->device);
                // A set starts with the placeholder palette, so that it never
                // runs with an unwritten binding.
                set->set->set_texture(set->gInputTLUT, dummyTLUT.get(), RenderTextureLayout::SHADER_READ);
                reinterpretSets.push_back(std::move(set));
            }
            ReinterpretTileDescriptorSet& set = *reinterpretSets[reinterpretSetCount++];
            set.set->set_texture(set.gInputColor, source.texture.get(), RenderTextureLayout::SHADER_READ);
            set.set->set_texture(set.gOutput, destination.texture.get(), RenderTextureLayout::GENERAL);
            if (operation.tlutHash == 0) {
                set.set->set_texture(set.gInputTLUT, dummyTLUT.get(), RenderTextureLayout::SHADER_READ);
            } else if (textureCache != nullptr) {
                uint32_t index = 0;
                if (textureCache->useTexture(operation.tlutHash, textureFrame, index)) {
                    const LoadedTexture* palette = textureCache->getTexture(index);
                    if (palette != nullptr && palette->tmem != nullptr) {
                        set.set->set_texture(set.gInputTLUT, palette->tmem.get(), RenderTextureLayout::SHADER_READ);
                    }
                }
            }
            lists.dispatches.push_back({source.texture.get(), destination.texture.get(), constants, set.set.get()});
        }
    }

    std::vector<vorne::RenderTextureBarrier>& barriers = lists.barriers;
    if (!lists.newTextures.empty()) {
        barriers.clear();
        for (vorne::RenderTexture* texture : lists.newTextures)
            barriers.push_back({texture, RenderTextureLayout::COLOR_WRITE});
        recordBarriers(list, RenderBarrierStages::GRAPHICS, barriers);
        for (vorne::RenderTexture* texture : lists.newTextures) list.discard_texture(texture);
    }

    if (!lists.copyDraws.empty()) {
        barriers.clear();
        for (const CopyDraw& draw : lists.copyDraws) barriers.push_back({draw.tile, RenderTextureLayout::COLOR_WRITE});
        for (RenderTarget* target : lists.sourceTargets) {
            barriers.push_back({target->getResolvedTexture(), RenderTextureLayout::SHADER_READ});
        }
        recordBarriers(list, RenderBarrierStages::GRAPHICS, barriers);
        list.set_pipeline(library->textureCopy.pipeline.get());
        list.set_graphics_pipeline_layout(library->textureCopy.layout.get());
        list.set_vertex_buffers(0, nullptr, 0, nullptr);
        const vorne::RenderDescriptorSet* bound = nullptr;
        for (const CopyDraw& draw : lists.copyDraws) {
            if (draw.width <= 0.0f || draw.height <= 0.0f) continue;  // nothing of the target to copy
            list.set_framebuffer(draw.framebuffer);
            const vorne::RenderViewport viewport{0.0f, 0.0f, draw.width, draw.height, 0.0f, 1.0f};
            const vorne::RenderRect scissor{0, 0, int32_t(std::lroundf(draw.width)), int32_t(std::lroundf(draw.height))};
            list.set_viewports(&viewport, 1);
            list.set_scissors(&scissor, 1);
            if (draw.descriptorSet != bound) {
                list.set_graphics_descriptor_set(draw.descriptorSet, 0);
                bound = draw.descriptorSet;
            }
            // The copy shader samples in units of the source texture: the
            // rectangle (left, top, width, height) in those units.
            const TextureCopyCB constants{{draw.left / draw.sourceWidth, draw.top / draw.sourceHeight},
                                          {draw.width / draw.sourceWidth, draw.height / draw.sourceHeight}};
            list.set_graphics_push_constants(0, &constants, 0, sizeof constants);
            list.draw_instanced(3, 1, 0, 0);
        }
        barriers.clear();
        for (const CopyDraw& draw : lists.copyDraws) barriers.push_back({draw.tile, RenderTextureLayout::SHADER_READ});
        recordBarriers(list, RenderBarrierStages::GRAPHICS | RenderBarrierStages::COMPUTE, barriers);
    }

    if (!lists.dispatches.empty()) {
        barriers.clear();
        for (const ReinterpretDispatch& dispatch : lists.dispatches) {
            barriers.push_back({dispatch.destination, RenderTextureLayout::GENERAL});
        }
        // Sources copied by an earlier list are read already; one made in this
        // list without a draw is not.
        for (const ReinterpretDispatch& dispatch : lists.dispatches) {
            const bool listed = std::any_of(barriers.begin(), barriers.end(), [&](const vorne::RenderTextureBarrier& b) {
                return b.texture == dispatch.source;
            });
            if (!listed) barriers.push_back({dispatch.source, RenderTextureLayout::SHADER_READ});
        }
        recordBarriers(list, RenderBarrierStages::COMPUTE, barriers);
        list.set_pipeline(library->fbReinterpret.pipeline.get());
        list.set_compute_pipeline_layout(library->fbReinterpret.layout.get());
        for (const ReinterpretDispatch& dispatch : lists.dispatches) {
            list.set_compute_descriptor_set(dispatch.descriptorSet, 0);
            list.set_compute_push_constants(0, &dispatch.constants, 0, sizeof dispatch.constants);
            list.dispatch((dispatch.constants.resolution[0] + 7) / 8, (dispatch.constants.resolution[1] + 7) / 8, 1);
        }
        barriers.clear();
        for (const ReinterpretDispatch& dispatch : lists.dispatches) {
            barriers.push_back({dispatch.destination, RenderTextureLayout::SHADER_READ});
        }
        recordBarriers(list, RenderBarrierStages::GRAPHICS | RenderBarrierStages::COMPUTE, barriers);
    }
}

void FramebufferManager::performOperations(CommandWorker* worker, TexturePool& pool, const RDRAMSnapshotBuffer& snapshots,
                                           const ShaderLibrary* library, TextureCache* textureCache,
                                           const std::vector<FramebufferOperation>& operations, RenderTargetManager& targets,
                                           uint32_t version, uint64_t textureFrame, const float resolutionScale[4],
                                           std::unordered_set<RenderTarget*>* resizedTargets) {
    resetOperationCount();
    prepareOperations(worker, operations, resolutionScale, targets, resizedTargets);
    recordOperations(worker, pool, snapshots, library, textureCache, operations, targets, version, textureFrame);
}

}  // namespace Vexa
