#include <cstring>
#include <vector>

#include "command_rules.h"
#include "vorne/vulkan/vulkan_commands.h"
#include "vorne/vulkan/vulkan_descriptors.h"
#include "vorne/vulkan/vulkan_device.h"
#include "vorne/vulkan/vulkan_pipelines.h"
#include "vorne/vulkan/vulkan_resources.h"
#include "vulkan_report.h"

namespace vorne {

namespace {

// Scratch lists of the recording thread: cleared at each use, never shrunk, so
// recording allocates nothing once they have grown.
struct RecordingScratch {
    std::vector<VkBufferMemoryBarrier> bufferBarriers;
    std::vector<VkImageMemoryBarrier> imageBarriers;
    std::vector<VkBuffer> vertexBuffers;
    std::vector<VkDeviceSize> vertexOffsets;
    std::vector<VkViewport> viewports;
    std::vector<VkRect2D> scissors;
    std::vector<VkClearRect> clearRects;
    std::vector<VkImageCopy> copyRegions;
    std::vector<VkImageResolve> resolveRegions;
};

RecordingScratch& scratch() {
    thread_local RecordingScratch lists;
    return lists;
}

const VulkanBuffer* buffer_of(const RenderBuffer* buffer) { return static_cast<const VulkanBuffer*>(buffer); }
const VulkanTexture* texture_of(const RenderTexture* texture) { return static_cast<const VulkanTexture*>(texture); }

bool has_buffer(const RenderBuffer* buffer) { return buffer != nullptr && buffer_of(buffer)->handle != VK_NULL_HANDLE; }

bool has_image(const RenderTexture* texture) { return texture != nullptr && texture_of(texture)->handle != VK_NULL_HANDLE; }

uint32_t mip_extent(uint32_t size, uint32_t level) {
    const uint32_t extent = size >> level;
    return extent > 0 ? extent : 1;
}

}  // namespace

VulkanCommandList::VulkanCommandList(VulkanCommandQueue* commandQueue)
    : commandQueue(commandQueue), device_(commandQueue->device) {
    VkCommandPoolCreateInfo poolInfo = {VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    poolInfo.queueFamilyIndex = device_->family_for_type(commandQueue->type);
    VkResult result = device_->table.vkCreateCommandPool(device_->vk, &poolInfo, nullptr, &commandPool);
    if (result != VK_SUCCESS) {
        report_failure("vkCreateCommandPool", result);
        commandPool = VK_NULL_HANDLE;
        return;
    }
    VkCommandBufferAllocateInfo allocateInfo = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    allocateInfo.commandPool = commandPool;
    allocateInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocateInfo.commandBufferCount = 1;
    result = device_->table.vkAllocateCommandBuffers(device_->vk, &allocateInfo, &vk);
    if (result != VK_SUCCESS) {
        report_failure("vkAllocateCommandBuffers", result);
        vk = VK_NULL_HANDLE;
    }
}

VulkanCommandList::~VulkanCommandList() {
    if (vk != VK_NULL_HANDLE) {
        device_->table.vkFreeCommandBuffers(device_->vk, commandPool, 1, &vk);
    }
    if (commandPool != VK_NULL_HANDLE) {
        device_->table.vkDestroyCommandPool(device_->vk, commandPool, nullptr);
    }
}

void VulkanCommandList::begin() {
    if (vk == VK_NULL_HANDLE) {
        return;
    }
    activeRenderPass = VK_NULL_HANDLE;
    device_->table.vkResetCommandBuffer(vk, 0);
    VkCommandBufferBeginInfo info = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    const VkResult result = device_->table.vkBeginCommandBuffer(vk, &info);
    if (result != VK_SUCCESS) {
        report_failure("vkBeginCommandBuffer", result);
    }
}

void VulkanCommandList::end() {
    if (vk == VK_NULL_HANDLE) {
        return;
    }
    close_render_pass();
    const VkResult result = device_->table.vkEndCommandBuffer(vk);
    if (result != VK_SUCCESS) {
        report_failure("vkEndCommandBuffer", result);
        return;
    }
    targetFramebuffer = nullptr;
    activeComputePipelineLayout = nullptr;
    activeGraphicsPipelineLayout = nullptr;
    activeRaytracingPipelineLayout = nullptr;
}

bool VulkanCommandList::open_render_pass() {
    if (activeRenderPass != VK_NULL_HANDLE) {
        return true;
    }
    if (targetFramebuffer == nullptr || targetFramebuffer->vk == VK_NULL_HANDLE) {
        return false;
    }
    VkRenderPassBeginInfo info = {VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    info.renderPass = targetFramebuffer->renderPass;
    info.framebuffer = targetFramebuffer->vk;
    info.renderArea.extent = {targetFramebuffer->width, targetFramebuffer->height};
    device_->table.vkCmdBeginRenderPass(vk, &info, VK_SUBPASS_CONTENTS_INLINE);
    activeRenderPass = targetFramebuffer->renderPass;
    return true;
}

void VulkanCommandList::close_render_pass() {
    if (activeRenderPass != VK_NULL_HANDLE) {
        device_->table.vkCmdEndRenderPass(vk);
        activeRenderPass = VK_NULL_HANDLE;
    }
}

void VulkanCommandList::barriers(RenderBarrierStages stages, const RenderBufferBarrier* bufferBarriers,
                                 uint32_t bufferBarriersCount, const RenderTextureBarrier* textureBarriers,
                                 uint32_t textureBarriersCount) {
    if (vk == VK_NULL_HANDLE || (bufferBarriersCount == 0 && textureBarriersCount == 0)) {
        return;
    }
    close_render_pass();
    const bool geometry = device_->capabilities.geometryShader;
    const bool raytracing = device_->capabilities.raytracing;
    const VkPipelineStageFlags dstStages =
        barrier_stage_flags(stages, geometry, raytracing) | VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT;
    VkPipelineStageFlags srcStages = VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT;
    const VkAccessFlags access = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;

    RecordingScratch& lists = scratch();
    lists.bufferBarriers.clear();
    lists.imageBarriers.clear();
    for (uint32_t i = 0; i < bufferBarriersCount; i++) {
        const VulkanBuffer* buffer = buffer_of(bufferBarriers[i].buffer);
        if (buffer == nullptr || buffer->handle == VK_NULL_HANDLE) {
            continue;
        }
        VkBufferMemoryBarrier barrier = {VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
        barrier.srcAccessMask = access;
        barrier.dstAccessMask = access;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.buffer = buffer->handle;
        barrier.offset = 0;
        barrier.size = buffer->desc.size;
        lists.bufferBarriers.push_back(barrier);
        srcStages |= barrier_stage_flags(buffer->barrierStages, geometry, raytracing);
        buffer->barrierStages = static_cast<uint32_t>(stages);
    }
    for (uint32_t i = 0; i < textureBarriersCount; i++) {
        const VulkanTexture* texture = texture_of(textureBarriers[i].texture);
        if (texture == nullptr || texture->handle == VK_NULL_HANDLE) {
            continue;
        }
        VkImageMemoryBarrier barrier = {VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
        barrier.srcAccessMask = access;
        barrier.dstAccessMask = access;
        barrier.oldLayout = to_vk_image_layout(texture->textureLayout);
        barrier.newLayout = to_vk_image_layout(textureBarriers[i].layout);
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = texture->handle;
        barrier.subresourceRange.aspectMask = texture_copy_aspect(texture->desc);
        barrier.subresourceRange.levelCount = texture->desc.mipLevels;
        barrier.subresourceRange.layerCount = texture->desc.arraySize;
        lists.imageBarriers.push_back(barrier);
        srcStages |= barrier_stage_flags(texture->barrierStages, geometry, raytracing);
        texture->textureLayout = static_cast<uint32_t>(textureBarriers[i].layout);
        texture->barrierStages = static_cast<uint32_t>(stages);
    }
    if (lists.bufferBarriers.empty() && lists.imageBarriers.empty()) {
        return;
    }
    device_->table.vkCmdPipelineBarrier(vk, srcStages, dstStages, 0, 0, nullptr,
                                        static_cast<uint32_t>(lists.bufferBarriers.size()), lists.bufferBarriers.data(),
                                        static_cast<uint32_t>(lists.imageBarriers.size()), lists.imageBarriers.data());
}

// Work that Vulkan allows only outside render passes closes an open one first,
// which never changes contents.

void VulkanCommandList::dispatch(uint32_t threadGroupCountX, uint32_t threadGroupCountY, uint32_t threadGroupCountZ) {
    if (vk == VK_NULL_HANDLE) {
        return;
    }
    close_render_pass();
    device_->table.vkCmdDispatch(vk, threadGroupCountX, threadGroupCountY, threadGroupCountZ);
}

void VulkanCommandList::trace_rays(uint32_t width, uint32_t height, uint32_t depth, RenderBufferReference shaderBindingTable,
                                   const RenderShaderBindingGroupsInfo& groups) {
    if (vk == VK_NULL_HANDLE || device_->table.vkCmdTraceRaysKHR == nullptr || !has_buffer(shaderBindingTable.ref)) {
        return;
    }
    close_render_pass();
    const VkDeviceAddress table = shaderBindingTable.ref->get_device_address() + shaderBindingTable.offset;
    const VkStridedDeviceAddressRegionKHR rayGen = binding_table_region(table, groups.rayGen, true);
    const VkStridedDeviceAddressRegionKHR miss = binding_table_region(table, groups.miss, false);
    const VkStridedDeviceAddressRegionKHR hitGroup = binding_table_region(table, groups.hitGroup, false);
    const VkStridedDeviceAddressRegionKHR callable = binding_table_region(table, groups.callable, false);
    device_->table.vkCmdTraceRaysKHR(vk, &rayGen, &miss, &hitGroup, &callable, width, height, depth);
}

void VulkanCommandList::draw_instanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertexLocation,
                                       uint32_t startInstanceLocation) {
    if (vk == VK_NULL_HANDLE || !open_render_pass()) {
        return;
    }
    device_->table.vkCmdDraw(vk, vertexCountPerInstance, instanceCount, startVertexLocation, startInstanceLocation);
}

void VulkanCommandList::draw_indexed_instanced(uint32_t indexCountPerInstance, uint32_t instanceCount,
                                               uint32_t startIndexLocation, int32_t baseVertexLocation,
                                               uint32_t startInstanceLocation) {
    if (vk == VK_NULL_HANDLE || !open_render_pass()) {
        return;
    }
    device_->table.vkCmdDrawIndexed(vk, indexCountPerInstance, instanceCount, startIndexLocation, baseVertexLocation,
                                    startInstanceLocation);
}

void VulkanCommandList::set_pipeline(const RenderPipeline* pipeline) {
    const auto* vkPipeline = static_cast<const VulkanPipeline*>(pipeline);
    if (vk == VK_NULL_HANDLE || vkPipeline == nullptr || vkPipeline->handle == VK_NULL_HANDLE) {
        return;
    }
    VkPipelineBindPoint bindPoint;
    switch (vkPipeline->type) {
    case VulkanPipeline::COMPUTE: bindPoint = VK_PIPELINE_BIND_POINT_COMPUTE; break;
    case VulkanPipeline::GRAPHICS: bindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS; break;
    case VulkanPipeline::RAYTRACING: bindPoint = VK_PIPELINE_BIND_POINT_RAY_TRACING_KHR; break;
    default: return;
    }
    device_->table.vkCmdBindPipeline(vk, bindPoint, vkPipeline->handle);
}

void VulkanCommandList::set_compute_pipeline_layout(const RenderPipelineLayout* pipelineLayout) {
    activeComputePipelineLayout = static_cast<const VulkanPipelineLayout*>(pipelineLayout);
}

void VulkanCommandList::set_graphics_pipeline_layout(const RenderPipelineLayout* pipelineLayout) {
    activeGraphicsPipelineLayout = static_cast<const VulkanPipelineLayout*>(pipelineLayout);
}

void VulkanCommandList::set_raytracing_pipeline_layout(const RenderPipelineLayout* pipelineLayout) {
    activeRaytracingPipelineLayout = static_cast<const VulkanPipelineLayout*>(pipelineLayout);
}

void VulkanCommandList::push_constants(const VulkanPipelineLayout* layout, VkPipelineBindPoint bindPoint,
                                       uint32_t rangeIndex, const void* data, uint32_t offset, uint32_t size) {
    if (vk == VK_NULL_HANDLE || layout == nullptr || layout->handle == VK_NULL_HANDLE ||
        rangeIndex >= layout->pushRanges.size() || data == nullptr) {
        return;
    }
    const VkPushConstantRange& range = layout->pushRanges[rangeIndex];
    const uint32_t bytes = size != 0 ? size : range.size;
    device_->table.vkCmdPushConstants(vk, layout->handle, push_constant_stages(range.stageFlags, bindPoint),
                                      range.offset + offset, bytes, data);
}

void VulkanCommandList::set_compute_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset, uint32_t size) {
    push_constants(activeComputePipelineLayout, VK_PIPELINE_BIND_POINT_COMPUTE, rangeIndex, data, offset, size);
}

void VulkanCommandList::set_graphics_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset, uint32_t size) {
    push_constants(activeGraphicsPipelineLayout, VK_PIPELINE_BIND_POINT_GRAPHICS, rangeIndex, data, offset, size);
}

void VulkanCommandList::set_raytracing_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset,
                                                      uint32_t size) {
    push_constants(activeRaytracingPipelineLayout, VK_PIPELINE_BIND_POINT_RAY_TRACING_KHR, rangeIndex, data, offset, size);
}

void VulkanCommandList::bind_descriptor_set(const VulkanPipelineLayout* layout, VkPipelineBindPoint bindPoint,
                                            RenderDescriptorSet* descriptorSet, uint32_t setIndex) {
    const auto* set = static_cast<const VulkanDescriptorSet*>(descriptorSet);
    if (vk == VK_NULL_HANDLE || layout == nullptr || layout->handle == VK_NULL_HANDLE || set == nullptr ||
        set->vk == VK_NULL_HANDLE) {
        return;
    }
    device_->table.vkCmdBindDescriptorSets(vk, bindPoint, layout->handle, setIndex, 1, &set->vk, 0, nullptr);
}

void VulkanCommandList::set_compute_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) {
    bind_descriptor_set(activeComputePipelineLayout, VK_PIPELINE_BIND_POINT_COMPUTE, descriptorSet, setIndex);
}

