#pragma once
// Descriptor sets, framebuffers and timestamp query pools of the Vulkan back end.
// Every descriptor set has a pool of its own, sized exactly for it, and addresses
// its descriptors by one flat index over all ranges. A framebuffer owns a
// single-subpass render pass that loads and stores every attachment and never
// clears, so command lists may open and close it at any time.
#include <memory>
#include <vector>

#include "vorne/render_interface.h"
#include "vorne/vulkan/vulkan_common.h"

namespace vorne {

class VulkanDevice;
class VulkanTexture;
class VulkanTextureView;

// Built by descriptor sets and pipeline layouts alike.
class VulkanDescriptorSetLayout {
public:
    VulkanDescriptorSetLayout(VulkanDevice* device, const RenderDescriptorSetDesc& desc);
    ~VulkanDescriptorSetLayout();
    VulkanDescriptorSetLayout(const VulkanDescriptorSetLayout&) = delete;
    VulkanDescriptorSetLayout& operator=(const VulkanDescriptorSetLayout&) = delete;

    VkDescriptorSetLayout vk = VK_NULL_HANDLE;
    std::vector<VkDescriptorSetLayoutBinding> setBindings;  // one per range
    std::vector<uint32_t> descriptorIndexBases;             // per descriptor: flat index of its range's first
    std::vector<uint32_t> descriptorBindingIndices;         // per descriptor: its range's position in setBindings
    VulkanDevice* device = nullptr;
};

// Descriptor counts per type for one set's pool; each type appears once.
using DescriptorPoolSizeTable = std::vector<VkDescriptorPoolSize>;

class VulkanDescriptorSet : public RenderDescriptorSet {
public:
    VulkanDescriptorSet(VulkanDevice* device, const RenderDescriptorSetDesc& desc);
    ~VulkanDescriptorSet() override;

    // A write to an index past the set, or into a set that could not be
    // allocated, does nothing.
    void set_buffer(uint32_t descriptorIndex, const RenderBuffer* buffer, uint64_t bufferSize,
                    const RenderBufferStructuredView* structuredView,
                    const RenderBufferFormattedView* formattedView) override;
    void set_texture(uint32_t descriptorIndex, const RenderTexture* texture, RenderTextureLayout textureLayout,
                     const RenderTextureView* textureView) override;
    void set_sampler(uint32_t descriptorIndex, const RenderSampler* sampler) override;
    void set_acceleration_structure(uint32_t descriptorIndex,
                                    const RenderAccelerationStructure* accelerationStructure) override;

    // A pool for exactly one set with the given descriptor counts; null on failure.
    static VkDescriptorPool create_descriptor_pool(VulkanDevice* device, const DescriptorPoolSizeTable& sizes,
                                                   bool boundless);

    VkDescriptorSet vk = VK_NULL_HANDLE;
    std::unique_ptr<VulkanDescriptorSetLayout> setLayout;
    VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
    VulkanDevice* device = nullptr;

private:
    // Fills the binding and array element of a flat index; false when it is past the set.
    bool locate(uint32_t descriptorIndex, VkWriteDescriptorSet& write) const;
};

class VulkanFramebuffer : public RenderFramebuffer {
public:
    VulkanFramebuffer(VulkanDevice* device, const RenderFramebufferDesc& desc);
    ~VulkanFramebuffer() override;

    uint32_t get_width() const override;
    uint32_t get_height() const override;

    VulkanDevice* device = nullptr;
    VkFramebuffer vk = VK_NULL_HANDLE;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    std::vector<const VulkanTexture*> colorAttachments;
    const VulkanTexture* depthAttachment = nullptr;
    std::unique_ptr<VulkanTextureView> depthAttachmentView;  // own view of a depth-stencil texture
    bool depthAttachmentReadOnly = false;
    uint32_t width = 0;
    uint32_t height = 0;
};

class VulkanQueryPool : public RenderQueryPool {
public:
    VulkanQueryPool(VulkanDevice* device, uint32_t queryCount);
    ~VulkanQueryPool() override;

    void query_results() override;
    const uint64_t* get_results() const override;
    uint32_t get_count() const override;

    VulkanDevice* device = nullptr;
    std::vector<uint64_t> results;
    VkQueryPool vk = VK_NULL_HANDLE;
};

}  // namespace vorne
