#include "vorne/vulkan/vulkan_swap_chain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "command_rules.h"
#include "platform/vulkan_surface.h"
#include "vorne/vulkan/vulkan_commands.h"
#include "vorne/vulkan/vulkan_device.h"
#include "vorne/vulkan/vulkan_resources.h"
#include "vulkan_report.h"

namespace vorne {

VkPhysicalDevice VulkanSwapChain::physical_device() const { return commandQueue->device->physicalDevice; }

VulkanSwapChain::VulkanSwapChain(VulkanCommandQueue* commandQueue, const RenderSwapChainDesc& desc)
    : desc(desc), commandQueue(commandQueue) {
    VulkanDevice* device = commandQueue->device;
    std::string error;
    if (!platform::create_vulkan_surface(desc.window, device->renderInterface->instance, &surface, &error)) {
        std::fprintf(stderr, "SDL_Vulkan_CreateSurface failed: %s.\n", error.c_str());
        surface = VK_NULL_HANDLE;
        return;
    }

    VkBool32 supported = VK_FALSE;
    VkResult result =
        vkGetPhysicalDeviceSurfaceSupportKHR(physical_device(), commandQueue->familyIndex, surface, &supported);
    if (result != VK_SUCCESS) {
        report_failure("vkGetPhysicalDeviceSurfaceSupportKHR", result);
        return;
    }
    if (!supported) {
        report_message("Command queue does not support present.\n");
        return;
    }

    VkSurfaceCapabilitiesKHR capabilities;
    result = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical_device(), surface, &capabilities);
    if (result != VK_SUCCESS) {
        report_failure("vkGetPhysicalDeviceSurfaceCapabilitiesKHR", result);
        return;
    }
    if ((capabilities.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR) != 0) {
        compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    } else if ((capabilities.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR) != 0) {
        compositeAlpha = VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
    } else {
        report_message("No known supported alpha compositing mode\n");
        return;
    }
    this->desc.textureCount =
        swap_chain_texture_count(desc.textureCount, capabilities.minImageCount, capabilities.maxImageCount);

    uint32_t formatCount = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(physical_device(), surface, &formatCount, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(formatCount);
    if (formatCount != 0) {
        vkGetPhysicalDeviceSurfaceFormatsKHR(physical_device(), surface, &formatCount, formats.data());
    }
    formats.resize(formatCount);
    uint32_t modeCount = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(physical_device(), surface, &modeCount, nullptr);
    std::vector<VkPresentModeKHR> modes(modeCount);
    if (modeCount != 0) {
        vkGetPhysicalDeviceSurfacePresentModesKHR(physical_device(), surface, &modeCount, modes.data());
    }
    modes.resize(modeCount);
    for (VkPresentModeKHR mode : modes) {
        immediateSupported = immediateSupported || mode == VK_PRESENT_MODE_IMMEDIATE_KHR;
        mailboxSupported = mailboxSupported || mode == VK_PRESENT_MODE_MAILBOX_KHR;
    }

    const VkFormat wanted = to_vk_format(desc.format);
    const VkSurfaceFormatKHR* chosen = nullptr;
    for (const VkSurfaceFormatKHR& format : formats) {
        if (format.format != wanted) {
            continue;
        }
        if (format.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR) {
            chosen = &format;
            break;
        }
        if (chosen == nullptr) {
            chosen = &format;
        }
    }
    if (chosen == nullptr) {
        report_message("No compatible surface formats were found.\n");
        return;
    }
    surfaceFormat = *chosen;
    set_vsync_enabled(true);
}

VulkanSwapChain::~VulkanSwapChain() {
    release_views();
    VulkanDevice* device = commandQueue->device;
    if (vk != VK_NULL_HANDLE) {
        device->table.vkDestroySwapchainKHR(device->vk, vk, nullptr);
    }
    if (surface != VK_NULL_HANDLE) {
        vkDestroySurfaceKHR(device->renderInterface->instance, surface, nullptr);
    }
    textures.clear();
}

void VulkanSwapChain::release_views() {
    for (std::unique_ptr<VulkanTexture>& texture : textures) {
        texture->release_default_view();
    }
}

void VulkanSwapChain::drop_swap_chain() {
    release_views();
    VulkanDevice* device = commandQueue->device;
    if (vk != VK_NULL_HANDLE) {
        device->table.vkDestroySwapchainKHR(device->vk, vk, nullptr);
        vk = VK_NULL_HANDLE;
    }
    for (std::unique_ptr<VulkanTexture>& texture : textures) {
        texture->handle = VK_NULL_HANDLE;
    }
}

bool VulkanSwapChain::resize() {
    if (surfaceFormat.format == VK_FORMAT_UNDEFINED) {
        return false;  // construction stopped early and said why
    }
    const platform::WindowSize size = platform::window_client_size(desc.window);
    if (size.width == 0 || size.height == 0) {
        return false;
    }
    width = size.width;
    height = size.height;
    release_views();

    VulkanDevice* device = commandQueue->device;
    VkSurfaceCapabilitiesKHR capabilities;
    VkResult result = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical_device(), surface, &capabilities);
    if (result != VK_SUCCESS) {
        report_failure("vkGetPhysicalDeviceSurfaceCapabilitiesKHR", result);
        drop_swap_chain();
        return false;
    }
    width = std::max(std::min(size.width, capabilities.maxImageExtent.width), capabilities.minImageExtent.width);
    height = std::max(std::min(size.height, capabilities.maxImageExtent.height), capabilities.minImageExtent.height);

