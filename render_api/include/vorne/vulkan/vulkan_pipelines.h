#pragma once
// Shaders, pipeline layouts and pipelines of the Vulkan back end. Pipelines and
// layouts may be created on several threads at once: every scratch array used
// while creating them belongs to the calling thread.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vorne/render_interface.h"
#include "vorne/vulkan/vulkan_common.h"

namespace vorne {

class VulkanDevice;
class VulkanDescriptorSetLayout;

class VulkanShader : public RenderShader {
public:
    VulkanShader(VulkanDevice* device, const void* data, uint64_t size, const char* entryPointName,
                 RenderShaderFormat format);
    ~VulkanShader() override;

    void shader_reserved() override;

    // The entry point handed to pipelines: the given name, or "main" when the
    // shader was created without one.
    const char* entry_point() const;

    VkShaderModule handle = VK_NULL_HANDLE;
    std::string entryPoint;
    VulkanDevice* device = nullptr;
    RenderShaderFormat format = RenderShaderFormat::UNKNOWN;
};

class VulkanPipelineLayout : public RenderPipelineLayout {
public:
    VulkanPipelineLayout(VulkanDevice* device, const RenderPipelineLayoutDesc& desc);
    ~VulkanPipelineLayout() override;

    VkPipelineLayout handle = VK_NULL_HANDLE;
    std::vector<VkPushConstantRange> pushRanges;
    std::vector<std::unique_ptr<VulkanDescriptorSetLayout>> setLayouts;
    VulkanDevice* device = nullptr;
};

// The middle base of the three pipeline kinds.
class VulkanPipeline : public RenderPipeline {
public:
    enum Type : uint32_t { COMPUTE = 1, GRAPHICS = 2, RAYTRACING = 3 };

    VulkanPipeline(VulkanDevice* device, Type type);
    ~VulkanPipeline() override;

    void set_name(const std::string& name) override;
    RenderPipelineProgram get_program(const std::string& name) const override;

    VulkanDevice* device = nullptr;
    uint32_t type = 0;
    VkPipeline handle = VK_NULL_HANDLE;
};

class VulkanComputePipeline : public VulkanPipeline {
public:
    VulkanComputePipeline(VulkanDevice* device, const RenderComputePipelineDesc& desc);
};

class VulkanGraphicsPipeline : public VulkanPipeline {
public:
    VulkanGraphicsPipeline(VulkanDevice* device, const RenderGraphicsPipelineDesc& desc);
    ~VulkanGraphicsPipeline() override;

    // A single-subpass render pass that loads and stores attachments of these
    // formats; null (after printing the failure) when it cannot be made.
    static VkRenderPass create_render_pass(VulkanDevice* device, const VkFormat* colorFormats, uint32_t colorFormatsCount,
                                           VkFormat depthFormat, uint32_t sampleCount);

    VkRenderPass compatiblePass = VK_NULL_HANDLE;
};

class VulkanRaytracingPipeline : public VulkanPipeline {
public:
    VulkanRaytracingPipeline(VulkanDevice* device, const RenderRaytracingPipelineDesc& desc);

    // The shader-group index of a program; UINT32_MAX for a name the pipeline does
    // not know, which binding tables leave empty.
    RenderPipelineProgram get_program(const std::string& name) const override;

    std::unordered_map<std::string, uint32_t> programIndices;
    uint32_t groupCount = 0;
    uint32_t setLayoutCount = 0;
};

// The stage index registered for a name; VK_SHADER_UNUSED_KHR for a null or
// unknown name.
uint32_t find_stage_index(const std::unordered_map<std::string, uint32_t>& stageIndices, const char* name);

}  // namespace vorne
