#include "framebuffer_renderer.h"

#include <cstring>
#include <mutex>

#include "command_worker.h"
#include "gpu_vertex_processor.h"
#include "raster_ubershader.h"
#include "shader_library.h"
#include "texture_cache.h"

namespace Vexa {

namespace {

using vorne::RenderBarrierStages;
using vorne::RenderTextureLayout;

// The raster programs' "RasterParams" push constants.
struct RasterParams {
    uint32_t renderIndex;
    uint32_t padding[3];
    float screenScale[2];
    float screenOffset[2];
};
static_assert(sizeof(RasterParams) == 32);

// Other-mode low bits 10-11: the depth source; 3 is decal, which only reads depth.
bool isDecal(uint32_t otherModeL) { return ((otherModeL >> 10) & 3) == 3; }
bool updatesDepth(uint32_t otherModeL) { return (otherModeL & 0x20) != 0; }

std::unique_ptr<vorne::RenderTexture> makeDummy(vorne::RenderDevice* device, vorne::RenderFormat format,
                                                vorne::RenderTextureFlags flags, const Multisampling& multisampling,
                                                const char* name, std::unique_ptr<vorne::RenderTextureView>& view) {
    vorne::RenderTextureDesc desc;
    desc.dimension = vorne::RenderTextureDimension::TEXTURE_2D;
    desc.width = 4;
    desc.height = 4;
    desc.multisampling = multisampling;
    desc.format = format;
    desc.flags = flags;
    std::unique_ptr<vorne::RenderTexture> texture = device->create_texture(desc);
    texture->set_name(name);
    vorne::RenderTextureViewDesc viewDesc;
    viewDesc.format = format;
    viewDesc.dimension = vorne::RenderTextureViewDimension::TEXTURE_2D;
    view = texture->create_texture_view(viewDesc);
    return texture;
}

}  // namespace

FramebufferRenderer::FramebufferRenderer(vorne::RenderDevice* device, const ShaderLibrary& library,
                                         const RasterUbershader& ubershader)
    : device_(device),
      library_(library),
      ubershader_(ubershader),
      uploader_(std::make_unique<BufferUploader>(device)),
      drawSet_(std::make_unique<RasterDrawDescriptorSet>(library, device->get_capabilities().raytracing, device)),
      vertexInputSlots_{{{0, 16}, {1, 8}, {2, 16}}} {
    uploads_.resize(2);
}

FramebufferRenderer::~FramebufferRenderer() {
    releaseDummyTargets();
    pairRecords.clear();
    bufferSet_.reset();
    textureArraySet.reset();
    drawSet_.reset();
    // The uploader's thread may still copy into these buffers until it stops.
    uploader_.reset();
}

void FramebufferRenderer::copyTextureCacheState(TextureCache& cache) {
    {
        std::lock_guard lock(cache.textureMapMutex);
        const TextureMap& map = cache.textureMap;
        textureVersions = map.versions;
        textures.assign(map.textures.begin(), map.textures.end());
        replacementTextures.assign(map.replacementTextures.begin(), map.replacementTextures.end());
        freeTextureIndices = map.freeIndices;
        textureGlobalVersion = map.globalVersion;
        replacementsEnabled = map.replacementsEnabled;
    }
    textureCount = static_cast<uint32_t>(textures.size());
    textureArrayUpdates.clear();
    textureBarriers.clear();
}

void FramebufferRenderer::resetFrame(CommandWorker*, bool showUbershaders, float noiseStrength,
                                     const Multisampling& multisampling) {
    instructions.clear();
    renderIndices.clear();
    viewUbershaders = showUbershaders ? 1 : 0;
    ditherNoiseStrength = noiseStrength;
    preparedPairCount = 0;
    if (colorDummy == nullptr) {
        colorDummy = makeDummy(device_, library_.renderTargetFormat(), vorne::RenderTextureFlags::RENDER_TARGET,
                               multisampling, "Framebuffer Renderer Color Dummy", colorDummyView);
        colorDummyReady = false;
    }
    if (depthDummy == nullptr) {
        depthDummy = makeDummy(device_, vorne::RenderFormat::D32_FLOAT, vorne::RenderTextureFlags::DEPTH_TARGET,
                               multisampling, "Framebuffer Renderer Depth Dummy", depthDummyView);
        depthDummyReady = false;
    }
}

FramebufferPairRecord& FramebufferRenderer::addPreparedPair() {
    if (pairRecords.size() <= preparedPairCount) {
        FramebufferPairRecord& record = pairRecords.emplace_back();
        vorne::RenderBufferDesc desc;
        desc.size = 256;
        desc.heapType = vorne::RenderHeapType::UPLOAD;
        desc.flags = vorne::RenderBufferFlags::CONSTANT;
        record.paramsBuffer = device_->create_buffer(desc);
        record.depthReadSet = std::make_unique<FramebufferPairDescriptorSet>(device_);
        record.depthWriteSet = std::make_unique<FramebufferPairDescriptorSet>(device_);
    }
    FramebufferPairRecord& record = pairRecords[preparedPairCount++];
    for (std::vector<uint32_t>& list : record.instructionLists) list.clear();
    record.listEntries.clear();
    record.targets = nullptr;
    return record;
}

void FramebufferRenderer::prepareDrawTextures(const std::vector<TextureTile>& drawTextures, uint32_t first, uint32_t count,
                                              std::vector<TextureSampling>& samplings,
                                              const std::unordered_map<uint64_t, TileCopy>& tileCopies, TextureCache* cache,
                                              uint64_t frame) {
    if (samplings.size() < size_t{first} + count) samplings.resize(size_t{first} + count, TextureSampling{});
    for (uint32_t i = first; i < first + count; i++) {
        const TextureTile& t = drawTextures[i];
        TextureSampling& g = samplings[i];
        if (t.used != 1) continue;
        if (t.usesTileCopy == 1) {
            const auto found = tileCopies.find(t.textureId);
            // A copy that no longer exists keeps the sampling it had.
            if (found == tileCopies.end()) continue;
            const TileCopy* copy = &found->second;
            g.tcScale[0] = float(copy->width) / float(t.sampleWidth);
            g.tcScale[1] = float(copy->height) / float(t.sampleHeight);
            g.ulScale[0] = copy->ulScaleS != 0 ? g.tcScale[0] : 1.0f;
            g.ulScale[1] = copy->ulScaleT != 0 ? g.tcScale[1] : 1.0f;
            g.texelShift[0] = copy->texelShift[0];
            g.texelShift[1] = copy->texelShift[1];
            g.texelMask[0] = copy->texelMask[0];
            g.texelMask[1] = copy->texelMask[1];
            uint32_t index;
            if (!freeTextureIndices.empty()) {
                index = freeTextureIndices.back();
                freeTextureIndices.pop_back();
            } else {
                index = textureCount++;
            }
            textureArrayUpdates.push_back({copy->texture.get(), index, nullptr});
            textureBarriers.push_back({copy->texture.get(), RenderTextureLayout::SHADER_READ});
            g.textureIndex = index;
            g.textureDimensions[0] = float(copy->textureWidth);
            g.textureDimensions[1] = float(copy->textureHeight);
            g.textureDimensions[2] = 1.0f;
            g.flags = (g.flags & ~0x1Fu) | ((uint32_t{t.reinterpret} ^ 7u) & 0x1Fu);
            continue;
        }
        TextureMap::UseResult use;
        if (cache != nullptr) cache->useTextureForDraw(t.textureId, frame, use);
        g.textureIndex = use.index;
        g.tcScale[0] = use.scale.x;
        g.tcScale[1] = use.scale.y;
        g.textureDimensions[0] = use.size.width;
        g.textureDimensions[1] = use.size.height;
        g.textureDimensions[2] = use.size.mipLevels;
        g.ulScale[0] = g.tcScale[0];
        g.ulScale[1] = g.tcScale[1];
        g.texelShift[0] = g.texelShift[1] = 0;
        g.texelMask[0] = g.texelMask[1] = 0xFFFFFFFF;
        uint32_t flags = g.flags & ~0x3Fu;
        if (use.hasReplacement) flags |= 1u << 1;
        if (!use.hasReplacement && t.tmemOverflow != 0) flags |= 1u << 3;
        if (use.hasMipmaps) flags |= 1u << 4;
        if (use.halfShift) flags |= 1u << 5;
        g.flags = flags;
    }
}

void FramebufferRenderer::submitBufferUploads(CommandWorker* worker, Workload& workload, const UploadTarget* rdpTiles) {
    using Flags = vorne::RenderBufferFlags;
    frameParams_[0] = frameCount;
    frameParams_[1] = viewUbershaders;
    std::memcpy(&frameParams_[2], &ditherNoiseStrength, 4);
    BufferUpload& indices = uploads_[0];
    indices.data = renderIndices.data();
    indices.begin = 0;
    indices.end = renderIndices.size();
    indices.stride = sizeof(RenderIndices);
    indices.bufferFlags = Flags::STORAGE | Flags::UNORDERED_ACCESS;
    indices.target = &renderIndicesBuffer_;
    BufferUpload& params = uploads_[1];
    params.data = frameParams_;
    params.begin = 0;
    params.end = 1;
    params.stride = sizeof(frameParams_);
    params.bufferFlags = Flags::CONSTANT;
    params.target = &frameParamsBuffer_;
    uploader_->submit(worker, uploads_);

    // The texture array: a new one with headroom when too small.
    if (textureArraySet == nullptr || textureArraySet->boundlessSize < textureCount + 1) {
        textureArraySet = std::make_unique<TextureArrayDescriptorSet>(device_, (3 * textureCount + 3) / 2);
        boundTextureVersions.clear();
        boundGlobalVersion = 0;
        boundReplacementsEnabled = replacementsEnabled;
    } else if (boundReplacementsEnabled != replacementsEnabled) {
        boundTextureVersions.clear();
        boundGlobalVersion = 0;
        boundReplacementsEnabled = replacementsEnabled;
    }

    std::array<UploadTarget, DrawBuffer::kCount>& pairs = workload.gpuBuffers;
    vorne::RenderDescriptorSet* draw = drawSet_->set.get();
    const auto structured = [draw](uint32_t binding, const UploadTarget& target, uint32_t stride) {
        const vorne::RenderBufferStructuredView view{stride, 0};
        draw->set_buffer(binding, target.gpuBuffer.get(), target.capacity, &view);
    };
    draw->set_buffer(drawSet_->FrParams, frameParamsBuffer_.gpuBuffer.get(), sizeof(frameParams_));
    structured(drawSet_->instanceRDPParams, pairs[DrawBuffer::DrawParameters], 128);
    structured(drawSet_->RDPTiles, rdpTiles != nullptr ? *rdpTiles : pairs[DrawBuffer::RDPTiles], 64);
    structured(drawSet_->GPUTiles, pairs[DrawBuffer::TextureSamplings], sizeof(TextureSampling));
    structured(drawSet_->instanceRenderIndices, renderIndicesBuffer_, sizeof(RenderIndices));
    structured(drawSet_->DynamicRenderParams, pairs[DrawBuffer::ShaderDescriptions], sizeof(ShaderDescription));

    writeTextureArray();

    // The vertex-test pass's buffers, and the vertex and index views of the draws.
    std::array<VertexOutputBuffer, Workload::kOutputBufferCount>& outputs = workload.outputBuffers;
    if (bufferSet_ == nullptr) bufferSet_ = std::make_unique<VertexTestZDescriptorSet>(device_);
    const vorne::RenderBufferStructuredView position{16, 0}, word{4, 0};
    bufferSet_->set->set_buffer(bufferSet_->screenPos, outputs[0].buffer.get(), outputs[0].capacity, &position);
    const UploadTarget& faces = pairs[DrawBuffer::FaceIndices];
    bufferSet_->set->set_buffer(bufferSet_->srcFaceIndices, faces.gpuBuffer.get(), faces.capacity, &word);
    bufferSet_->set->set_buffer(bufferSet_->dstFaceIndices, outputs[6].buffer.get(), outputs[6].capacity, &word);

    const uint64_t vertices = workload.drawData.worldIndices.size();
    const uint32_t vertexBytes[3] = {uint32_t(16 * vertices), uint32_t(8 * vertices), uint32_t(16 * vertices)};
    const uint64_t raw = workload.drawData.rectPositions.size();
    const uint32_t rawBytes[3] = {uint32_t(16 * raw), uint32_t(8 * raw), uint32_t(16 * raw)};
    for (uint32_t i = 0; i < 3; i++) {
        rspVertexViews_[i] = {{outputs[i].buffer.get(), 0}, vertexBytes[i]};
        rawVertexViews_[i] = {{pairs[DrawBuffer::RawPositions + i].gpuBuffer.get(), 0}, rawBytes[i]};
    }
    const uint64_t faceBytes = workload.drawData.faceIndices.size() * 4;
    faceIndexView_ = {{faces.gpuBuffer.get(), 0}, uint32_t(faceBytes & ~uint64_t{3}), vorne::RenderFormat::R32_UINT};
    testIndexBuffer_ = outputs[6].buffer.get();
    testIndexView_ = {{testIndexBuffer_, 0}, uint32_t(outputs[6].capacity), vorne::RenderFormat::R32_UINT};
}

void FramebufferRenderer::writeTextureArray() {
    vorne::RenderDescriptorSet* set = textureArraySet->set.get();
    const uint32_t base = textureArraySet->gTextures;
    boundTextureVersions.resize(textureCount, 0);
    if (textureGlobalVersion != boundGlobalVersion) {
        const uint32_t known = std::min<uint32_t>(textureCount, uint32_t(textureVersions.size()));
        for (uint32_t i = 0; i < known && i < textures.size(); i++) {
            const LoadedTexture* texture = textures[i];
            if (texture == nullptr || textureVersions[i] == boundTextureVersions[i]) continue;
            const LoadedTexture* replacement = i < replacementTextures.size() ? replacementTextures[i] : nullptr;
            const vorne::RenderTexture* drawn = nullptr;
            if (replacementsEnabled && replacement != nullptr && replacement->texture != nullptr) {
                drawn = replacement->texture.get();
            } else {
                drawn = texture->texture != nullptr ? texture->texture.get() : texture->tmem.get();
            }
            set->set_texture(base + i, drawn, RenderTextureLayout::SHADER_READ);
            boundTextureVersions[i] = textureVersions[i];
        }
        boundGlobalVersion = textureGlobalVersion;
    }
    for (const TextureArrayUpdate& update : textureArrayUpdates) {
        set->set_texture(base + update.index, update.texture, RenderTextureLayout::SHADER_READ, update.view);
        // A cached texture that takes this index later is written again.
        if (update.index < boundTextureVersions.size()) boundTextureVersions[update.index] = 0;
    }
}

void FramebufferRenderer::recordUploads(CommandWorker* worker, const std::vector<BufferUploader*>& uploaders,
                                        const GpuVertexProcessor* vertexProcessor, const Workload& workload) {
    vorne::RenderCommandList* list = worker->commandList.get();
    if (!colorDummyReady && colorDummy != nullptr) {
        const vorne::RenderTextureBarrier barrier = {colorDummy.get(), RenderTextureLayout::SHADER_READ};
        list->barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, &barrier, 1);
        colorDummyReady = true;
    }
    if (!depthDummyReady && depthDummy != nullptr) {
        const vorne::RenderTextureBarrier barrier = {depthDummy.get(), RenderTextureLayout::DEPTH_READ};
        list->barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, &barrier, 1);
        depthDummyReady = true;
    }
    for (BufferUploader* uploader : uploaders) uploader->recordPreCopyBarriers(worker);
    uploader_->recordPreCopyBarriers(worker);
    for (BufferUploader* uploader : uploaders) uploader->recordCopies(worker);
    uploader_->recordCopies(worker);
    for (BufferUploader* uploader : uploaders) uploader->recordPostCopyBarriers(worker);
    if (vertexProcessor != nullptr) vertexProcessor->recordJob(worker, library_, workload.outputBuffers);
    uploader_->recordPostCopyBarriers(worker);
    frameUploaders_ = uploaders;
    if (!textureBarriers.empty()) {
        list->barriers(RenderBarrierStages::GRAPHICS | RenderBarrierStages::COMPUTE, nullptr, 0, textureBarriers.data(),
                       uint32_t(textureBarriers.size()));
    }
}

