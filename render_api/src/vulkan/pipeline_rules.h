#pragma once
// How pipeline descriptions become Vulkan pipeline state, as pure functions.
#include <string>
#include <unordered_map>
#include <vector>

#include <volk.h>

#include "vorne/render_descriptions.h"

namespace vorne {

VkShaderStageFlags to_vk_shader_stages(RenderShaderStageFlags stages);
VkPrimitiveTopology to_vk_topology(RenderPrimitiveTopology topology);
bool topology_restarts(RenderPrimitiveTopology topology);
VkBlendFactor to_vk_blend_factor(RenderBlend blend);
VkBlendOp to_vk_blend_op(RenderBlendOperation operation);
VkLogicOp to_vk_logic_op(RenderLogicOperation operation);
VkStencilOp to_vk_stencil_op(RenderStencilOp operation);

// Viewports and scissors of a graphics pipeline: one per render target, or one for
// a depth-only pipeline.
uint32_t graphics_viewport_count(const RenderGraphicsPipelineDesc& desc);

VkPipelineRasterizationStateCreateInfo graphics_rasterization_state(const RenderGraphicsPipelineDesc& desc);
VkPipelineDepthStencilStateCreateInfo graphics_depth_stencil_state(const RenderGraphicsPipelineDesc& desc);
VkPipelineColorBlendAttachmentState graphics_blend_attachment(const RenderBlendDesc& desc);

// Viewport and scissor always; depth bias when it is set while recording.
void graphics_dynamic_states(const RenderGraphicsPipelineDesc& desc, std::vector<VkDynamicState>& states);

// A sample position in 1/16 pixel units (-8 to 7) placed in the device's range.
VkSampleLocationEXT sample_location(const RenderSampleLocation& location, float rangeMin, float rangeMax);

// The stages and shader groups of a ray-tracing pipeline, with the names that
// address them. Ray-generation and miss symbols get general groups; hit groups
// refer to their stages by name.
struct RaytracingStage {
    VkShaderStageFlagBits stage;
    const RenderShader* shader;
    const char* importName;
    const RenderRaytracingPipelineLibrarySymbol* symbol;
};

struct RaytracingLayout {
    std::vector<RaytracingStage> stages;
    std::vector<VkRayTracingShaderGroupCreateInfoKHR> groups;
    std::unordered_map<std::string, uint32_t> programIndices;
    std::unordered_map<std::string, uint32_t> stageIndices;
};

void build_raytracing_layout(const RenderRaytracingPipelineDesc& desc, RaytracingLayout& layout);

}  // namespace vorne
