#include "vorne/vulkan/vulkan_device.h"

#include <cstdio>
#include <cstring>

#include "device_rules.h"
#include "vorne/vulkan/vulkan_commands.h"
#include "vorne/vulkan/vulkan_descriptors.h"
#include "vorne/vulkan/vulkan_pipelines.h"
#include "vorne/vulkan/vulkan_resources.h"
#include "vulkan_report.h"

namespace vorne {

namespace {

const char* const kRequiredDeviceExtensions[] = {"VK_KHR_swapchain"};

const char* const kOptionalDeviceExtensions[] = {
    "VK_EXT_descriptor_indexing",
    "VK_EXT_scalar_block_layout",
    "VK_EXT_robustness2",
    "VK_KHR_buffer_device_address",
    "VK_KHR_sampler_mirror_clamp_to_edge",
    "VK_KHR_acceleration_structure",
    "VK_KHR_ray_tracing_pipeline",
    "VK_KHR_pipeline_library",
    "VK_KHR_deferred_host_operations",
    "VK_EXT_sample_locations",
    "VK_EXT_load_store_op_none",
    "VK_KHR_present_id",
    "VK_KHR_present_wait",
    "VK_GOOGLE_display_timing",
    "VK_KHR_portability_subset",
};

// The portability-subset feature record is only declared among Vulkan's beta
// extensions; its layout is fixed, so it is spelled out here.
struct PortabilitySubsetFeatures {
    VkStructureType sType;
    void* pNext;
    VkBool32 features[15];
};
constexpr VkStructureType kPortabilitySubsetFeaturesType = static_cast<VkStructureType>(1000163000);

// Links feature records into a pNext chain in the order they are added.
class FeatureChain {
public:
    explicit FeatureChain(void** head) : tail_(head) { *head = nullptr; }
    template <typename T>
    void add(T& record) {
        record.pNext = nullptr;
        *tail_ = &record;
        tail_ = &record.pNext;
    }

private:
    void** tail_;
};

}  // namespace

VulkanDevice::VulkanDevice(VulkanInterface* renderInterface, const std::string& preferredDeviceName)
    : renderInterface(renderInterface) {
    const VkInstance instance = renderInterface->instance;

    uint32_t deviceCount = 0;
    vkEnumeratePhysicalDevices(instance, &deviceCount, nullptr);
    std::vector<VkPhysicalDevice> devices(deviceCount);
    if (deviceCount != 0) {
        vkEnumeratePhysicalDevices(instance, &deviceCount, devices.data());
    }
    devices.resize(deviceCount);
    if (devices.empty()) {
        report_message("Unable to find devices that support Vulkan.\n");
        return;
    }

    std::vector<VkPhysicalDeviceProperties> properties(devices.size());
    std::vector<PhysicalDeviceCandidate> candidates(devices.size());
    for (size_t i = 0; i < devices.size(); i++) {
        vkGetPhysicalDeviceProperties(devices[i], &properties[i]);
        candidates[i].type = properties[i].deviceType;
        candidates[i].name = properties[i].deviceName;
    }
    const int chosen =
        choose_physical_device(candidates.data(), static_cast<uint32_t>(candidates.size()), preferredDeviceName);
    if (chosen < 0) {
        report_message("Unable to find a device with the required features.\n");
        return;
    }
    physicalDevice = devices[chosen];
    const VkPhysicalDeviceProperties& chosenProperties = properties[chosen];
    description.name = chosenProperties.deviceName;
    description.type = (chosenProperties.deviceType >= VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU &&
                        chosenProperties.deviceType <= VK_PHYSICAL_DEVICE_TYPE_CPU)
                           ? static_cast<RenderDeviceType>(chosenProperties.deviceType)
                           : RenderDeviceType::UNKNOWN;
    description.vendor = chosenProperties.vendorID;
    description.driverVersion = chosenProperties.driverVersion;

    // Extensions.
    std::vector<std::string> available;
    {
        uint32_t count = 0;
        vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &count, nullptr);
        std::vector<VkExtensionProperties> extensions(count);
        if (count != 0) {
            vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &count, extensions.data());
        }
        extensions.resize(count);
        for (const VkExtensionProperties& e : extensions) {
            available.emplace_back(e.extensionName);
        }
    }
    const uint32_t requiredCount = sizeof(kRequiredDeviceExtensions) / sizeof(kRequiredDeviceExtensions[0]);
    const std::vector<std::string> missing = missing_extensions(kRequiredDeviceExtensions, requiredCount, available);
    if (!missing.empty()) {
        for (const std::string& name : missing) {
            std::fprintf(stderr, "Missing required extension: %s.\n", name.c_str());
        }
        report_message("Unable to create device. Required extensions are missing.\n");
        return;
    }
    std::vector<const char*> enabledExtensions(kRequiredDeviceExtensions, kRequiredDeviceExtensions + requiredCount);
    for (const char* name : kOptionalDeviceExtensions) {
        for (const std::string& have : available) {
            if (have == name) {
                enabledExtensions.push_back(name);
                break;
            }
        }
    }
    auto has = [&](const char* name) {
        for (const char* enabled : enabledExtensions) {
            if (std::strcmp(enabled, name) == 0) {
                return true;
            }
        }
        return false;
    };

    vkGetPhysicalDeviceProperties(physicalDevice, &physicalDeviceProperties);
    const bool api12 = physicalDeviceProperties.apiVersion >= VK_API_VERSION_1_2;
    const bool hasRaytracingExtensions = has("VK_KHR_ray_tracing_pipeline") && has("VK_KHR_acceleration_structure");
    const bool hasPresentWaitExtensions = has("VK_KHR_present_id") && has("VK_KHR_present_wait");

    // Feature query.
    VkPhysicalDeviceDescriptorIndexingFeatures indexingFeatures = {
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DESCRIPTOR_INDEXING_FEATURES};
    VkPhysicalDeviceScalarBlockLayoutFeatures scalarFeatures = {
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SCALAR_BLOCK_LAYOUT_FEATURES};
    VkPhysicalDevicePresentIdFeaturesKHR presentIdFeatures = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR};
    VkPhysicalDevicePresentWaitFeaturesKHR presentWaitFeatures = {
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR};
    VkPhysicalDeviceRobustness2FeaturesEXT robustnessFeatures = {
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ROBUSTNESS_2_FEATURES_EXT};
    VkPhysicalDeviceVulkanMemoryModelFeatures memoryModelFeatures = {
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_MEMORY_MODEL_FEATURES};
    VkPhysicalDeviceBufferDeviceAddressFeatures addressFeatures = {
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_BUFFER_DEVICE_ADDRESS_FEATURES};
    PortabilitySubsetFeatures portabilityFeatures = {kPortabilitySubsetFeaturesType, nullptr, {}};
    VkPhysicalDeviceRayTracingPipelineFeaturesKHR rtPipelineFeatures = {
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PIPELINE_FEATURES_KHR};
    VkPhysicalDeviceAccelerationStructureFeaturesKHR accelerationFeatures = {
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_FEATURES_KHR};

    VkPhysicalDeviceFeatures2 features = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    {
        FeatureChain chain(&features.pNext);
        if (has("VK_EXT_descriptor_indexing")) {
            chain.add(indexingFeatures);
        }
        if (has("VK_EXT_scalar_block_layout")) {
            chain.add(scalarFeatures);
        }
        if (hasPresentWaitExtensions) {
            chain.add(presentIdFeatures);
            chain.add(presentWaitFeatures);
        }
        if (has("VK_EXT_robustness2")) {
            chain.add(robustnessFeatures);
        }
        if (api12) {
            chain.add(memoryModelFeatures);
        }
        if (has("VK_KHR_buffer_device_address")) {
            chain.add(addressFeatures);
        }
        if (has("VK_KHR_portability_subset")) {
            chain.add(portabilityFeatures);
        }
        if (hasRaytracingExtensions) {
            chain.add(rtPipelineFeatures);
            chain.add(accelerationFeatures);
        }
    }
    vkGetPhysicalDeviceFeatures2(physicalDevice, &features);

    // Property queries.
    if (hasRaytracingExtensions) {
        rtPipelineProperties = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PIPELINE_PROPERTIES_KHR};
        VkPhysicalDeviceProperties2 properties2 = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
        properties2.pNext = &rtPipelineProperties;
        vkGetPhysicalDeviceProperties2(physicalDevice, &properties2);
        rtPipelineProperties.pNext = nullptr;
    }
    if (has("VK_EXT_sample_locations")) {
        sampleLocationProperties = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SAMPLE_LOCATIONS_PROPERTIES_EXT};
        VkPhysicalDeviceProperties2 properties2 = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
        properties2.pNext = &sampleLocationProperties;
        vkGetPhysicalDeviceProperties2(physicalDevice, &properties2);
        sampleLocationProperties.pNext = nullptr;
    }

    // Features to enable: each optional record is kept only when what it is used
    // for is fully supported.
    DeviceFeatureReport report;
    report.accelerationStructure = accelerationFeatures.accelerationStructure;
    report.rayTracingPipeline = rtPipelineFeatures.rayTracingPipeline;
    report.descriptorBindingPartiallyBound = indexingFeatures.descriptorBindingPartiallyBound;
    report.descriptorBindingVariableDescriptorCount = indexingFeatures.descriptorBindingVariableDescriptorCount;
    report.runtimeDescriptorArray = indexingFeatures.runtimeDescriptorArray;
    report.scalarBlockLayout = scalarFeatures.scalarBlockLayout;
    report.presentId = presentIdFeatures.presentId;
    report.presentWait = presentWaitFeatures.presentWait;
    report.nullDescriptor = robustnessFeatures.nullDescriptor;
    report.vulkanMemoryModel = api12 && memoryModelFeatures.vulkanMemoryModel;
    report.bufferDeviceAddress = addressFeatures.bufferDeviceAddress;
    report.portabilitySubsetExtension = has("VK_KHR_portability_subset");
    const EnabledDeviceFeatures enabled = decide_enabled_features(report);

    void* enabledChain = nullptr;
    {
        FeatureChain chain(&enabledChain);
        if (enabled.raytracing) {
            chain.add(accelerationFeatures);
            chain.add(rtPipelineFeatures);
        }
        if (enabled.descriptorIndexing) {
            chain.add(indexingFeatures);
        }
        if (enabled.scalarBlockLayout) {
            chain.add(scalarFeatures);
        }
        if (enabled.presentWait) {
            chain.add(presentIdFeatures);
            chain.add(presentWaitFeatures);
        }
        if (enabled.robustness2) {
            chain.add(robustnessFeatures);
        }
        if (enabled.memoryModel) {
            memoryModelFeatures.vulkanMemoryModelDeviceScope = VK_FALSE;
            chain.add(memoryModelFeatures);
        }
        if (enabled.bufferDeviceAddress) {
            chain.add(addressFeatures);
        }
        if (enabled.portabilitySubset) {
            chain.add(portabilityFeatures);
        }
    }
    nullDescriptorSupported = enabled.robustness2;
    memoryModelEnabled = enabled.memoryModel;

    // Queue families.
    uint32_t familyCount = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &familyCount, nullptr);
    std::vector<VkQueueFamilyProperties> families(familyCount);
    if (familyCount != 0) {
        vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &familyCount, families.data());
    }
    families.resize(familyCount);
    const QueueFamilyChoice familyChoice = choose_queue_families(families.data(), familyCount);
    for (int i = 0; i < 3; i++) {
        queueFamilyIndices[i] = familyChoice.familyIndices[i];
    }
    static const float kPriorities[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<VkDeviceQueueCreateInfo> queueInfos;
    queues.resize(familyCount);
    for (uint32_t i = 0; i < familyCount; i++) {
        if (!familyChoice.used[i]) {
            continue;
        }
        VkDeviceQueueCreateInfo info = {VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
        info.queueFamilyIndex = i;
        info.queueCount = queue_create_count(families[i]);
        info.pQueuePriorities = kPriorities;
        queueInfos.push_back(info);
        queues[i].resize(info.queueCount);
    }

    VkDeviceCreateInfo createInfo = {VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    createInfo.pNext = enabledChain;
    createInfo.queueCreateInfoCount = static_cast<uint32_t>(queueInfos.size());
    createInfo.pQueueCreateInfos = queueInfos.data();
    createInfo.enabledExtensionCount = static_cast<uint32_t>(enabledExtensions.size());
    createInfo.ppEnabledExtensionNames = enabledExtensions.data();
    createInfo.pEnabledFeatures = &features.features;
    const VkResult result = vkCreateDevice(physicalDevice, &createInfo, nullptr, &vk);
    if (result != VK_SUCCESS) {
        report_failure("vkCreateDevice", result);
        vk = VK_NULL_HANDLE;
        return;
    }
    volkLoadDeviceTable(&table, vk);

    for (uint32_t family = 0; family < familyCount; family++) {
        for (uint32_t index = 0; index < queues[family].size(); index++) {
            queues[family][index] = std::make_unique<VulkanQueue>();
            table.vkGetDeviceQueue(vk, family, index, &queues[family][index]->vk);
        }
    }

    VmaVulkanFunctions functions = {};
    functions.vkGetPhysicalDeviceProperties = vkGetPhysicalDeviceProperties;
    functions.vkGetPhysicalDeviceMemoryProperties = vkGetPhysicalDeviceMemoryProperties;
    functions.vkAllocateMemory = table.vkAllocateMemory;
    functions.vkFreeMemory = table.vkFreeMemory;
    functions.vkMapMemory = table.vkMapMemory;
    functions.vkUnmapMemory = table.vkUnmapMemory;
    functions.vkBindBufferMemory = table.vkBindBufferMemory;
    functions.vkBindImageMemory = table.vkBindImageMemory;
    functions.vkGetBufferMemoryRequirements = table.vkGetBufferMemoryRequirements;
    functions.vkGetImageMemoryRequirements = table.vkGetImageMemoryRequirements;
    functions.vkCreateBuffer = table.vkCreateBuffer;
    functions.vkDestroyBuffer = table.vkDestroyBuffer;
    functions.vkCreateImage = table.vkCreateImage;
    functions.vkDestroyImage = table.vkDestroyImage;
    VmaAllocatorCreateInfo allocatorInfo = {};
    allocatorInfo.flags = enabled.bufferDeviceAddress ? VMA_ALLOCATOR_CREATE_BUFFER_DEVICE_ADDRESS_BIT : 0;
    allocatorInfo.physicalDevice = physicalDevice;
    allocatorInfo.device = vk;
    allocatorInfo.instance = instance;
    allocatorInfo.vulkanApiVersion = renderInterface->appInfo.apiVersion;
    allocatorInfo.pVulkanFunctions = &functions;
    vmaCreateAllocator(&allocatorInfo, &allocator);

    // Capabilities.
    capabilities.geometryShader = features.features.geometryShader;
    capabilities.raytracing = enabled.raytracing;
    capabilities.raytracingStateUpdate = false;
    capabilities.sampleLocations = sampleLocationProperties.sampleLocationSampleCounts != 0;
    capabilities.descriptorIndexing = enabled.descriptorIndexing;
    capabilities.scalarBlockLayout = enabled.scalarBlockLayout;
    capabilities.bufferDeviceAddress = enabled.bufferDeviceAddress;
    capabilities.presentWait = enabled.presentWait;
    capabilities.samplerMirrorClampToEdge = has("VK_KHR_sampler_mirror_clamp_to_edge");
    capabilities.displayTiming = has("VK_GOOGLE_display_timing");
    capabilities.maxTextureSize = physicalDeviceProperties.limits.maxImageDimension2D;

    const VkPhysicalDeviceMemoryProperties* memory = nullptr;
    vmaGetMemoryProperties(allocator, &memory);
    uint64_t largestDeviceLocalHeap = 0;
    for (uint32_t i = 0; i < memory->memoryHeapCount; i++) {
        if ((memory->memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) != 0 &&
            memory->memoryHeaps[i].size > largestDeviceLocalHeap) {
            largestDeviceLocalHeap = memory->memoryHeaps[i].size;
        }
    }
    description.dedicatedVideoMemory = largestDeviceLocalHeap;
    capabilities.preferHDR = largestDeviceLocalHeap > 0x20000000ull;
    bool hostVisibleDeviceLocal = false;
    for (uint32_t i = 0; i < memory->memoryTypeCount; i++) {
        const VkMemoryPropertyFlags both = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
        if ((memory->memoryTypes[i].propertyFlags & both) == both) {
            hostVisibleDeviceLocal = true;
        }
    }
    capabilities.uma = description.type == RenderDeviceType::INTEGRATED && hostVisibleDeviceLocal;

    loadStoreOpNone = has("VK_EXT_load_store_op_none");

    if (!nullDescriptorSupported) {
        RenderBufferDesc placeholder;
        placeholder.size = 16;
        placeholder.heapType = RenderHeapType::DEFAULT;
        placeholder.flags = RenderBufferFlags::VERTEX;
        nullBuffer = create_buffer(placeholder);
    }
}

VulkanDevice::~VulkanDevice() {
    nullBuffer.reset();
    if (allocator != nullptr) {
        vmaDestroyAllocator(allocator);
    }
    if (vk != VK_NULL_HANDLE) {
        table.vkDestroyDevice(vk, nullptr);
    }
}

uint32_t VulkanDevice::family_for_type(RenderCommandListType type) const {
    switch (type) {
    case RenderCommandListType::COPY: return queueFamilyIndices[2];
    case RenderCommandListType::COMPUTE: return queueFamilyIndices[1];
    default: return queueFamilyIndices[0];
    }
}

std::unique_ptr<RenderDescriptorSet> VulkanDevice::create_descriptor_set(const RenderDescriptorSetDesc& desc) {
    return std::make_unique<VulkanDescriptorSet>(this, desc);
}

std::unique_ptr<RenderShader> VulkanDevice::create_shader(const void* data, uint64_t size, const char* entryPointName,
                                                          RenderShaderFormat format) {
    return std::make_unique<VulkanShader>(this, data, size, entryPointName, format);
}

std::unique_ptr<RenderSampler> VulkanDevice::create_sampler(const RenderSamplerDesc& desc) {
    return std::make_unique<VulkanSampler>(this, desc);
}

std::unique_ptr<RenderPipeline> VulkanDevice::create_compute_pipeline(const RenderComputePipelineDesc& desc) {
    return std::make_unique<VulkanComputePipeline>(this, desc);
}

std::unique_ptr<RenderPipeline> VulkanDevice::create_graphics_pipeline(const RenderGraphicsPipelineDesc& desc) {
    return std::make_unique<VulkanGraphicsPipeline>(this, desc);
}

std::unique_ptr<RenderPipeline> VulkanDevice::create_raytracing_pipeline(const RenderRaytracingPipelineDesc& desc,
                                                                         const RenderPipeline*) {
    return std::make_unique<VulkanRaytracingPipeline>(this, desc);
}

std::unique_ptr<RenderCommandQueue> VulkanDevice::create_command_queue(RenderCommandListType type) {
    return std::make_unique<VulkanCommandQueue>(this, type);
}

std::unique_ptr<RenderBuffer> VulkanDevice::create_buffer(const RenderBufferDesc& desc) {
    return std::make_unique<VulkanBuffer>(this, nullptr, desc);
}

std::unique_ptr<RenderTexture> VulkanDevice::create_texture(const RenderTextureDesc& desc) {
    return std::make_unique<VulkanTexture>(this, nullptr, desc);
}

std::unique_ptr<RenderAccelerationStructure> VulkanDevice::create_acceleration_structure(
    const RenderAccelerationStructureDesc& desc) {
    return std::make_unique<VulkanAccelerationStructure>(this, desc);
}

std::unique_ptr<RenderPool> VulkanDevice::create_pool(const RenderPoolDesc& desc) {
    return std::make_unique<VulkanPool>(this, desc);
}

std::unique_ptr<RenderPipelineLayout> VulkanDevice::create_pipeline_layout(const RenderPipelineLayoutDesc& desc) {
    return std::make_unique<VulkanPipelineLayout>(this, desc);
}

std::unique_ptr<RenderCommandFence> VulkanDevice::create_command_fence() {
    return std::make_unique<VulkanCommandFence>(this);
}

std::unique_ptr<RenderCommandSemaphore> VulkanDevice::create_command_semaphore() {
    return std::make_unique<VulkanCommandSemaphore>(this);
}

std::unique_ptr<RenderFramebuffer> VulkanDevice::create_framebuffer(const RenderFramebufferDesc& desc) {
    return std::make_unique<VulkanFramebuffer>(this, desc);
}

std::unique_ptr<RenderQueryPool> VulkanDevice::create_query_pool(uint32_t queryCount) {
    return std::make_unique<VulkanQueryPool>(this, queryCount);
}

const RenderDeviceCapabilities& VulkanDevice::get_capabilities() const { return capabilities; }

const RenderDeviceDescription& VulkanDevice::get_description() const { return description; }

uint32_t VulkanDevice::get_format_query(RenderFormat format) const {
    switch (format) {
    case RenderFormat::D32_FLOAT:
    case RenderFormat::D32_FLOAT_S8_UINT:
    case RenderFormat::D16_UNORM: return physicalDeviceProperties.limits.framebufferDepthSampleCounts;
    default: return physicalDeviceProperties.limits.framebufferColorSampleCounts;
    }
}

uint64_t VulkanDevice::query_reserved_a() const { return 0; }

uint64_t VulkanDevice::query_reserved_b() const { return 0; }

// Fences and semaphores.

VulkanCommandFence::VulkanCommandFence(VulkanDevice* device) : device(device) {
    VkFenceCreateInfo info = {VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    const VkResult result = device->table.vkCreateFence(device->vk, &info, nullptr, &vk);
    if (result != VK_SUCCESS) {
        report_failure("vkCreateFence", result);
        vk = VK_NULL_HANDLE;
    }
}

VulkanCommandFence::~VulkanCommandFence() {
    if (vk != VK_NULL_HANDLE) {
        device->table.vkDestroyFence(device->vk, vk, nullptr);
    }
}

VulkanCommandSemaphore::VulkanCommandSemaphore(VulkanDevice* device) : device(device) {
    VkSemaphoreCreateInfo info = {VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    const VkResult result = device->table.vkCreateSemaphore(device->vk, &info, nullptr, &vk);
    if (result != VK_SUCCESS) {
        report_failure("vkCreateSemaphore", result);
        vk = VK_NULL_HANDLE;
    }
}

VulkanCommandSemaphore::~VulkanCommandSemaphore() {
    if (vk != VK_NULL_HANDLE) {
        device->table.vkDestroySemaphore(device->vk, vk, nullptr);
    }
}

}  // namespace vorne