    createInfo = {VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    createInfo.surface = surface;
    createInfo.minImageCount = desc.textureCount;
    createInfo.imageFormat = surfaceFormat.format;
    createInfo.imageColorSpace = surfaceFormat.colorSpace;
    createInfo.imageExtent = {width.load(), height.load()};
    createInfo.imageArrayLayers = 1;
    createInfo.imageUsage =
        VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    createInfo.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    createInfo.preTransform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    createInfo.compositeAlpha = compositeAlpha;
    createInfo.presentMode = requestedPresentMode;
    createInfo.clipped = VK_TRUE;
    createInfo.oldSwapchain = vk;
    VkSwapchainKHR created = VK_NULL_HANDLE;
    result = device->table.vkCreateSwapchainKHR(device->vk, &createInfo, nullptr, &created);
    if (result != VK_SUCCESS) {
        report_failure("vkCreateSwapchainKHR", result);
        // The old swap chain was retired by the attempt: nothing is left to present to.
        drop_swap_chain();
        return false;
    }
    currentPresentMode = requestedPresentMode;
    if (vk != VK_NULL_HANDLE) {
        device->table.vkDestroySwapchainKHR(device->vk, vk, nullptr);
    }
    vk = created;

    uint32_t imageCount = 0;
    device->table.vkGetSwapchainImagesKHR(device->vk, vk, &imageCount, nullptr);
    if (imageCount < desc.textureCount) {
        drop_swap_chain();
        report_message("Image count differs from the texture count.\n");
        return false;
    }
    desc.textureCount = imageCount;
    std::vector<VkImage> images(imageCount);
    result = device->table.vkGetSwapchainImagesKHR(device->vk, vk, &imageCount, images.data());
    if (result != VK_SUCCESS) {
        drop_swap_chain();
        report_failure("vkGetSwapchainImagesKHR", result);
        return false;
    }

    while (textures.size() < imageCount) {
        textures.push_back(std::make_unique<VulkanTexture>());
    }
    textures.resize(imageCount);
    for (uint32_t i = 0; i < imageCount; i++) {
        VulkanTexture& texture = *textures[i];
        texture.device = device;
        texture.handle = images[i];
        texture.ownsImage = false;
        texture.imageFormat = surfaceFormat.format;
        texture.desc = RenderTextureDesc();
        texture.desc.dimension = RenderTextureDimension::TEXTURE_2D;
        texture.desc.width = width;
        texture.desc.height = height;
        texture.desc.depth = 1;
        texture.desc.mipLevels = 1;
        texture.desc.arraySize = 1;
        texture.desc.format = desc.format;
        texture.desc.flags = RenderTextureFlags::RENDER_TARGET;
        texture.textureLayout = static_cast<uint32_t>(RenderTextureLayout::UNKNOWN);
        texture.barrierStages = 0;
        texture.fullRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        VkImageViewCreateInfo viewInfo = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        viewInfo.image = images[i];
        viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
        viewInfo.format = surfaceFormat.format;
        viewInfo.subresourceRange = texture.fullRange;
        result = device->table.vkCreateImageView(device->vk, &viewInfo, nullptr, &texture.defaultView);
        if (result != VK_SUCCESS) {
            report_failure("vkCreateImageView", result);
            texture.defaultView = VK_NULL_HANDLE;
        }
    }
    return true;
}

bool VulkanSwapChain::needs_resize() const {
    if (vk == VK_NULL_HANDLE || requestedPresentMode != currentPresentMode) {
        return true;
    }
    const platform::WindowSize size = platform::window_client_size(desc.window);
    return size.width != width || size.height != height;
}

void VulkanSwapChain::set_vsync_enabled(bool vsyncEnabled) {
    requestedPresentMode = (vsyncEnabled || !immediateSupported) ? VK_PRESENT_MODE_FIFO_KHR : VK_PRESENT_MODE_IMMEDIATE_KHR;
}

bool VulkanSwapChain::is_vsync_enabled() const {
    return currentPresentMode == VK_PRESENT_MODE_MAILBOX_KHR || currentPresentMode == VK_PRESENT_MODE_FIFO_KHR;
}

uint32_t VulkanSwapChain::get_width() const { return width; }

uint32_t VulkanSwapChain::get_height() const { return height; }

RenderTexture* VulkanSwapChain::get_texture(uint32_t textureIndex) {
    return textureIndex < textures.size() ? textures[textureIndex].get() : nullptr;
}

uint32_t VulkanSwapChain::get_texture_count() const { return desc.textureCount; }

RenderWindow VulkanSwapChain::get_window() const { return desc.window; }

bool VulkanSwapChain::is_empty() const { return vk == VK_NULL_HANDLE || width == 0 || height == 0; }

bool VulkanSwapChain::acquire_texture(RenderCommandSemaphore* signalSemaphore, uint32_t* textureIndex) {
    if (vk == VK_NULL_HANDLE || textureIndex == nullptr) {
        return false;
    }
    const auto* semaphore = static_cast<const VulkanCommandSemaphore*>(signalSemaphore);
    VulkanDevice* device = commandQueue->device;
    const VkResult result = device->table.vkAcquireNextImageKHR(
        device->vk, vk, UINT64_MAX, semaphore != nullptr ? semaphore->vk : VK_NULL_HANDLE, VK_NULL_HANDLE, textureIndex);
    return result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR;
}

bool VulkanSwapChain::present(uint32_t textureIndex, RenderCommandSemaphore** waitSemaphores, uint32_t waitSemaphoreCount) {
    if (vk == VK_NULL_HANDLE) {
        return false;
    }
    thread_local std::vector<VkSemaphore> semaphores;
    semaphores.clear();
    for (uint32_t i = 0; i < waitSemaphoreCount; i++) {
        semaphores.push_back(static_cast<const VulkanCommandSemaphore*>(waitSemaphores[i])->vk);
    }
    VkPresentInfoKHR info = {VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    info.waitSemaphoreCount = waitSemaphoreCount;
    info.pWaitSemaphores = waitSemaphoreCount > 0 ? semaphores.data() : nullptr;
    info.swapchainCount = 1;
    info.pSwapchains = &vk;
    info.pImageIndices = &textureIndex;
    VulkanDevice* device = commandQueue->device;
    VkPresentIdKHR presentId = {VK_STRUCTURE_TYPE_PRESENT_ID_KHR};
    uint64_t id = 0;
    // Present ids exist only where the device enabled them.
    if (desc.usePresentWait && device->capabilities.presentWait) {
        presentCount++;
        id = presentCount;
        presentId.swapchainCount = 1;
        presentId.pPresentIds = &id;
        info.pNext = &presentId;
    }
    VkResult result;
    {
        std::lock_guard<std::mutex> lock(*commandQueue->queue->mutex);
        result = device->table.vkQueuePresentKHR(commandQueue->queue->vk, &info);
    }
    return result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR;
}

void VulkanSwapChain::wait_for_present() {
    VulkanDevice* device = commandQueue->device;
    if (vk == VK_NULL_HANDLE || device->table.vkWaitForPresentKHR == nullptr || !device->capabilities.presentWait) {
        return;
    }
    const uint64_t target = present_wait_target(presentCount, desc.maxFrameLatency);
    if (target != 0) {
        device->table.vkWaitForPresentKHR(device->vk, vk, target, 100000000);
    }
}

uint32_t VulkanSwapChain::get_refresh_rate() const {
    VulkanDevice* device = commandQueue->device;
    if (vk == VK_NULL_HANDLE) {
        return 0;
    }
    if (device->table.vkGetRefreshCycleDurationGOOGLE == nullptr) {
        report_failure("vkGetRefreshCycleDurationGOOGLE", VK_ERROR_EXTENSION_NOT_PRESENT);
        return 0;
    }
    VkRefreshCycleDurationGOOGLE duration = {};
    const VkResult result = device->table.vkGetRefreshCycleDurationGOOGLE(device->vk, vk, &duration);
    if (result != VK_SUCCESS || duration.refreshDuration == 0) {
        report_failure("vkGetRefreshCycleDurationGOOGLE", result);
        return 0;
    }
    return static_cast<uint32_t>(std::llround(1000000000.0 / static_cast<double>(duration.refreshDuration)));
}

}  // namespace vorne