void VulkanCommandList::set_graphics_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) {
    bind_descriptor_set(activeGraphicsPipelineLayout, VK_PIPELINE_BIND_POINT_GRAPHICS, descriptorSet, setIndex);
}

void VulkanCommandList::set_raytracing_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) {
    bind_descriptor_set(activeRaytracingPipelineLayout, VK_PIPELINE_BIND_POINT_RAY_TRACING_KHR, descriptorSet, setIndex);
}

void VulkanCommandList::set_graphics_root_descriptor(RenderBufferReference, uint32_t) {}

void VulkanCommandList::set_index_buffer(const RenderIndexBufferView* view) {
    if (vk == VK_NULL_HANDLE || view == nullptr || !has_buffer(view->buffer.ref)) {
        return;
    }
    VkIndexType type;
    switch (view->format) {
    case RenderFormat::R32_UINT: type = VK_INDEX_TYPE_UINT32; break;
    case RenderFormat::R16_UINT: type = VK_INDEX_TYPE_UINT16; break;
    case RenderFormat::R8_UINT: type = VK_INDEX_TYPE_UINT8_EXT; break;
    default: type = VK_INDEX_TYPE_MAX_ENUM; break;
    }
    device_->table.vkCmdBindIndexBuffer(vk, buffer_of(view->buffer.ref)->handle, view->buffer.offset, type);
}

