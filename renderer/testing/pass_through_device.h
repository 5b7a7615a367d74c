#pragma once
// A render device that forwards every call to a real one and keeps what the
// creation calls were given, so that tests can check the descriptions a part
// passed to the device.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vorne/render_interface.h"

namespace Vexa::test {

class PassThroughDevice final : public vorne::RenderDevice {
public:
    struct GraphicsPipeline {
        const vorne::RenderPipeline* pipeline;
        const vorne::RenderPipelineLayout* layout;
        vorne::RenderFormat colorFormat;
        vorne::RenderFormat depthFormat;
        uint32_t sampleCount;
        bool blend;
        bool depthWrite;
    };

    explicit PassThroughDevice(vorne::RenderDevice& device) : capabilities(device.get_capabilities()), device_(device) {}

    // The record of the graphics pipeline the device returned as `pipeline`, or null.
    const GraphicsPipeline* findGraphics(const vorne::RenderPipeline* pipeline) const;

    // What the device reports it can do: the real device's unless a test changes it.
    vorne::RenderDeviceCapabilities capabilities;
    std::vector<vorne::RenderSamplerDesc> samplers;
    std::vector<GraphicsPipeline> graphicsPipelines;
    std::vector<std::string> shaderEntries;
    uint32_t computePipelines = 0;

    std::unique_ptr<vorne::RenderDescriptorSet> create_descriptor_set(const vorne::RenderDescriptorSetDesc& desc) override;
    std::unique_ptr<vorne::RenderShader> create_shader(const void* data, uint64_t size, const char* entryPointName,
                                                       vorne::RenderShaderFormat format) override;
    std::unique_ptr<vorne::RenderSampler> create_sampler(const vorne::RenderSamplerDesc& desc) override;
    std::unique_ptr<vorne::RenderPipeline> create_compute_pipeline(const vorne::RenderComputePipelineDesc& desc) override;
    std::unique_ptr<vorne::RenderPipeline> create_graphics_pipeline(const vorne::RenderGraphicsPipelineDesc& desc) override;
    std::unique_ptr<vorne::RenderPipeline> create_raytracing_pipeline(const vorne::RenderRaytracingPipelineDesc& desc,
                                                                      const vorne::RenderPipeline* previous) override;
    std::unique_ptr<vorne::RenderCommandQueue> create_command_queue(vorne::RenderCommandListType type) override;
    std::unique_ptr<vorne::RenderBuffer> create_buffer(const vorne::RenderBufferDesc& desc) override;
    std::unique_ptr<vorne::RenderTexture> create_texture(const vorne::RenderTextureDesc& desc) override;
    std::unique_ptr<vorne::RenderAccelerationStructure> create_acceleration_structure(
        const vorne::RenderAccelerationStructureDesc& desc) override;
    std::unique_ptr<vorne::RenderPool> create_pool(const vorne::RenderPoolDesc& desc) override;
    std::unique_ptr<vorne::RenderPipelineLayout> create_pipeline_layout(
        const vorne::RenderPipelineLayoutDesc& desc) override;
    std::unique_ptr<vorne::RenderCommandFence> create_command_fence() override;
    std::unique_ptr<vorne::RenderCommandSemaphore> create_command_semaphore() override;
    std::unique_ptr<vorne::RenderFramebuffer> create_framebuffer(const vorne::RenderFramebufferDesc& desc) override;
    std::unique_ptr<vorne::RenderQueryPool> create_query_pool(uint32_t queryCount) override;
    void set_bottom_level_as_build_info(vorne::RenderBottomLevelASBuildInfo& buildInfo,
                                        const vorne::RenderBottomLevelASMesh* meshes, uint32_t meshCount,
                                        bool preferFastBuild, bool preferFastTrace) override;
    void set_top_level_as_build_info(vorne::RenderTopLevelASBuildInfo& buildInfo,
                                     const vorne::RenderTopLevelASInstance* instances, uint32_t instanceCount,
                                     bool preferFastBuild, bool preferFastTrace) override;
    void set_shader_binding_table_info(vorne::RenderShaderBindingTableInfo& tableInfo,
                                       const vorne::RenderShaderBindingGroups& groups, const vorne::RenderPipeline* pipeline,
                                       vorne::RenderDescriptorSet** descriptorSets) override;
    const vorne::RenderDeviceCapabilities& get_capabilities() const override;
    const vorne::RenderDeviceDescription& get_description() const override;
    uint32_t get_format_query(vorne::RenderFormat format) const override;
    uint64_t query_reserved_a() const override;
    uint64_t query_reserved_b() const override;

private:
    vorne::RenderDevice& device_;
    mutable std::mutex mutex_;
};

}  // namespace Vexa::test
