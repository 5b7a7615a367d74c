// The Vulkan interface, device and resources on a real driver, under validation.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "vorne/vulkan/vulkan_resources.h"
#include "vulkan_test_support.h"

namespace vorne {
namespace {

using test::capture_stderr;
using test::run_command;
using test::VulkanTest;

// The value after "key = " on the first line of `text` that holds the key, or "".
std::string field(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t at = line.find(key);
        if (at == std::string::npos) {
            continue;
        }
        const size_t eq = line.find('=', at + key.size());
        if (eq == std::string::npos) {
            continue;
        }
        std::string value = line.substr(eq + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t\r") + 1);
        return value;
    }
    return "";
}

// The SAMPLE_COUNT_n_BIT lines listed under `key` in vulkaninfo's output, as a bit set.
uint32_t sample_counts(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    std::string line;
    uint32_t bits = 0;
    bool inList = false;
    while (std::getline(lines, line)) {
        if (line.find(key) != std::string::npos) {
            inList = true;
            continue;
        }
        if (!inList) {
            continue;
        }
        const size_t at = line.find("SAMPLE_COUNT_");
        if (at == std::string::npos) {
            break;
        }
        bits |= static_cast<uint32_t>(std::atoi(line.c_str() + at + std::strlen("SAMPLE_COUNT_")));
    }
    return bits;
}

// vulkaninfo runs without our validation set-up, so that it cannot write into our
// log, and without a display, which it would only use for surface details.
std::string vulkaninfo(const char* arguments) {
    return run_command(
        std::string("env -u VK_INSTANCE_LAYERS -u VK_LAYER_SETTINGS_PATH -u DISPLAY -u WAYLAND_DISPLAY vulkaninfo ") +
        arguments + " 2>&1");
}

class VulkanDeviceTest : public VulkanTest {};

TEST_F(VulkanDeviceTest, DeviceMatchesVulkaninfo) {
    const std::string summary = vulkaninfo("--summary");
    ASSERT_FALSE(summary.empty()) << "vulkaninfo (Debian vulkan-tools) is needed for this test";
    const RenderDeviceDescription& description = device_->get_description();
    EXPECT_EQ(field(summary, "deviceName"), description.name);
    EXPECT_EQ(std::strtoul(field(summary, "vendorID").c_str(), nullptr, 16), description.vendor);
    const std::string type = field(summary, "deviceType");
    const RenderDeviceType expectedType = type == "PHYSICAL_DEVICE_TYPE_CPU"              ? RenderDeviceType::CPU
                                          : type == "PHYSICAL_DEVICE_TYPE_DISCRETE_GPU"   ? RenderDeviceType::DISCRETE
                                          : type == "PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU" ? RenderDeviceType::INTEGRATED
                                          : type == "PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU"    ? RenderDeviceType::VIRTUAL
                                                                                          : RenderDeviceType::UNKNOWN;
    EXPECT_EQ(description.type, expectedType);

    const std::string full = vulkaninfo("");
    ASSERT_NE(field(full, "maxImageDimension2D"), "") << full;
    EXPECT_EQ(std::to_string(device_->get_capabilities().maxTextureSize), field(full, "maxImageDimension2D"));
    EXPECT_EQ(device_->get_format_query(RenderFormat::R8G8B8A8_UNORM), sample_counts(full, "framebufferColorSampleCounts"));
    EXPECT_EQ(device_->get_format_query(RenderFormat::D32_FLOAT), sample_counts(full, "framebufferDepthSampleCounts"));
    EXPECT_EQ(std::to_string(vulkan_device().physicalDeviceProperties.limits.maxBoundDescriptorSets),
              field(full, "maxBoundDescriptorSets"));
}

TEST_F(VulkanDeviceTest, InterfaceListsTheDeviceAndSpeaksSpirv) {
    const std::vector<std::string>& names = interface_->get_device_names();
    EXPECT_NE(std::find(names.begin(), names.end(), device_->get_description().name), names.end());
    EXPECT_EQ(interface_->get_capabilities().shaderFormat, RenderShaderFormat::SPIRV);
    EXPECT_EQ(device_->query_reserved_a(), 0u);
    EXPECT_EQ(device_->query_reserved_b(), 0u);
}

TEST_F(VulkanDeviceTest, PreferredNameChoosesThatDevice) {
    const std::string name = device_->get_description().name;
    std::unique_ptr<RenderDevice> named = interface_->create_device(name);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->get_description().name, name);
}

TEST_F(VulkanDeviceTest, CapabilitiesFollowTheDevice) {
    const VulkanDevice& device = vulkan_device();
    const RenderDeviceCapabilities& caps = device.get_capabilities();
    EXPECT_FALSE(caps.raytracingStateUpdate);
    EXPECT_EQ(caps.preferHDR, device.get_description().dedicatedVideoMemory > 0x20000000ull);
    EXPECT_GT(device.get_description().dedicatedVideoMemory, 0u);
    // Without null descriptors, empty vertex-buffer slots bind a 16-byte placeholder.
    EXPECT_EQ(device.nullBuffer == nullptr, device.nullDescriptorSupported);
    EXPECT_FALSE(caps.uma && device.get_description().type != RenderDeviceType::INTEGRATED);
    // The queue records exist for every chosen family.
    for (uint32_t family : device.queueFamilyIndices) {
        ASSERT_LT(family, device.queues.size());
        ASSERT_FALSE(device.queues[family].empty());
        EXPECT_NE(device.queues[family][0]->vk, VK_NULL_HANDLE);
    }
}

TEST_F(VulkanDeviceTest, FencesAndSemaphores) {
    std::unique_ptr<RenderCommandFence> fence = device_->create_command_fence();
    std::unique_ptr<RenderCommandSemaphore> semaphore = device_->create_command_semaphore();
    const auto* vkFence = static_cast<VulkanCommandFence*>(fence.get());
    EXPECT_NE(vkFence->vk, VK_NULL_HANDLE);
    EXPECT_EQ(vulkan_device().table.vkGetFenceStatus(vulkan_device().vk, vkFence->vk), VK_NOT_READY);
    EXPECT_NE(static_cast<VulkanCommandSemaphore*>(semaphore.get())->vk, VK_NULL_HANDLE);
}

RenderBufferDesc buffer_desc(uint64_t size, RenderHeapType heap, RenderBufferFlags flags) {
    RenderBufferDesc desc;
    desc.size = size;
    desc.heapType = heap;
    desc.flags = flags;
    return desc;
}

TEST_F(VulkanDeviceTest, MapWriteUnmapReadRoundTrip) {
    for (RenderHeapType heap : {RenderHeapType::UPLOAD, RenderHeapType::READBACK, RenderHeapType::DEFAULT}) {
        SCOPED_TRACE(static_cast<int>(heap));
        std::unique_ptr<RenderBuffer> buffer = device_->create_buffer(buffer_desc(4096, heap, RenderBufferFlags::VERTEX));
        ASSERT_NE(static_cast<VulkanBuffer*>(buffer.get())->handle, VK_NULL_HANDLE);
        auto* words = static_cast<uint32_t*>(buffer->map());
        ASSERT_NE(words, nullptr);
        for (uint32_t i = 0; i < 1024; i++) {
            words[i] = i * 2654435761u;
        }
        buffer->unmap();
        const auto* again = static_cast<const uint32_t*>(buffer->map(0, nullptr));
        ASSERT_NE(again, nullptr);
        for (uint32_t i = 0; i < 1024; i++) {
            ASSERT_EQ(again[i], i * 2654435761u) << i;
        }
        buffer->unmap();
    }
}

TEST_F(VulkanDeviceTest, NestedMapsNeedAsManyUnmaps) {
    std::unique_ptr<RenderBuffer> buffer =
        device_->create_buffer(buffer_desc(64, RenderHeapType::UPLOAD, RenderBufferFlags::VERTEX));
    void* first = buffer->map();
    void* second = buffer->map();
    EXPECT_EQ(first, second);
    buffer->unmap();
    static_cast<char*>(first)[0] = 7;  // still mapped
    buffer->unmap();
}

TEST_F(VulkanDeviceTest, BufferExtras) {
    std::unique_ptr<RenderBuffer> formatted = device_->create_buffer(
        buffer_desc(256, RenderHeapType::DEFAULT, RenderBufferFlags::FORMATTED | RenderBufferFlags::STORAGE));
    std::unique_ptr<RenderBufferFormattedView> view = formatted->create_buffer_formatted_view(RenderFormat::R32_UINT);
    EXPECT_NE(static_cast<VulkanBufferFormattedView*>(view.get())->handle, VK_NULL_HANDLE);
    formatted->set_name("ignored");

    std::unique_ptr<RenderBuffer> constant =
        device_->create_buffer(buffer_desc(256, RenderHeapType::UPLOAD, RenderBufferFlags::CONSTANT));
    if (device_->get_capabilities().bufferDeviceAddress) {
        EXPECT_NE(constant->get_device_address(), 0u);
    } else {
        EXPECT_EQ(constant->get_device_address(), 0u);
    }
}

TEST_F(VulkanDeviceTest, FailedBufferIsReportedAndStaysInert) {
    std::unique_ptr<RenderBuffer> buffer;
    const std::string printed = capture_stderr([&] {
        buffer = device_->create_buffer(buffer_desc(1ull << 50, RenderHeapType::UPLOAD, RenderBufferFlags::VERTEX));
    });
    EXPECT_EQ(printed, "vmaCreateBuffer failed with error code 0xFFFFFFFE.\n");
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(static_cast<VulkanBuffer*>(buffer.get())->handle, VK_NULL_HANDLE);
    const std::string later = capture_stderr([&] {
        EXPECT_EQ(buffer->map(), nullptr);
        buffer->unmap();
        EXPECT_EQ(buffer->get_device_address(), 0u);
        std::unique_ptr<RenderBufferFormattedView> view = buffer->create_buffer_formatted_view(RenderFormat::R8_UNORM);
        EXPECT_EQ(static_cast<VulkanBufferFormattedView*>(view.get())->handle, VK_NULL_HANDLE);
    });
    EXPECT_EQ(later, "");
}

RenderTextureDesc texture_desc(uint32_t mips, uint32_t layers, RenderTextureFlags flags = RenderTextureFlags::NONE,
                               RenderFormat format = RenderFormat::R8G8B8A8_UNORM) {
    RenderTextureDesc desc;
    desc.dimension = RenderTextureDimension::TEXTURE_2D;
    desc.width = 64;
    desc.height = 64;
    desc.mipLevels = mips;
    desc.arraySize = layers;
    desc.format = format;
    desc.flags = flags;
    return desc;
}

TEST_F(VulkanDeviceTest, TexturesAndTheirViews) {
    std::unique_ptr<RenderTexture> mipped = device_->create_texture(texture_desc(7, 1));
    auto* texture = static_cast<VulkanTexture*>(mipped.get());
    ASSERT_NE(texture->handle, VK_NULL_HANDLE);
    EXPECT_NE(texture->defaultView, VK_NULL_HANDLE);
    EXPECT_EQ(texture->fullRange.levelCount, 7u);
    EXPECT_EQ(texture->textureLayout, 0u);
    texture->set_name("ignored");

    RenderTextureViewDesc viewDesc;
    viewDesc.format = RenderFormat::R8G8B8A8_UNORM;
    viewDesc.dimension = RenderTextureViewDimension::TEXTURE_2D;
    viewDesc.mipSlice = 3;
    std::unique_ptr<RenderTextureView> rest = mipped->create_texture_view(viewDesc);
    EXPECT_NE(static_cast<VulkanTextureView*>(rest.get())->handle, VK_NULL_HANDLE);
    viewDesc.mipLevels = 1;
    viewDesc.componentMapping[0] = RenderSwizzle::A;
    std::unique_ptr<RenderTextureView> single = mipped->create_texture_view(viewDesc);
    EXPECT_NE(static_cast<VulkanTextureView*>(single.get())->handle, VK_NULL_HANDLE);

    std::unique_ptr<RenderTexture> cube = device_->create_texture(texture_desc(1, 12, RenderTextureFlags::CUBE));
    ASSERT_NE(static_cast<VulkanTexture*>(cube.get())->handle, VK_NULL_HANDLE);
    RenderTextureViewDesc cubeDesc;
    cubeDesc.format = RenderFormat::R8G8B8A8_UNORM;
    cubeDesc.dimension = RenderTextureViewDimension::TEXTURE_CUBE;
    cubeDesc.arrayIndex = 6;
    cubeDesc.arraySize = 6;
    std::unique_ptr<RenderTextureView> oneCube = cube->create_texture_view(cubeDesc);
    EXPECT_NE(static_cast<VulkanTextureView*>(oneCube.get())->handle, VK_NULL_HANDLE);
    cubeDesc.arrayIndex = 0;
    cubeDesc.arraySize = UINT32_MAX;
    std::unique_ptr<RenderTextureView> cubes = cube->create_texture_view(cubeDesc);
    EXPECT_NE(static_cast<VulkanTextureView*>(cubes.get())->handle, VK_NULL_HANDLE);

    std::unique_ptr<RenderTexture> depth =
        device_->create_texture(texture_desc(1, 1, RenderTextureFlags::DEPTH_TARGET, RenderFormat::D32_FLOAT));
    EXPECT_EQ(static_cast<VulkanTexture*>(depth.get())->fullRange.aspectMask, VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT));
    EXPECT_NE(static_cast<VulkanTexture*>(depth.get())->defaultView, VK_NULL_HANDLE);
}