void VulkanCommandList::set_vertex_buffers(uint32_t startSlot, const RenderVertexBufferView* views, uint32_t viewCount,
                                           const RenderInputSlot*) {
    if (vk == VK_NULL_HANDLE || views == nullptr || viewCount == 0) {
        return;
    }
    RecordingScratch& lists = scratch();
    lists.vertexBuffers.clear();
    lists.vertexOffsets.clear();
    VkBuffer placeholder = VK_NULL_HANDLE;
    if (!device_->nullDescriptorSupported && device_->nullBuffer != nullptr) {
        placeholder = buffer_of(device_->nullBuffer.get())->handle;
    }
    for (uint32_t i = 0; i < viewCount; i++) {
        const RenderBuffer* buffer = views[i].buffer.ref;
        const VkBuffer handle = buffer != nullptr ? buffer_of(buffer)->handle : VK_NULL_HANDLE;
        lists.vertexBuffers.push_back(handle != VK_NULL_HANDLE ? handle : placeholder);
        lists.vertexOffsets.push_back(handle != VK_NULL_HANDLE ? views[i].buffer.offset : 0);
    }
    device_->table.vkCmdBindVertexBuffers(vk, startSlot, viewCount, lists.vertexBuffers.data(), lists.vertexOffsets.data());
}

