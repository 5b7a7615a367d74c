#include "vorne/vulkan/vulkan_descriptors.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "command_rules.h"
#include "descriptor_rules.h"
#include "vorne/vulkan/vulkan_device.h"
#include "vorne/vulkan/vulkan_resources.h"
#include "vulkan_report.h"

namespace vorne {

VkDescriptorType to_vk_descriptor_type(RenderDescriptorRangeType type) {
    switch (type) {
    case RenderDescriptorRangeType::CONSTANT_BUFFER: return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case RenderDescriptorRangeType::FORMATTED_BUFFER: return VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER;
    case RenderDescriptorRangeType::READ_WRITE_FORMATTED_BUFFER: return VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER;
    case RenderDescriptorRangeType::TEXTURE: return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case RenderDescriptorRangeType::READ_WRITE_TEXTURE: return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    case RenderDescriptorRangeType::SAMPLER: return VK_DESCRIPTOR_TYPE_SAMPLER;
    case RenderDescriptorRangeType::STRUCTURED_BUFFER:
    case RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER:
    case RenderDescriptorRangeType::BYTE_ADDRESS_BUFFER:
    case RenderDescriptorRangeType::READ_WRITE_BYTE_ADDRESS_BUFFER: return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    case RenderDescriptorRangeType::ACCELERATION_STRUCTURE: return VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR;
    default: return VK_DESCRIPTOR_TYPE_MAX_ENUM;
    }
}

void add_pool_size(DescriptorPoolSizeTable& table, VkDescriptorType type, uint32_t count) {
    for (VkDescriptorPoolSize& size : table) {
        if (size.type == type) {
            size.descriptorCount += count;
            return;
        }
    }
    table.push_back({type, count});
}

void descriptor_pool_sizes(const RenderDescriptorSetDesc& desc, DescriptorPoolSizeTable& table, uint32_t* variableCount) {
    table.clear();
    uint32_t rangeCount = desc.descriptorRangesCount;
    *variableCount = 0;
    if (desc.lastRangeIsBoundless && rangeCount > 0) {
        *variableCount = desc.boundlessRangeSize != 0 ? desc.boundlessRangeSize : 1;
        add_pool_size(table, to_vk_descriptor_type(desc.descriptorRanges[rangeCount - 1].type), *variableCount);
        rangeCount--;
    }
    for (uint32_t i = 0; i < rangeCount; i++) {
        add_pool_size(table, to_vk_descriptor_type(desc.descriptorRanges[i].type), desc.descriptorRanges[i].count);
    }
}

void descriptor_index_lists(const RenderDescriptorSetDesc& desc, std::vector<uint32_t>& indexBases,
                            std::vector<uint32_t>& bindingIndices) {
    indexBases.clear();
    bindingIndices.clear();
    uint32_t first = 0;
    for (uint32_t r = 0; r < desc.descriptorRangesCount; r++) {
        const uint32_t count = desc.descriptorRanges[r].count;
        indexBases.insert(indexBases.end(), count, first);
        bindingIndices.insert(bindingIndices.end(), count, r);
        first += count;
    }
}

uint64_t timestamp_multiplier(float timestampPeriod) {
    return static_cast<uint64_t>(static_cast<double>(timestampPeriod) * 65536.0);
}

uint64_t timestamp_to_nanoseconds(uint64_t ticks, uint64_t multiplier) {
    const unsigned __int128 product = static_cast<unsigned __int128>(ticks) * multiplier;
    return static_cast<uint64_t>(product >> 16);
}

// Set layouts.

namespace {

// Without descriptor indexing (Mesa's software device lacks it) a boundless last
// range becomes an ordinary range of at most this many descriptors. Every layout
// made from one description gets the same count, so sets stay compatible with
// the pipeline layouts they are bound with, and two such sets fit beside the
// others of a pipeline within the smallest per-stage limits.
constexpr uint32_t kFixedBoundlessCount = 16;

const RenderDescriptorSetDesc& supported_description(const VulkanDevice* device, const RenderDescriptorSetDesc& desc,
                                                     std::vector<DescriptorRangeDesc>& ranges,
                                                     RenderDescriptorSetDesc& adjusted) {
    if (device->capabilities.descriptorIndexing || !desc.lastRangeIsBoundless || desc.descriptorRangesCount == 0) {
        return desc;
    }
    ranges.assign(desc.descriptorRanges, desc.descriptorRanges + desc.descriptorRangesCount);
    ranges.back().count = std::min(ranges.back().count, kFixedBoundlessCount);
    adjusted = desc;
    adjusted.descriptorRanges = ranges.data();
    adjusted.lastRangeIsBoundless = false;
    adjusted.boundlessRangeSize = 0;
    return adjusted;
}

}  // namespace

VulkanDescriptorSetLayout::VulkanDescriptorSetLayout(VulkanDevice* device, const RenderDescriptorSetDesc& requested)
    : device(device) {
    std::vector<DescriptorRangeDesc> ranges;
    RenderDescriptorSetDesc adjusted;
    const RenderDescriptorSetDesc& desc = supported_description(device, requested, ranges, adjusted);
    thread_local std::vector<VkSampler> samplers;
    thread_local std::vector<VkDescriptorBindingFlags> bindingFlags;
    samplers.clear();
    for (uint32_t r = 0; r < desc.descriptorRangesCount; r++) {
        const DescriptorRangeDesc& range = desc.descriptorRanges[r];
        if (range.immutableSampler == nullptr) {
            continue;
        }
        for (uint32_t i = 0; i < range.count; i++) {
            const auto* sampler = static_cast<const VulkanSampler*>(range.immutableSampler[i]);
            samplers.push_back(sampler != nullptr ? sampler->handle : VK_NULL_HANDLE);
        }
    }

    size_t samplerCursor = 0;
    setBindings.reserve(desc.descriptorRangesCount);
    for (uint32_t r = 0; r < desc.descriptorRangesCount; r++) {
        const DescriptorRangeDesc& range = desc.descriptorRanges[r];
        VkDescriptorSetLayoutBinding binding = {};
        binding.binding = range.binding;
        binding.descriptorType = to_vk_descriptor_type(range.type);
        binding.descriptorCount = range.count;
        binding.stageFlags = VK_SHADER_STAGE_ALL;
        if (range.immutableSampler != nullptr) {
            binding.pImmutableSamplers = samplers.data() + samplerCursor;
            samplerCursor += range.count;
        }
        setBindings.push_back(binding);
    }
    descriptor_index_lists(desc, descriptorIndexBases, descriptorBindingIndices);

    VkDescriptorSetLayoutCreateInfo info = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    info.bindingCount = static_cast<uint32_t>(setBindings.size());
    info.pBindings = setBindings.empty() ? nullptr : setBindings.data();
    VkDescriptorSetLayoutBindingFlagsCreateInfo flagsInfo = {
        VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_BINDING_FLAGS_CREATE_INFO};
    if (desc.lastRangeIsBoundless && desc.descriptorRangesCount > 0) {
        bindingFlags.assign(desc.descriptorRangesCount, 0);
        bindingFlags.back() = VK_DESCRIPTOR_BINDING_UPDATE_AFTER_BIND_BIT | VK_DESCRIPTOR_BINDING_PARTIALLY_BOUND_BIT |
                              VK_DESCRIPTOR_BINDING_VARIABLE_DESCRIPTOR_COUNT_BIT;
        flagsInfo.bindingCount = desc.descriptorRangesCount;
        flagsInfo.pBindingFlags = bindingFlags.data();
        info.pNext = &flagsInfo;
        info.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_UPDATE_AFTER_BIND_POOL_BIT;
    }
    const VkResult result = device->table.vkCreateDescriptorSetLayout(device->vk, &info, nullptr, &vk);
    if (result != VK_SUCCESS) {
        report_failure("vkCreateDescriptorSetLayout", result);
        vk = VK_NULL_HANDLE;
    }
    // The sampler list belongs to this thread's next layout.
    for (VkDescriptorSetLayoutBinding& binding : setBindings) {
        binding.pImmutableSamplers = nullptr;
    }
}

VulkanDescriptorSetLayout::~VulkanDescriptorSetLayout() {
    if (vk != VK_NULL_HANDLE) {
        device->table.vkDestroyDescriptorSetLayout(device->vk, vk, nullptr);
    }
}

// Sets.

VkDescriptorPool VulkanDescriptorSet::create_descriptor_pool(VulkanDevice* device, const DescriptorPoolSizeTable& sizes,
                                                             bool boundless) {
    VkDescriptorPoolCreateInfo info = {VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    info.flags = boundless ? VK_DESCRIPTOR_POOL_CREATE_UPDATE_AFTER_BIND_BIT : 0;
    info.maxSets = 1;
    info.poolSizeCount = static_cast<uint32_t>(sizes.size());
    info.pPoolSizes = sizes.empty() ? nullptr : sizes.data();
    VkDescriptorPool pool = VK_NULL_HANDLE;
    const VkResult result = device->table.vkCreateDescriptorPool(device->vk, &info, nullptr, &pool);
    if (result != VK_SUCCESS) {
        report_failure("vkCreateDescriptorPool", result);
        return VK_NULL_HANDLE;
    }
    return pool;
}

VulkanDescriptorSet::VulkanDescriptorSet(VulkanDevice* device, const RenderDescriptorSetDesc& requested) : device(device) {
    std::vector<DescriptorRangeDesc> ranges;
    RenderDescriptorSetDesc adjusted;
    const RenderDescriptorSetDesc& desc = supported_description(device, requested, ranges, adjusted);
    thread_local DescriptorPoolSizeTable sizes;
    uint32_t variableCount = 0;
    descriptor_pool_sizes(desc, sizes, &variableCount);
    const bool boundless = desc.lastRangeIsBoundless && desc.descriptorRangesCount > 0;
    setLayout = std::make_unique<VulkanDescriptorSetLayout>(device, desc);
    descriptorPool = create_descriptor_pool(device, sizes, boundless);
    if (descriptorPool == VK_NULL_HANDLE || setLayout->vk == VK_NULL_HANDLE) {
        return;
    }
    VkDescriptorSetAllocateInfo info = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    info.descriptorPool = descriptorPool;
    info.descriptorSetCount = 1;
    info.pSetLayouts = &setLayout->vk;
    VkDescriptorSetVariableDescriptorCountAllocateInfo variableInfo = {
        VK_STRUCTURE_TYPE_DESCRIPTOR_SET_VARIABLE_DESCRIPTOR_COUNT_ALLOCATE_INFO};
    if (boundless) {
        variableInfo.descriptorSetCount = 1;
        variableInfo.pDescriptorCounts = &variableCount;
        info.pNext = &variableInfo;
    }
    const VkResult result = device->table.vkAllocateDescriptorSets(device->vk, &info, &vk);
    if (result != VK_SUCCESS) {
        report_failure("vkAllocateDescriptorSets", result);
        vk = VK_NULL_HANDLE;
    }
}

VulkanDescriptorSet::~VulkanDescriptorSet() {
    if (descriptorPool != VK_NULL_HANDLE) {
        device->table.vkDestroyDescriptorPool(device->vk, descriptorPool, nullptr);
    }
    setLayout.reset();
}

bool VulkanDescriptorSet::locate(uint32_t descriptorIndex, VkWriteDescriptorSet& write) const {
    if (vk == VK_NULL_HANDLE) {
        return false;
    }
    if (descriptorIndex >= setLayout->descriptorBindingIndices.size()) {
        std::fprintf(stderr, "Descriptor index %u is past the end of its set of %zu descriptors.\n", descriptorIndex,
                     setLayout->descriptorBindingIndices.size());
        return false;
    }
    const VkDescriptorSetLayoutBinding& binding =
        setLayout->setBindings[setLayout->descriptorBindingIndices[descriptorIndex]];
    write = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = vk;
    write.dstBinding = binding.binding;
    write.dstArrayElement = descriptorIndex - setLayout->descriptorIndexBases[descriptorIndex];
    write.descriptorCount = 1;
    write.descriptorType = binding.descriptorType;
    return true;
}

void VulkanDescriptorSet::set_buffer(uint32_t descriptorIndex, const RenderBuffer* buffer, uint64_t bufferSize,
                                     const RenderBufferStructuredView* structuredView,
                                     const RenderBufferFormattedView* formattedView) {
    const auto* vkBuffer = static_cast<const VulkanBuffer*>(buffer);
    VkWriteDescriptorSet write;
    if (vkBuffer == nullptr || vkBuffer->handle == VK_NULL_HANDLE || !locate(descriptorIndex, write)) {
        return;
    }
    VkDescriptorBufferInfo info = {};
    info.buffer = vkBuffer->handle;
    if (structuredView != nullptr && formattedView == nullptr) {
        info.offset = uint64_t(structuredView->structureByteStride) * structuredView->firstElement;
    }
    info.range = bufferSize != 0 ? bufferSize : vkBuffer->desc.size;
    write.pBufferInfo = &info;
    VkBufferView texelView = VK_NULL_HANDLE;
    if (formattedView != nullptr) {
        texelView = static_cast<const VulkanBufferFormattedView*>(formattedView)->handle;
        write.pTexelBufferView = &texelView;
    }
    device->table.vkUpdateDescriptorSets(device->vk, 1, &write, 0, nullptr);
}

void VulkanDescriptorSet::set_texture(uint32_t descriptorIndex, const RenderTexture* texture,
                                      RenderTextureLayout textureLayout, const RenderTextureView* textureView) {
    const auto* vkTexture = static_cast<const VulkanTexture*>(texture);
    VkWriteDescriptorSet write;
    if (vkTexture == nullptr || vkTexture->handle == VK_NULL_HANDLE || !locate(descriptorIndex, write)) {
        return;
    }
    VkDescriptorImageInfo info = {};
    info.imageView =
        textureView != nullptr ? static_cast<const VulkanTextureView*>(textureView)->handle : vkTexture->defaultView;
    info.imageLayout = to_vk_image_layout(textureLayout);
    write.pImageInfo = &info;
    device->table.vkUpdateDescriptorSets(device->vk, 1, &write, 0, nullptr);
}

void VulkanDescriptorSet::set_sampler(uint32_t descriptorIndex, const RenderSampler* sampler) {
    const auto* vkSampler = static_cast<const VulkanSampler*>(sampler);
    VkWriteDescriptorSet write;
    if (vkSampler == nullptr || vkSampler->handle == VK_NULL_HANDLE || !locate(descriptorIndex, write)) {
        return;
    }
    VkDescriptorImageInfo info = {};
    info.sampler = vkSampler->handle;
    write.pImageInfo = &info;
    device->table.vkUpdateDescriptorSets(device->vk, 1, &write, 0, nullptr);
}

void VulkanDescriptorSet::set_acceleration_structure(uint32_t descriptorIndex,
                                                     const RenderAccelerationStructure* accelerationStructure) {
    const auto* structure = static_cast<const VulkanAccelerationStructure*>(accelerationStructure);
    VkWriteDescriptorSet write;
    if (structure == nullptr || structure->handle == VK_NULL_HANDLE || !locate(descriptorIndex, write)) {
        return;
    }
    VkWriteDescriptorSetAccelerationStructureKHR structureWrite = {
        VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET_ACCELERATION_STRUCTURE_KHR};
    structureWrite.accelerationStructureCount = 1;
    structureWrite.pAccelerationStructures = &structure->handle;
    write.pNext = &structureWrite;
    device->table.vkUpdateDescriptorSets(device->vk, 1, &write, 0, nullptr);
}

// Framebuffers.

namespace {

RenderTextureViewDesc whole_texture_view(const VulkanTexture& texture) {
    RenderTextureViewDesc desc;
    desc.format = texture.desc.format;
    switch (texture.desc.dimension) {
    case RenderTextureDimension::TEXTURE_1D: desc.dimension = RenderTextureViewDimension::TEXTURE_1D; break;
    case RenderTextureDimension::TEXTURE_2D: desc.dimension = RenderTextureViewDimension::TEXTURE_2D; break;
    case RenderTextureDimension::TEXTURE_3D: desc.dimension = RenderTextureViewDimension::TEXTURE_3D; break;
    default: desc.dimension = RenderTextureViewDimension::UNKNOWN; break;
    }
    return desc;
}

}  // namespace

VulkanFramebuffer::VulkanFramebuffer(VulkanDevice* device, const RenderFramebufferDesc& desc)
    : device(device), depthAttachmentReadOnly(desc.depthAttachmentReadOnly) {
    thread_local std::vector<VkAttachmentDescription> attachments;
    thread_local std::vector<VkAttachmentReference> colorReferences;
    thread_local std::vector<VkImageView> views;
    attachments.clear();
    colorReferences.clear();
    views.clear();

    for (uint32_t i = 0; i < desc.colorAttachmentsCount; i++) {
        const VulkanTexture* texture = nullptr;
        VkImageView view = VK_NULL_HANDLE;
        VkFormat format = VK_FORMAT_UNDEFINED;
        const auto* attachmentView = desc.colorAttachmentViews != nullptr
                                         ? static_cast<const VulkanTextureView*>(desc.colorAttachmentViews[i])
                                         : nullptr;
        if (attachmentView != nullptr) {
            texture = attachmentView->texture;
            view = attachmentView->handle;
            format = to_vk_format(attachmentView->desc.format);
        } else if (desc.colorAttachments != nullptr && desc.colorAttachments[i] != nullptr) {
            texture = static_cast<const VulkanTexture*>(desc.colorAttachments[i]);
            view = texture->defaultView;
            format = texture->imageFormat;
        } else {
            report_message("A framebuffer colour attachment has neither a texture nor a view.\n");
            return;
        }
        colorAttachments.push_back(texture);
        VkAttachmentDescription attachment = {};
        attachment.format = format;
        attachment.samples = static_cast<VkSampleCountFlagBits>(texture->desc.multisampling.sampleCount);
        attachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        attachment.initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        attachment.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        attachments.push_back(attachment);
        colorReferences.push_back({i, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
        views.push_back(view);
        if (i == 0) {
            width = texture->desc.width;
            height = texture->desc.height;
        }
    }

    VkAttachmentReference depthReference = {};
    const bool hasDepth = desc.depthAttachmentView != nullptr || desc.depthAttachment != nullptr;
    if (hasDepth) {
        const auto* attachmentView = static_cast<const VulkanTextureView*>(desc.depthAttachmentView);
        const VulkanTexture* texture = nullptr;
        VkImageView view = VK_NULL_HANDLE;
        RenderTextureViewDesc viewDesc;
        if (attachmentView != nullptr) {
            texture = attachmentView->texture;
            view = attachmentView->handle;
            viewDesc = attachmentView->desc;
        } else {
            texture = static_cast<const VulkanTexture*>(desc.depthAttachment);
            view = texture->defaultView;
            viewDesc = whole_texture_view(*texture);
        }
        depthAttachment = texture;
        if (viewDesc.format == RenderFormat::D32_FLOAT_S8_UINT) {
            // A depth-stencil attachment needs a view of both aspects.
            depthAttachmentView = std::make_unique<VulkanTextureView>(
                texture, viewDesc, VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT);
            view = depthAttachmentView->handle;
        }
        if (desc.colorAttachmentsCount == 0) {
            width = texture->desc.width;
            height = texture->desc.height;
        }
        const VkImageLayout layout = depthAttachmentReadOnly ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL
                                                             : VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        VkAttachmentDescription attachment = {};
        attachment.format = to_vk_format(viewDesc.format);
        attachment.samples = static_cast<VkSampleCountFlagBits>(texture->desc.multisampling.sampleCount);
        if (depthAttachmentReadOnly && device->loadStoreOpNone) {
            attachment.loadOp = VK_ATTACHMENT_LOAD_OP_NONE_EXT;
            attachment.storeOp = VK_ATTACHMENT_STORE_OP_NONE;
            attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_NONE_EXT;
            attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_NONE;
        } else {
            attachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
            attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
            attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
            attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_STORE;
        }
        attachment.initialLayout = layout;
        attachment.finalLayout = layout;
        attachments.push_back(attachment);
        depthReference = {desc.colorAttachmentsCount, layout};
        views.push_back(view);
    }

    VkSubpassDescription subpass = {};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = static_cast<uint32_t>(colorReferences.size());
    subpass.pColorAttachments = colorReferences.empty() ? nullptr : colorReferences.data();
    subpass.pDepthStencilAttachment = hasDepth ? &depthReference : nullptr;
    VkRenderPassCreateInfo passInfo = {VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    passInfo.attachmentCount = static_cast<uint32_t>(attachments.size());
    passInfo.pAttachments = attachments.empty() ? nullptr : attachments.data();
    passInfo.subpassCount = 1;
    passInfo.pSubpasses = &subpass;
    VkResult result = device->table.vkCreateRenderPass(device->vk, &passInfo, nullptr, &renderPass);
    if (result != VK_SUCCESS) {
        report_failure("vkCreateRenderPass", result);
        renderPass = VK_NULL_HANDLE;
        return;
    }
    for (VkImageView view : views) {
        if (view == VK_NULL_HANDLE) {
            // An attachment whose texture or view failed: there is nothing to draw into.
            report_failure("vkCreateFramebuffer", VK_ERROR_INITIALIZATION_FAILED);
            return;
        }
    }

    VkFramebufferCreateInfo info = {VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    info.renderPass = renderPass;
    info.attachmentCount = static_cast<uint32_t>(views.size());
    info.pAttachments = views.empty() ? nullptr : views.data();
    info.width = width;
    info.height = height;
    info.layers = 1;
    result = device->table.vkCreateFramebuffer(device->vk, &info, nullptr, &vk);
    if (result != VK_SUCCESS) {
        report_failure("vkCreateFramebuffer", result);
        vk = VK_NULL_HANDLE;
    }
}

VulkanFramebuffer::~VulkanFramebuffer() {
    if (vk != VK_NULL_HANDLE) {
        device->table.vkDestroyFramebuffer(device->vk, vk, nullptr);
    }
    if (renderPass != VK_NULL_HANDLE) {
        device->table.vkDestroyRenderPass(device->vk, renderPass, nullptr);
    }
}

uint32_t VulkanFramebuffer::get_width() const { return width; }

uint32_t VulkanFramebuffer::get_height() const { return height; }

// Query pools.

VulkanQueryPool::VulkanQueryPool(VulkanDevice* device, uint32_t queryCount) : device(device) {
    VkQueryPoolCreateInfo info = {VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    info.queryType = VK_QUERY_TYPE_TIMESTAMP;
    info.queryCount = queryCount;
    const VkResult result = device->table.vkCreateQueryPool(device->vk, &info, nullptr, &vk);
    if (result != VK_SUCCESS) {
        report_failure("vkCreateQueryPool", result);
        vk = VK_NULL_HANDLE;
        return;
    }
    results.assign(queryCount, 0);
}

VulkanQueryPool::~VulkanQueryPool() {
    if (vk != VK_NULL_HANDLE) {
        device->table.vkDestroyQueryPool(device->vk, vk, nullptr);
    }
}

void VulkanQueryPool::query_results() {
    if (vk == VK_NULL_HANDLE || results.empty()) {
        return;
    }
    const uint32_t count = static_cast<uint32_t>(results.size());
    const VkResult result = device->table.vkGetQueryPoolResults(device->vk, vk, 0, count, sizeof(uint64_t) * count,
                                                                results.data(), sizeof(uint64_t), VK_QUERY_RESULT_64_BIT);
    if (result != VK_SUCCESS) {
        report_failure("vkGetQueryPoolResults", result);
        return;
    }
    const uint64_t multiplier = timestamp_multiplier(device->physicalDeviceProperties.limits.timestampPeriod);
    for (uint64_t& value : results) {
        value = timestamp_to_nanoseconds(value, multiplier);
    }
}

const uint64_t* VulkanQueryPool::get_results() const { return results.data(); }

uint32_t VulkanQueryPool::get_count() const { return static_cast<uint32_t>(results.size()); }

}  // namespace vorne