void FramebufferRenderer::waitForUploaders() {
    uploader_->waitForIdle();
    for (BufferUploader* uploader : frameUploaders_) uploader->waitForIdle();
}

void FramebufferRenderer::releaseDummyTargets() {
    colorDummyView.reset();
    colorDummy.reset();
    depthDummyView.reset();
    depthDummy.reset();
}

void FramebufferRenderer::bindRasterState(vorne::RenderCommandList* list, FramebufferPairRecord& record, bool depthRead) {
    list->set_graphics_pipeline_layout(ubershader_.pipelineLayout.get());
    list->set_graphics_descriptor_set(drawSet_->set.get(), 0);
    list->set_graphics_descriptor_set(textureArraySet->set.get(), 1);
    list->set_graphics_descriptor_set(textureArraySet->set.get(), 2);
    list->set_graphics_descriptor_set((depthRead ? record.depthReadSet : record.depthWriteSet)->set.get(), 3);
    list->set_viewports(&record.viewport, 1);
}

// Switches between the framebuffer with writable depth and the one that only
// reads it (decal draws sample the depth they test against).
void FramebufferRenderer::setDepthRead(vorne::RenderCommandList* list, FramebufferPairRecord& record, bool depthRead) {
    FramebufferObjectCache::Entry& targets = *record.targets;
    if (targets.depthTarget != nullptr) {
        const vorne::RenderTextureBarrier barrier = {
            targets.depthTarget->texture.get(),
            depthRead ? RenderTextureLayout::DEPTH_READ : RenderTextureLayout::DEPTH_WRITE};
        list->barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, &barrier, 1);
    }
    list->set_framebuffer(depthRead && targets.readOnlyDepthFramebuffer != nullptr ? targets.readOnlyDepthFramebuffer.get()
                                                                                   : targets.framebuffer.get());
}