void VulkanCommandList::set_viewports(const RenderViewport* viewports, uint32_t count) {
    static_assert(sizeof(RenderViewport) == sizeof(VkViewport));
    if (vk == VK_NULL_HANDLE || viewports == nullptr || count == 0) {
        return;
    }
    if (count == 1) {
        VkViewport viewport;
        std::memcpy(&viewport, viewports, sizeof(viewport));
        device_->table.vkCmdSetViewport(vk, 0, 1, &viewport);
        return;
    }
    RecordingScratch& lists = scratch();
    lists.viewports.resize(count);
    std::memcpy(lists.viewports.data(), viewports, sizeof(VkViewport) * count);
    device_->table.vkCmdSetViewport(vk, 0, count, lists.viewports.data());
}

void VulkanCommandList::set_scissors(const RenderRect* scissorRects, uint32_t count) {
    if (vk == VK_NULL_HANDLE || scissorRects == nullptr || count == 0) {
        return;
    }
    if (count == 1) {
        const VkRect2D rect = to_vk_rect(scissorRects[0]);
        device_->table.vkCmdSetScissor(vk, 0, 1, &rect);
        return;
    }
    RecordingScratch& lists = scratch();
    lists.scissors.clear();
    for (uint32_t i = 0; i < count; i++) {
        lists.scissors.push_back(to_vk_rect(scissorRects[i]));
    }
    device_->table.vkCmdSetScissor(vk, 0, count, lists.scissors.data());
}

