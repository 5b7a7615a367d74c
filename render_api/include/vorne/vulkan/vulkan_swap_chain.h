#pragma once
// Presentation on Vulkan. Construction prepares the window's surface and the
// choices; the first resize makes the VkSwapchainKHR, so a new swap chain is empty
// and needs a resize. Present modes carry vsync; present ids carry frame pacing
// when the caller asks for it.
#include <atomic>
#include <memory>
#include <vector>

#include "vorne/render_interface.h"
#include "vorne/vulkan/vulkan_common.h"

namespace vorne {

class VulkanCommandQueue;
class VulkanTexture;

class VulkanSwapChain : public RenderSwapChain {
public:
    VulkanSwapChain(VulkanCommandQueue* commandQueue, const RenderSwapChainDesc& desc);
    ~VulkanSwapChain() override;

    bool present(uint32_t textureIndex, RenderCommandSemaphore** waitSemaphores, uint32_t waitSemaphoreCount) override;
    void wait_for_present() override;
    bool resize() override;
    bool needs_resize() const override;
    void set_vsync_enabled(bool vsyncEnabled) override;
    bool is_vsync_enabled() const override;
    uint32_t get_width() const override;
    uint32_t get_height() const override;
    RenderTexture* get_texture(uint32_t textureIndex) override;
    uint32_t get_texture_count() const override;
    bool acquire_texture(RenderCommandSemaphore* signalSemaphore, uint32_t* textureIndex) override;
    RenderWindow get_window() const override;
    bool is_empty() const override;
    uint32_t get_refresh_rate() const override;

    RenderSwapChainDesc desc;  // textureCount is the count actually used
    VulkanCommandQueue* commandQueue = nullptr;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    VkSwapchainKHR vk = VK_NULL_HANDLE;  // null until the first successful resize
    VkSwapchainCreateInfoKHR createInfo = {};
    // Written by resize on the presenting thread, read by get_width and
    // get_height from any thread (the UI sizes its frames by them).
    std::atomic<uint32_t> width{0};
    std::atomic<uint32_t> height{0};
    VkSurfaceFormatKHR surfaceFormat = {};
    VkPresentModeKHR currentPresentMode = VK_PRESENT_MODE_FIFO_KHR;
    VkPresentModeKHR requestedPresentMode = VK_PRESENT_MODE_FIFO_KHR;
    VkCompositeAlphaFlagBitsKHR compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    // One per image; they wrap the images without owning them. Kept across
    // resizes so that pointers from get_texture stay valid.
    std::vector<std::unique_ptr<VulkanTexture>> textures;
    uint64_t presentCount = 0;
    bool immediateSupported = false;
    bool mailboxSupported = false;

private:
    VkPhysicalDevice physical_device() const;
    void release_views();
    // Destroys `vk` and forgets the images: the swap chain is empty until the next resize.
    void drop_swap_chain();
};

}  // namespace vorne
