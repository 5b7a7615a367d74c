#pragma once
// The vorne interfaces: the contract between the rendering back ends and their
// users. Every creation operation returns an object owned by the caller; created
// objects keep a plain pointer to their creator and must be destroyed before it
// (views before resources, resources before pools, everything before the device,
// the device before the interface). Creation operations of devices, queues, pools,
// buffers and textures always return an object; when the graphics API call fails
// the failure is printed and the object holds no API handle, and using it later
// does nothing. Only the factories and create_device return null.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vorne/render_descriptions.h"
#include "vorne/render_types.h"

namespace vorne {

class RenderDevice;
class RenderCommandList;
class RenderCommandQueue;
class RenderSwapChain;
class RenderCommandFence;
class RenderCommandSemaphore;
class RenderDescriptorSet;
class RenderPool;
class RenderQueryPool;
class RenderFramebuffer;
class RenderPipeline;
class RenderAccelerationStructure;
class RenderBufferFormattedView;

class RenderSampler {
public:
    virtual ~RenderSampler() = default;
};

class RenderPipelineLayout {
public:
    virtual ~RenderPipelineLayout() = default;
};

class RenderCommandFence {
public:
    virtual ~RenderCommandFence() = default;
};

class RenderCommandSemaphore {
public:
    virtual ~RenderCommandSemaphore() = default;
};

class RenderAccelerationStructure {
public:
    virtual ~RenderAccelerationStructure() = default;
};

class RenderBufferFormattedView {
public:
    virtual ~RenderBufferFormattedView() = default;
};

class RenderTextureView {
public:
    virtual ~RenderTextureView() = default;
};

class RenderBuffer {
public:
    virtual ~RenderBuffer() = default;
    // The buffer's memory, or null. Every map needs one unmap.
    virtual void* map(uint32_t subresource = 0, const RenderRange* readRange = nullptr) = 0;
    virtual void unmap(uint32_t subresource = 0, const RenderRange* writtenRange = nullptr) = 0;
    virtual std::unique_ptr<RenderBufferFormattedView> create_buffer_formatted_view(RenderFormat format) = 0;
    virtual void set_name(const std::string& name) = 0;
    virtual uint64_t get_device_address() const = 0;
};

class RenderTexture {
public:
    virtual ~RenderTexture() = default;
    virtual std::unique_ptr<RenderTextureView> create_texture_view(const RenderTextureViewDesc& desc) = 0;
    virtual void set_name(const std::string& name) = 0;
};

class RenderPool {
public:
    virtual ~RenderPool() = default;
    virtual std::unique_ptr<RenderBuffer> create_buffer(const RenderBufferDesc& desc) = 0;
    virtual std::unique_ptr<RenderTexture> create_texture(const RenderTextureDesc& desc) = 0;
};

// Descriptor indices are those DescriptorSetComposer returned for a range plus the
// element's position within the range. A null resource writes nothing.
class RenderDescriptorSet {
public:
    virtual ~RenderDescriptorSet() = default;
    virtual void set_buffer(uint32_t descriptorIndex, const RenderBuffer* buffer, uint64_t bufferSize = 0,
                            const RenderBufferStructuredView* structuredView = nullptr,
                            const RenderBufferFormattedView* formattedView = nullptr) = 0;
    virtual void set_texture(uint32_t descriptorIndex, const RenderTexture* texture, RenderTextureLayout textureLayout,
                             const RenderTextureView* textureView = nullptr) = 0;
    virtual void set_sampler(uint32_t descriptorIndex, const RenderSampler* sampler) = 0;
    virtual void set_acceleration_structure(uint32_t descriptorIndex,
                                            const RenderAccelerationStructure* accelerationStructure) = 0;
};

class RenderQueryPool {
public:
    virtual ~RenderQueryPool() = default;
    // Reads the results of all queries back from the GPU.
    virtual void query_results() = 0;
    // The results of the last query_results, in nanoseconds.
    virtual const uint64_t* get_results() const = 0;
    virtual uint32_t get_count() const = 0;
};

class RenderFramebuffer {
public:
    virtual ~RenderFramebuffer() = default;
    virtual uint32_t get_width() const = 0;
    virtual uint32_t get_height() const = 0;
};

class RenderPipeline {
public:
    virtual ~RenderPipeline() = default;
    virtual void set_name(const std::string& name) = 0;
    // For a ray-tracing pipeline the index of the named program; 0 for other pipelines.
    virtual RenderPipelineProgram get_program(const std::string& name) const = 0;
};

class RenderShader {
public:
    virtual ~RenderShader() = default;
    virtual void shader_reserved() = 0;
};

// Recording: begin resets the list, commands are recorded in call order, end
// closes it. A closed list is submitted with execute_command_lists and may be
// begun again only after the fence of that submission was waited for.
class RenderCommandList {
public:
    virtual ~RenderCommandList() = default;
    virtual void begin() = 0;
    virtual void end() = 0;
    virtual void barriers(RenderBarrierStages stages, const RenderBufferBarrier* bufferBarriers,
                          uint32_t bufferBarriersCount, const RenderTextureBarrier* textureBarriers,
                          uint32_t textureBarriersCount) = 0;
    virtual void dispatch(uint32_t threadGroupCountX, uint32_t threadGroupCountY, uint32_t threadGroupCountZ) = 0;
    virtual void trace_rays(uint32_t width, uint32_t height, uint32_t depth, RenderBufferReference shaderBindingTable,
                            const RenderShaderBindingGroupsInfo& groups) = 0;
    virtual void draw_instanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertexLocation,
                                uint32_t startInstanceLocation) = 0;
    virtual void draw_indexed_instanced(uint32_t indexCountPerInstance, uint32_t instanceCount, uint32_t startIndexLocation,
                                        int32_t baseVertexLocation, uint32_t startInstanceLocation) = 0;
    virtual void set_pipeline(const RenderPipeline* pipeline) = 0;
    virtual void set_compute_pipeline_layout(const RenderPipelineLayout* pipelineLayout) = 0;
    virtual void set_compute_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset = 0,
                                            uint32_t size = 0) = 0;
    virtual void set_compute_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) = 0;
    virtual void set_graphics_pipeline_layout(const RenderPipelineLayout* pipelineLayout) = 0;
    virtual void set_graphics_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset = 0,
                                             uint32_t size = 0) = 0;
    virtual void set_graphics_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) = 0;
    virtual void set_graphics_root_descriptor(RenderBufferReference bufferReference, uint32_t rootDescriptorIndex) = 0;
    virtual void set_raytracing_pipeline_layout(const RenderPipelineLayout* pipelineLayout) = 0;
    virtual void set_raytracing_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset = 0,
                                               uint32_t size = 0) = 0;
    virtual void set_raytracing_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) = 0;
    virtual void set_index_buffer(const RenderIndexBufferView* view) = 0;
    virtual void set_vertex_buffers(uint32_t startSlot, const RenderVertexBufferView* views, uint32_t viewCount,
                                    const RenderInputSlot* inputSlots) = 0;
    virtual void set_viewports(const RenderViewport* viewports, uint32_t count = 1) = 0;
    virtual void set_scissors(const RenderRect* scissorRects, uint32_t count = 1) = 0;
    virtual void set_framebuffer(const RenderFramebuffer* framebuffer) = 0;
    virtual void set_depth_bias(float depthBias, float depthBiasClamp, float slopeScaledDepthBias) = 0;
    virtual void clear_color(uint32_t attachmentIndex, RenderColor colorValue, const RenderRect* clearRects = nullptr,
                             uint32_t clearRectsCount = 0) = 0;
    virtual void clear_depth(bool clearDepth, bool clearStencil, float depthValue, uint32_t stencilValue,
                             const RenderRect* clearRects = nullptr, uint32_t clearRectsCount = 0) = 0;
    virtual void copy_buffer_region(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer, uint64_t size) = 0;
    virtual void copy_texture_region(const RenderTextureCopyLocation& dstLocation,
                                     const RenderTextureCopyLocation& srcLocation, uint32_t dstX = 0, uint32_t dstY = 0,
                                     uint32_t dstZ = 0, const RenderBox* srcBox = nullptr) = 0;
    virtual void copy_buffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) = 0;
    virtual void copy_texture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) = 0;
    virtual void resolve_texture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) = 0;
    virtual void resolve_texture_region(const RenderTexture* dstTexture, uint32_t dstX, uint32_t dstY,
                                        const RenderTexture* srcTexture, const RenderRect* srcRect,
                                        RenderResolveMode resolveMode) = 0;
    virtual void build_bottom_level_as(const RenderAccelerationStructure* dstAccelerationStructure,
                                       RenderBufferReference scratchBuffer,
                                       const RenderBottomLevelASBuildInfo& buildInfo) = 0;
    virtual void build_top_level_as(const RenderAccelerationStructure* dstAccelerationStructure,
                                    RenderBufferReference scratchBuffer, RenderBufferReference instancesBuffer,
                                    const RenderTopLevelASBuildInfo& buildInfo) = 0;
    virtual void discard_texture(const RenderTexture* texture) = 0;
    virtual void reset_query_pool(const RenderQueryPool* queryPool, uint32_t queryFirstIndex, uint32_t queryCount) = 0;
    virtual void write_timestamp(const RenderQueryPool* queryPool, uint32_t queryIndex) = 0;
};