void VulkanCommandList::set_framebuffer(const RenderFramebuffer* framebuffer) {
    if (vk == VK_NULL_HANDLE) {
        return;
    }
    close_render_pass();
    targetFramebuffer = static_cast<const VulkanFramebuffer*>(framebuffer);
}

void VulkanCommandList::set_depth_bias(float depthBias, float depthBiasClamp, float slopeScaledDepthBias) {
    if (vk == VK_NULL_HANDLE) {
        return;
    }
    device_->table.vkCmdSetDepthBias(vk, depthBias, depthBiasClamp, slopeScaledDepthBias);
}

void VulkanCommandList::clear_rects(const RenderRect* clearRects, uint32_t clearRectsCount) {
    RecordingScratch& lists = scratch();
    lists.clearRects.clear();
    if (clearRectsCount == 0 || clearRects == nullptr) {
        VkClearRect rect = {};
        rect.rect.extent = {targetFramebuffer->width, targetFramebuffer->height};
        rect.layerCount = 1;
        lists.clearRects.push_back(rect);
        return;
    }
    for (uint32_t i = 0; i < clearRectsCount; i++) {
        VkClearRect rect = {};
        rect.rect = to_vk_rect(clearRects[i]);
        rect.baseArrayLayer = 0;
        rect.layerCount = 1;
        lists.clearRects.push_back(rect);
    }
}

void VulkanCommandList::clear_color(uint32_t attachmentIndex, RenderColor colorValue, const RenderRect* clearRects,
                                    uint32_t clearRectsCount) {
    if (vk == VK_NULL_HANDLE || !open_render_pass()) {
        return;
    }
    VkClearAttachment attachment = {};
    attachment.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    attachment.colorAttachment = attachmentIndex;
    attachment.clearValue.color.float32[0] = colorValue.r;
    attachment.clearValue.color.float32[1] = colorValue.g;
    attachment.clearValue.color.float32[2] = colorValue.b;
    attachment.clearValue.color.float32[3] = colorValue.a;
    clear_rects(clearRects, clearRectsCount);
    RecordingScratch& lists = scratch();
    device_->table.vkCmdClearAttachments(vk, 1, &attachment, static_cast<uint32_t>(lists.clearRects.size()),
                                         lists.clearRects.data());
}

