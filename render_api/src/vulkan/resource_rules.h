#pragma once
// How resource descriptions become Vulkan creation records, as pure functions.
#include <volk.h>

#include "vorne/render_descriptions.h"
#include "vorne/vulkan/vulkan_memory.h"

namespace vorne {

VkBufferUsageFlags buffer_usage_flags(const RenderBufferDesc& desc, bool bufferDeviceAddress);
VmaAllocationCreateInfo buffer_allocation_info(const RenderBufferDesc& desc);

// `format` is stored in the record; the caller keeps `desc` alive while using it.
VkImageCreateInfo texture_image_info(const RenderTextureDesc& desc, VkFormat format);
VmaAllocationCreateInfo texture_allocation_info(const RenderTextureDesc& desc, VmaPool pool);
VkImageViewType texture_default_view_type(const RenderTextureDesc& desc);
VkImageSubresourceRange texture_full_range(const RenderTextureDesc& desc);

struct TextureViewSetup {
    VkImageViewType viewType;
    VkFormat format;
    VkComponentMapping components;
    VkImageSubresourceRange range;
};
TextureViewSetup texture_view_setup(const RenderTextureDesc& textureDesc, const RenderTextureViewDesc& viewDesc);

VkSamplerCreateInfo sampler_create_info(const RenderSamplerDesc& desc);

// NEVER..ALWAYS to VK_COMPARE_OP_NEVER..ALWAYS; MAX_ENUM for anything else.
VkCompareOp to_vk_compare_op(RenderComparisonFunction function);

VmaAllocationCreateInfo pool_allocation_info(RenderHeapType heapType);

}  // namespace vorne
