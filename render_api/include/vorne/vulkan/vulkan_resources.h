#pragma once
// Buffers, textures, their views, samplers, memory pools and acceleration
// structures of the Vulkan back end. Every object keeps a pointer to its device
// and must be destroyed before it. A failed creation prints the call and its
// result and leaves the handle null; later operations on such an object do nothing.
#include <memory>
#include <string>

#include "vorne/render_interface.h"
#include "vorne/vulkan/vulkan_common.h"
#include "vorne/vulkan/vulkan_memory.h"

namespace vorne {

class VulkanDevice;
class VulkanPool;

class VulkanBuffer : public RenderBuffer {
public:
    VulkanBuffer(VulkanDevice* device, VulkanPool* pool, const RenderBufferDesc& desc);
    ~VulkanBuffer() override;

    void* map(uint32_t subresource, const RenderRange* readRange) override;
    void unmap(uint32_t subresource, const RenderRange* writtenRange) override;
    std::unique_ptr<RenderBufferFormattedView> create_buffer_formatted_view(RenderFormat format) override;
    void set_name(const std::string& name) override;
    uint64_t get_device_address() const override;

    VkBuffer handle = VK_NULL_HANDLE;
    VulkanDevice* device = nullptr;
    VulkanPool* pool = nullptr;
    VmaAllocation allocation = nullptr;
    VmaAllocationInfo allocationInfo = {};
    RenderBufferDesc desc;
    // RenderBarrierStages of the last barrier, kept by command lists (which see
    // buffers through const pointers).
    mutable uint32_t barrierStages = 0;
};

class VulkanBufferFormattedView : public RenderBufferFormattedView {
public:
    VulkanBufferFormattedView(VulkanBuffer* buffer, RenderFormat format);
    ~VulkanBufferFormattedView() override;

    VkBufferView handle = VK_NULL_HANDLE;
    VulkanBuffer* buffer = nullptr;
};

class VulkanTexture : public RenderTexture {
public:
    // A texture with no image, for wrappers that fill the fields themselves.
    VulkanTexture() = default;
    VulkanTexture(VulkanDevice* device, VulkanPool* pool, const RenderTextureDesc& desc);
    ~VulkanTexture() override;

    std::unique_ptr<RenderTextureView> create_texture_view(const RenderTextureViewDesc& desc) override;
    void set_name(const std::string& name) override;

    // Destroys the default view (and leaves the image alone).
    void release_default_view();

    VkImage handle = VK_NULL_HANDLE;
    VkImageView defaultView = VK_NULL_HANDLE;
    VkFormat imageFormat = VK_FORMAT_UNDEFINED;
    VkImageSubresourceRange fullRange = {};
    VulkanDevice* device = nullptr;
    VulkanPool* pool = nullptr;
    VmaAllocation allocation = nullptr;
    VmaAllocationInfo allocationInfo = {};
    // RenderTextureLayout and RenderBarrierStages of the last barrier, kept by
    // command lists (which see textures through const pointers).
    mutable uint32_t textureLayout = 0;
    mutable uint32_t barrierStages = 0;
    bool ownsImage = true;  // false for swap-chain images
    RenderTextureDesc desc;
};

class VulkanTextureView : public RenderTextureView {
public:
    VulkanTextureView(const VulkanTexture* texture, const RenderTextureViewDesc& desc);
    // `aspect` replaces the texture's own aspect: framebuffers attach depth-stencil
    // textures with both aspects.
    VulkanTextureView(const VulkanTexture* texture, const RenderTextureViewDesc& desc, VkImageAspectFlags aspect);
    ~VulkanTextureView() override;

    VkImageView handle = VK_NULL_HANDLE;
    const VulkanTexture* texture = nullptr;
    RenderTextureViewDesc desc;
};

class VulkanSampler : public RenderSampler {
public:
    VulkanSampler(VulkanDevice* device, const RenderSamplerDesc& desc);
    ~VulkanSampler() override;

    VkSampler handle = VK_NULL_HANDLE;
    VulkanDevice* device = nullptr;
};

class VulkanPool : public RenderPool {
public:
    VulkanPool(VulkanDevice* device, const RenderPoolDesc& desc);
    ~VulkanPool() override;

    std::unique_ptr<RenderBuffer> create_buffer(const RenderBufferDesc& desc) override;
    std::unique_ptr<RenderTexture> create_texture(const RenderTextureDesc& desc) override;

    VmaPool handle = nullptr;
    VulkanDevice* device = nullptr;
};

class VulkanAccelerationStructure : public RenderAccelerationStructure {
public:
    VulkanAccelerationStructure(VulkanDevice* device, const RenderAccelerationStructureDesc& desc);
    ~VulkanAccelerationStructure() override;

    VkAccelerationStructureKHR handle = VK_NULL_HANDLE;
    VulkanDevice* device = nullptr;
    RenderAccelerationStructureType type = RenderAccelerationStructureType::UNKNOWN;
};

// The aspect of a texture: depth for depth targets, else colour.
VkImageAspectFlags texture_view_aspect(const RenderTextureDesc& desc);

}  // namespace vorne