void VulkanCommandList::clear_depth(bool clearDepth, bool clearStencil, float depthValue, uint32_t stencilValue,
                                    const RenderRect* clearRects, uint32_t clearRectsCount) {
    if (vk == VK_NULL_HANDLE || (!clearDepth && !clearStencil) || !open_render_pass()) {
        return;
    }
    VkClearAttachment attachment = {};
    if (clearDepth) {
        attachment.aspectMask |= VK_IMAGE_ASPECT_DEPTH_BIT;
    }
    if (clearStencil) {
        attachment.aspectMask |= VK_IMAGE_ASPECT_STENCIL_BIT;
    }
    attachment.clearValue.depthStencil = {depthValue, stencilValue};
    clear_rects(clearRects, clearRectsCount);
    RecordingScratch& lists = scratch();
    device_->table.vkCmdClearAttachments(vk, 1, &attachment, static_cast<uint32_t>(lists.clearRects.size()),
                                         lists.clearRects.data());
}

void VulkanCommandList::copy_buffer_region(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer, uint64_t size) {
    if (vk == VK_NULL_HANDLE || !has_buffer(dstBuffer.ref) || !has_buffer(srcBuffer.ref)) {
        return;
    }
    close_render_pass();
    const VkBufferCopy region = {srcBuffer.offset, dstBuffer.offset, size};
    device_->table.vkCmdCopyBuffer(vk, buffer_of(srcBuffer.ref)->handle, buffer_of(dstBuffer.ref)->handle, 1, &region);
}

void VulkanCommandList::copy_buffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) {
    if (vk == VK_NULL_HANDLE || !has_buffer(dstBuffer) || !has_buffer(srcBuffer)) {
        return;
    }
    close_render_pass();
    const VkBufferCopy region = {0, 0, buffer_of(dstBuffer)->desc.size};
    device_->table.vkCmdCopyBuffer(vk, buffer_of(srcBuffer)->handle, buffer_of(dstBuffer)->handle, 1, &region);
}

void VulkanCommandList::copy_texture_region(const RenderTextureCopyLocation& dstLocation,
                                            const RenderTextureCopyLocation& srcLocation, uint32_t dstX, uint32_t dstY,
                                            uint32_t dstZ, const RenderBox* srcBox) {
    if (vk == VK_NULL_HANDLE) {
        return;
    }
    const bool upload = dstLocation.type == RenderTextureCopyType::SUBRESOURCE &&
                        srcLocation.type == RenderTextureCopyType::PLACED_FOOTPRINT;
    const bool textureToTexture =
        dstLocation.type == RenderTextureCopyType::SUBRESOURCE && srcLocation.type == RenderTextureCopyType::SUBRESOURCE;
    if (!upload && !textureToTexture) {
        report_message("Copies from a texture into a buffer are not supported on Vulkan.\n");
        return;
    }
    if (!has_image(dstLocation.texture) || (upload ? !has_buffer(srcLocation.buffer) : !has_image(srcLocation.texture))) {
        return;
    }
    close_render_pass();
    const VulkanTexture* dst = texture_of(dstLocation.texture);
    if (upload) {
        const VkBufferImageCopy region = upload_region(dst->desc, dstLocation, srcLocation, dstX, dstY, dstZ);
        device_->table.vkCmdCopyBufferToImage(vk, buffer_of(srcLocation.buffer)->handle, dst->handle,
                                              to_vk_image_layout(dst->textureLayout), 1, &region);
        return;
    }
    const VulkanTexture* src = texture_of(srcLocation.texture);
    VkImageCopy region = {};
    region.srcSubresource = {texture_copy_aspect(src->desc), srcLocation.mipLevel, srcLocation.arrayIndex, 1};
    region.dstSubresource = {texture_copy_aspect(dst->desc), dstLocation.mipLevel, dstLocation.arrayIndex, 1};
    region.dstOffset = {static_cast<int32_t>(dstX), static_cast<int32_t>(dstY), static_cast<int32_t>(dstZ)};
    if (srcBox != nullptr) {
        region.srcOffset = {srcBox->left, srcBox->top, srcBox->front};
        region.extent = {static_cast<uint32_t>(srcBox->right - srcBox->left),
                         static_cast<uint32_t>(srcBox->bottom - srcBox->top),
                         static_cast<uint32_t>(srcBox->back - srcBox->front)};
    } else {
        region.extent = {src->desc.width, src->desc.height, src->desc.depth};
    }
    device_->table.vkCmdCopyImage(vk, src->handle, to_vk_image_layout(src->textureLayout), dst->handle,
                                  to_vk_image_layout(dst->textureLayout), 1, &region);
}

