// The decisions of the Vulkan back end that do not need a driver: device and
// queue-family choice, feature enabling, buffer and texture set-up, memory types,
// acceleration-structure counts and shader-binding-table layout.
#include <gtest/gtest.h>

#include "device_rules.h"
#include "memory_types.h"
#include "raytracing_rules.h"
#include "resource_rules.h"

namespace vorne {
namespace {

// Device choice.

struct DeviceChoiceCase {
    const char* what;
    std::vector<PhysicalDeviceCandidate> devices;
    const char* preferred;
    int expected;
};

void PrintTo(const DeviceChoiceCase& c, std::ostream* os) { *os << c.what; }

class DeviceChoice : public testing::TestWithParam<DeviceChoiceCase> {};

TEST_P(DeviceChoice, PicksTheExpectedDevice) {
    const DeviceChoiceCase& c = GetParam();
    EXPECT_EQ(choose_physical_device(c.devices.data(), static_cast<uint32_t>(c.devices.size()), c.preferred), c.expected)
        << c.what;
}

const auto kDiscrete = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
const auto kIntegrated = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
const auto kVirtual = VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU;
const auto kCpu = VK_PHYSICAL_DEVICE_TYPE_CPU;
const auto kOther = VK_PHYSICAL_DEVICE_TYPE_OTHER;

INSTANTIATE_TEST_SUITE_P(
    Table, DeviceChoice,
    testing::Values(DeviceChoiceCase{"first of two discrete GPUs", {{kDiscrete, "A"}, {kDiscrete, "B"}}, "", 0},
                    DeviceChoiceCase{"discrete beats integrated", {{kIntegrated, "I"}, {kDiscrete, "D"}}, "", 1},
                    DeviceChoiceCase{"a name match wins over a better device enumerated before it",
                                     {{kDiscrete, "D"}, {kIntegrated, "I"}, {kDiscrete, "E"}},
                                     "I",
                                     1},
                    DeviceChoiceCase{"the name must match exactly", {{kIntegrated, "GPU"}, {kCpu, "GPU 2"}}, "GPU 2 ", 0},
                    DeviceChoiceCase{"virtual beats CPU", {{kCpu, "C"}, {kVirtual, "V"}}, "", 1},
                    DeviceChoiceCase{"OTHER is never taken without a name match", {{kOther, "O"}}, "", -1},
                    DeviceChoiceCase{"OTHER is taken by name", {{kCpu, "C"}, {kOther, "O"}}, "O", 1},
                    DeviceChoiceCase{"unknown types are skipped even by name",
                                     {{static_cast<VkPhysicalDeviceType>(9), "X"}, {kCpu, "C"}},
                                     "X",
                                     1},
                    DeviceChoiceCase{"no devices", {}, "", -1}));

// Queue families.

VkQueueFamilyProperties family(VkQueueFlags flags, uint32_t count) {
    VkQueueFamilyProperties p = {};
    p.queueFlags = flags;
    p.queueCount = count;
    return p;
}

const VkQueueFlags G = VK_QUEUE_GRAPHICS_BIT;
const VkQueueFlags C = VK_QUEUE_COMPUTE_BIT;
const VkQueueFlags T = VK_QUEUE_TRANSFER_BIT;
const VkQueueFlags S = VK_QUEUE_SPARSE_BINDING_BIT;

struct QueueFamilyCase {
    const char* what;
    std::vector<VkQueueFamilyProperties> families;
    uint32_t direct, compute, copy;
};

void PrintTo(const QueueFamilyCase& c, std::ostream* os) { *os << c.what; }

class QueueFamilies : public testing::TestWithParam<QueueFamilyCase> {};

TEST_P(QueueFamilies, ChoosesTheExpectedFamilies) {
    const QueueFamilyCase& c = GetParam();
    const QueueFamilyChoice choice = choose_queue_families(c.families.data(), static_cast<uint32_t>(c.families.size()));
    EXPECT_EQ(choice.familyIndices[0], c.direct) << c.what;
    EXPECT_EQ(choice.familyIndices[1], c.compute) << c.what;
    EXPECT_EQ(choice.familyIndices[2], c.copy) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, QueueFamilies,
    testing::Values(
        QueueFamilyCase{"three families", {family(G | C | T | S, 16), family(T | S, 2), family(C | T | S, 8)}, 0, 2, 1},
        QueueFamilyCase{"one family serves everything", {family(G | C | T, 1)}, 0, 0, 0},
        QueueFamilyCase{"more queues win on equal bits, even over an unused family",
                        {family(G | C | T, 1), family(C | T, 1), family(C | T, 4)},
                        0,
                        2,
                        2},
        QueueFamilyCase{"an unused family replaces a used one of equal bits and queues",
                        {family(G | C | T, 2), family(G | C | T, 2), family(G | C | T, 2)},
                        0,
                        1,
                        2},
        QueueFamilyCase{"fewer bits win over more queues", {family(G | C | T | S, 4), family(C | T, 1)}, 0, 1, 1},
        QueueFamilyCase{"no candidate falls back to family 0", {family(G, 1), family(S, 1)}, 0, 0, 0}));

TEST(QueueFamilies, AtMostFourQueuesPerFamily) {
    EXPECT_EQ(queue_create_count(family(G, 16)), 4u);
    EXPECT_EQ(queue_create_count(family(G, 2)), 2u);
}

TEST(QueueFamilies, EveryChosenFamilyIsMarkedUsed) {
    const std::vector<VkQueueFamilyProperties> families = {family(G | C | T | S, 16), family(T | S, 2), family(C | T | S, 8),
                                                           family(G, 1)};
    const QueueFamilyChoice choice = choose_queue_families(families.data(), 4);
    EXPECT_EQ(choice.used, (std::vector<bool>{true, true, true, false}));
}

// Features.

TEST(DeviceFeatures, PresentWaitNeedsBothFeatures) {
    DeviceFeatureReport report;
    report.presentId = true;
    EXPECT_FALSE(decide_enabled_features(report).presentWait);
    report.presentWait = true;
    EXPECT_TRUE(decide_enabled_features(report).presentWait);
}

TEST(DeviceFeatures, Robustness2OnlyForNullDescriptors) {
    DeviceFeatureReport report;
    EXPECT_FALSE(decide_enabled_features(report).robustness2);
    report.nullDescriptor = true;
    EXPECT_TRUE(decide_enabled_features(report).robustness2);
}

TEST(DeviceFeatures, DescriptorIndexingNeedsAllThree) {
    DeviceFeatureReport report;
    report.descriptorBindingPartiallyBound = true;
    report.runtimeDescriptorArray = true;
    EXPECT_FALSE(decide_enabled_features(report).descriptorIndexing);
    report.descriptorBindingVariableDescriptorCount = true;
    EXPECT_TRUE(decide_enabled_features(report).descriptorIndexing);
}

TEST(DeviceFeatures, RaytracingNeedsPipelineAndStructures) {
    DeviceFeatureReport report;
    report.rayTracingPipeline = true;
    EXPECT_FALSE(decide_enabled_features(report).raytracing);
    report.accelerationStructure = true;
    EXPECT_TRUE(decide_enabled_features(report).raytracing);
}

TEST(DeviceExtensions, MissingNamesInRequiredOrder) {
    const char* required[] = {"VK_KHR_swapchain", "VK_KHR_surface", "VK_X"};
    EXPECT_EQ(missing_extensions(required, 3, {"VK_KHR_surface"}), (std::vector<std::string>{"VK_KHR_swapchain", "VK_X"}));
    EXPECT_TRUE(missing_extensions(required, 1, {"VK_KHR_swapchain"}).empty());
}

// Buffers.

RenderBufferDesc buffer_desc(RenderHeapType heap, RenderBufferFlags flags, bool committed = false) {
    RenderBufferDesc desc;
    desc.size = 256;
    desc.heapType = heap;
    desc.flags = flags;
    desc.committed = committed;
    return desc;
}

struct BufferUsageCase {
    const char* what;
    RenderHeapType heap;
    RenderBufferFlags flags;
    bool deviceAddress;
    VkBufferUsageFlags usage;
};

void PrintTo(const BufferUsageCase& c, std::ostream* os) { *os << c.what; }

class BufferUsage : public testing::TestWithParam<BufferUsageCase> {};

TEST_P(BufferUsage, MapsFlagsAndHeap) {
    const BufferUsageCase& c = GetParam();
    EXPECT_EQ(buffer_usage_flags(buffer_desc(c.heap, c.flags), c.deviceAddress), c.usage) << c.what;
}

using BF = RenderBufferFlags;
INSTANTIATE_TEST_SUITE_P(
    Table, BufferUsage,
    testing::Values(BufferUsageCase{"upload vertex", RenderHeapType::UPLOAD, BF::VERTEX, true,
                                    VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT},
                    BufferUsageCase{"formatted alone", RenderHeapType::UNKNOWN, BF::FORMATTED, false,
                                    VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT},
                    BufferUsageCase{"formatted storage", RenderHeapType::UNKNOWN, BF::FORMATTED | BF::STORAGE, false,
                                    VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT |
                                        VK_BUFFER_USAGE_STORAGE_BUFFER_BIT},
                    BufferUsageCase{"constant with device addresses", RenderHeapType::UNKNOWN, BF::CONSTANT, true,
                                    VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT},
                    BufferUsageCase{"constant without device addresses", RenderHeapType::UNKNOWN, BF::CONSTANT, false,
                                    VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT},
                    BufferUsageCase{"vertex never gets an address", RenderHeapType::DEFAULT, BF::VERTEX, true,
                                    VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT |
                                        VK_BUFFER_USAGE_TRANSFER_DST_BIT},
                    BufferUsageCase{"readback index", RenderHeapType::READBACK, BF::INDEX, false,
                                    VK_BUFFER_USAGE_INDEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT},
                    BufferUsageCase{"scratch is storage", RenderHeapType::UNKNOWN, BF::ACCELERATION_STRUCTURE_SCRATCH, true,
                                    VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT},
                    BufferUsageCase{"unordered access adds nothing", RenderHeapType::GPU_UPLOAD, BF::UNORDERED_ACCESS, true,
                                    VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT}));

TEST(BufferAllocation, HeapTypesMapToMemoryRequests) {
    const VmaAllocationCreateInfo upload = buffer_allocation_info(buffer_desc(RenderHeapType::UPLOAD, BF::VERTEX));
    EXPECT_EQ(upload.usage, VMA_MEMORY_USAGE_AUTO);
    EXPECT_EQ(upload.flags, VMA_ALLOCATION_CREATE_HOST_ACCESS_SEQUENTIAL_WRITE_BIT);
    const VmaAllocationCreateInfo committed = buffer_allocation_info(buffer_desc(RenderHeapType::UPLOAD, BF::VERTEX, true));
    EXPECT_EQ(committed.flags,
              VMA_ALLOCATION_CREATE_HOST_ACCESS_SEQUENTIAL_WRITE_BIT | VMA_ALLOCATION_CREATE_DEDICATED_MEMORY_BIT);
    const VmaAllocationCreateInfo def = buffer_allocation_info(buffer_desc(RenderHeapType::DEFAULT, BF::VERTEX));
    EXPECT_EQ(def.flags, 0u);
    EXPECT_EQ(def.preferredFlags, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    const VmaAllocationCreateInfo readback = buffer_allocation_info(buffer_desc(RenderHeapType::READBACK, BF::NONE));
    EXPECT_EQ(readback.flags, VMA_ALLOCATION_CREATE_HOST_ACCESS_RANDOM_BIT);
    const VmaAllocationCreateInfo gpuUpload = buffer_allocation_info(buffer_desc(RenderHeapType::GPU_UPLOAD, BF::NONE));
    EXPECT_EQ(gpuUpload.flags, VMA_ALLOCATION_CREATE_HOST_ACCESS_SEQUENTIAL_WRITE_BIT);
    EXPECT_EQ(gpuUpload.requiredFlags, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    const VmaAllocationCreateInfo unknown = buffer_allocation_info(buffer_desc(RenderHeapType::UNKNOWN, BF::NONE));
    EXPECT_EQ(unknown.flags | unknown.requiredFlags | unknown.preferredFlags, 0u);
}

TEST(PoolAllocation, GpuUploadPoolHasNoPreference) {
    const VmaAllocationCreateInfo info = pool_allocation_info(RenderHeapType::GPU_UPLOAD);
    EXPECT_EQ(info.usage, VMA_MEMORY_USAGE_UNKNOWN);
    EXPECT_EQ(info.flags | info.requiredFlags | info.preferredFlags, 0u);
    EXPECT_EQ(pool_allocation_info(RenderHeapType::DEFAULT).preferredFlags, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
}

// Memory types of a typical discrete GPU.
VkPhysicalDeviceMemoryProperties discrete_memory() {
    VkPhysicalDeviceMemoryProperties p = {};
    p.memoryHeapCount = 2;
    p.memoryHeaps[0] = {8ull << 30, VK_MEMORY_HEAP_DEVICE_LOCAL_BIT};
    p.memoryHeaps[1] = {16ull << 30, 0};
    const VkMemoryPropertyFlags DL = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    const VkMemoryPropertyFlags HV = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    const VkMemoryPropertyFlags HC = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    const VkMemoryPropertyFlags CA = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
    p.memoryTypeCount = 5;
    p.memoryTypes[0] = {DL, 0};
    p.memoryTypes[1] = {HV | HC, 1};
    p.memoryTypes[2] = {HV | HC | CA, 1};
    p.memoryTypes[3] = {DL | HV | HC, 0};
    p.memoryTypes[4] = {HV, 1};  // not coherent: never chosen for mapping
    return p;
}

struct MemoryTypeCase {
    const char* what;
    RenderHeapType heap;
    uint32_t allowedTypes;
    int expected;
};

void PrintTo(const MemoryTypeCase& c, std::ostream* os) { *os << c.what; }

class MemoryTypes : public testing::TestWithParam<MemoryTypeCase> {};

TEST_P(MemoryTypes, HeapTypesFindTheirMemory) {
    const MemoryTypeCase& c = GetParam();
    const VmaAllocationCreateInfo info = buffer_allocation_info(buffer_desc(c.heap, BF::VERTEX));
    EXPECT_EQ(find_memory_type(discrete_memory(), c.allowedTypes, info), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MemoryTypes,
    testing::Values(MemoryTypeCase{"default in video memory", RenderHeapType::DEFAULT, 0x1F, 0},
                    MemoryTypeCase{"upload in uncached system memory", RenderHeapType::UPLOAD, 0x1F, 1},
                    MemoryTypeCase{"readback in cached memory", RenderHeapType::READBACK, 0x1F, 2},
                    MemoryTypeCase{"GPU upload in mappable video memory", RenderHeapType::GPU_UPLOAD, 0x1F, 3},
                    MemoryTypeCase{"GPU upload without such memory fails", RenderHeapType::GPU_UPLOAD, 0x17, -1},
                    MemoryTypeCase{"readback falls back to uncached", RenderHeapType::READBACK, 0x1B, 1},
                    MemoryTypeCase{"mapped memory must be coherent", RenderHeapType::UPLOAD, 0x10, -1},
                    MemoryTypeCase{"default takes what is allowed", RenderHeapType::DEFAULT, 0x04, 2}));

// Textures.

RenderTextureDesc texture_desc(RenderTextureDimension dimension, uint32_t mips, uint32_t layers,
                               RenderTextureFlags flags = RenderTextureFlags::NONE) {
    RenderTextureDesc desc;
    desc.dimension = dimension;
    desc.width = 64;
    desc.height = 64;
    desc.depth = 1;
    desc.mipLevels = mips;
    desc.arraySize = layers;
    desc.format = RenderFormat::R8G8B8A8_UNORM;
    desc.flags = flags;
    return desc;
}

TEST(TextureSetup, DefaultViewTypes) {
    EXPECT_EQ(texture_default_view_type(texture_desc(RenderTextureDimension::TEXTURE_2D, 1, 1)), VK_IMAGE_VIEW_TYPE_2D);
    EXPECT_EQ(texture_default_view_type(texture_desc(RenderTextureDimension::TEXTURE_2D, 1, 6, RenderTextureFlags::CUBE)),
              VK_IMAGE_VIEW_TYPE_2D_ARRAY);
    EXPECT_EQ(texture_default_view_type(texture_desc(RenderTextureDimension::TEXTURE_1D, 1, 2)),
              VK_IMAGE_VIEW_TYPE_1D_ARRAY);
    EXPECT_EQ(texture_default_view_type(texture_desc(RenderTextureDimension::TEXTURE_3D, 1, 1)), VK_IMAGE_VIEW_TYPE_3D);
    EXPECT_EQ(texture_default_view_type(texture_desc(RenderTextureDimension::UNKNOWN, 1, 1)), VK_IMAGE_VIEW_TYPE_MAX_ENUM);
}

TEST(TextureSetup, ImageInfoFromFlags) {
    RenderTextureDesc cube = texture_desc(RenderTextureDimension::TEXTURE_2D, 1, 6, RenderTextureFlags::CUBE);
    const VkImageCreateInfo cubeInfo = texture_image_info(cube, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(cubeInfo.flags, VkImageCreateFlags(VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT));
    EXPECT_EQ(cubeInfo.usage, VkImageUsageFlags(VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                                                VK_IMAGE_USAGE_SAMPLED_BIT));
    EXPECT_EQ(cubeInfo.tiling, VK_IMAGE_TILING_OPTIMAL);

    RenderTextureDesc depth = texture_desc(RenderTextureDimension::TEXTURE_2D, 1, 1, RenderTextureFlags::DEPTH_TARGET);
    depth.multisampling.sampleCount = 4;
    depth.multisampling.sampleLocationsEnabled = true;
    depth.textureArrangement = RenderTextureArrangement::ROW_MAJOR;
    const VkImageCreateInfo depthInfo = texture_image_info(depth, VK_FORMAT_D32_SFLOAT);
    EXPECT_EQ(depthInfo.flags, VkImageCreateFlags(VK_IMAGE_CREATE_SAMPLE_LOCATIONS_COMPATIBLE_DEPTH_BIT_EXT));
    EXPECT_NE(depthInfo.usage & VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, 0u);
    EXPECT_EQ(depthInfo.samples, VK_SAMPLE_COUNT_4_BIT);
    EXPECT_EQ(depthInfo.tiling, VK_IMAGE_TILING_LINEAR);
    EXPECT_EQ(texture_full_range(depth).aspectMask, VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT));

    const VkImageCreateInfo target = texture_image_info(
        texture_desc(RenderTextureDimension::TEXTURE_2D, 1, 1,
                     RenderTextureFlags::RENDER_TARGET | RenderTextureFlags::STORAGE | RenderTextureFlags::UNORDERED_ACCESS),
        VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(target.usage, VkImageUsageFlags(VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                                              VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_STORAGE_BIT |
                                              VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT));
}

struct ViewCase {
    const char* what;
    RenderTextureDesc texture;
    RenderTextureViewDimension dimension;
    uint32_t mipSlice, mipLevels, arrayIndex, arraySize;
    VkImageViewType viewType;
    uint32_t baseMip, mipCount, baseLayer, layerCount;
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.what; }

class TextureViews : public testing::TestWithParam<ViewCase> {};

TEST_P(TextureViews, CoverTheRightMipsAndLayers) {
    const ViewCase& c = GetParam();
    RenderTextureViewDesc view;
    view.format = RenderFormat::R8G8B8A8_UNORM;
    view.dimension = c.dimension;
    view.mipSlice = c.mipSlice;
    view.mipLevels = c.mipLevels;
    view.arrayIndex = c.arrayIndex;
    view.arraySize = c.arraySize;
    const TextureViewSetup setup = texture_view_setup(c.texture, view);
    EXPECT_EQ(setup.viewType, c.viewType) << c.what;
    EXPECT_EQ(setup.range.baseMipLevel, c.baseMip) << c.what;
    EXPECT_EQ(setup.range.levelCount, c.mipCount) << c.what;
    EXPECT_EQ(setup.range.baseArrayLayer, c.baseLayer) << c.what;
    EXPECT_EQ(setup.range.layerCount, c.layerCount) << c.what;
}

const uint32_t ALL = UINT32_MAX;
INSTANTIATE_TEST_SUITE_P(
    Table, TextureViews,
    testing::Values(
        ViewCase{"default counts from mip 3 of 10", texture_desc(RenderTextureDimension::TEXTURE_2D, 10, 1),
                 RenderTextureViewDimension::TEXTURE_2D, 3, ALL, 0, ALL, VK_IMAGE_VIEW_TYPE_2D, 3, 7, 0, 1},
        ViewCase{"one mip", texture_desc(RenderTextureDimension::TEXTURE_2D, 10, 1), RenderTextureViewDimension::TEXTURE_2D,
                 2, 1, 0, ALL, VK_IMAGE_VIEW_TYPE_2D, 2, 1, 0, 1},
        ViewCase{"too many mips are clamped", texture_desc(RenderTextureDimension::TEXTURE_2D, 4, 1),
                 RenderTextureViewDimension::TEXTURE_2D, 1, 9, 0, ALL, VK_IMAGE_VIEW_TYPE_2D, 1, 3, 0, 1},
        ViewCase{"cube array of 12 layers",
                 texture_desc(RenderTextureDimension::TEXTURE_2D, 1, 12, RenderTextureFlags::CUBE),
                 RenderTextureViewDimension::TEXTURE_CUBE, 0, ALL, 0, ALL, VK_IMAGE_VIEW_TYPE_CUBE_ARRAY, 0, 1, 0, 12},
        ViewCase{"cube of 6 layers", texture_desc(RenderTextureDimension::TEXTURE_2D, 1, 12, RenderTextureFlags::CUBE),
                 RenderTextureViewDimension::TEXTURE_CUBE, 0, ALL, 6, 6, VK_IMAGE_VIEW_TYPE_CUBE, 0, 1, 6, 6},
        ViewCase{"array slice", texture_desc(RenderTextureDimension::TEXTURE_2D, 2, 8),
                 RenderTextureViewDimension::TEXTURE_2D, 0, ALL, 5, ALL, VK_IMAGE_VIEW_TYPE_2D_ARRAY, 0, 2, 5, 3},
        ViewCase{"single layer of an array", texture_desc(RenderTextureDimension::TEXTURE_2D, 2, 8),
                 RenderTextureViewDimension::TEXTURE_2D, 0, ALL, 7, ALL, VK_IMAGE_VIEW_TYPE_2D, 0, 2, 7, 1},
        ViewCase{"1D array", texture_desc(RenderTextureDimension::TEXTURE_1D, 1, 4), RenderTextureViewDimension::TEXTURE_1D,
                 0, ALL, 0, ALL, VK_IMAGE_VIEW_TYPE_1D_ARRAY, 0, 1, 0, 4},
        ViewCase{"start past the last mip covers nothing", texture_desc(RenderTextureDimension::TEXTURE_2D, 2, 1),
                 RenderTextureViewDimension::TEXTURE_2D, 5, ALL, 0, ALL, VK_IMAGE_VIEW_TYPE_2D, 5, 0, 0, 1}));

TEST(TextureViewsSetup, SwizzleAndAspect) {
    RenderTextureViewDesc view;
    view.format = RenderFormat::D32_FLOAT;
    view.dimension = RenderTextureViewDimension::TEXTURE_2D;
    view.componentMapping[0] = RenderSwizzle::R;
    view.componentMapping[1] = RenderSwizzle::ZERO;
    view.componentMapping[2] = RenderSwizzle::ONE;
    view.componentMapping[3] = static_cast<RenderSwizzle>(7);
    const TextureViewSetup setup =
        texture_view_setup(texture_desc(RenderTextureDimension::TEXTURE_2D, 1, 1, RenderTextureFlags::DEPTH_TARGET), view);
    EXPECT_EQ(setup.format, VK_FORMAT_D32_SFLOAT);
    EXPECT_EQ(setup.range.aspectMask, VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT));
    EXPECT_EQ(setup.components.r, VK_COMPONENT_SWIZZLE_R);
    EXPECT_EQ(setup.components.g, VK_COMPONENT_SWIZZLE_ZERO);
    EXPECT_EQ(setup.components.b, VK_COMPONENT_SWIZZLE_ONE);
    EXPECT_EQ(setup.components.a, VK_COMPONENT_SWIZZLE_IDENTITY);
}

TEST(Samplers, DescriptionMapsToVulkan) {
    RenderSamplerDesc desc;
    desc.minFilter = RenderFilter::NEAREST;
    desc.magFilter = RenderFilter::LINEAR;
    desc.mipmapMode = RenderMipmapMode::NEAREST;
    desc.addressU = RenderTextureAddressMode::MIRROR_ONCE;
    desc.addressV = RenderTextureAddressMode::BORDER;
    desc.addressW = RenderTextureAddressMode::UNKNOWN;
    desc.maxAnisotropy = 8;
    desc.comparisonFunc = RenderComparisonFunction::GREATER_EQUAL;
    desc.borderColor = RenderBorderColor::OPAQUE_WHITE;
    const VkSamplerCreateInfo info = sampler_create_info(desc);
    EXPECT_EQ(info.minFilter, VK_FILTER_NEAREST);
    EXPECT_EQ(info.magFilter, VK_FILTER_LINEAR);
    EXPECT_EQ(info.mipmapMode, VK_SAMPLER_MIPMAP_MODE_NEAREST);
    EXPECT_EQ(info.addressModeU, VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE);
    EXPECT_EQ(info.addressModeV, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER);
    EXPECT_EQ(info.addressModeW, VK_SAMPLER_ADDRESS_MODE_MAX_ENUM);
    EXPECT_EQ(info.maxAnisotropy, 8.0f);
    EXPECT_EQ(info.compareOp, VK_COMPARE_OP_GREATER_OR_EQUAL);
    EXPECT_EQ(info.borderColor, VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE);
}

// Acceleration structures and shader binding tables.

TEST(AccelerationStructures, TriangleCounts) {
    RenderBottomLevelASMesh mesh;
    mesh.vertexCount = 9;
    EXPECT_EQ(mesh_triangle_count(mesh), 3u);
    int dummy = 0;
    mesh.indexBuffer.ref = reinterpret_cast<const RenderBuffer*>(&dummy);
    mesh.indexCount = 12;
    EXPECT_EQ(mesh_triangle_count(mesh), 4u);
}

TEST(ShaderBindingTable, RegionsFollowEachOther) {
    const uint32_t programs[] = {0, 1, 2};
    RenderShaderBindingGroups groups;
    groups.rayGen = {programs, 1};
    groups.miss = {programs + 1, 2};
    const ShaderBindingTableLayout layout = shader_binding_table_layout(groups, 32, 32, 64);
    const uint32_t s = 64;
    EXPECT_EQ(layout.stride, s);
    EXPECT_EQ(layout.groups.rayGen.offset, 0u);
    EXPECT_EQ(layout.groups.rayGen.size, s);
    EXPECT_EQ(layout.groups.miss.offset, s);
    EXPECT_EQ(layout.groups.miss.size, 2u * s);
    EXPECT_EQ(layout.groups.miss.stride, s);
    EXPECT_EQ(layout.groups.hitGroup.offset | layout.groups.hitGroup.size | layout.groups.hitGroup.stride, 0u);
    EXPECT_EQ(layout.groups.callable.offset | layout.groups.callable.size | layout.groups.callable.stride, 0u);
    EXPECT_EQ(layout.tableSize, 256u);
}

TEST(ShaderBindingTable, StrideRoundsToBothAlignments) {
    RenderShaderBindingGroups groups;
    const uint32_t program = 0;
    groups.hitGroup = {&program, 1};
    EXPECT_EQ(shader_binding_table_layout(groups, 20, 16, 64).stride, 64u);
    EXPECT_EQ(shader_binding_table_layout(groups, 20, 16, 1).stride, 32u);
    EXPECT_EQ(shader_binding_table_layout(groups, 20, 16, 1).groups.hitGroup.offset, 0u);
}

}  // namespace
}  // namespace vorne
