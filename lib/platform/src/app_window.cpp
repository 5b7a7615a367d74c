#include "platform/app_window.h"

#include <SDL2/SDL.h>

namespace platform {

bool start_window_services(std::string& error) {
    SDL_SetHint("SDL_MOUSE_FOCUS_CLICKTHROUGH", "1");
    SDL_SetHint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER) != 0) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

NativeWindow create_app_window(const char* title, int width, int height, std::string& note, std::string& error) {
    constexpr Uint32 kFlags = SDL_WINDOW_RESIZABLE;
    SDL_Window* window =
        SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, kFlags | SDL_WINDOW_VULKAN);
    if (window == nullptr) {
        note = SDL_GetError();
        window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, kFlags);
    }
    if (window == nullptr) error = SDL_GetError();
    return window;
}

void set_window_icon(NativeWindow window, const std::uint8_t* rgba, int size) {
    // SDL only reads the pixels while the icon is set.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba), size, size, 32, size * 4,
                                                              SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

std::uint32_t window_thread_id() { return static_cast<std::uint32_t>(SDL_ThreadID()); }

std::filesystem::path executable_folder() {
    char* base = SDL_GetBasePath();
    if (base == nullptr) return {};
    std::filesystem::path folder = std::filesystem::u8path(base);
    SDL_free(base);
    return folder;
}

}  // namespace platform
