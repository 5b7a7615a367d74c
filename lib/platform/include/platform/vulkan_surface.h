#pragma once
// Vulkan presentation surfaces for native windows. The handle types are spelled
// as Vulkan declares them so that this header stays free of the Vulkan headers.
#include <cstdint>
#include <string>

#include "platform/window.h"

typedef struct VkInstance_T* VkInstance;
typedef struct VkSurfaceKHR_T* VkSurfaceKHR;

namespace platform {

// Instance extensions that window surfaces may need on this platform, besides
// "VK_KHR_surface". Which of them a window uses depends on the display server, so
// every one the loader offers should be enabled.
const char* const* vulkan_surface_instance_extensions(uint32_t* count);

// Creates a surface for a window that was created for Vulkan. On failure returns
// false and describes the reason in `error`.
bool create_vulkan_surface(NativeWindow window, VkInstance instance, VkSurfaceKHR* surface, std::string* error);

}  // namespace platform
