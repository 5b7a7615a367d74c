#pragma once
// The program's native window. On this platform it is an SDL window; code that
// only passes windows around includes this header without pulling in SDL.
#include <cstdint>

struct SDL_Window;

namespace platform {

using NativeWindow = SDL_Window*;

struct WindowSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// Size in pixels of the area a swap chain draws into; 0 x 0 for a null or
// minimised window.
WindowSize window_client_size(NativeWindow window);

// Replaces how window_client_size reads sizes; null restores the display
// server's answer. Tests use it to stand in for windows that a headless display
// cannot make, such as minimised ones.
using WindowSizeQuery = WindowSize (*)(NativeWindow window);
void set_window_size_query(WindowSizeQuery query);

}  // namespace platform