TEST_F(VulkanDeviceTest, ViewPastTheLastMipIsRefused) {
    std::unique_ptr<RenderTexture> texture = device_->create_texture(texture_desc(2, 1));
    RenderTextureViewDesc viewDesc;
    viewDesc.format = RenderFormat::R8G8B8A8_UNORM;
    viewDesc.dimension = RenderTextureViewDimension::TEXTURE_2D;
    viewDesc.mipSlice = 2;
    std::unique_ptr<RenderTextureView> view;
    const std::string printed = capture_stderr([&] { view = texture->create_texture_view(viewDesc); });
    EXPECT_EQ(printed, "vkCreateImageView failed with error code 0xC4650B07.\n");
    EXPECT_EQ(static_cast<VulkanTextureView*>(view.get())->handle, VK_NULL_HANDLE);
}

TEST_F(VulkanDeviceTest, PoolsHoldTexturesButNotBuffers) {
    RenderPoolDesc poolDesc;
    poolDesc.heapType = RenderHeapType::DEFAULT;
    poolDesc.minBlockCount = 1;
    std::unique_ptr<RenderPool> pool = device_->create_pool(poolDesc);
    auto* vkPool = static_cast<VulkanPool*>(pool.get());
    ASSERT_NE(vkPool->handle, nullptr);
    std::unique_ptr<RenderTexture> texture = pool->create_texture(texture_desc(1, 1));
    std::unique_ptr<RenderBuffer> buffer =
        pool->create_buffer(buffer_desc(256, RenderHeapType::DEFAULT, RenderBufferFlags::VERTEX));
    const auto* vkTexture = static_cast<VulkanTexture*>(texture.get());
    const auto* vkBuffer = static_cast<VulkanBuffer*>(buffer.get());
    EXPECT_EQ(vkTexture->pool, vkPool);
    EXPECT_EQ(vmaGetAllocationPool(vkTexture->allocation), vkPool->handle);
    EXPECT_EQ(vkBuffer->pool, vkPool);
    EXPECT_EQ(vmaGetAllocationPool(vkBuffer->allocation), nullptr);

    RenderPoolDesc gpuUpload;
    gpuUpload.heapType = RenderHeapType::GPU_UPLOAD;
    std::unique_ptr<RenderPool> anyMemory = device_->create_pool(gpuUpload);
    EXPECT_NE(static_cast<VulkanPool*>(anyMemory.get())->handle, nullptr);
}

