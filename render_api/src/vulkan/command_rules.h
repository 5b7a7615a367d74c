#pragma once
// Translations used while recording and presenting, as pure functions.
#include <cstdint>

#include <volk.h>

#include "vorne/render_descriptions.h"

namespace vorne {

// The Vulkan layout of a texture layout; UNDEFINED for values past the table.
VkImageLayout to_vk_image_layout(RenderTextureLayout layout);
inline VkImageLayout to_vk_image_layout(uint32_t layout) {
    return to_vk_image_layout(static_cast<RenderTextureLayout>(layout));
}

// Aspect of a texture in barriers, copies and resolves: depth (and stencil for
// D32_FLOAT_S8_UINT) for depth targets, colour for everything else.
VkImageAspectFlags texture_copy_aspect(const RenderTextureDesc& desc);

// Pipeline stages that a set of barrier stages stands for.
VkPipelineStageFlags barrier_stage_flags(RenderBarrierStages stages, bool geometryShader, bool raytracing);
inline VkPipelineStageFlags barrier_stage_flags(uint32_t stages, bool geometryShader, bool raytracing) {
    return barrier_stage_flags(static_cast<RenderBarrierStages>(stages), geometryShader, raytracing);
}

// Stages a push-constant range keeps at a bind point.
VkShaderStageFlags push_constant_stages(VkShaderStageFlags rangeStages, VkPipelineBindPoint bindPoint);

// A rectangle as offset and extent.
VkRect2D to_vk_rect(const RenderRect& rect);

// The region of an upload from a buffer footprint into a texture subresource.
// Block-compressed textures get row length and image height rounded up to 4.
VkBufferImageCopy upload_region(const RenderTextureDesc& dstDesc, const RenderTextureCopyLocation& dst,
                                const RenderTextureCopyLocation& src, uint32_t dstX, uint32_t dstY, uint32_t dstZ);

// A region of a shader binding table at `tableAddress`; the ray-generation region
// is one record long.
VkStridedDeviceAddressRegionKHR binding_table_region(VkDeviceAddress tableAddress, const RenderShaderBindingGroupInfo& group,
                                                     bool rayGeneration);

// Swap-chain textures: the request, capped at the surface's maximum (0 = none),
// then raised to its minimum.
uint32_t swap_chain_texture_count(uint32_t requested, uint32_t minImageCount, uint32_t maxImageCount);

// The present id to wait for so that at most maxFrameLatency presents are in
// flight, or 0 when there is nothing to wait for yet.
uint64_t present_wait_target(uint64_t presentCount, uint32_t maxFrameLatency);

}  // namespace vorne