class RenderSwapChain {
public:
    virtual ~RenderSwapChain() = default;
    // True when the texture was queued for display.
    virtual bool present(uint32_t textureIndex, RenderCommandSemaphore** waitSemaphores, uint32_t waitSemaphoreCount) = 0;
    // Blocks until the display has caught up to within the frame latency.
    virtual void wait_for_present() = 0;
    // Recreates the textures at the window's current size; false when the window
    // has no area or the API failed.
    virtual bool resize() = 0;
    virtual bool needs_resize() const = 0;
    virtual void set_vsync_enabled(bool vsyncEnabled) = 0;
    virtual bool is_vsync_enabled() const = 0;
    virtual uint32_t get_width() const = 0;
    virtual uint32_t get_height() const = 0;
    virtual RenderTexture* get_texture(uint32_t textureIndex) = 0;
    virtual uint32_t get_texture_count() const = 0;
    // True when a texture index was written.
    virtual bool acquire_texture(RenderCommandSemaphore* signalSemaphore, uint32_t* textureIndex) = 0;
    virtual RenderWindow get_window() const = 0;
    virtual bool is_empty() const = 0;
    // Display refresh rate in Hz, 0 when unknown.
    virtual uint32_t get_refresh_rate() const = 0;
};

class RenderCommandQueue {
public:
    virtual ~RenderCommandQueue() = default;
    virtual std::unique_ptr<RenderCommandList> create_command_list() = 0;
    // Null when the window cannot be presented to (the reason is printed).
    virtual std::unique_ptr<RenderSwapChain> create_swap_chain(const RenderSwapChainDesc& desc) = 0;
    // Submits the lists in order after the waits; signals the semaphores, then the fence.
    virtual void execute_command_lists(const RenderCommandList* const* commandLists, uint32_t commandListCount,
                                       RenderCommandSemaphore* const* waitSemaphores = nullptr,
                                       uint32_t waitSemaphoreCount = 0,
                                       RenderCommandSemaphore* const* signalSemaphores = nullptr,
                                       uint32_t signalSemaphoreCount = 0, RenderCommandFence* signalFence = nullptr) = 0;
    // Blocks until the fence is signalled and leaves it ready for the next submission.
    virtual void wait_for_command_fence(RenderCommandFence* fence) = 0;
};