TEST_F(VulkanDeviceTest, Samplers) {
    RenderSamplerDesc desc;
    desc.addressU = RenderTextureAddressMode::CLAMP;
    desc.comparisonEnabled = true;
    std::unique_ptr<RenderSampler> sampler = device_->create_sampler(desc);
    EXPECT_NE(static_cast<VulkanSampler*>(sampler.get())->handle, VK_NULL_HANDLE);
}

TEST_F(VulkanDeviceTest, AccelerationStructuresNeedRaytracing) {
    if (device_->get_capabilities().raytracing) {
        GTEST_SKIP() << "the device has ray tracing";
    }
    std::unique_ptr<RenderBuffer> storage =
        device_->create_buffer(buffer_desc(4096, RenderHeapType::DEFAULT, RenderBufferFlags::ACCELERATION_STRUCTURE));
    RenderAccelerationStructureDesc desc;
    desc.type = RenderAccelerationStructureType::BOTTOM_LEVEL;
    desc.buffer.ref = storage.get();
    desc.size = 4096;
    std::unique_ptr<RenderAccelerationStructure> structure;
    const std::string printed = capture_stderr([&] { structure = device_->create_acceleration_structure(desc); });
    EXPECT_EQ(printed, "vkCreateAccelerationStructureKHR failed with error code 0xFFFFFFF8.\n");
    EXPECT_EQ(static_cast<VulkanAccelerationStructure*>(structure.get())->handle, VK_NULL_HANDLE);
}

