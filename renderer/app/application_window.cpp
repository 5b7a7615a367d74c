#include "application_window.h"

#include <SDL.h>

#include <cstdio>

namespace Vexa {

ApplicationWindow::~ApplicationWindow() {
    // The filter stays installed for good once set (it reads this object), so a
    // window going away puts the previous filter back.
    if (eventFilterInstalled_) SDL_SetEventFilter(previousEventFilter_, previousEventFilterData_);
    if (ownsWindow_ && sdlWindow_ != nullptr) SDL_DestroyWindow(sdlWindow_);
}

void ApplicationWindow::setup(void* windowHandle, Listener* listener, uint32_t) {
    listener_ = listener;
    windowHandle_ = windowHandle;
    if (sdlWindow_ == nullptr && SDL_WasInit(SDL_INIT_VIDEO) != 0) sdlWindow_ = SDL_GetWindowFromID(1);
}

void ApplicationWindow::setup(const char* title, Listener* listener) {
    listener_ = listener;
    sdlWindow_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_VULKAN);
    if (sdlWindow_ == nullptr) {
        std::fprintf(stderr, "SDL_CreateWindow failed: %s\n", SDL_GetError());
        return;
    }
    ownsWindow_ = true;
    windowHandle_ = sdlWindow_;
}

void ApplicationWindow::setFullScreen(bool on) {
    if (on == fullScreen_) return;
    if (sdlWindow_ != nullptr && SDL_SetWindowFullscreen(sdlWindow_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        std::fprintf(stderr, "SDL_SetWindowFullscreen failed: %s\n", SDL_GetError());
        return;
    }
    fullScreen_ = on;
}

uint32_t ApplicationWindow::roundRefreshRate(uint32_t hz) { return hz % 10 == 9 ? hz + 1 : hz; }

void ApplicationWindow::detectRefreshRate() {
    if (sdlWindow_ == nullptr) return;
    const int display = SDL_GetWindowDisplayIndex(sdlWindow_);
    SDL_DisplayMode mode;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) {
        std::fprintf(stderr, "GetMonitorInfo failed.\n");
        return;
    }
    if (mode.refresh_rate <= 0) return;
    refreshRate_ = roundRefreshRate(static_cast<uint32_t>(mode.refresh_rate));
}

bool ApplicationWindow::detectWindowMoved() {
    if (sdlWindow_ == nullptr) return false;
    int x = 0, y = 0;
    SDL_GetWindowPosition(sdlWindow_, &x, &y);
    if (x == lastX_ && y == lastY_) return false;
    lastX_ = x;
    lastY_ = y;
    return true;
}

void ApplicationWindow::installEventFilter() {
    if (eventFilterInstalled_ || sdlWindow_ == nullptr || listener_ == nullptr ||
        !listener_->usesWindowMessageFilter()) {
        return;
    }
    SDL_GetEventFilter(&previousEventFilter_, &previousEventFilterData_);
    SDL_SetEventFilter(&ApplicationWindow::eventFilter, this);
    eventFilterInstalled_ = true;
}

int ApplicationWindow::eventFilter(void* userdata, SDL_Event* event) {
    auto* window = static_cast<ApplicationWindow*>(userdata);
    if (window->listener_->processSDLEvent(*event)) return 0;
    if (window->previousEventFilter_ != nullptr) {
        return window->previousEventFilter_(window->previousEventFilterData_, event);
    }
    return 1;
}

} // namespace Vexa
