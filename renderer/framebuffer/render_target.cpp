#include "render_target.h"

#include <algorithm>

#include "command_worker.h"

namespace Vexa {

using vorne::RenderTextureLayout;

RenderTarget::RenderTarget(uint32_t id, uint32_t usage, const vorne::RenderMultisampling& multisampling, bool usesHDR)
    : multisampling(multisampling), id(id), usage(usage), usesHDR(usesHDR) {}

RenderTarget::~RenderTarget() { releaseTextures(); }

void RenderTarget::releaseTextures() {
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

}  // namespace Vexa
