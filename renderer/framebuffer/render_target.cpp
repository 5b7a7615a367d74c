#include "render_target.h"

#include <algorithm>
#include <cmath>

#include "command_worker.h"
#include "shader_library.h"
#include "texture_pool.h"

namespace Vexa {

using vorne::RenderTextureLayout;

namespace {

// Each recording thread reuses its own list, so recording allocates only when
// a list grows.
std::vector<vorne::RenderTextureBarrier>& threadBarriers() {
    thread_local std::vector<vorne::RenderTextureBarrier> barriers;
    barriers.clear();
    return barriers;
}

void recordBarriers(vorne::RenderCommandList& list, vorne::RenderBarrierStages stages,
                    const std::vector<vorne::RenderTextureBarrier>& barriers) {
    list.barriers(stages, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
}

void setRegion(vorne::RenderCommandList& list, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    const vorne::RenderViewport viewport{float(x), float(y), float(w), float(h), 0.0f, 1.0f};
    const vorne::RenderRect scissor{int32_t(x), int32_t(y), int32_t(x + w), int32_t(y + h)};
    list.set_viewports(&viewport, 1);
    list.set_scissors(&scissor, 1);
}

// A full-screen triangle of the library's vertex program, clipped by the scissor.
void drawFullscreen(vorne::RenderCommandList& list) {
    list.set_vertex_buffers(0, nullptr, 0, nullptr);
    list.draw_instanced(3, 1, 0, 0);
}

}  // namespace

RenderTarget::RenderTarget(uint32_t id, uint32_t usage, const vorne::RenderMultisampling& multisampling, bool usesHDR)
    : multisampling(multisampling), id(id), usage(usage), usesHDR(usesHDR) {}

RenderTarget::~RenderTarget() { releaseTextures(); }

void RenderTarget::releaseTextures() {
    // The sets refer to the textures, so they go first.
    readbackDescriptorSet.reset();
    downsampleDescriptorSet.reset();
    resolveDescriptorSet.reset();
    tileCopyDescriptorSet.reset();
    copyDescriptorSet.reset();
    resolvedFramebuffer.reset();
    textureFramebuffer.reset();
    dummyTexture.reset();
    downsampledTexture.reset();
    resolvedTextureView.reset();
    textureView.reset();
    resolvedTexture.reset();
    texture.reset();
}

bool RenderTarget::resize(CommandWorker* worker, uint32_t newWidth, uint32_t newHeight) {
    if (width >= newWidth && height >= newHeight) return false;
    newWidth = std::max(width, newWidth);
    newHeight = std::max(height, newHeight);
    if (usage == Depth) {
        setupDepth(worker, newWidth, newHeight);
    } else {
        setupColor(worker, newWidth, newHeight);
    }
    return true;
}

std::unique_ptr<vorne::RenderTexture> RenderTarget::createTexture(CommandWorker* worker, uint32_t sampleCount,
                                                                  vorne::RenderFormat textureFormat,
                                                                  vorne::RenderTextureFlags flags,
                                                                  const vorne::RenderClearValue* clearValue) const {
    vorne::RenderTextureDesc desc;
    desc.dimension = vorne::RenderTextureDimension::TEXTURE_2D;
    desc.width = width;
    desc.height = height;
    if (sampleCount == multisampling.sampleCount) {
        desc.multisampling = multisampling;
    } else {
        desc.multisampling.sampleCount = sampleCount;
    }
    desc.format = textureFormat;
    desc.optimizedClearValue = clearValue;
    desc.flags = flags;
    desc.committed = true;
    return worker->device->create_texture(desc);
}

namespace {

std::unique_ptr<vorne::RenderTextureView> wholeView(vorne::RenderTexture& texture, vorne::RenderFormat format) {
    vorne::RenderTextureViewDesc desc;
    desc.format = format;
    desc.dimension = vorne::RenderTextureViewDimension::TEXTURE_2D;
    return texture.create_texture_view(desc);
}

}  // namespace

void RenderTarget::setupColor(CommandWorker* worker, uint32_t newWidth, uint32_t newHeight) {
    releaseTextures();
    width = newWidth;
    height = newHeight;
    downsampledFactor = 0;
    format = colorBufferFormat(usesHDR);
    vorne::RenderClearValue clear;
    clear.format = format;
    clear.color = {0.0f, 0.0f, 0.0f, 1.0f};
    texture = createTexture(worker, multisampling.sampleCount, format, vorne::RenderTextureFlags::RENDER_TARGET, &clear);
    textureView = wholeView(*texture, format);
    texture->set_name("Render Target Color #" + std::to_string(id));
    textureGeneration++;
    if (multisampling.sampleCount >= 2) {
        resolvedTexture = createTexture(worker, 1, format, vorne::RenderTextureFlags::RENDER_TARGET, &clear);
        resolvedTextureView = wholeView(*resolvedTexture, format);
        resolvedTexture->set_name("Render Target Color Resolved #" + std::to_string(id));
    }
}

void RenderTarget::setupDepth(CommandWorker* worker, uint32_t newWidth, uint32_t newHeight) {
    releaseTextures();
    width = newWidth;
    height = newHeight;
    downsampledFactor = 0;
    format = depthBufferFormat();
    vorne::RenderClearValue clear;
    clear.format = format;
    clear.depth = 1.0f;
    texture = createTexture(worker, multisampling.sampleCount, format, vorne::RenderTextureFlags::DEPTH_TARGET, &clear);
    textureView = wholeView(*texture, format);
    texture->set_name("Render Target Depth #" + std::to_string(id));
    textureGeneration++;
}

void RenderTarget::setupDummy(CommandWorker* worker) {
    if (dummyTexture != nullptr) return;
    dummyTexture = createTexture(worker, multisampling.sampleCount, colorBufferFormat(usesHDR),
                                 vorne::RenderTextureFlags::RENDER_TARGET, nullptr);
    dummyTexture->set_name("Render Target Dummy");
}

void RenderTarget::ensureTextureFramebuffer(CommandWorker* worker) {
    if (textureFramebuffer != nullptr) return;
    vorne::RenderFramebufferDesc desc;
    const vorne::RenderTexture* color = texture.get();
    if (usage == Depth) {
        setupDummy(worker);
        color = dummyTexture.get();
        desc.depthAttachment = texture.get();
    }
    desc.colorAttachments = &color;
    desc.colorAttachmentsCount = 1;
    textureFramebuffer = worker->device->create_framebuffer(desc);
}

void RenderTarget::clearColor(CommandWorker* worker) {
    ensureTextureFramebuffer(worker);
    const vorne::RenderTextureBarrier barrier{texture.get(), RenderTextureLayout::COLOR_WRITE};
    vorne::RenderCommandList& list = *worker->commandList;
    list.barriers(vorne::RenderBarrierStages::GRAPHICS, nullptr, 0, &barrier, 1);
    list.set_framebuffer(textureFramebuffer.get());
    list.clear_color(0, {0.0f, 0.0f, 0.0f, 1.0f});
    resolvePending = true;
}

void RenderTarget::clearDepth(CommandWorker* worker) {
    setupDummy(worker);
    ensureTextureFramebuffer(worker);
    const vorne::RenderTextureBarrier barriers[] = {{texture.get(), RenderTextureLayout::DEPTH_WRITE},
                                                    {dummyTexture.get(), RenderTextureLayout::COLOR_WRITE}};
    vorne::RenderCommandList& list = *worker->commandList;
    list.barriers(vorne::RenderBarrierStages::GRAPHICS, nullptr, 0, barriers, 2);
    list.set_framebuffer(textureFramebuffer.get());
    list.clear_depth(true, false, 1.0f, 0);
    resolvePending = true;
}

void RenderTarget::addWriteBarriers(CommandWorker* worker, std::vector<vorne::RenderTextureBarrier>& barriers) {
    if (format == depthBufferFormat()) {
        setupDummy(worker);
        barriers.push_back({texture.get(), RenderTextureLayout::DEPTH_WRITE});
        barriers.push_back({dummyTexture.get(), RenderTextureLayout::COLOR_WRITE});
    } else {
        barriers.push_back({texture.get(), RenderTextureLayout::COLOR_WRITE});
    }
}

void RenderTarget::copyFromTarget(CommandWorker* worker, RenderTarget* source, uint32_t x, uint32_t y, uint32_t w,
                                  uint32_t h, const ShaderLibrary& library) {
    const vorne::RenderFormat color = colorBufferFormat(usesHDR);
    const bool multisampledSource = source->multisampling.sampleCount > 1;
    const ShaderRecord* record = nullptr;
    if (format == color && source->format == depthBufferFormat()) {
        record = multisampledSource ? &library.renderTargetCopyColorMS : &library.renderTargetCopyColor;
    } else if (format == depthBufferFormat() && source->format == color) {
        record = multisampledSource ? &library.renderTargetCopyDepthMS : &library.renderTargetCopyDepth;
    } else {
        // Two colour or two depth targets: there is nothing to convert, and the
        // pipelines would write the wrong attachment.
        return;
    }
    std::vector<vorne::RenderTextureBarrier>& barriers = threadBarriers();
    addWriteBarriers(worker, barriers);
    ensureTextureFramebuffer(worker);
    if (source->copyDescriptorSet == nullptr) {
        source->copyDescriptorSet = std::make_unique<TargetCopyDescriptorSet>(worker->device);
        source->copyDescriptorSet->set->set_texture(source->copyDescriptorSet->gInput, source->texture.get(),
                                                    RenderTextureLayout::SHADER_READ, source->textureView.get());
    }
    barriers.push_back({source->texture.get(), RenderTextureLayout::SHADER_READ});
    vorne::RenderCommandList& list = *worker->commandList;
    recordBarriers(list, vorne::RenderBarrierStages::GRAPHICS, barriers);
    list.set_framebuffer(textureFramebuffer.get());
    setRegion(list, x, y, w, h);
    list.set_pipeline(record->pipeline.get());
    list.set_graphics_pipeline_layout(record->layout.get());
    list.set_graphics_descriptor_set(source->copyDescriptorSet->set.get(), 0);
    const RenderTargetCopyCB constants{uint32_t(usesHDR)};
    list.set_graphics_push_constants(0, &constants, 0, sizeof constants);
    drawFullscreen(list);
    resolvePending = true;
}

vorne::RenderViewport RenderTarget::changesViewport(const float scale[2], uint32_t width, uint32_t height,
                                                    uint32_t firstRow) {
    // Scaled by the smaller scale and centred along the axis of the larger one.
    const float sx = scale[0];
    const float sy = scale[1];
    const float w = float(width);
    const float h = float(height);
    vorne::RenderViewport viewport;
    if (sx <= sy) {
        viewport.x = 0.0f;
        viewport.width = w * sx;
        viewport.height = h * sx;
        viewport.y = sy * (float(firstRow) + h / 2.0f) - (h * sx) / 2.0f;
    } else {
        viewport.width = w * sy;
        viewport.x = (w * sx) / 2.0f - (w * sy) / 2.0f;
        viewport.height = h * sy;
        viewport.y = float(firstRow) * sy;
    }
    viewport.minDepth = 0.0f;
    viewport.maxDepth = 1.0f;
    return viewport;
}

void RenderTarget::copyFromChanges(CommandWorker* worker, const PooledTexture& pooled, uint32_t width, uint32_t height,
                                   uint32_t firstRow, const ShaderLibrary& library) {
    const ShaderRecord* record = nullptr;
    if (format == colorBufferFormat(usesHDR)) {
        record = &library.fbChangesDrawColor;
    } else if (format == depthBufferFormat()) {
        record = &library.fbChangesDrawDepth;
    } else {
        return;  // no textures yet
    }
    std::vector<vorne::RenderTextureBarrier>& barriers = threadBarriers();
    addWriteBarriers(worker, barriers);
    ensureTextureFramebuffer(worker);
    if (pooled.valueTexture != nullptr) barriers.push_back({pooled.valueTexture.get(), RenderTextureLayout::SHADER_READ});
    if (pooled.maskTexture != nullptr) barriers.push_back({pooled.maskTexture.get(), RenderTextureLayout::SHADER_READ});
    vorne::RenderCommandList& list = *worker->commandList;
    recordBarriers(list, vorne::RenderBarrierStages::GRAPHICS, barriers);
    list.set_framebuffer(textureFramebuffer.get());
    const vorne::RenderViewport viewport = changesViewport(resolutionScale, width, height, firstRow);
    const vorne::RenderRect scissor{int32_t(std::floor(viewport.x)), int32_t(std::floor(viewport.y)),
                                    int32_t(std::ceil(viewport.x + viewport.width)),
                                    int32_t(std::ceil(viewport.y + viewport.height))};
    list.set_viewports(&viewport, 1);
    list.set_scissors(&scissor, 1);
    list.set_pipeline(record->pipeline.get());
    list.set_graphics_pipeline_layout(record->layout.get());
    const FbChangesDrawCommonCB constants{{width, height}};
    list.set_graphics_push_constants(0, &constants, 0, sizeof constants);
    list.set_graphics_descriptor_set(pooled.readDescriptorSet->set.get(), 0);
    drawFullscreen(list);
    resolvePending = true;
}

void RenderTarget::resolveTarget(CommandWorker* worker, const ShaderLibrary& library) {
    if (!resolvePending || resolvedTexture == nullptr) return;
    vorne::RenderCommandList& list = *worker->commandList;
    if (library.usesHardwareResolve) {
        const vorne::RenderTextureBarrier barriers[] = {{texture.get(), RenderTextureLayout::RESOLVE_SOURCE},
                                                        {resolvedTexture.get(), RenderTextureLayout::RESOLVE_DEST}};
        list.barriers(vorne::RenderBarrierStages::COPY, nullptr, 0, barriers, 2);
        list.resolve_texture(resolvedTexture.get(), texture.get());
    } else {
        const vorne::RenderTextureBarrier barriers[] = {{texture.get(), RenderTextureLayout::SHADER_READ},
                                                        {resolvedTexture.get(), RenderTextureLayout::COLOR_WRITE}};
        list.barriers(vorne::RenderBarrierStages::GRAPHICS, nullptr, 0, barriers, 2);
        if (resolveDescriptorSet == nullptr) {
            resolveDescriptorSet = std::make_unique<TextureDescriptorSet>(worker->device);
            resolveDescriptorSet->set->set_texture(resolveDescriptorSet->gInput, texture.get(),
                                                   RenderTextureLayout::SHADER_READ, textureView.get());
        }
        shaderResolve(worker, *resolveDescriptorSet, 0, 0, width, height, width, height, library);
    }
    resolvePending = false;
}

void RenderTarget::resolveFromTarget(CommandWorker* worker, RenderTarget* source, const ShaderLibrary& library) {
    const uint32_t w = std::min(width, source->width);
    const uint32_t h = std::min(height, source->height);
    vorne::RenderCommandList& list = *worker->commandList;
    // Region resolves are always available on Vulkan, the one back end here.
    if (library.usesHardwareResolve) {
        const vorne::RenderTextureBarrier barriers[] = {{source->texture.get(), RenderTextureLayout::RESOLVE_SOURCE},
                                                        {texture.get(), RenderTextureLayout::RESOLVE_DEST}};
        list.barriers(vorne::RenderBarrierStages::COPY, nullptr, 0, barriers, 2);
        const vorne::RenderRect region{0, 0, int32_t(w), int32_t(h)};
        list.resolve_texture_region(texture.get(), 0, 0, source->texture.get(), &region, vorne::RenderResolveMode::AVERAGE);
    } else {
        const vorne::RenderTextureBarrier barriers[] = {{source->texture.get(), RenderTextureLayout::SHADER_READ},
                                                        {texture.get(), RenderTextureLayout::COLOR_WRITE}};
        list.barriers(vorne::RenderBarrierStages::GRAPHICS, nullptr, 0, barriers, 2);
        if (source->resolveDescriptorSet == nullptr) {
            source->resolveDescriptorSet = std::make_unique<TextureDescriptorSet>(worker->device);
            source->resolveDescriptorSet->set->set_texture(source->resolveDescriptorSet->gInput, source->texture.get(),
                                                           RenderTextureLayout::SHADER_READ, source->textureView.get());
        }
        shaderResolve(worker, *source->resolveDescriptorSet, 0, 0, w, h, source->width, source->height, library);
    }
    std::copy(std::begin(source->resolutionScale), std::end(source->resolutionScale), resolutionScale);
    downsampleMultiplier = source->downsampleMultiplier;
    misalignX = source->misalignX;
    invMisalignX = source->invMisalignX;
}

void RenderTarget::shaderResolve(CommandWorker* worker, TextureDescriptorSet& descriptorSet, uint32_t x, uint32_t y,
                                 uint32_t w, uint32_t h, uint32_t sourceWidth, uint32_t sourceHeight,
                                 const ShaderLibrary& library) {
    const vorne::RenderFramebuffer* framebuffer = nullptr;
    if (resolvedTexture != nullptr) {
        if (resolvedFramebuffer == nullptr) {
            const vorne::RenderTexture* color = resolvedTexture.get();
            vorne::RenderFramebufferDesc desc;
            desc.colorAttachments = &color;
            desc.colorAttachmentsCount = 1;
            resolvedFramebuffer = worker->device->create_framebuffer(desc);
        }
        framebuffer = resolvedFramebuffer.get();
    } else {
        ensureTextureFramebuffer(worker);
        framebuffer = textureFramebuffer.get();
    }
    vorne::RenderCommandList& list = *worker->commandList;
    list.set_framebuffer(framebuffer);
    list.set_pipeline(library.textureCopyMS.pipeline.get());
    list.set_graphics_pipeline_layout(library.textureCopyMS.layout.get());
    list.set_vertex_buffers(0, nullptr, 0, nullptr);
    setRegion(list, x, y, w, h);
    list.set_graphics_descriptor_set(descriptorSet.set.get(), 0);
    // The copy program reads the source texel at the viewport's coordinates
    // scaled by uvScale and moved by uvScroll, in fractions of the source.
    const float sw = float(std::max(sourceWidth, 1u));
    const float sh = float(std::max(sourceHeight, 1u));
    const TextureCopyCB constants{{float(x) / sw, float(y) / sh}, {float(w) / sw, float(h) / sh}};
    list.set_graphics_push_constants(0, &constants, 0, sizeof constants);
    list.draw_instanced(3, 1, 0, 0);
}

void RenderTarget::downsampleTarget(CommandWorker* worker, const ShaderLibrary& library) {
    resolveTarget(worker, library);
    const uint32_t multiplier = std::max(downsampleMultiplier, 1u);
    if (downsampledFactor != multiplier) {
        downsampledTexture.reset();
        downsampledFactor = 0;
    }
    const uint32_t outputWidth = std::max(width / multiplier, 1u);
    const uint32_t outputHeight = std::max(height / multiplier, 1u);
    if (downsampledTexture == nullptr) {
        vorne::RenderTextureDesc desc;
        desc.dimension = vorne::RenderTextureDimension::TEXTURE_2D;
        desc.width = outputWidth;
        desc.height = outputHeight;
        desc.format = colorBufferFormat(usesHDR);
        desc.flags = vorne::RenderTextureFlags::STORAGE | vorne::RenderTextureFlags::UNORDERED_ACCESS;
        downsampledTexture = worker->device->create_texture(desc);
        downsampledTexture->set_name("Render Target Downsampled");
        downsampledFactor = multiplier;
    }
    if (downsampleDescriptorSet == nullptr) {
        downsampleDescriptorSet = std::make_unique<DownsampleDescriptorSet>(worker->device);
    }
    vorne::RenderDescriptorSet& set = *downsampleDescriptorSet->set;
    set.set_texture(downsampleDescriptorSet->gInput, getResolvedTexture(), RenderTextureLayout::SHADER_READ,
                    getResolvedTextureView());
    set.set_texture(downsampleDescriptorSet->gOutput, downsampledTexture.get(), RenderTextureLayout::GENERAL);
    vorne::RenderCommandList& list = *worker->commandList;
    const vorne::RenderTextureBarrier barriers[] = {{getResolvedTexture(), RenderTextureLayout::SHADER_READ},
                                                    {downsampledTexture.get(), RenderTextureLayout::GENERAL}};
    list.barriers(vorne::RenderBarrierStages::COMPUTE, nullptr, 0, barriers, 2);
    list.set_pipeline(library.boxFilter.pipeline.get());
    list.set_compute_pipeline_layout(library.boxFilter.layout.get());
    const BoxFilterCB constants{
        {int32_t(width), int32_t(height)}, {int32_t(multiplier), int32_t(multiplier)}, {int32_t(invMisalignX), 0}};
    list.set_compute_push_constants(0, &constants, 0, sizeof constants);
    list.set_compute_descriptor_set(&set, 0);
    list.dispatch((outputWidth + 7) / 8, (outputHeight + 7) / 8, 1);
}

}  // namespace Vexa
