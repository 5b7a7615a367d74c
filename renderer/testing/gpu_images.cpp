#include "gpu_images.h"

#include <cstring>

namespace Vexa::test {

using namespace vorne;

std::unique_ptr<RenderTexture> makeTexture(RenderDevice& device, uint32_t width, uint32_t height, RenderFormat format,
                                           RenderTextureFlags flags, uint32_t sampleCount) {
    RenderTextureDesc desc;
    desc.dimension = RenderTextureDimension::TEXTURE_2D;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.flags = flags;
    desc.multisampling.sampleCount = sampleCount;
    return device.create_texture(desc);
}

std::unique_ptr<RenderFramebuffer> makeFramebuffer(RenderDevice& device, const RenderTexture* color,
                                                   const RenderTexture* depth) {
    RenderFramebufferDesc desc;
    desc.colorAttachments = color != nullptr ? &color : nullptr;
    desc.colorAttachmentsCount = color != nullptr ? 1 : 0;
    desc.depthAttachment = depth;
    return device.create_framebuffer(desc);
}

std::unique_ptr<RenderBuffer> makeFilledBuffer(RenderDevice& device, const void* data, size_t bytes,
                                               RenderBufferFlags flags) {
    RenderBufferDesc desc;
    desc.size = bytes;
    desc.heapType = RenderHeapType::UPLOAD;
    desc.flags = flags;
    std::unique_ptr<RenderBuffer> buffer = device.create_buffer(desc);
    std::memcpy(buffer->map(), data, bytes);
    buffer->unmap();
    return buffer;
}

std::unique_ptr<RenderBuffer> recordUpload(RenderDevice& device, RenderCommandList& list, const RenderTexture& texture,
                                           RenderFormat format, uint32_t width, uint32_t height, const void* pixels,
                                           uint32_t bytesPerPixel) {
    RenderBufferDesc bufferDesc;
    bufferDesc.size = uint64_t(width) * height * bytesPerPixel;
    bufferDesc.heapType = RenderHeapType::UPLOAD;
    std::unique_ptr<RenderBuffer> upload = device.create_buffer(bufferDesc);
    void* mapped = upload->map();
    std::memcpy(mapped, pixels, bufferDesc.size);
    upload->unmap();
    const RenderTextureBarrier toDest = {&texture, RenderTextureLayout::COPY_DEST};
    list.barriers(RenderBarrierStages::COPY, nullptr, 0, &toDest, 1);
    RenderTextureCopyLocation dst;
    dst.texture = &texture;
    dst.type = RenderTextureCopyType::SUBRESOURCE;
    RenderTextureCopyLocation src;
    src.buffer = upload.get();
    src.type = RenderTextureCopyType::PLACED_FOOTPRINT;
    src.format = format;
    src.width = width;
    src.height = height;
    src.depth = 1;
    src.rowWidth = width;
    list.copy_texture_region(dst, src);
    return upload;
}

std::vector<uint8_t> readBytes(RenderBuffer& buffer, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(buffer.map());
    std::vector<uint8_t> result;
    if (bytes != nullptr) {
        result.assign(bytes, bytes + size);
        buffer.unmap();
    }
    return result;
}

}  // namespace Vexa::test
