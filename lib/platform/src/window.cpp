#include "platform/window.h"

#include <atomic>

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include "platform/vulkan_surface.h"

namespace platform {

namespace {

std::atomic<WindowSizeQuery> g_sizeQuery{nullptr};

}  // namespace

void set_window_size_query(WindowSizeQuery query) { g_sizeQuery.store(query); }

WindowSize window_client_size(NativeWindow window) {
    if (const WindowSizeQuery query = g_sizeQuery.load()) {
        return query(window);
    }
    WindowSize size;
    if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0) {
        return size;
    }
    int w = 0;
    int h = 0;
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_VULKAN) != 0) {
        SDL_Vulkan_GetDrawableSize(window, &w, &h);
    } else {
        SDL_GetWindowSizeInPixels(window, &w, &h);
    }
    size.width = w > 0 ? static_cast<uint32_t>(w) : 0;
    size.height = h > 0 ? static_cast<uint32_t>(h) : 0;
    return size;
}

const char* const* vulkan_surface_instance_extensions(uint32_t* count) {
    static const char* const names[] = {"VK_KHR_xlib_surface", "VK_KHR_xcb_surface", "VK_KHR_wayland_surface"};
    *count = sizeof(names) / sizeof(names[0]);
    return names;
}

bool create_vulkan_surface(NativeWindow window, VkInstance instance, VkSurfaceKHR* surface, std::string* error) {
    *surface = nullptr;
    if (window == nullptr) {
        if (error != nullptr) {
            *error = "no window";
        }
        return false;
    }
    if (SDL_Vulkan_CreateSurface(window, instance, surface) != SDL_TRUE) {
        *surface = nullptr;
        if (error != nullptr) {
            *error = SDL_GetError();
        }
        return false;
    }
    return true;
}

}  // namespace platform