void FramebufferRenderer::recordFramebufferPair(CommandWorker* worker, uint32_t preparedPairIndex) {
    vorne::RenderCommandList* list = worker->commandList.get();
    FramebufferPairRecord& record = pairRecords[preparedPairIndex];
    FramebufferObjectCache::Entry& targets = *record.targets;
    vorne::RenderTextureBarrier barriers[2];
    uint32_t count = 0;
    if (targets.colorTarget != nullptr) {
        barriers[count++] = {targets.colorTarget->texture.get(), RenderTextureLayout::COLOR_WRITE};
    }
    if (targets.depthTarget != nullptr) {
        barriers[count++] = {targets.depthTarget->texture.get(), RenderTextureLayout::DEPTH_WRITE};
    }
    list->barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, barriers, count);
    list->set_framebuffer(targets.framebuffer.get());
    bool depthRead = false;
    for (uint32_t entry : record.listEntries) {
        if (depthRead) {
            setDepthRead(list, record, false);
            depthRead = false;
        }
        recordList(worker, record, record.instructionLists[entry], depthRead);
    }
    if (targets.colorTarget != nullptr) targets.colorTarget->markForResolve();
    if (targets.depthTarget != nullptr) targets.depthTarget->markForResolve();
}

void FramebufferRenderer::recordList(CommandWorker* worker, FramebufferPairRecord& record,
                                     const std::vector<uint32_t>& indices, bool& depthRead) {
    vorne::RenderCommandList* list = worker->commandList.get();
    FramebufferObjectCache::Entry& targets = *record.targets;
    const bool hasColor = targets.colorTarget != nullptr;
    if (hasColor) bindRasterState(list, record, depthRead);
    const auto switchDepth = [&](bool read) {
        setDepthRead(list, record, read);
        depthRead = read;
        list->set_graphics_descriptor_set((read ? record.depthReadSet : record.depthWriteSet)->set.get(), 3);
    };

    constexpr uint32_t kNone = 0xFFFFFFFF;
    uint32_t lastKind = kNone;
    int lastTestIndices = -1;
    bool scissorSet = false;
    int32_t lastScissor[4] = {};
    const vorne::RenderPipeline* lastPipeline = nullptr;
    for (uint32_t index : indices) {
        const DrawInstruction& instruction = instructions[index];
        switch (instruction.kind) {
        case DrawInstructionKind::RSPDraw:
        case DrawInstructionKind::Triangles:
        case DrawInstructionKind::Rectangle: {
            const int testIndices = instruction.flags & DrawInstructionFlag::TestIndices;
            if (instruction.kind != lastKind ||
                (instruction.kind == DrawInstructionKind::RSPDraw && testIndices != lastTestIndices)) {
                if (instruction.kind == DrawInstructionKind::RSPDraw) {
                    list->set_vertex_buffers(0, rspVertexViews_.data(), 3, vertexInputSlots_.data());
                    list->set_index_buffer(testIndices != 0 ? &testIndexView_ : &faceIndexView_);
                } else {
                    list->set_vertex_buffers(0, rawVertexViews_.data(), 3, vertexInputSlots_.data());
                    list->set_index_buffer(nullptr);
                }
                lastKind = instruction.kind;
                lastTestIndices = testIndices;
            }
            const int32_t* s = instruction.scissor;
            if (s[0] >= s[2] || s[1] >= s[3]) break;
            const uint32_t otherModeL = instruction.payload.renderParams.otherModeL;
            if (isDecal(otherModeL) && !depthRead) {
                switchDepth(true);
            } else if (!isDecal(otherModeL) && updatesDepth(otherModeL) && depthRead) {
                switchDepth(false);
            }
            if (!scissorSet || std::memcmp(lastScissor, s, sizeof(lastScissor)) != 0) {
                const vorne::RenderRect rect = {s[0], s[1], s[2], s[3]};
                list->set_scissors(&rect, 1);
                std::memcpy(lastScissor, s, sizeof(lastScissor));
                scissorSet = true;
            }
            if (instruction.pipeline != lastPipeline) {
                list->set_pipeline(instruction.pipeline);
                lastPipeline = instruction.pipeline;
            }
            RasterParams params;
            params.renderIndex = index;
            params.screenScale[0] = instruction.screenScale[0];
            params.screenScale[1] = instruction.screenScale[1];
            params.screenOffset[0] = instruction.screenOffset[0];
            params.screenOffset[1] = instruction.screenOffset[1];
            list->set_graphics_push_constants(0, &params, 0, sizeof(params));
            const auto draw = [&] {
                if (instruction.kind == DrawInstructionKind::RSPDraw) {
                    list->draw_indexed_instanced(3 * instruction.triangleCount, 1, instruction.first, 0, 0);
                } else {
                    list->draw_instanced(3 * instruction.triangleCount, 1, instruction.first, 0);
                }
            };
            draw();
            if ((instruction.flags & DrawInstructionFlag::PostBlend) != 0) {
                if ((instruction.flags & DrawInstructionFlag::PostBlendSingle) != 0) {
                    list->set_pipeline(ubershader_.postBlendSubtractAltPipeline.get());
                    draw();
                } else {
                    list->set_pipeline(ubershader_.postBlendAddPipeline.get());
                    draw();
                    list->set_pipeline(ubershader_.postBlendSubtractPipeline.get());
                    draw();
                }
                lastPipeline = nullptr;
            }
            break;
        }
        case DrawInstructionKind::Clear: {
            const int32_t* r = instruction.payload.clear.rect;
            const float* c = instruction.payload.clear.color;
            // A fill wholly outside the target clears nothing.
            if (r[0] >= r[2] || r[1] >= r[3]) break;
            const RenderTarget* target = hasColor ? targets.colorTarget : targets.depthTarget;
            const bool whole = target != nullptr && r[0] == 0 && r[1] == 0 && r[2] == int32_t(target->width) &&
                               r[3] == int32_t(target->height);
            const vorne::RenderRect rect = {r[0], r[1], r[2], r[3]};
            if (hasColor) {
                list->clear_color(0, {c[0], c[1], c[2], c[3]}, whole ? nullptr : &rect, whole ? 0 : 1);
            } else {
                list->clear_depth(true, false, c[0], 0, whole ? nullptr : &rect, whole ? 0 : 1);
            }
            break;
        }
        case DrawInstructionKind::VertexTest: {
            if (!depthRead) switchDepth(true);
            const vorne::RenderBufferBarrier toWrite = {testIndexBuffer_, vorne::RenderBufferAccess::WRITE};
            list->barriers(RenderBarrierStages::COMPUTE, &toWrite, 1, nullptr, 0);
            const bool multisampled = hasColor && targets.colorTarget->multisampling.sampleCount > 1;
            const ShaderRecord& test = multisampled ? library_.rspVertexTestZMS : library_.rspVertexTestZ;
            list->set_pipeline(test.pipeline.get());
            list->set_compute_pipeline_layout(test.layout.get());
            list->set_compute_push_constants(0, &instruction.payload.vertexTest, 0, sizeof(RSPVertexTestZCB));
            list->set_compute_descriptor_set(bufferSet_->set.get(), 0);
            list->set_compute_descriptor_set(record.depthReadSet->set.get(), 1);
            list->dispatch(1, 1, 1);
            const vorne::RenderBufferBarrier toRead = {testIndexBuffer_, vorne::RenderBufferAccess::READ};
            list->barriers(RenderBarrierStages::GRAPHICS, &toRead, 1, nullptr, 0);
            bindRasterState(list, record, depthRead);
            lastKind = kNone;
            lastTestIndices = -1;
            scissorSet = false;
            lastPipeline = nullptr;
            break;
        }
        default: break;
        }
    }
}

}  // namespace Vexa
