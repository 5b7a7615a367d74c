#pragma once
// Recording and submitting work on Vulkan. Callers never ask for render passes: a
// draw or a clear opens the render pass of the current framebuffer when none is
// open, and barriers, copies, a change of framebuffer or the end of recording
// close it. Barriers name a resource and what it needs next; each buffer and
// texture remembers the stages and layout of its last barrier. Several command
// queues may share one VkQueue; its record's mutex serialises their submissions
// and presents.
#include <memory>

#include "vorne/render_interface.h"
#include "vorne/vulkan/vulkan_common.h"

namespace vorne {

class VulkanDevice;
class VulkanFramebuffer;
class VulkanPipelineLayout;
struct VulkanQueue;
class VulkanCommandQueue;

class VulkanCommandList : public RenderCommandList {
public:
    explicit VulkanCommandList(VulkanCommandQueue* commandQueue);
    ~VulkanCommandList() override;

    void begin() override;
    void end() override;
    void barriers(RenderBarrierStages stages, const RenderBufferBarrier* bufferBarriers, uint32_t bufferBarriersCount,
                  const RenderTextureBarrier* textureBarriers, uint32_t textureBarriersCount) override;
    void dispatch(uint32_t threadGroupCountX, uint32_t threadGroupCountY, uint32_t threadGroupCountZ) override;
    void trace_rays(uint32_t width, uint32_t height, uint32_t depth, RenderBufferReference shaderBindingTable,
                    const RenderShaderBindingGroupsInfo& groups) override;
    void draw_instanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertexLocation,
                        uint32_t startInstanceLocation) override;
    void draw_indexed_instanced(uint32_t indexCountPerInstance, uint32_t instanceCount, uint32_t startIndexLocation,
                                int32_t baseVertexLocation, uint32_t startInstanceLocation) override;
    void set_pipeline(const RenderPipeline* pipeline) override;
    void set_compute_pipeline_layout(const RenderPipelineLayout* pipelineLayout) override;
    void set_compute_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset, uint32_t size) override;
    void set_compute_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) override;
    void set_graphics_pipeline_layout(const RenderPipelineLayout* pipelineLayout) override;
    void set_graphics_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset, uint32_t size) override;
    void set_graphics_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) override;
    void set_graphics_root_descriptor(RenderBufferReference bufferReference, uint32_t rootDescriptorIndex) override;
    void set_raytracing_pipeline_layout(const RenderPipelineLayout* pipelineLayout) override;
    void set_raytracing_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset, uint32_t size) override;
    void set_raytracing_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) override;
    void set_index_buffer(const RenderIndexBufferView* view) override;
    void set_vertex_buffers(uint32_t startSlot, const RenderVertexBufferView* views, uint32_t viewCount,
                            const RenderInputSlot* inputSlots) override;
    void set_viewports(const RenderViewport* viewports, uint32_t count) override;
    void set_scissors(const RenderRect* scissorRects, uint32_t count) override;
    void set_framebuffer(const RenderFramebuffer* framebuffer) override;
    void set_depth_bias(float depthBias, float depthBiasClamp, float slopeScaledDepthBias) override;
    void clear_color(uint32_t attachmentIndex, RenderColor colorValue, const RenderRect* clearRects,
                     uint32_t clearRectsCount) override;
    void clear_depth(bool clearDepth, bool clearStencil, float depthValue, uint32_t stencilValue,
                     const RenderRect* clearRects, uint32_t clearRectsCount) override;
    void copy_buffer_region(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer, uint64_t size) override;
    void copy_texture_region(const RenderTextureCopyLocation& dstLocation, const RenderTextureCopyLocation& srcLocation,
                             uint32_t dstX, uint32_t dstY, uint32_t dstZ, const RenderBox* srcBox) override;
    void copy_buffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) override;
    void copy_texture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) override;
    void resolve_texture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) override;
    void resolve_texture_region(const RenderTexture* dstTexture, uint32_t dstX, uint32_t dstY,
                                const RenderTexture* srcTexture, const RenderRect* srcRect,
                                RenderResolveMode resolveMode) override;
    void build_bottom_level_as(const RenderAccelerationStructure* dstAccelerationStructure,
                               RenderBufferReference scratchBuffer, const RenderBottomLevelASBuildInfo& buildInfo) override;
    void build_top_level_as(const RenderAccelerationStructure* dstAccelerationStructure, RenderBufferReference scratchBuffer,
                            RenderBufferReference instancesBuffer, const RenderTopLevelASBuildInfo& buildInfo) override;
    void discard_texture(const RenderTexture* texture) override;
    void reset_query_pool(const RenderQueryPool* queryPool, uint32_t queryFirstIndex, uint32_t queryCount) override;
    void write_timestamp(const RenderQueryPool* queryPool, uint32_t queryIndex) override;

    VkCommandBuffer vk = VK_NULL_HANDLE;
    VkCommandPool commandPool = VK_NULL_HANDLE;
    VulkanCommandQueue* commandQueue = nullptr;
    const VulkanFramebuffer* targetFramebuffer = nullptr;
    const VulkanPipelineLayout* activeComputePipelineLayout = nullptr;
    const VulkanPipelineLayout* activeGraphicsPipelineLayout = nullptr;
    const VulkanPipelineLayout* activeRaytracingPipelineLayout = nullptr;
    VkRenderPass activeRenderPass = VK_NULL_HANDLE;  // non-null exactly while a render pass is open

private:
    // Opens the target framebuffer's render pass when none is open; false when
    // there is no usable framebuffer to draw into.
    bool open_render_pass();
    void close_render_pass();
    void push_constants(const VulkanPipelineLayout* layout, VkPipelineBindPoint bindPoint, uint32_t rangeIndex,
                        const void* data, uint32_t offset, uint32_t size);
    void bind_descriptor_set(const VulkanPipelineLayout* layout, VkPipelineBindPoint bindPoint,
                             RenderDescriptorSet* descriptorSet, uint32_t setIndex);
    void clear_rects(const RenderRect* clearRects, uint32_t clearRectsCount);

    VulkanDevice* device_ = nullptr;
};

class VulkanCommandQueue : public RenderCommandQueue {
public:
    VulkanCommandQueue(VulkanDevice* device, RenderCommandListType type);
    ~VulkanCommandQueue() override;

    std::unique_ptr<RenderCommandList> create_command_list() override;
    std::unique_ptr<RenderSwapChain> create_swap_chain(const RenderSwapChainDesc& desc) override;
    void execute_command_lists(const RenderCommandList* const* commandLists, uint32_t commandListCount,
                               RenderCommandSemaphore* const* waitSemaphores, uint32_t waitSemaphoreCount,
                               RenderCommandSemaphore* const* signalSemaphores, uint32_t signalSemaphoreCount,
                               RenderCommandFence* signalFence) override;
    void wait_for_command_fence(RenderCommandFence* fence) override;

    VulkanQueue* queue = nullptr;
    VulkanDevice* device = nullptr;
    uint32_t familyIndex = 0;
    uint32_t queueIndex = 0;
    RenderCommandListType type = RenderCommandListType::UNKNOWN;
};

}  // namespace vorne