void VulkanCommandList::copy_texture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) {
    if (vk == VK_NULL_HANDLE || !has_image(dstTexture) || !has_image(srcTexture)) {
        return;
    }
    close_render_pass();
    const VulkanTexture* dst = texture_of(dstTexture);
    const VulkanTexture* src = texture_of(srcTexture);
    RecordingScratch& lists = scratch();
    lists.copyRegions.clear();
    for (uint32_t level = 0; level < dst->desc.mipLevels; level++) {
        VkImageCopy region = {};
        region.srcSubresource = {texture_copy_aspect(src->desc), level, 0, 1};
        region.dstSubresource = {texture_copy_aspect(dst->desc), level, 0, 1};
        region.extent = {mip_extent(dst->desc.width, level), mip_extent(dst->desc.height, level),
                         mip_extent(dst->desc.depth, level)};
        lists.copyRegions.push_back(region);
    }
    device_->table.vkCmdCopyImage(vk, src->handle, to_vk_image_layout(src->textureLayout), dst->handle,
                                  to_vk_image_layout(dst->textureLayout), static_cast<uint32_t>(lists.copyRegions.size()),
                                  lists.copyRegions.data());
}

void VulkanCommandList::resolve_texture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) {
    resolve_texture_region(dstTexture, 0, 0, srcTexture, nullptr, RenderResolveMode::AVERAGE);
}

void VulkanCommandList::resolve_texture_region(const RenderTexture* dstTexture, uint32_t dstX, uint32_t dstY,
                                               const RenderTexture* srcTexture, const RenderRect* srcRect,
                                               RenderResolveMode) {
    if (vk == VK_NULL_HANDLE || !has_image(dstTexture) || !has_image(srcTexture)) {
        return;
    }
    close_render_pass();
    const VulkanTexture* dst = texture_of(dstTexture);
    const VulkanTexture* src = texture_of(srcTexture);
    RecordingScratch& lists = scratch();
    lists.resolveRegions.clear();
    for (uint32_t level = 0; level < dst->desc.mipLevels; level++) {
        VkImageResolve region = {};
        region.srcSubresource = {texture_copy_aspect(src->desc), level, 0, 1};
        region.dstSubresource = {texture_copy_aspect(dst->desc), level, 0, 1};
        region.dstOffset = {static_cast<int32_t>(dstX), static_cast<int32_t>(dstY), 0};
        if (srcRect != nullptr) {
            region.srcOffset = {srcRect->left, srcRect->top, 0};
            region.extent = {static_cast<uint32_t>(srcRect->right - srcRect->left),
                             static_cast<uint32_t>(srcRect->bottom - srcRect->top), dst->desc.depth};
        } else {
            region.extent = {dst->desc.width, dst->desc.height, dst->desc.depth};
        }
        lists.resolveRegions.push_back(region);
    }
    device_->table.vkCmdResolveImage(vk, src->handle, to_vk_image_layout(src->textureLayout), dst->handle,
                                     to_vk_image_layout(dst->textureLayout),
                                     static_cast<uint32_t>(lists.resolveRegions.size()), lists.resolveRegions.data());
}

