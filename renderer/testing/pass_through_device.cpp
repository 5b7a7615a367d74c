#include "pass_through_device.h"

namespace Vexa::test {

using namespace vorne;

const PassThroughDevice::GraphicsPipeline* PassThroughDevice::findGraphics(const RenderPipeline* pipeline) const {
    std::lock_guard lock(mutex_);
    // A destroyed pipeline's address can come back for a new one: the newest
    // record with the address is the live pipeline's.
    for (auto record = graphicsPipelines.rbegin(); record != graphicsPipelines.rend(); ++record) {
        if (record->pipeline == pipeline) return &*record;
    }
    return nullptr;
}

std::unique_ptr<RenderDescriptorSet> PassThroughDevice::create_descriptor_set(const RenderDescriptorSetDesc& desc) {
    return device_.create_descriptor_set(desc);
}

std::unique_ptr<RenderShader> PassThroughDevice::create_shader(const void* data, uint64_t size, const char* entryPointName,
                                                               RenderShaderFormat format) {
    {
        std::lock_guard lock(mutex_);
        shaderEntries.emplace_back(entryPointName);
    }
    return device_.create_shader(data, size, entryPointName, format);
}

std::unique_ptr<RenderSampler> PassThroughDevice::create_sampler(const RenderSamplerDesc& desc) {
    {
        std::lock_guard lock(mutex_);
        samplers.push_back(desc);
    }
    return device_.create_sampler(desc);
}

std::unique_ptr<RenderPipeline> PassThroughDevice::create_compute_pipeline(const RenderComputePipelineDesc& desc) {
    {
        std::lock_guard lock(mutex_);
        computePipelines++;
    }
    return device_.create_compute_pipeline(desc);
}

std::unique_ptr<RenderPipeline> PassThroughDevice::create_graphics_pipeline(const RenderGraphicsPipelineDesc& desc) {
    std::unique_ptr<RenderPipeline> pipeline = device_.create_graphics_pipeline(desc);
    std::lock_guard lock(mutex_);
    graphicsPipelines.push_back({pipeline.get(), desc.pipelineLayout, desc.renderTargetFormat[0], desc.depthTargetFormat,
                                 desc.multisampling.sampleCount, desc.renderTargetBlend[0].blendEnabled,
                                 desc.depthWriteEnabled});
    return pipeline;
}

std::unique_ptr<RenderPipeline> PassThroughDevice::create_raytracing_pipeline(const RenderRaytracingPipelineDesc& desc,
                                                                              const RenderPipeline* previous) {
    return device_.create_raytracing_pipeline(desc, previous);
}

std::unique_ptr<RenderCommandQueue> PassThroughDevice::create_command_queue(RenderCommandListType type) {
    return device_.create_command_queue(type);
}

std::unique_ptr<RenderBuffer> PassThroughDevice::create_buffer(const RenderBufferDesc& desc) {
    return device_.create_buffer(desc);
}

std::unique_ptr<RenderTexture> PassThroughDevice::create_texture(const RenderTextureDesc& desc) {
    return device_.create_texture(desc);
}

std::unique_ptr<RenderAccelerationStructure> PassThroughDevice::create_acceleration_structure(
    const RenderAccelerationStructureDesc& desc) {
    return device_.create_acceleration_structure(desc);
}

std::unique_ptr<RenderPool> PassThroughDevice::create_pool(const RenderPoolDesc& desc) { return device_.create_pool(desc); }

std::unique_ptr<RenderPipelineLayout> PassThroughDevice::create_pipeline_layout(const RenderPipelineLayoutDesc& desc) {
    return device_.create_pipeline_layout(desc);
}

std::unique_ptr<RenderCommandFence> PassThroughDevice::create_command_fence() { return device_.create_command_fence(); }

std::unique_ptr<RenderCommandSemaphore> PassThroughDevice::create_command_semaphore() {
    return device_.create_command_semaphore();
}

std::unique_ptr<RenderFramebuffer> PassThroughDevice::create_framebuffer(const RenderFramebufferDesc& desc) {
    return device_.create_framebuffer(desc);
}

std::unique_ptr<RenderQueryPool> PassThroughDevice::create_query_pool(uint32_t queryCount) {
    return device_.create_query_pool(queryCount);
}

void PassThroughDevice::set_bottom_level_as_build_info(RenderBottomLevelASBuildInfo& buildInfo,
                                                       const RenderBottomLevelASMesh* meshes, uint32_t meshCount,
                                                       bool preferFastBuild, bool preferFastTrace) {
    device_.set_bottom_level_as_build_info(buildInfo, meshes, meshCount, preferFastBuild, preferFastTrace);
}

void PassThroughDevice::set_top_level_as_build_info(RenderTopLevelASBuildInfo& buildInfo,
                                                    const RenderTopLevelASInstance* instances, uint32_t instanceCount,
                                                    bool preferFastBuild, bool preferFastTrace) {
    device_.set_top_level_as_build_info(buildInfo, instances, instanceCount, preferFastBuild, preferFastTrace);
}

void PassThroughDevice::set_shader_binding_table_info(RenderShaderBindingTableInfo& tableInfo,
                                                      const RenderShaderBindingGroups& groups,
                                                      const RenderPipeline* pipeline, RenderDescriptorSet** descriptorSets) {
    device_.set_shader_binding_table_info(tableInfo, groups, pipeline, descriptorSets);
}

const RenderDeviceCapabilities& PassThroughDevice::get_capabilities() const { return capabilities; }
const RenderDeviceDescription& PassThroughDevice::get_description() const { return device_.get_description(); }
uint32_t PassThroughDevice::get_format_query(RenderFormat format) const { return device_.get_format_query(format); }
uint64_t PassThroughDevice::query_reserved_a() const { return device_.query_reserved_a(); }
uint64_t PassThroughDevice::query_reserved_b() const { return device_.query_reserved_b(); }

}  // namespace Vexa::test
