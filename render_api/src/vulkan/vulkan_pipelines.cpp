#include "vorne/vulkan/vulkan_pipelines.h"

#include <cmath>

#include "pipeline_rules.h"
#include "resource_rules.h"
#include "vorne/vulkan/vulkan_descriptors.h"
#include "vorne/vulkan/vulkan_device.h"
#include "vulkan_report.h"

namespace vorne {

// Translations.

VkShaderStageFlags to_vk_shader_stages(RenderShaderStageFlags stages) {
    struct Pair {
        RenderShaderStageFlags from;
        VkShaderStageFlags to;
    };
    static const Pair kPairs[] = {
        {RenderShaderStageFlags::VERTEX, VK_SHADER_STAGE_VERTEX_BIT},
        {RenderShaderStageFlags::GEOMETRY, VK_SHADER_STAGE_GEOMETRY_BIT},
        {RenderShaderStageFlags::PIXEL, VK_SHADER_STAGE_FRAGMENT_BIT},
        {RenderShaderStageFlags::COMPUTE, VK_SHADER_STAGE_COMPUTE_BIT},
        {RenderShaderStageFlags::RAYGEN, VK_SHADER_STAGE_RAYGEN_BIT_KHR},
        {RenderShaderStageFlags::ANY_HIT, VK_SHADER_STAGE_ANY_HIT_BIT_KHR},
        {RenderShaderStageFlags::CLOSEST_HIT, VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR},
        {RenderShaderStageFlags::MISS, VK_SHADER_STAGE_MISS_BIT_KHR},
        {RenderShaderStageFlags::CALLABLE, VK_SHADER_STAGE_CALLABLE_BIT_KHR},
    };
    VkShaderStageFlags flags = 0;
    for (const Pair& pair : kPairs) {
        if (any(stages & pair.from)) {
            flags |= pair.to;
        }
    }
    return flags;
}

VkPrimitiveTopology to_vk_topology(RenderPrimitiveTopology topology) {
    switch (topology) {
    case RenderPrimitiveTopology::POINT_LIST: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    case RenderPrimitiveTopology::LINE_LIST: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    case RenderPrimitiveTopology::LINE_STRIP: return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
    case RenderPrimitiveTopology::TRIANGLE_LIST: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    case RenderPrimitiveTopology::TRIANGLE_STRIP: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    case RenderPrimitiveTopology::TRIANGLE_FAN: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_FAN;
    default: return VK_PRIMITIVE_TOPOLOGY_MAX_ENUM;
    }
}

bool topology_restarts(RenderPrimitiveTopology topology) {
    return topology == RenderPrimitiveTopology::LINE_STRIP || topology == RenderPrimitiveTopology::TRIANGLE_STRIP;
}

VkBlendFactor to_vk_blend_factor(RenderBlend blend) {
    switch (blend) {
    case RenderBlend::ZERO: return VK_BLEND_FACTOR_ZERO;
    case RenderBlend::ONE: return VK_BLEND_FACTOR_ONE;
    case RenderBlend::SRC_COLOR: return VK_BLEND_FACTOR_SRC_COLOR;
    case RenderBlend::INV_SRC_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case RenderBlend::SRC_ALPHA: return VK_BLEND_FACTOR_SRC_ALPHA;
    case RenderBlend::INV_SRC_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case RenderBlend::DEST_ALPHA: return VK_BLEND_FACTOR_DST_ALPHA;
    case RenderBlend::INV_DEST_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case RenderBlend::DEST_COLOR: return VK_BLEND_FACTOR_DST_COLOR;
    case RenderBlend::INV_DEST_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case RenderBlend::SRC_ALPHA_SAT: return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
    case RenderBlend::BLEND_FACTOR: return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case RenderBlend::INV_BLEND_FACTOR: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
    case RenderBlend::SRC1_COLOR: return VK_BLEND_FACTOR_SRC1_COLOR;
    case RenderBlend::INV_SRC1_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_SRC1_COLOR;
    case RenderBlend::SRC1_ALPHA: return VK_BLEND_FACTOR_SRC1_ALPHA;
    case RenderBlend::INV_SRC1_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA;
    default: return VK_BLEND_FACTOR_MAX_ENUM;
    }
}

VkBlendOp to_vk_blend_op(RenderBlendOperation operation) {
    switch (operation) {
    case RenderBlendOperation::ADD: return VK_BLEND_OP_ADD;
    case RenderBlendOperation::SUBTRACT: return VK_BLEND_OP_SUBTRACT;
    case RenderBlendOperation::REV_SUBTRACT: return VK_BLEND_OP_REVERSE_SUBTRACT;
    case RenderBlendOperation::MIN: return VK_BLEND_OP_MIN;
    case RenderBlendOperation::MAX: return VK_BLEND_OP_MAX;
    default: return VK_BLEND_OP_MAX_ENUM;
    }
}

VkLogicOp to_vk_logic_op(RenderLogicOperation operation) {
    static const VkLogicOp kOps[] = {
        VK_LOGIC_OP_CLEAR,       VK_LOGIC_OP_SET,          VK_LOGIC_OP_COPY,       VK_LOGIC_OP_COPY_INVERTED,
        VK_LOGIC_OP_NO_OP,       VK_LOGIC_OP_INVERT,       VK_LOGIC_OP_AND,        VK_LOGIC_OP_NAND,
        VK_LOGIC_OP_OR,          VK_LOGIC_OP_NOR,          VK_LOGIC_OP_XOR,        VK_LOGIC_OP_EQUIVALENT,
        VK_LOGIC_OP_AND_REVERSE, VK_LOGIC_OP_AND_INVERTED, VK_LOGIC_OP_OR_REVERSE, VK_LOGIC_OP_OR_INVERTED,
    };
    const uint32_t value = static_cast<uint32_t>(operation);
    return (value >= 1 && value <= 16) ? kOps[value - 1] : VK_LOGIC_OP_MAX_ENUM;
}

VkStencilOp to_vk_stencil_op(RenderStencilOp operation) {
    const uint32_t value = static_cast<uint32_t>(operation);
    return (value >= 1 && value <= 8) ? static_cast<VkStencilOp>(value - 1) : VK_STENCIL_OP_MAX_ENUM;
}

uint32_t graphics_viewport_count(const RenderGraphicsPipelineDesc& desc) {
    if (desc.renderTargetCount > 0) {
        return desc.renderTargetCount;
    }
    return desc.depthTargetFormat != RenderFormat::UNKNOWN ? 1 : 0;
}

VkPipelineRasterizationStateCreateInfo graphics_rasterization_state(const RenderGraphicsPipelineDesc& desc) {
    VkPipelineRasterizationStateCreateInfo info = {VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    info.depthClampEnable = !desc.depthClipEnabled;
    info.rasterizerDiscardEnable = VK_FALSE;
    info.polygonMode = VK_POLYGON_MODE_FILL;
    switch (desc.cullMode) {
    case RenderCullMode::NONE: info.cullMode = VK_CULL_MODE_NONE; break;
    case RenderCullMode::FRONT: info.cullMode = VK_CULL_MODE_FRONT_BIT; break;
    case RenderCullMode::BACK: info.cullMode = VK_CULL_MODE_BACK_BIT; break;
    default: info.cullMode = VK_CULL_MODE_FLAG_BITS_MAX_ENUM; break;
    }
    info.frontFace =
        desc.frontFace == RenderFrontFace::COUNTER_CLOCKWISE ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
    info.lineWidth = 1.0f;
    if (desc.dynamicDepthBiasEnabled) {
        info.depthBiasEnable = VK_TRUE;
    } else if (desc.depthBias != 0 || desc.depthBiasClamp != 0.0f || desc.slopeScaledDepthBias != 0.0f) {
        // A NaN compares unequal to 0 and so also enables the bias.
        info.depthBiasEnable = VK_TRUE;
        info.depthBiasConstantFactor = static_cast<float>(desc.depthBias);
        info.depthBiasClamp = desc.depthBiasClamp;
        info.depthBiasSlopeFactor = desc.slopeScaledDepthBias;
    }
    return info;
}

VkPipelineDepthStencilStateCreateInfo graphics_depth_stencil_state(const RenderGraphicsPipelineDesc& desc) {
    VkPipelineDepthStencilStateCreateInfo info = {VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    info.depthTestEnable = desc.depthEnabled;
    info.depthWriteEnable = desc.depthWriteEnabled;
    info.depthCompareOp = to_vk_compare_op(desc.depthFunction);
    info.depthBoundsTestEnable = VK_FALSE;
    info.minDepthBounds = 0.0f;
    info.maxDepthBounds = 1.0f;
    info.stencilTestEnable = desc.stencilEnabled;
    auto face = [&](const RenderStencilOpDesc& op) {
        VkStencilOpState state = {};
        state.failOp = to_vk_stencil_op(op.failOp);
        state.passOp = to_vk_stencil_op(op.passOp);
        state.depthFailOp = to_vk_stencil_op(op.depthFailOp);
        state.compareOp = to_vk_compare_op(op.compareFunction);
        state.compareMask = desc.stencilReadMask;
        state.writeMask = desc.stencilWriteMask;
        state.reference = desc.stencilReference;
        return state;
    };
    info.front = face(desc.stencilFrontFace);
    info.back = face(desc.stencilBackFace);
    return info;
}

VkPipelineColorBlendAttachmentState graphics_blend_attachment(const RenderBlendDesc& desc) {
    VkPipelineColorBlendAttachmentState state = {};
    state.blendEnable = desc.blendEnabled;
    state.srcColorBlendFactor = to_vk_blend_factor(desc.srcBlend);
    state.dstColorBlendFactor = to_vk_blend_factor(desc.dstBlend);
    state.colorBlendOp = to_vk_blend_op(desc.blendOp);
    state.srcAlphaBlendFactor = to_vk_blend_factor(desc.srcBlendAlpha);
    state.dstAlphaBlendFactor = to_vk_blend_factor(desc.dstBlendAlpha);
    state.alphaBlendOp = to_vk_blend_op(desc.blendOpAlpha);
    state.colorWriteMask = static_cast<uint8_t>(desc.renderTargetWriteMask) & 0xF;
    return state;
}

void graphics_dynamic_states(const RenderGraphicsPipelineDesc& desc, std::vector<VkDynamicState>& states) {
    states.clear();
    states.push_back(VK_DYNAMIC_STATE_VIEWPORT);
    states.push_back(VK_DYNAMIC_STATE_SCISSOR);
    if (desc.dynamicDepthBiasEnabled) {
        states.push_back(VK_DYNAMIC_STATE_DEPTH_BIAS);
    }
}

VkSampleLocationEXT sample_location(const RenderSampleLocation& location, float rangeMin, float rangeMax) {
    VkSampleLocationEXT result;
    result.x = rangeMin + (location.x + 8) * (rangeMax - rangeMin) / 15.0f;
    result.y = rangeMin + (location.y + 8) * (rangeMax - rangeMin) / 15.0f;
    return result;
}

uint32_t find_stage_index(const std::unordered_map<std::string, uint32_t>& stageIndices, const char* name) {
    if (name == nullptr) {
        return VK_SHADER_UNUSED_KHR;
    }
    const auto it = stageIndices.find(name);
    return it != stageIndices.end() ? it->second : VK_SHADER_UNUSED_KHR;
}

void build_raytracing_layout(const RenderRaytracingPipelineDesc& desc, RaytracingLayout& layout) {
    layout.stages.clear();
    layout.groups.clear();
    layout.programIndices.clear();
    layout.stageIndices.clear();
    for (uint32_t l = 0; l < desc.librariesCount; l++) {
        const RenderRaytracingPipelineLibrary& library = desc.libraries[l];
        for (uint32_t s = 0; s < library.symbolsCount; s++) {
            const RenderRaytracingPipelineLibrarySymbol& symbol = library.symbols[s];
            const char* name = symbol.exportName != nullptr ? symbol.exportName : symbol.importName;
            const std::string key = name != nullptr ? name : "";
            const uint32_t stageIndex = static_cast<uint32_t>(layout.stages.size());
            if (symbol.type == RenderRaytracingPipelineLibrarySymbolType::RAYGEN ||
                symbol.type == RenderRaytracingPipelineLibrarySymbolType::MISS) {
                layout.programIndices[key] = static_cast<uint32_t>(layout.groups.size());
                VkRayTracingShaderGroupCreateInfoKHR group = {VK_STRUCTURE_TYPE_RAY_TRACING_SHADER_GROUP_CREATE_INFO_KHR};
                group.type = VK_RAY_TRACING_SHADER_GROUP_TYPE_GENERAL_KHR;
                group.generalShader = stageIndex;
                group.closestHitShader = VK_SHADER_UNUSED_KHR;
                group.anyHitShader = VK_SHADER_UNUSED_KHR;
                group.intersectionShader = VK_SHADER_UNUSED_KHR;
                layout.groups.push_back(group);
            }
            VkShaderStageFlagBits stage;
            switch (symbol.type) {
            case RenderRaytracingPipelineLibrarySymbolType::RAYGEN: stage = VK_SHADER_STAGE_RAYGEN_BIT_KHR; break;
            case RenderRaytracingPipelineLibrarySymbolType::MISS: stage = VK_SHADER_STAGE_MISS_BIT_KHR; break;
            case RenderRaytracingPipelineLibrarySymbolType::CLOSEST_HIT: stage = VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR; break;
            case RenderRaytracingPipelineLibrarySymbolType::ANY_HIT: stage = VK_SHADER_STAGE_ANY_HIT_BIT_KHR; break;
            case RenderRaytracingPipelineLibrarySymbolType::INTERSECTION:
                stage = VK_SHADER_STAGE_INTERSECTION_BIT_KHR;
                break;
            case RenderRaytracingPipelineLibrarySymbolType::CALLABLE: stage = VK_SHADER_STAGE_CALLABLE_BIT_KHR; break;
            default: stage = static_cast<VkShaderStageFlagBits>(0); break;
            }
            layout.stages.push_back({stage, library.shader, symbol.importName, &symbol});
            layout.stageIndices[key] = stageIndex;
        }
    }
    for (uint32_t h = 0; h < desc.hitGroupsCount; h++) {
        const RenderRaytracingPipelineHitGroup& hitGroup = desc.hitGroups[h];
        VkRayTracingShaderGroupCreateInfoKHR group = {VK_STRUCTURE_TYPE_RAY_TRACING_SHADER_GROUP_CREATE_INFO_KHR};
        group.type = VK_RAY_TRACING_SHADER_GROUP_TYPE_TRIANGLES_HIT_GROUP_KHR;
        group.generalShader = VK_SHADER_UNUSED_KHR;
        group.closestHitShader = find_stage_index(layout.stageIndices, hitGroup.closestHitName);
        group.anyHitShader = find_stage_index(layout.stageIndices, hitGroup.anyHitName);
        group.intersectionShader = find_stage_index(layout.stageIndices, hitGroup.intersectionName);
        layout.programIndices[hitGroup.hitGroupName != nullptr ? hitGroup.hitGroupName : ""] =
            static_cast<uint32_t>(layout.groups.size());
        layout.groups.push_back(group);
    }
}

namespace {

// Specialisation records of one stage: constant i is the u32 at offset 4 x i.
void build_specialization(const RenderSpecConstant* constants, uint32_t count,
                          std::vector<VkSpecializationMapEntry>& entries, std::vector<uint32_t>& data,
                          VkSpecializationInfo& info) {
    const size_t first = entries.size();
    for (uint32_t i = 0; i < count; i++) {
        entries.push_back({constants[i].index, 4 * i, 4});
        data.push_back(constants[i].value);
    }
    info.mapEntryCount = count;
    info.pMapEntries = entries.data() + first;
    info.dataSize = 4 * size_t(count);
    info.pData = data.data() + first;
}

const VulkanShader* shader_of(const RenderShader* shader) { return static_cast<const VulkanShader*>(shader); }

bool usable(const RenderShader* shader) { return shader != nullptr && shader_of(shader)->handle != VK_NULL_HANDLE; }

}  // namespace

// Shaders.

VulkanShader::VulkanShader(VulkanDevice* device, const void* data, uint64_t size, const char* entryPointName,
                           RenderShaderFormat format)
    : device(device), format(format) {
    if (entryPointName != nullptr) {
        entryPoint = entryPointName;
    }
    if (data == nullptr || size == 0 || size % 4 != 0) {
        // Not SPIR-V: it is a whole number of 32-bit words.
        report_failure("vkCreateShaderModule", VK_ERROR_INITIALIZATION_FAILED);
        return;
    }
    VkShaderModuleCreateInfo info = {VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    info.codeSize = size;
    info.pCode = static_cast<const uint32_t*>(data);
    const VkResult result = device->table.vkCreateShaderModule(device->vk, &info, nullptr, &handle);
    if (result != VK_SUCCESS) {
        report_failure("vkCreateShaderModule", result);
        handle = VK_NULL_HANDLE;
    }
}

VulkanShader::~VulkanShader() {
    if (handle != VK_NULL_HANDLE) {
        device->table.vkDestroyShaderModule(device->vk, handle, nullptr);
    }
}

void VulkanShader::shader_reserved() {}

const char* VulkanShader::entry_point() const { return entryPoint.empty() ? "main" : entryPoint.c_str(); }

// Pipeline layouts.

VulkanPipelineLayout::VulkanPipelineLayout(VulkanDevice* device, const RenderPipelineLayoutDesc& desc) : device(device) {
    thread_local std::vector<VkDescriptorSetLayout> setLayoutHandles;
    setLayoutHandles.clear();
    pushRanges.reserve(desc.pushConstantRangesCount);
    for (uint32_t i = 0; i < desc.pushConstantRangesCount; i++) {
        const RenderPushConstantRange& range = desc.pushConstantRanges[i];
        pushRanges.push_back({to_vk_shader_stages(range.stageFlags), range.offset, range.size});
    }
    bool setsValid = true;
    setLayouts.reserve(desc.descriptorSetDescsCount);
    for (uint32_t i = 0; i < desc.descriptorSetDescsCount; i++) {
        setLayouts.push_back(std::make_unique<VulkanDescriptorSetLayout>(device, desc.descriptorSetDescs[i]));
        setLayoutHandles.push_back(setLayouts.back()->vk);
        setsValid = setsValid && setLayouts.back()->vk != VK_NULL_HANDLE;
    }
    if (!setsValid) {
        // A set layout failed (and said so): there is nothing valid to build on.
        return;
    }
    VkPipelineLayoutCreateInfo info = {VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    info.setLayoutCount = static_cast<uint32_t>(setLayoutHandles.size());
    info.pSetLayouts = setLayoutHandles.empty() ? nullptr : setLayoutHandles.data();
    info.pushConstantRangeCount = static_cast<uint32_t>(pushRanges.size());
    info.pPushConstantRanges = pushRanges.empty() ? nullptr : pushRanges.data();
    const VkResult result = device->table.vkCreatePipelineLayout(device->vk, &info, nullptr, &handle);
    if (result != VK_SUCCESS) {
        report_failure("vkCreatePipelineLayout", result);
        handle = VK_NULL_HANDLE;
    }
}

VulkanPipelineLayout::~VulkanPipelineLayout() {
    if (handle != VK_NULL_HANDLE) {
        device->table.vkDestroyPipelineLayout(device->vk, handle, nullptr);
    }
    setLayouts.clear();
}

// Pipelines.

VulkanPipeline::VulkanPipeline(VulkanDevice* device, Type type) : device(device), type(type) {}

VulkanPipeline::~VulkanPipeline() {
    if (handle != VK_NULL_HANDLE) {
        device->table.vkDestroyPipeline(device->vk, handle, nullptr);
    }
}

void VulkanPipeline::set_name(const std::string&) {}

RenderPipelineProgram VulkanPipeline::get_program(const std::string&) const { return RenderPipelineProgram{0}; }

VulkanComputePipeline::VulkanComputePipeline(VulkanDevice* device, const RenderComputePipelineDesc& desc)
    : VulkanPipeline(device, COMPUTE) {
    const auto* layout = static_cast<const VulkanPipelineLayout*>(desc.pipelineLayout);
    if (!usable(desc.computeShader) || layout == nullptr || layout->handle == VK_NULL_HANDLE) {
        report_failure("vkCreateComputePipelines", VK_ERROR_INITIALIZATION_FAILED);
        return;
    }
    thread_local std::vector<VkSpecializationMapEntry> entries;
    thread_local std::vector<uint32_t> data;
    entries.clear();
    data.clear();
    entries.reserve(desc.specConstantsCount);
    data.reserve(desc.specConstantsCount);
    VkSpecializationInfo specialization = {};
    build_specialization(desc.specConstants, desc.specConstantsCount, entries, data, specialization);

    VkComputePipelineCreateInfo info = {VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    info.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    info.stage.module = shader_of(desc.computeShader)->handle;
    info.stage.pName = shader_of(desc.computeShader)->entry_point();
    info.stage.pSpecializationInfo = desc.specConstantsCount > 0 ? &specialization : nullptr;
    info.layout = layout->handle;
    info.basePipelineIndex = -1;
    const VkResult result = device->table.vkCreateComputePipelines(device->vk, VK_NULL_HANDLE, 1, &info, nullptr, &handle);
    if (result != VK_SUCCESS) {
        report_failure("vkCreateComputePipelines", result);
        handle = VK_NULL_HANDLE;
    }
}

VkRenderPass VulkanGraphicsPipeline::create_render_pass(VulkanDevice* device, const VkFormat* colorFormats,
                                                        uint32_t colorFormatsCount, VkFormat depthFormat,
                                                        uint32_t sampleCount) {
    thread_local std::vector<VkAttachmentDescription> attachments;
    thread_local std::vector<VkAttachmentReference> colorReferences;
    attachments.clear();
    colorReferences.clear();
    const auto samples = static_cast<VkSampleCountFlagBits>(sampleCount);
    for (uint32_t i = 0; i < colorFormatsCount; i++) {
        VkAttachmentDescription attachment = {};
        attachment.format = colorFormats[i];
        attachment.samples = samples;
        attachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        attachment.initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        attachment.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        attachments.push_back(attachment);
        colorReferences.push_back({i, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
    }
    VkAttachmentReference depthReference = {};
    const bool hasDepth = depthFormat != VK_FORMAT_UNDEFINED;
    if (hasDepth) {
        VkAttachmentDescription attachment = {};
        attachment.format = depthFormat;
        attachment.samples = samples;
        attachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_STORE;
        attachment.initialLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        attachment.finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        attachments.push_back(attachment);
        depthReference = {colorFormatsCount, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    }
    VkSubpassDescription subpass = {};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = colorFormatsCount;
    subpass.pColorAttachments = colorReferences.empty() ? nullptr : colorReferences.data();
    subpass.pDepthStencilAttachment = hasDepth ? &depthReference : nullptr;
    VkRenderPassCreateInfo info = {VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    info.attachmentCount = static_cast<uint32_t>(attachments.size());
    info.pAttachments = attachments.empty() ? nullptr : attachments.data();
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    VkRenderPass pass = VK_NULL_HANDLE;
    const VkResult result = device->table.vkCreateRenderPass(device->vk, &info, nullptr, &pass);
    if (result != VK_SUCCESS) {
        report_failure("vkCreateRenderPass", result);
        return VK_NULL_HANDLE;
    }
    return pass;
}

VulkanGraphicsPipeline::VulkanGraphicsPipeline(VulkanDevice* device, const RenderGraphicsPipelineDesc& desc)
    : VulkanPipeline(device, GRAPHICS) {
    const auto* layout = static_cast<const VulkanPipelineLayout*>(desc.pipelineLayout);
    if (!usable(desc.vertexShader) || layout == nullptr || layout->handle == VK_NULL_HANDLE ||
        (desc.geometryShader != nullptr && !usable(desc.geometryShader)) ||
        (desc.pixelShader != nullptr && !usable(desc.pixelShader))) {
        report_failure("vkCreateGraphicsPipelines", VK_ERROR_INITIALIZATION_FAILED);
        return;
    }
    thread_local std::vector<VkPipelineShaderStageCreateInfo> stages;
    thread_local std::vector<VkVertexInputBindingDescription> bindings;
    thread_local std::vector<VkVertexInputAttributeDescription> attributes;
    thread_local std::vector<VkSampleLocationEXT> locations;
    thread_local std::vector<VkPipelineColorBlendAttachmentState> blendAttachments;
    thread_local std::vector<VkDynamicState> dynamicStates;
    thread_local std::vector<VkFormat> colorFormats;
    thread_local std::vector<VkSpecializationMapEntry> entries;
    thread_local std::vector<uint32_t> data;
    stages.clear();
    bindings.clear();
    attributes.clear();
    locations.clear();
    blendAttachments.clear();
    colorFormats.clear();
    entries.clear();
    data.clear();

    VkSpecializationInfo specialization = {};
    build_specialization(desc.specConstants, desc.specConstantsCount, entries, data, specialization);
    const VkSpecializationInfo* specializationInfo = desc.specConstantsCount > 0 ? &specialization : nullptr;
    auto addStage = [&](const RenderShader* shader, VkShaderStageFlagBits stage) {
        if (shader == nullptr) {
            return;
        }
        VkPipelineShaderStageCreateInfo info = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
        info.stage = stage;
        info.module = shader_of(shader)->handle;
        info.pName = shader_of(shader)->entry_point();
        info.pSpecializationInfo = specializationInfo;
        stages.push_back(info);
    };
    addStage(desc.vertexShader, VK_SHADER_STAGE_VERTEX_BIT);
    addStage(desc.geometryShader, VK_SHADER_STAGE_GEOMETRY_BIT);
    addStage(desc.pixelShader, VK_SHADER_STAGE_FRAGMENT_BIT);

    for (uint32_t i = 0; i < desc.inputSlotsCount; i++) {
        const RenderInputSlot& slot = desc.inputSlots[i];
        VkVertexInputRate rate;
        switch (slot.classification) {
        case RenderInputSlotClassification::PER_VERTEX_DATA: rate = VK_VERTEX_INPUT_RATE_VERTEX; break;
        case RenderInputSlotClassification::PER_INSTANCE_DATA: rate = VK_VERTEX_INPUT_RATE_INSTANCE; break;
        default: rate = VK_VERTEX_INPUT_RATE_MAX_ENUM; break;
        }
        bindings.push_back({slot.index, slot.stride, rate});
    }
    for (uint32_t i = 0; i < desc.inputElementsCount; i++) {
        const RenderInputElement& element = desc.inputElements[i];
        attributes.push_back({element.location, element.slotIndex, to_vk_format(element.format), element.alignedByteOffset});
    }
    VkPipelineVertexInputStateCreateInfo vertexInput = {VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vertexInput.vertexBindingDescriptionCount = static_cast<uint32_t>(bindings.size());
    vertexInput.pVertexBindingDescriptions = bindings.empty() ? nullptr : bindings.data();
    vertexInput.vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes.size());
    vertexInput.pVertexAttributeDescriptions = attributes.empty() ? nullptr : attributes.data();

    VkPipelineInputAssemblyStateCreateInfo inputAssembly = {VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    inputAssembly.topology = to_vk_topology(desc.primitiveTopology);
    inputAssembly.primitiveRestartEnable = topology_restarts(desc.primitiveTopology);

    VkPipelineViewportStateCreateInfo viewport = {VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    viewport.viewportCount = graphics_viewport_count(desc);
    viewport.scissorCount = viewport.viewportCount;

    const VkPipelineRasterizationStateCreateInfo rasterization = graphics_rasterization_state(desc);

    VkPipelineMultisampleStateCreateInfo multisample = {VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = static_cast<VkSampleCountFlagBits>(desc.multisampling.sampleCount);
    multisample.alphaToCoverageEnable = desc.alphaToCoverageEnabled;
    VkPipelineSampleLocationsStateCreateInfoEXT sampleLocations = {
        VK_STRUCTURE_TYPE_PIPELINE_SAMPLE_LOCATIONS_STATE_CREATE_INFO_EXT};
    if (desc.multisampling.sampleLocationsEnabled) {
        const float* range = device->sampleLocationProperties.sampleLocationCoordinateRange;
        const uint32_t count = desc.multisampling.sampleCount < 16 ? desc.multisampling.sampleCount : 16;
        for (uint32_t i = 0; i < count; i++) {
            locations.push_back(sample_location(desc.multisampling.sampleLocations[i], range[0], range[1]));
        }
        sampleLocations.sampleLocationsEnable = VK_TRUE;
        sampleLocations.sampleLocationsInfo.sType = VK_STRUCTURE_TYPE_SAMPLE_LOCATIONS_INFO_EXT;
        sampleLocations.sampleLocationsInfo.sampleLocationsPerPixel = multisample.rasterizationSamples;
        sampleLocations.sampleLocationsInfo.sampleLocationGridSize = {1, 1};
        sampleLocations.sampleLocationsInfo.sampleLocationsCount = count;
        sampleLocations.sampleLocationsInfo.pSampleLocations = locations.data();
        multisample.pNext = &sampleLocations;
    }

    const VkPipelineDepthStencilStateCreateInfo depthStencil = graphics_depth_stencil_state(desc);

    const uint32_t targetCount = desc.renderTargetCount < 8 ? desc.renderTargetCount : 8;
    for (uint32_t i = 0; i < targetCount; i++) {
        blendAttachments.push_back(graphics_blend_attachment(desc.renderTargetBlend[i]));
        colorFormats.push_back(to_vk_format(desc.renderTargetFormat[i]));
    }
    VkPipelineColorBlendStateCreateInfo blend = {VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blend.logicOpEnable = desc.logicOpEnabled;
    blend.logicOp = to_vk_logic_op(desc.logicOp);
    blend.attachmentCount = targetCount;
    blend.pAttachments = blendAttachments.empty() ? nullptr : blendAttachments.data();

    graphics_dynamic_states(desc, dynamicStates);
    VkPipelineDynamicStateCreateInfo dynamic = {VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = static_cast<uint32_t>(dynamicStates.size());
    dynamic.pDynamicStates = dynamicStates.data();

    compatiblePass = create_render_pass(device, colorFormats.data(), targetCount, to_vk_format(desc.depthTargetFormat),
                                        desc.multisampling.sampleCount);
    if (compatiblePass == VK_NULL_HANDLE) {
        return;
    }

    VkGraphicsPipelineCreateInfo info = {VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.stageCount = static_cast<uint32_t>(stages.size());
    info.pStages = stages.data();
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &inputAssembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &rasterization;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depthStencil;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = layout->handle;
    info.renderPass = compatiblePass;
    info.subpass = 0;
    info.basePipelineIndex = -1;
    const VkResult result = device->table.vkCreateGraphicsPipelines(device->vk, VK_NULL_HANDLE, 1, &info, nullptr, &handle);
    if (result != VK_SUCCESS) {
        report_failure("vkCreateGraphicsPipelines", result);
        handle = VK_NULL_HANDLE;
    }
}

VulkanGraphicsPipeline::~VulkanGraphicsPipeline() {
    if (handle != VK_NULL_HANDLE) {
        device->table.vkDestroyPipeline(device->vk, handle, nullptr);
        handle = VK_NULL_HANDLE;
    }
    if (compatiblePass != VK_NULL_HANDLE) {
        device->table.vkDestroyRenderPass(device->vk, compatiblePass, nullptr);
    }
}

VulkanRaytracingPipeline::VulkanRaytracingPipeline(VulkanDevice* device, const RenderRaytracingPipelineDesc& desc)
    : VulkanPipeline(device, RAYTRACING) {
    thread_local RaytracingLayout layout;
    thread_local std::vector<VkPipelineShaderStageCreateInfo> stages;
    thread_local std::vector<VkSpecializationInfo> specializations;
    thread_local std::vector<VkSpecializationMapEntry> entries;
    thread_local std::vector<uint32_t> data;
    build_raytracing_layout(desc, layout);
    programIndices = layout.programIndices;
    const auto* pipelineLayout = static_cast<const VulkanPipelineLayout*>(desc.pipelineLayout);
    setLayoutCount = pipelineLayout != nullptr ? static_cast<uint32_t>(pipelineLayout->setLayouts.size()) : 0;

    bool shadersUsable = true;
    for (const RaytracingStage& stage : layout.stages) {
        shadersUsable = shadersUsable && usable(stage.shader);
    }
    if (device->table.vkCreateRayTracingPipelinesKHR == nullptr || pipelineLayout == nullptr ||
        pipelineLayout->handle == VK_NULL_HANDLE || !shadersUsable) {
        report_failure("vkCreateRayTracingPipelinesKHR", device->table.vkCreateRayTracingPipelinesKHR == nullptr
                                                             ? VK_ERROR_FEATURE_NOT_PRESENT
                                                             : VK_ERROR_INITIALIZATION_FAILED);
        return;
    }

    // Every constant of every symbol, sized up front so that the records stay put.
    size_t constantCount = 0;
    for (const RaytracingStage& stage : layout.stages) {
        constantCount += stage.symbol->specConstantsCount;
    }
    stages.clear();
    specializations.clear();
    entries.clear();
    data.clear();
    entries.reserve(constantCount);
    data.reserve(constantCount);
    specializations.reserve(layout.stages.size());
    for (const RaytracingStage& stage : layout.stages) {
        VkPipelineShaderStageCreateInfo info = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
        info.stage = stage.stage;
        info.module = shader_of(stage.shader)->handle;
        info.pName = stage.importName;
        if (stage.symbol->specConstantsCount > 0) {
            specializations.emplace_back();
            build_specialization(stage.symbol->specConstants, stage.symbol->specConstantsCount, entries, data,
                                 specializations.back());
            info.pSpecializationInfo = &specializations.back();
        }
        stages.push_back(info);
    }
    VkRayTracingPipelineCreateInfoKHR info = {VK_STRUCTURE_TYPE_RAY_TRACING_PIPELINE_CREATE_INFO_KHR};
    info.stageCount = static_cast<uint32_t>(stages.size());
    info.pStages = stages.data();
    info.groupCount = static_cast<uint32_t>(layout.groups.size());
    info.pGroups = layout.groups.data();
    info.maxPipelineRayRecursionDepth = desc.maxRecursionDepth;
    info.layout = pipelineLayout->handle;
    info.basePipelineIndex = -1;
    const VkResult result =
        device->table.vkCreateRayTracingPipelinesKHR(device->vk, VK_NULL_HANDLE, VK_NULL_HANDLE, 1, &info, nullptr, &handle);
    if (result != VK_SUCCESS) {
        report_failure("vkCreateRayTracingPipelinesKHR", result);
        handle = VK_NULL_HANDLE;
        return;
    }
    groupCount = info.groupCount;
}

RenderPipelineProgram VulkanRaytracingPipeline::get_program(const std::string& name) const {
    const auto it = programIndices.find(name);
    return RenderPipelineProgram{it != programIndices.end() ? it->second : UINT32_MAX};
}

}  // namespace vorne