// The allocator on the device's own memory, with room for only one resource of
// its own before shared blocks take over.
TEST_F(VulkanDeviceTest, AllocatorSharesBlocksPastTheDedicatedLimit) {
    VulkanDevice& device = vulkan_device();
    VmaVulkanFunctions functions = {};
    functions.vkGetPhysicalDeviceProperties = vkGetPhysicalDeviceProperties;
    functions.vkGetPhysicalDeviceMemoryProperties = vkGetPhysicalDeviceMemoryProperties;
    functions.vkAllocateMemory = device.table.vkAllocateMemory;
    functions.vkFreeMemory = device.table.vkFreeMemory;
    functions.vkMapMemory = device.table.vkMapMemory;
    functions.vkUnmapMemory = device.table.vkUnmapMemory;
    functions.vkBindBufferMemory = device.table.vkBindBufferMemory;
    functions.vkBindImageMemory = device.table.vkBindImageMemory;
    functions.vkGetBufferMemoryRequirements = device.table.vkGetBufferMemoryRequirements;
    functions.vkGetImageMemoryRequirements = device.table.vkGetImageMemoryRequirements;
    functions.vkCreateBuffer = device.table.vkCreateBuffer;
    functions.vkDestroyBuffer = device.table.vkDestroyBuffer;
    functions.vkCreateImage = device.table.vkCreateImage;
    functions.vkDestroyImage = device.table.vkDestroyImage;
    VmaAllocatorCreateInfo info = {};
    info.physicalDevice = device.physicalDevice;
    info.device = device.vk;
    info.pVulkanFunctions = &functions;
    info.preferredLargeHeapBlockSize = 1 << 20;
    info.maxDedicatedAllocations = 1;
    VmaAllocator allocator = nullptr;
    ASSERT_EQ(vmaCreateAllocator(&info, &allocator), VK_SUCCESS);

    VkBufferCreateInfo bufferInfo = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    bufferInfo.size = 1000;
    bufferInfo.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    VmaAllocationCreateInfo request = {};
    request.usage = VMA_MEMORY_USAGE_AUTO;
    request.flags = VMA_ALLOCATION_CREATE_HOST_ACCESS_SEQUENTIAL_WRITE_BIT;

    constexpr int kCount = 6;
    VkBuffer buffers[kCount];
    VmaAllocation allocations[kCount];
    VmaAllocationInfo infos[kCount];
    for (int i = 0; i < kCount; i++) {
        ASSERT_EQ(vmaCreateBuffer(allocator, &bufferInfo, &request, &buffers[i], &allocations[i], &infos[i]), VK_SUCCESS);
    }
    // One memory object of its own, then one shared block for the other five.
    EXPECT_EQ(vmaGetDeviceMemoryCount(allocator), 2u);
    EXPECT_EQ(infos[1].deviceMemory, infos[5].deviceMemory);
    EXPECT_NE(infos[0].deviceMemory, infos[1].deviceMemory);
    for (int i = 1; i < kCount; i++) {
        for (int j = i + 1; j < kCount; j++) {
            const bool apart =
                infos[i].offset + infos[i].size <= infos[j].offset || infos[j].offset + infos[j].size <= infos[i].offset;
            EXPECT_TRUE(apart) << i << " and " << j << " overlap";
        }
    }
    // Each resource sees its own bytes through the shared mapping.
    for (int i = 0; i < kCount; i++) {
        void* data = nullptr;
        ASSERT_EQ(vmaMapMemory(allocator, allocations[i], &data), VK_SUCCESS);
        std::memset(data, i + 1, 1000);
    }
    for (int i = 0; i < kCount; i++) {
        void* data = nullptr;
        ASSERT_EQ(vmaMapMemory(allocator, allocations[i], &data), VK_SUCCESS);
        EXPECT_EQ(static_cast<unsigned char*>(data)[0], i + 1);
        EXPECT_EQ(static_cast<unsigned char*>(data)[999], i + 1);
        vmaUnmapMemory(allocator, allocations[i]);
        vmaUnmapMemory(allocator, allocations[i]);
    }
    // Freed space is reused, and an empty block goes back to the driver.
    vmaDestroyBuffer(allocator, buffers[3], allocations[3]);
    ASSERT_EQ(vmaCreateBuffer(allocator, &bufferInfo, &request, &buffers[3], &allocations[3], &infos[3]), VK_SUCCESS);
    EXPECT_EQ(vmaGetDeviceMemoryCount(allocator), 2u);
    for (int i = 0; i < kCount; i++) {
        vmaDestroyBuffer(allocator, buffers[i], allocations[i]);
    }
    EXPECT_EQ(vmaGetDeviceMemoryCount(allocator), 0u);
    vmaDestroyAllocator(allocator);
}

