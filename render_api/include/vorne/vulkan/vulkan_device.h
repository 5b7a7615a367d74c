#pragma once
// The entry into the Vulkan back end: the interface (instance and physical device
// list) and the device (logical device, queues, memory allocator, capabilities).
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "vorne/render_interface.h"
#include "vorne/vulkan/vulkan_common.h"
#include "vorne/vulkan/vulkan_memory.h"

namespace vorne {

class VulkanCommandQueue;

class VulkanInterface : public RenderInterface {
public:
    VulkanInterface();
    ~VulkanInterface() override;

    std::unique_ptr<RenderDevice> create_device(const std::string& preferredDeviceName) override;
    const std::vector<std::string>& get_device_names() const override;
    const RenderInterfaceCapabilities& get_capabilities() const override;

    VkInstance instance = VK_NULL_HANDLE;  // null: the interface is invalid
    VkApplicationInfo appInfo = {};
    RenderInterfaceCapabilities capabilities;
    std::vector<std::string> deviceNames;
};

// One VkQueue of the device, shared by every abstraction queue attached to it.
// Its mutex serialises the submissions and presents that go to the VkQueue.
struct VulkanQueue {
    VkQueue vk = VK_NULL_HANDLE;
    std::unique_ptr<std::mutex> mutex;  // made when the first queue attaches
    std::unordered_set<VulkanCommandQueue*> virtualQueues;
};

class VulkanDevice : public RenderDevice {
public:
    VulkanDevice(VulkanInterface* renderInterface, const std::string& preferredDeviceName);
    ~VulkanDevice() override;

    std::unique_ptr<RenderDescriptorSet> create_descriptor_set(const RenderDescriptorSetDesc& desc) override;
    std::unique_ptr<RenderShader> create_shader(const void* data, uint64_t size, const char* entryPointName,
                                                RenderShaderFormat format) override;
    std::unique_ptr<RenderSampler> create_sampler(const RenderSamplerDesc& desc) override;
    std::unique_ptr<RenderPipeline> create_compute_pipeline(const RenderComputePipelineDesc& desc) override;
    std::unique_ptr<RenderPipeline> create_graphics_pipeline(const RenderGraphicsPipelineDesc& desc) override;
    std::unique_ptr<RenderPipeline> create_raytracing_pipeline(const RenderRaytracingPipelineDesc& desc,
                                                               const RenderPipeline* previousPipeline) override;
    std::unique_ptr<RenderCommandQueue> create_command_queue(RenderCommandListType type) override;
    std::unique_ptr<RenderBuffer> create_buffer(const RenderBufferDesc& desc) override;
    std::unique_ptr<RenderTexture> create_texture(const RenderTextureDesc& desc) override;
    std::unique_ptr<RenderAccelerationStructure> create_acceleration_structure(
        const RenderAccelerationStructureDesc& desc) override;
    std::unique_ptr<RenderPool> create_pool(const RenderPoolDesc& desc) override;
    std::unique_ptr<RenderPipelineLayout> create_pipeline_layout(const RenderPipelineLayoutDesc& desc) override;
    std::unique_ptr<RenderCommandFence> create_command_fence() override;
    std::unique_ptr<RenderCommandSemaphore> create_command_semaphore() override;
    std::unique_ptr<RenderFramebuffer> create_framebuffer(const RenderFramebufferDesc& desc) override;
    std::unique_ptr<RenderQueryPool> create_query_pool(uint32_t queryCount) override;
    void set_bottom_level_as_build_info(RenderBottomLevelASBuildInfo& buildInfo, const RenderBottomLevelASMesh* meshes,
                                        uint32_t meshCount, bool preferFastBuild, bool preferFastTrace) override;
    void set_top_level_as_build_info(RenderTopLevelASBuildInfo& buildInfo, const RenderTopLevelASInstance* instances,
                                     uint32_t instanceCount, bool preferFastBuild, bool preferFastTrace) override;
    void set_shader_binding_table_info(RenderShaderBindingTableInfo& tableInfo, const RenderShaderBindingGroups& groups,
                                       const RenderPipeline* pipeline, RenderDescriptorSet** descriptorSets) override;
    const RenderDeviceCapabilities& get_capabilities() const override;
    const RenderDeviceDescription& get_description() const override;
    uint32_t get_format_query(RenderFormat format) const override;
    uint64_t query_reserved_a() const override;
    uint64_t query_reserved_b() const override;

    // The queue family serving a command-list type: copy, compute, or direct for
    // every other type.
    uint32_t family_for_type(RenderCommandListType type) const;

    VkDevice vk = VK_NULL_HANDLE;  // null: the device is invalid
    VolkDeviceTable table = {};    // the device's entry points
    VulkanInterface* renderInterface = nullptr;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkPhysicalDeviceProperties physicalDeviceProperties = {};
    VmaAllocator allocator = nullptr;
    uint32_t queueFamilyIndices[3] = {0, 0, 0};                     // DIRECT, COMPUTE, COPY
    std::vector<std::vector<std::unique_ptr<VulkanQueue>>> queues;  // per queue family
    RenderDeviceCapabilities capabilities;
    RenderDeviceDescription description;
    VkPhysicalDeviceRayTracingPipelinePropertiesKHR rtPipelineProperties = {};
    VkPhysicalDeviceSampleLocationsPropertiesEXT sampleLocationProperties = {};
    std::unique_ptr<RenderBuffer> nullBuffer;  // only without null descriptors
    bool loadStoreOpNone = false;
    bool nullDescriptorSupported = false;
    bool memoryModelEnabled = false;
    std::mutex queueAttachMutex;  // guards attaching queues to `queues`
};

class VulkanCommandFence : public RenderCommandFence {
public:
    explicit VulkanCommandFence(VulkanDevice* device);
    ~VulkanCommandFence() override;

    VkFence vk = VK_NULL_HANDLE;
    VulkanDevice* device = nullptr;
};

class VulkanCommandSemaphore : public RenderCommandSemaphore {
public:
    explicit VulkanCommandSemaphore(VulkanDevice* device);
    ~VulkanCommandSemaphore() override;

    VkSemaphore vk = VK_NULL_HANDLE;
    VulkanDevice* device = nullptr;
};

}  // namespace vorne