void VulkanCommandList::build_bottom_level_as(const RenderAccelerationStructure* dstAccelerationStructure,
                                              RenderBufferReference scratchBuffer,
                                              const RenderBottomLevelASBuildInfo& buildInfo) {
    const auto* dst = static_cast<const VulkanAccelerationStructure*>(dstAccelerationStructure);
    if (vk == VK_NULL_HANDLE || device_->table.vkCmdBuildAccelerationStructuresKHR == nullptr || dst == nullptr ||
        dst->handle == VK_NULL_HANDLE || !has_buffer(scratchBuffer.ref)) {
        return;
    }
    close_render_pass();
    VkAccelerationStructureBuildGeometryInfoKHR info = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
    info.type = VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR;
    if (buildInfo.preferFastTrace) {
        info.flags |= VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_TRACE_BIT_KHR;
    }
    if (buildInfo.preferFastBuild) {
        info.flags |= VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_BUILD_BIT_KHR;
    }
    info.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    info.dstAccelerationStructure = dst->handle;
    info.geometryCount = buildInfo.meshCount;
    info.pGeometries = reinterpret_cast<const VkAccelerationStructureGeometryKHR*>(buildInfo.buildData.data());
    info.scratchData.deviceAddress = scratchBuffer.ref->get_device_address() + scratchBuffer.offset;
    VkAccelerationStructureBuildRangeInfoKHR range = {};
    range.primitiveCount = buildInfo.primitiveCount;
    const VkAccelerationStructureBuildRangeInfoKHR* ranges = &range;
    device_->table.vkCmdBuildAccelerationStructuresKHR(vk, 1, &info, &ranges);
}

void VulkanCommandList::build_top_level_as(const RenderAccelerationStructure* dstAccelerationStructure,
                                           RenderBufferReference scratchBuffer, RenderBufferReference instancesBuffer,
                                           const RenderTopLevelASBuildInfo& buildInfo) {
    const auto* dst = static_cast<const VulkanAccelerationStructure*>(dstAccelerationStructure);
    if (vk == VK_NULL_HANDLE || device_->table.vkCmdBuildAccelerationStructuresKHR == nullptr || dst == nullptr ||
        dst->handle == VK_NULL_HANDLE || !has_buffer(scratchBuffer.ref) || !has_buffer(instancesBuffer.ref)) {
        return;
    }
    close_render_pass();
    VkAccelerationStructureGeometryKHR geometry = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR};
    geometry.geometryType = VK_GEOMETRY_TYPE_INSTANCES_KHR;
    geometry.geometry.instances.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_INSTANCES_DATA_KHR;
    geometry.geometry.instances.arrayOfPointers = VK_FALSE;
    geometry.geometry.instances.data.deviceAddress = instancesBuffer.ref->get_device_address() + instancesBuffer.offset;
    VkAccelerationStructureBuildGeometryInfoKHR info = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
    info.type = VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR;
    info.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    info.dstAccelerationStructure = dst->handle;
    info.geometryCount = 1;
    info.pGeometries = &geometry;
    info.scratchData.deviceAddress = scratchBuffer.ref->get_device_address() + scratchBuffer.offset;
    VkAccelerationStructureBuildRangeInfoKHR range = {};
    range.primitiveCount = buildInfo.instanceCount;
    const VkAccelerationStructureBuildRangeInfoKHR* ranges = &range;
    device_->table.vkCmdBuildAccelerationStructuresKHR(vk, 1, &info, &ranges);
}

void VulkanCommandList::discard_texture(const RenderTexture*) {}

void VulkanCommandList::reset_query_pool(const RenderQueryPool* queryPool, uint32_t queryFirstIndex, uint32_t queryCount) {
    const auto* pool = static_cast<const VulkanQueryPool*>(queryPool);
    if (vk == VK_NULL_HANDLE || pool == nullptr || pool->vk == VK_NULL_HANDLE) {
        return;
    }
    close_render_pass();
    device_->table.vkCmdResetQueryPool(vk, pool->vk, queryFirstIndex, queryCount);
}

void VulkanCommandList::write_timestamp(const RenderQueryPool* queryPool, uint32_t queryIndex) {
    const auto* pool = static_cast<const VulkanQueryPool*>(queryPool);
    if (vk == VK_NULL_HANDLE || pool == nullptr || pool->vk == VK_NULL_HANDLE) {
        return;
    }
    device_->table.vkCmdWriteTimestamp(vk, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, pool->vk, queryIndex);
}

}  // namespace vorne