TEST_F(VulkanDeviceTest, PoolBlockLimitIsKept) {
    VulkanDevice& device = vulkan_device();
    VmaAllocationCreateInfo request = {};
    request.usage = VMA_MEMORY_USAGE_UNKNOWN;
    uint32_t memoryType = 0;
    ASSERT_EQ(vmaFindMemoryTypeIndex(device.allocator, UINT32_MAX, &request, &memoryType), VK_SUCCESS);
    VmaPoolCreateInfo poolInfo = {};
    poolInfo.memoryTypeIndex = memoryType;
    poolInfo.blockSize = 64 * 1024;
    poolInfo.maxBlockCount = 1;
    VmaPool pool = nullptr;
    ASSERT_EQ(vmaCreatePool(device.allocator, &poolInfo, &pool), VK_SUCCESS);
    RenderTextureDesc desc = texture_desc(1, 1);  // 64 x 64 x 4 bytes: 16 KiB
    VkImageCreateInfo imageInfo = {VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    imageInfo.imageType = VK_IMAGE_TYPE_2D;
    imageInfo.format = VK_FORMAT_R8G8B8A8_UNORM;
    imageInfo.extent = {desc.width, desc.height, 1};
    imageInfo.mipLevels = 1;
    imageInfo.arrayLayers = 1;
    imageInfo.samples = VK_SAMPLE_COUNT_1_BIT;
    imageInfo.tiling = VK_IMAGE_TILING_OPTIMAL;
    imageInfo.usage = VK_IMAGE_USAGE_SAMPLED_BIT;
    request.pool = pool;
    std::vector<std::pair<VkImage, VmaAllocation>> images;
    VkResult result = VK_SUCCESS;
    while (result == VK_SUCCESS && images.size() < 16) {
        VkImage image;
        VmaAllocation allocation;
        result = vmaCreateImage(device.allocator, &imageInfo, &request, &image, &allocation, nullptr);
        if (result == VK_SUCCESS) {
            images.emplace_back(image, allocation);
        }
    }
    EXPECT_EQ(result, VK_ERROR_OUT_OF_DEVICE_MEMORY);
    EXPECT_GE(images.size(), 1u);
    EXPECT_LE(images.size(), 4u);
    for (auto& [image, allocation] : images) {
        vmaDestroyImage(device.allocator, image, allocation);
    }
    vmaDestroyPool(device.allocator, pool);
}

// A driver with no hardware to drive: the instance exists, but it has no device.
TEST(VulkanNoDevice, DeviceCreationReportsThatNoDeviceSupportsVulkan) {
    test::enable_validation();
    const char* current = std::getenv("VK_ICD_FILENAMES");
    ASSERT_NE(current, nullptr) << "the test runner points VK_ICD_FILENAMES at the software driver";
    const std::string saved = current;
    const std::filesystem::path folder = std::filesystem::path(saved).parent_path();
    std::string hardwareDriver;
    for (const char* name : {"radeon_icd.x86_64.json", "intel_icd.x86_64.json"}) {
        if (std::filesystem::exists(folder / name)) {
            hardwareDriver = (folder / name).string();
            break;
        }
    }
    if (hardwareDriver.empty()) {
        GTEST_SKIP() << "no hardware driver description next to " << saved;
    }
    setenv("VK_ICD_FILENAMES", hardwareDriver.c_str(), 1);
    std::unique_ptr<RenderInterface> renderInterface = create_vulkan_interface();
    setenv("VK_ICD_FILENAMES", saved.c_str(), 1);
    ASSERT_NE(renderInterface, nullptr);
    if (!renderInterface->get_device_names().empty()) {
        GTEST_SKIP() << "this machine has hardware for " << hardwareDriver;
    }
    std::unique_ptr<RenderDevice> device;
    const std::string printed = capture_stderr([&] { device = renderInterface->create_device(""); });
    EXPECT_EQ(printed, "Unable to find devices that support Vulkan.\n");
    EXPECT_EQ(device, nullptr);
    renderInterface.reset();
    EXPECT_EQ(test::take_validation_messages(), "");
}

}  // namespace
}  // namespace vorne