class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    virtual std::unique_ptr<RenderDescriptorSet> create_descriptor_set(const RenderDescriptorSetDesc& desc) = 0;
    // The bytecode must be of the interface's shader format.
    virtual std::unique_ptr<RenderShader> create_shader(const void* data, uint64_t size, const char* entryPointName,
                                                        RenderShaderFormat format) = 0;
    virtual std::unique_ptr<RenderSampler> create_sampler(const RenderSamplerDesc& desc) = 0;
    virtual std::unique_ptr<RenderPipeline> create_compute_pipeline(const RenderComputePipelineDesc& desc) = 0;
    virtual std::unique_ptr<RenderPipeline> create_graphics_pipeline(const RenderGraphicsPipelineDesc& desc) = 0;
    virtual std::unique_ptr<RenderPipeline> create_raytracing_pipeline(const RenderRaytracingPipelineDesc& desc,
                                                                       const RenderPipeline* previousPipeline) = 0;
    virtual std::unique_ptr<RenderCommandQueue> create_command_queue(RenderCommandListType type) = 0;
    virtual std::unique_ptr<RenderBuffer> create_buffer(const RenderBufferDesc& desc) = 0;
    virtual std::unique_ptr<RenderTexture> create_texture(const RenderTextureDesc& desc) = 0;
    virtual std::unique_ptr<RenderAccelerationStructure> create_acceleration_structure(
        const RenderAccelerationStructureDesc& desc) = 0;
    virtual std::unique_ptr<RenderPool> create_pool(const RenderPoolDesc& desc) = 0;
    virtual std::unique_ptr<RenderPipelineLayout> create_pipeline_layout(const RenderPipelineLayoutDesc& desc) = 0;
    // Created unsignalled.
    virtual std::unique_ptr<RenderCommandFence> create_command_fence() = 0;
    virtual std::unique_ptr<RenderCommandSemaphore> create_command_semaphore() = 0;
    virtual std::unique_ptr<RenderFramebuffer> create_framebuffer(const RenderFramebufferDesc& desc) = 0;
    // A pool of timestamp queries.
    virtual std::unique_ptr<RenderQueryPool> create_query_pool(uint32_t queryCount) = 0;
    virtual void set_bottom_level_as_build_info(RenderBottomLevelASBuildInfo& buildInfo,
                                                const RenderBottomLevelASMesh* meshes, uint32_t meshCount,
                                                bool preferFastBuild, bool preferFastTrace) = 0;
    virtual void set_top_level_as_build_info(RenderTopLevelASBuildInfo& buildInfo, const RenderTopLevelASInstance* instances,
                                             uint32_t instanceCount, bool preferFastBuild, bool preferFastTrace) = 0;
    // `descriptorSets` holds one set (or null) per descriptor set of the pipeline's layout.
    virtual void set_shader_binding_table_info(RenderShaderBindingTableInfo& tableInfo,
                                               const RenderShaderBindingGroups& groups, const RenderPipeline* pipeline,
                                               RenderDescriptorSet** descriptorSets) = 0;
    virtual const RenderDeviceCapabilities& get_capabilities() const = 0;
    virtual const RenderDeviceDescription& get_description() const = 0;
    // Sample counts render targets of this format support: bit n set means 2^n samples.
    virtual uint32_t get_format_query(RenderFormat format) const = 0;
    virtual uint64_t query_reserved_a() const = 0;
    virtual uint64_t query_reserved_b() const = 0;
};

class RenderInterface {
public:
    virtual ~RenderInterface() = default;
    // Null when no usable device was created. A device named exactly
    // `preferredDeviceName` is taken; otherwise the back end's best one.
    virtual std::unique_ptr<RenderDevice> create_device(const std::string& preferredDeviceName) = 0;
    virtual const std::vector<std::string>& get_device_names() const = 0;
    virtual const RenderInterfaceCapabilities& get_capabilities() const = 0;
};

// Null when no Vulkan instance could be created.
std::unique_ptr<RenderInterface> create_vulkan_interface();

// D3D12 does not exist on this platform: always null, so callers fall back to Vulkan.
std::unique_ptr<RenderInterface> create_d3d12_interface();

}  // namespace vorne
