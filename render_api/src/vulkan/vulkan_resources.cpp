#include "vorne/vulkan/vulkan_resources.h"

#include <algorithm>

#include "resource_rules.h"
#include "vorne/vulkan/vulkan_device.h"
#include "vulkan_report.h"

namespace vorne {

VkBufferUsageFlags buffer_usage_flags(const RenderBufferDesc& desc, bool bufferDeviceAddress) {
    const RenderBufferFlags f = desc.flags;
    VkBufferUsageFlags usage = 0;
    if (any(f & RenderBufferFlags::VERTEX)) {
        usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    }
    if (any(f & RenderBufferFlags::INDEX)) {
        usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    }
    if (any(f & RenderBufferFlags::STORAGE)) {
        usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    }
    if (any(f & RenderBufferFlags::CONSTANT)) {
        usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    }
    if (any(f & RenderBufferFlags::FORMATTED)) {
        usage |= VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT;
        if (any(f & RenderBufferFlags::STORAGE)) {
            usage |= VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT;
        }
    }
    if (any(f & RenderBufferFlags::ACCELERATION_STRUCTURE)) {
        usage |= VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_STORAGE_BIT_KHR;
    }
    if (any(f & RenderBufferFlags::ACCELERATION_STRUCTURE_INPUT)) {
        usage |= VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_BUILD_INPUT_READ_ONLY_BIT_KHR;
    }
    if (any(f & RenderBufferFlags::ACCELERATION_STRUCTURE_SCRATCH)) {
        usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    }
    if (any(f & RenderBufferFlags::SHADER_BINDING_TABLE)) {
        usage |= VK_BUFFER_USAGE_SHADER_BINDING_TABLE_BIT_KHR;
    }
    const RenderBufferFlags addressed = RenderBufferFlags::CONSTANT | RenderBufferFlags::ACCELERATION_STRUCTURE |
                                        RenderBufferFlags::ACCELERATION_STRUCTURE_INPUT |
                                        RenderBufferFlags::ACCELERATION_STRUCTURE_SCRATCH |
                                        RenderBufferFlags::SHADER_BINDING_TABLE;
    if (bufferDeviceAddress && any(f & addressed)) {
        usage |= VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
    }
    switch (desc.heapType) {
    case RenderHeapType::DEFAULT:
    case RenderHeapType::GPU_UPLOAD: usage |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT; break;
    case RenderHeapType::UPLOAD: usage |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT; break;
    case RenderHeapType::READBACK: usage |= VK_BUFFER_USAGE_TRANSFER_DST_BIT; break;
    default: break;
    }
    return usage;
}

VmaAllocationCreateInfo buffer_allocation_info(const RenderBufferDesc& desc) {
    VmaAllocationCreateInfo info = {};
    info.usage = VMA_MEMORY_USAGE_AUTO;
    switch (desc.heapType) {
    case RenderHeapType::DEFAULT: info.preferredFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT; break;
    case RenderHeapType::UPLOAD: info.flags = VMA_ALLOCATION_CREATE_HOST_ACCESS_SEQUENTIAL_WRITE_BIT; break;
    case RenderHeapType::READBACK: info.flags = VMA_ALLOCATION_CREATE_HOST_ACCESS_RANDOM_BIT; break;
    case RenderHeapType::GPU_UPLOAD:
        info.flags = VMA_ALLOCATION_CREATE_HOST_ACCESS_SEQUENTIAL_WRITE_BIT;
        info.requiredFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
        break;
    default: break;
    }
    if (desc.committed) {
        info.flags |= VMA_ALLOCATION_CREATE_DEDICATED_MEMORY_BIT;
    }
    return info;
}

VkImageSubresourceRange texture_full_range(const RenderTextureDesc& desc) {
    VkImageSubresourceRange range = {};
    range.aspectMask = texture_view_aspect(desc);
    range.baseMipLevel = 0;
    range.levelCount = desc.mipLevels;
    range.baseArrayLayer = 0;
    range.layerCount = desc.arraySize;
    return range;
}

VkImageAspectFlags texture_view_aspect(const RenderTextureDesc& desc) {
    return any(desc.flags & RenderTextureFlags::DEPTH_TARGET) ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
}

VkImageCreateInfo texture_image_info(const RenderTextureDesc& desc, VkFormat format) {
    VkImageCreateInfo info = {VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    switch (desc.dimension) {
    case RenderTextureDimension::TEXTURE_1D: info.imageType = VK_IMAGE_TYPE_1D; break;
    case RenderTextureDimension::TEXTURE_2D: info.imageType = VK_IMAGE_TYPE_2D; break;
    case RenderTextureDimension::TEXTURE_3D: info.imageType = VK_IMAGE_TYPE_3D; break;
    default: info.imageType = VK_IMAGE_TYPE_MAX_ENUM; break;
    }
    info.format = format;
    info.extent = {desc.width, desc.height, desc.depth};
    info.mipLevels = desc.mipLevels;
    info.arrayLayers = desc.arraySize;
    info.samples = static_cast<VkSampleCountFlagBits>(desc.multisampling.sampleCount);
    switch (desc.textureArrangement) {
    case RenderTextureArrangement::UNKNOWN: info.tiling = VK_IMAGE_TILING_OPTIMAL; break;
    case RenderTextureArrangement::ROW_MAJOR: info.tiling = VK_IMAGE_TILING_LINEAR; break;
    default: info.tiling = VK_IMAGE_TILING_MAX_ENUM; break;
    }
    info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    if (any(desc.flags & RenderTextureFlags::STORAGE)) {
        info.usage |= VK_IMAGE_USAGE_STORAGE_BIT;
    }
    if (any(desc.flags & RenderTextureFlags::RENDER_TARGET)) {
        info.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    }
    if (any(desc.flags & RenderTextureFlags::DEPTH_TARGET)) {
        info.usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    }
    if (any(desc.flags & RenderTextureFlags::CUBE)) {
        info.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
    }
    if (any(desc.flags & RenderTextureFlags::DEPTH_TARGET) && desc.multisampling.sampleLocationsEnabled) {
        info.flags |= VK_IMAGE_CREATE_SAMPLE_LOCATIONS_COMPATIBLE_DEPTH_BIT_EXT;
    }
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    return info;
}

VmaAllocationCreateInfo texture_allocation_info(const RenderTextureDesc& desc, VmaPool pool) {
    VmaAllocationCreateInfo info = {};
    info.usage = VMA_MEMORY_USAGE_UNKNOWN;
    info.preferredFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    info.pool = pool;
    if (desc.committed) {
        info.flags = VMA_ALLOCATION_CREATE_DEDICATED_MEMORY_BIT;
    }
    return info;
}

VkImageViewType texture_default_view_type(const RenderTextureDesc& desc) {
    switch (desc.dimension) {
    case RenderTextureDimension::TEXTURE_3D: return VK_IMAGE_VIEW_TYPE_3D;
    case RenderTextureDimension::TEXTURE_2D:
        return desc.arraySize >= 2 ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
    case RenderTextureDimension::TEXTURE_1D:
        return desc.arraySize >= 2 ? VK_IMAGE_VIEW_TYPE_1D_ARRAY : VK_IMAGE_VIEW_TYPE_1D;
    default: return VK_IMAGE_VIEW_TYPE_MAX_ENUM;
    }
}

TextureViewSetup texture_view_setup(const RenderTextureDesc& textureDesc, const RenderTextureViewDesc& viewDesc) {
    TextureViewSetup setup = {};
    const uint32_t mipsLeft = textureDesc.mipLevels > viewDesc.mipSlice ? textureDesc.mipLevels - viewDesc.mipSlice : 0;
    const uint32_t layersLeft =
        textureDesc.arraySize > viewDesc.arrayIndex ? textureDesc.arraySize - viewDesc.arrayIndex : 0;
    const uint32_t mipCount = std::min(mipsLeft, viewDesc.mipLevels);
    const uint32_t layerCount = std::min(layersLeft, viewDesc.arraySize);
    const uint32_t layerTest = layerCount & 0xFFFF;
    switch (viewDesc.dimension) {
    case RenderTextureViewDimension::TEXTURE_1D:
        setup.viewType = layerTest >= 2 ? VK_IMAGE_VIEW_TYPE_1D_ARRAY : VK_IMAGE_VIEW_TYPE_1D;
        break;
    case RenderTextureViewDimension::TEXTURE_2D:
        setup.viewType = layerTest >= 2 ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
        break;
    case RenderTextureViewDimension::TEXTURE_3D: setup.viewType = VK_IMAGE_VIEW_TYPE_3D; break;
    case RenderTextureViewDimension::TEXTURE_CUBE:
        setup.viewType = layerTest >= 7 ? VK_IMAGE_VIEW_TYPE_CUBE_ARRAY : VK_IMAGE_VIEW_TYPE_CUBE;
        break;
    default: setup.viewType = VK_IMAGE_VIEW_TYPE_MAX_ENUM; break;
    }
    setup.format = to_vk_format(viewDesc.format);
    VkComponentSwizzle* components[4] = {&setup.components.r, &setup.components.g, &setup.components.b, &setup.components.a};
    for (int i = 0; i < 4; i++) {
        const uint8_t swizzle = static_cast<uint8_t>(viewDesc.componentMapping[i]);
        *components[i] =
            (swizzle >= 1 && swizzle <= 6) ? static_cast<VkComponentSwizzle>(swizzle) : VK_COMPONENT_SWIZZLE_IDENTITY;
    }
    setup.range.aspectMask = texture_view_aspect(textureDesc);
    setup.range.baseMipLevel = viewDesc.mipSlice;
    setup.range.levelCount = mipCount;
    setup.range.baseArrayLayer = viewDesc.arrayIndex;
    setup.range.layerCount = layerCount;
    return setup;
}

namespace {

VkFilter to_vk_filter(RenderFilter filter) {
    switch (filter) {
    case RenderFilter::NEAREST: return VK_FILTER_NEAREST;
    case RenderFilter::LINEAR: return VK_FILTER_LINEAR;
    default: return VK_FILTER_MAX_ENUM;
    }
}

VkSamplerAddressMode to_vk_address_mode(RenderTextureAddressMode mode) {
    switch (mode) {
    case RenderTextureAddressMode::WRAP: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case RenderTextureAddressMode::MIRROR: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case RenderTextureAddressMode::CLAMP: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case RenderTextureAddressMode::BORDER: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
    case RenderTextureAddressMode::MIRROR_ONCE: return VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE;
    default: return VK_SAMPLER_ADDRESS_MODE_MAX_ENUM;
    }
}

VkBorderColor to_vk_border_color(RenderBorderColor color) {
    switch (color) {
    case RenderBorderColor::TRANSPARENT_BLACK: return VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    case RenderBorderColor::OPAQUE_BLACK: return VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
    case RenderBorderColor::OPAQUE_WHITE: return VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
    default: return VK_BORDER_COLOR_MAX_ENUM;
    }
}

}  // namespace

VkCompareOp to_vk_compare_op(RenderComparisonFunction function) {
    const uint32_t value = static_cast<uint32_t>(function);
    return (value >= 1 && value <= 8) ? static_cast<VkCompareOp>(value - 1) : VK_COMPARE_OP_MAX_ENUM;
}

VkSamplerCreateInfo sampler_create_info(const RenderSamplerDesc& desc) {
    VkSamplerCreateInfo info = {VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.magFilter = to_vk_filter(desc.magFilter);
    info.minFilter = to_vk_filter(desc.minFilter);
    switch (desc.mipmapMode) {
    case RenderMipmapMode::NEAREST: info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST; break;
    case RenderMipmapMode::LINEAR: info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR; break;
    default: info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_MAX_ENUM; break;
    }
    info.addressModeU = to_vk_address_mode(desc.addressU);
    info.addressModeV = to_vk_address_mode(desc.addressV);
    info.addressModeW = to_vk_address_mode(desc.addressW);
    info.mipLodBias = desc.mipLODBias;
    info.anisotropyEnable = desc.anisotropyEnabled;
    info.maxAnisotropy = static_cast<float>(desc.maxAnisotropy);
    info.compareEnable = desc.comparisonEnabled;
    info.compareOp = to_vk_compare_op(desc.comparisonFunc);
    info.minLod = desc.minLOD;
    info.maxLod = desc.maxLOD;
    info.borderColor = to_vk_border_color(desc.borderColor);
    info.unnormalizedCoordinates = VK_FALSE;
    return info;
}

VmaAllocationCreateInfo pool_allocation_info(RenderHeapType heapType) {
    VmaAllocationCreateInfo info = {};
    info.usage = VMA_MEMORY_USAGE_UNKNOWN;
    switch (heapType) {
    case RenderHeapType::DEFAULT: info.preferredFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT; break;
    case RenderHeapType::UPLOAD: info.flags = VMA_ALLOCATION_CREATE_HOST_ACCESS_SEQUENTIAL_WRITE_BIT; break;
    case RenderHeapType::READBACK: info.flags = VMA_ALLOCATION_CREATE_HOST_ACCESS_RANDOM_BIT; break;
    default: break;
    }
    return info;
}

// Buffers.

VulkanBuffer::VulkanBuffer(VulkanDevice* device, VulkanPool* pool, const RenderBufferDesc& desc)
    : device(device), pool(pool), desc(desc) {
    VkBufferCreateInfo info = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = desc.size;
    info.usage = buffer_usage_flags(desc, device->capabilities.bufferDeviceAddress);
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // A buffer made through a pool still gets memory of its own: only textures
    // live in the pool's blocks.
    const VmaAllocationCreateInfo allocationInfoRequest = buffer_allocation_info(desc);
    const VkDeviceSize tableAlignment = device->rtPipelineProperties.shaderGroupBaseAlignment;
    VkResult result;
    if (any(desc.flags & RenderBufferFlags::SHADER_BINDING_TABLE) && tableAlignment != 0) {
        result = vmaCreateBufferWithAlignment(device->allocator, &info, &allocationInfoRequest, tableAlignment, &handle,
                                              &allocation, &allocationInfo);
    } else {
        result = vmaCreateBuffer(device->allocator, &info, &allocationInfoRequest, &handle, &allocation, &allocationInfo);
    }
    if (result != VK_SUCCESS) {
        report_failure("vmaCreateBuffer", result);
        handle = VK_NULL_HANDLE;
        allocation = nullptr;
    }
}

VulkanBuffer::~VulkanBuffer() {
    if (handle != VK_NULL_HANDLE) {
        vmaDestroyBuffer(device->allocator, handle, allocation);
    }
}

void* VulkanBuffer::map(uint32_t, const RenderRange*) {
    if (allocation == nullptr) {
        return nullptr;
    }
    void* data = nullptr;
    const VkResult result = vmaMapMemory(device->allocator, allocation, &data);
    if (result != VK_SUCCESS) {
        report_failure("vmaMapMemory", result);
        return nullptr;
    }
    return data;
}

void VulkanBuffer::unmap(uint32_t, const RenderRange*) {
    if (allocation != nullptr) {
        vmaUnmapMemory(device->allocator, allocation);
    }
}

std::unique_ptr<RenderBufferFormattedView> VulkanBuffer::create_buffer_formatted_view(RenderFormat format) {
    return std::make_unique<VulkanBufferFormattedView>(this, format);
}

void VulkanBuffer::set_name(const std::string&) {}

uint64_t VulkanBuffer::get_device_address() const {
    if (handle == VK_NULL_HANDLE || !device->capabilities.bufferDeviceAddress) {
        return 0;
    }
    VkBufferDeviceAddressInfo info = {VK_STRUCTURE_TYPE_BUFFER_DEVICE_ADDRESS_INFO};
    info.buffer = handle;
    return device->table.vkGetBufferDeviceAddress(device->vk, &info);
}

VulkanBufferFormattedView::VulkanBufferFormattedView(VulkanBuffer* buffer, RenderFormat format) : buffer(buffer) {
    if (buffer->handle == VK_NULL_HANDLE) {
        return;
    }
    VkBufferViewCreateInfo info = {VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO};
    info.buffer = buffer->handle;
    info.format = to_vk_format(format);
    info.offset = 0;
    info.range = buffer->desc.size;
    VulkanDevice* device = buffer->device;
    const VkResult result = device->table.vkCreateBufferView(device->vk, &info, nullptr, &handle);
    if (result != VK_SUCCESS) {
        report_failure("vkCreateBufferView", result);
        handle = VK_NULL_HANDLE;
    }
}

VulkanBufferFormattedView::~VulkanBufferFormattedView() {
    if (handle != VK_NULL_HANDLE) {
        buffer->device->table.vkDestroyBufferView(buffer->device->vk, handle, nullptr);
    }
}

// Textures.

VulkanTexture::VulkanTexture(VulkanDevice* device, VulkanPool* pool, const RenderTextureDesc& desc)
    : device(device), pool(pool), desc(desc) {
    this->desc.optimizedClearValue = nullptr;  // not kept: it points into the caller's memory
    imageFormat = to_vk_format(desc.format);
    fullRange = texture_full_range(desc);
    const VkImageCreateInfo info = texture_image_info(desc, imageFormat);
    const VmaAllocationCreateInfo allocationRequest =
        texture_allocation_info(desc, pool != nullptr ? pool->handle : nullptr);
    VkResult result = vmaCreateImage(device->allocator, &info, &allocationRequest, &handle, &allocation, &allocationInfo);
    if (result != VK_SUCCESS) {
        report_failure("vmaCreateImage", result);
        handle = VK_NULL_HANDLE;
        allocation = nullptr;
        return;
    }
    VkImageViewCreateInfo viewInfo = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    viewInfo.image = handle;
    viewInfo.viewType = texture_default_view_type(desc);
    viewInfo.format = imageFormat;
    viewInfo.subresourceRange = fullRange;
    result = device->table.vkCreateImageView(device->vk, &viewInfo, nullptr, &defaultView);
    if (result != VK_SUCCESS) {
        report_failure("vkCreateImageView", result);
        defaultView = VK_NULL_HANDLE;
    }
}

VulkanTexture::~VulkanTexture() {
    release_default_view();
    if (ownsImage && handle != VK_NULL_HANDLE) {
        vmaDestroyImage(device->allocator, handle, allocation);
    }
}

void VulkanTexture::release_default_view() {
    if (defaultView != VK_NULL_HANDLE) {
        device->table.vkDestroyImageView(device->vk, defaultView, nullptr);
        defaultView = VK_NULL_HANDLE;
    }
}

std::unique_ptr<RenderTextureView> VulkanTexture::create_texture_view(const RenderTextureViewDesc& desc) {
    return std::make_unique<VulkanTextureView>(this, desc);
}

void VulkanTexture::set_name(const std::string&) {}

VulkanTextureView::VulkanTextureView(const VulkanTexture* texture, const RenderTextureViewDesc& desc)
    : VulkanTextureView(texture, desc, texture_view_aspect(texture->desc)) {}

VulkanTextureView::VulkanTextureView(const VulkanTexture* texture, const RenderTextureViewDesc& desc,
                                     VkImageAspectFlags aspect)
    : texture(texture), desc(desc) {
    if (texture->handle == VK_NULL_HANDLE) {
        return;
    }
    TextureViewSetup setup = texture_view_setup(texture->desc, desc);
    setup.range.aspectMask = aspect;
    if (setup.range.levelCount == 0 || setup.range.layerCount == 0) {
        // The view would start past the texture's last mip or layer.
        report_failure("vkCreateImageView", VK_ERROR_VALIDATION_FAILED_EXT);
        return;
    }
    VkImageViewCreateInfo info = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = texture->handle;
    info.viewType = setup.viewType;
    info.format = setup.format;
    info.components = setup.components;
    info.subresourceRange = setup.range;
    VulkanDevice* device = texture->device;
    const VkResult result = device->table.vkCreateImageView(device->vk, &info, nullptr, &handle);
    if (result != VK_SUCCESS) {
        report_failure("vkCreateImageView", result);
        handle = VK_NULL_HANDLE;
    }
}

VulkanTextureView::~VulkanTextureView() {
    if (handle != VK_NULL_HANDLE) {
        texture->device->table.vkDestroyImageView(texture->device->vk, handle, nullptr);
    }
}

// Samplers.

VulkanSampler::VulkanSampler(VulkanDevice* device, const RenderSamplerDesc& desc) : device(device) {
    const VkSamplerCreateInfo info = sampler_create_info(desc);
    const VkResult result = device->table.vkCreateSampler(device->vk, &info, nullptr, &handle);
    if (result != VK_SUCCESS) {
        report_failure("vkCreateSampler", result);
        handle = VK_NULL_HANDLE;
    }
}

VulkanSampler::~VulkanSampler() {
    if (handle != VK_NULL_HANDLE) {
        device->table.vkDestroySampler(device->vk, handle, nullptr);
    }
}

// Pools.

VulkanPool::VulkanPool(VulkanDevice* device, const RenderPoolDesc& desc) : device(device) {
    const VmaAllocationCreateInfo request = pool_allocation_info(desc.heapType);
    uint32_t memoryTypeIndex = 0;
    VkResult result = vmaFindMemoryTypeIndex(device->allocator, UINT32_MAX, &request, &memoryTypeIndex);
    if (result != VK_SUCCESS) {
        report_failure("vmaFindMemoryTypeIndex", result);
        return;
    }
    VmaPoolCreateInfo info = {};
    info.memoryTypeIndex = memoryTypeIndex;
    info.flags = desc.useLinearAlgorithm ? VMA_POOL_CREATE_LINEAR_ALGORITHM_BIT : 0;
    info.blockSize = 0;
    info.minBlockCount = desc.minBlockCount;
    info.maxBlockCount = desc.maxBlockCount;
    result = vmaCreatePool(device->allocator, &info, &handle);
    if (result != VK_SUCCESS) {
        report_failure("vmaCreatePool", result);
        handle = nullptr;
    }
}

VulkanPool::~VulkanPool() {
    if (handle != nullptr) {
        vmaDestroyPool(device->allocator, handle);
    }
}

std::unique_ptr<RenderBuffer> VulkanPool::create_buffer(const RenderBufferDesc& desc) {
    return std::make_unique<VulkanBuffer>(device, this, desc);
}

std::unique_ptr<RenderTexture> VulkanPool::create_texture(const RenderTextureDesc& desc) {
    // A pool whose creation failed has no VmaPool: the texture is then allocated
    // like any other.
    return std::make_unique<VulkanTexture>(device, this, desc);
}

// Acceleration structures.

VulkanAccelerationStructure::VulkanAccelerationStructure(VulkanDevice* device, const RenderAccelerationStructureDesc& desc)
    : device(device), type(desc.type) {
    const auto* buffer = static_cast<const VulkanBuffer*>(desc.buffer.ref);
    if (device->table.vkCreateAccelerationStructureKHR == nullptr || buffer == nullptr || buffer->handle == VK_NULL_HANDLE) {
        // No ray tracing on this device, or no storage to place the structure in.
        report_failure("vkCreateAccelerationStructureKHR", VK_ERROR_FEATURE_NOT_PRESENT);
        return;
    }
    VkAccelerationStructureCreateInfoKHR info = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_CREATE_INFO_KHR};
    info.buffer = buffer->handle;
    info.offset = desc.buffer.offset;
    info.size = desc.size;
    switch (desc.type) {
    case RenderAccelerationStructureType::TOP_LEVEL: info.type = VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR; break;
    case RenderAccelerationStructureType::BOTTOM_LEVEL: info.type = VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR; break;
    default: info.type = VK_ACCELERATION_STRUCTURE_TYPE_MAX_ENUM_KHR; break;
    }
    const VkResult result = device->table.vkCreateAccelerationStructureKHR(device->vk, &info, nullptr, &handle);
    if (result != VK_SUCCESS) {
        report_failure("vkCreateAccelerationStructureKHR", result);
        handle = VK_NULL_HANDLE;
    }
}

VulkanAccelerationStructure::~VulkanAccelerationStructure() {
    if (handle != VK_NULL_HANDLE) {
        device->table.vkDestroyAccelerationStructureKHR(device->vk, handle, nullptr);
    }
}

}  // namespace vorne
