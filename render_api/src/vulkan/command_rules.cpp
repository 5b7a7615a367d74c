#include "command_rules.h"

namespace vorne {

VkImageLayout to_vk_image_layout(RenderTextureLayout layout) {
    switch (layout) {
    case RenderTextureLayout::GENERAL: return VK_IMAGE_LAYOUT_GENERAL;
    case RenderTextureLayout::SHADER_READ: return VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    case RenderTextureLayout::COLOR_WRITE: return VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    case RenderTextureLayout::DEPTH_WRITE: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    case RenderTextureLayout::DEPTH_READ: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
    case RenderTextureLayout::COPY_SOURCE:
    case RenderTextureLayout::RESOLVE_SOURCE: return VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    case RenderTextureLayout::COPY_DEST:
    case RenderTextureLayout::RESOLVE_DEST: return VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    case RenderTextureLayout::PRESENT: return VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    default: return VK_IMAGE_LAYOUT_UNDEFINED;
    }
}

VkImageAspectFlags texture_copy_aspect(const RenderTextureDesc& desc) {
    if (!any(desc.flags & RenderTextureFlags::DEPTH_TARGET)) {
        return VK_IMAGE_ASPECT_COLOR_BIT;
    }
    if (desc.format == RenderFormat::D32_FLOAT_S8_UINT) {
        return VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
    }
    return VK_IMAGE_ASPECT_DEPTH_BIT;
}

VkPipelineStageFlags barrier_stage_flags(RenderBarrierStages stages, bool geometryShader, bool raytracing) {
    VkPipelineStageFlags flags = 0;
    if (any(stages & RenderBarrierStages::GRAPHICS)) {
        flags |= VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT | VK_PIPELINE_STAGE_VERTEX_INPUT_BIT |
                 VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                 VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT |
                 VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        if (geometryShader) {
            flags |= VK_PIPELINE_STAGE_GEOMETRY_SHADER_BIT;
        }
    }
    if (any(stages & RenderBarrierStages::COMPUTE)) {
        flags |= VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
        if (raytracing) {
            flags |= VK_PIPELINE_STAGE_RAY_TRACING_SHADER_BIT_KHR | VK_PIPELINE_STAGE_ACCELERATION_STRUCTURE_BUILD_BIT_KHR;
        }
    }
    if (any(stages & RenderBarrierStages::COPY)) {
        flags |= VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_HOST_BIT;
    }
    return flags;
}

VkShaderStageFlags push_constant_stages(VkShaderStageFlags rangeStages, VkPipelineBindPoint bindPoint) {
    switch (bindPoint) {
    case VK_PIPELINE_BIND_POINT_COMPUTE: return rangeStages & VK_SHADER_STAGE_COMPUTE_BIT;
    case VK_PIPELINE_BIND_POINT_GRAPHICS: return rangeStages & VK_SHADER_STAGE_ALL_GRAPHICS;
    case VK_PIPELINE_BIND_POINT_RAY_TRACING_KHR:
        return rangeStages &
               (VK_SHADER_STAGE_RAYGEN_BIT_KHR | VK_SHADER_STAGE_ANY_HIT_BIT_KHR | VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR |
                VK_SHADER_STAGE_MISS_BIT_KHR | VK_SHADER_STAGE_INTERSECTION_BIT_KHR | VK_SHADER_STAGE_CALLABLE_BIT_KHR);
    default: return 0;
    }
}

VkRect2D to_vk_rect(const RenderRect& rect) {
    VkRect2D result;
    result.offset = {rect.left, rect.top};
    result.extent = {static_cast<uint32_t>(rect.right - rect.left), static_cast<uint32_t>(rect.bottom - rect.top)};
    return result;
}

VkBufferImageCopy upload_region(const RenderTextureDesc& dstDesc, const RenderTextureCopyLocation& dst,
                                const RenderTextureCopyLocation& src, uint32_t dstX, uint32_t dstY, uint32_t dstZ) {
    VkBufferImageCopy region = {};
    region.bufferOffset = src.offset;
    region.bufferRowLength = src.rowWidth;
    region.bufferImageHeight = src.height;
    if (format_is_block_compressed(dstDesc.format)) {
        region.bufferRowLength = (region.bufferRowLength + 3) / 4 * 4;
        region.bufferImageHeight = (region.bufferImageHeight + 3) / 4 * 4;
    }
    region.imageSubresource.aspectMask = texture_copy_aspect(dstDesc);
    region.imageSubresource.mipLevel = dst.mipLevel;
    region.imageSubresource.baseArrayLayer = dst.arrayIndex;
    region.imageSubresource.layerCount = 1;
    region.imageOffset = {static_cast<int32_t>(dstX), static_cast<int32_t>(dstY), static_cast<int32_t>(dstZ)};
    region.imageExtent = {src.width, src.height, src.depth};
    return region;
}

VkStridedDeviceAddressRegionKHR binding_table_region(VkDeviceAddress tableAddress, const RenderShaderBindingGroupInfo& group,
                                                     bool rayGeneration) {
    VkStridedDeviceAddressRegionKHR region = {};
    region.deviceAddress = group.size != 0 ? tableAddress + group.offset + uint64_t(group.startIndex) * group.stride : 0;
    region.stride = group.stride;
    region.size = rayGeneration ? group.stride : group.size;
    return region;
}

uint32_t swap_chain_texture_count(uint32_t requested, uint32_t minImageCount, uint32_t maxImageCount) {
    const uint32_t upper = maxImageCount > minImageCount ? maxImageCount : minImageCount;
    uint32_t count = requested;
    if (count > upper) {
        count = maxImageCount;
    }
    if (count < minImageCount) {
        count = minImageCount;
    }
    return count;
}

uint64_t present_wait_target(uint64_t presentCount, uint32_t maxFrameLatency) {
    if (maxFrameLatency == 0 || presentCount < maxFrameLatency) {
        return 0;
    }
    return presentCount - (maxFrameLatency - 1);
}

}  // namespace vorne
