#include "texture_pool.h"

#include "command_worker.h"
#include "render_target_formats.h"

namespace Vexa {

namespace {

std::unique_ptr<vorne::RenderTexture> createStorageTexture(vorne::RenderDevice* device, uint32_t width, uint32_t height,
                                                           vorne::RenderFormat format) {
    vorne::RenderTextureDesc desc;
    desc.dimension = vorne::RenderTextureDimension::TEXTURE_2D;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.flags = vorne::RenderTextureFlags::STORAGE | vorne::RenderTextureFlags::UNORDERED_ACCESS;
    return device->create_texture(desc);
}

}  // namespace

PooledTexture& TexturePool::useTexture(CommandWorker* worker, bool depth, uint32_t width, uint32_t height, bool usesHDR) {
    width = roundedSize(width);
    height = roundedSize(height);
    // The format is compared too: after a switch of the colour precision a
    // reused entry would hand the decode pass a texture of the wrong format.
    const vorne::RenderFormat format =
        depth ? vorne::RenderFormat::R32_FLOAT : RenderTargetFormats::colorBufferFormat(usesHDR);
    for (auto& [id, entry] : entries) {
        const PooledTexture& texture = entry.texture;
        if (!entry.inUse && texture.depth == uint32_t{depth} && texture.width == width && texture.height == height &&
            texture.format == format) {
            entry.inUse = true;
            return entry.texture;
        }
    }
    const uint64_t id = nextId++;
    Entry& entry = entries[id];
    entry.inUse = true;
    PooledTexture& texture = entry.texture;
    texture.id = id;
    texture.depth = depth ? 1 : 0;
    texture.width = width;
    texture.height = height;
    texture.format = format;
    if (worker != nullptr) {
        texture.valueTexture = createStorageTexture(worker->device, width, height, format);
        texture.maskTexture = createStorageTexture(worker->device, width, height, vorne::RenderFormat::R8_UINT);
        // The value texture fills both the colour and the depth binding.
        texture.readDescriptorSet = std::make_unique<RDRAMUploadDrawDescriptorSet>(worker->device);
        RDRAMUploadDrawDescriptorSet& read = *texture.readDescriptorSet;
        read.set->set_texture(read.gColor, texture.valueTexture.get(), vorne::RenderTextureLayout::SHADER_READ);
        read.set->set_texture(read.gDepth, texture.valueTexture.get(), vorne::RenderTextureLayout::SHADER_READ);
        read.set->set_texture(read.gBoolean, texture.maskTexture.get(), vorne::RenderTextureLayout::SHADER_READ);
        texture.writeDescriptorSet = std::make_unique<RDRAMUploadOutputDescriptorSet>(worker->device);
        RDRAMUploadOutputDescriptorSet& write = *texture.writeDescriptorSet;
        write.set->set_texture(write.gOutputChangeColor, texture.valueTexture.get(), vorne::RenderTextureLayout::GENERAL);
        write.set->set_texture(write.gOutputChangeDepth, texture.valueTexture.get(), vorne::RenderTextureLayout::GENERAL);
        write.set->set_texture(write.gOutputChangeBoolean, texture.maskTexture.get(), vorne::RenderTextureLayout::GENERAL);
    }
    return texture;
}

PooledTexture* TexturePool::find(uint64_t id) {
    const auto it = entries.find(id);
    return it == entries.end() ? nullptr : &it->second.texture;
}

void TexturePool::release(uint64_t id) {
    const auto it = entries.find(id);
    if (it != entries.end()) it->second.inUse = false;
}

void TexturePool::clearUsage() {
    for (auto& [id, entry] : entries) entry.inUse = false;
}

}  // namespace Vexa
