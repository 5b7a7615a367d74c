#include "application_window.h"

#include <SDL.h>

#include <cstdio>
#include <mutex>
#include <set>

namespace Vexa {

namespace {

// The windows whose event filter may still be called. SDL calls a filter on
// whichever thread pushes an event, so the filter and a window's destruction
// share this lock, and the filter reaches only windows that still exist.
// SDL holds its own event lock while it calls the filter: this one is never
// held while calling into SDL's filter functions, or the two would be taken
// in both orders.
std::recursive_mutex filterMutex;
std::set<const ApplicationWindow*> filteringWindows;
// Makes installing and removing a window's filter (reading SDL's filter, then
// setting it) one step against another window doing the same. Never taken by
// the filter itself.
std::mutex installMutex;

bool sdlRefreshRate(SDL_Window* window, int& hz) {
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_DisplayMode mode;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return false;
    hz = mode.refresh_rate;
    return true;
}

ApplicationWindow::RefreshRateQuery refreshRateQuery = &sdlRefreshRate;

}  // namespace

ApplicationWindow::~ApplicationWindow() {
    if (eventFilterInstalled_) {
        std::lock_guard install(installMutex);
        // Put the previous filter back only while ours is still the one
        // installed: a filter installed after ours stays (and may still call
        // ours as its previous one until this window leaves the set below).
        SDL_EventFilter current = nullptr;
        void* currentData = nullptr;
        if (SDL_GetEventFilter(&current, &currentData) == SDL_TRUE && current == &ApplicationWindow::eventFilter &&
            currentData == this) {
            SDL_SetEventFilter(previousEventFilter_, previousEventFilterData_);
        }
        std::lock_guard lock(filterMutex);
        filteringWindows.erase(this);
    }
    if (ownsWindow_ && sdlWindow_ != nullptr) SDL_DestroyWindow(sdlWindow_);
}

void ApplicationWindow::setRefreshRateQuery(RefreshRateQuery query) {
    refreshRateQuery = query != nullptr ? query : &sdlRefreshRate;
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
    if (sdlWindow_ != nullptr && on) {
        maximizedBeforeFullScreen_ = (SDL_GetWindowFlags(sdlWindow_) & SDL_WINDOW_MAXIMIZED) != 0;
    }
    if (sdlWindow_ != nullptr && SDL_SetWindowFullscreen(sdlWindow_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        std::fprintf(stderr, "SDL_SetWindowFullscreen failed: %s\n", SDL_GetError());
        return;
    }
    // A window that was maximised before is maximised again when it leaves.
    if (sdlWindow_ != nullptr && !on && maximizedBeforeFullScreen_) SDL_MaximizeWindow(sdlWindow_);
    fullScreen_ = on;
}

uint32_t ApplicationWindow::roundRefreshRate(uint32_t hz) { return hz % 10 == 9 ? hz + 1 : hz; }

void ApplicationWindow::detectRefreshRate() {
    if (sdlWindow_ == nullptr) return;
    int hz = 0;
    if (!refreshRateQuery(sdlWindow_, hz)) {
        std::fprintf(stderr, "GetMonitorInfo failed.\n");
        return;
    }
    if (hz <= 0) return;
    refreshRate_ = roundRefreshRate(static_cast<uint32_t>(hz));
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
    if (eventFilterInstalled_ || sdlWindow_ == nullptr || listener_ == nullptr || !listener_->usesWindowMessageFilter()) {
        return;
    }
    std::lock_guard install(installMutex);
    SDL_GetEventFilter(&previousEventFilter_, &previousEventFilterData_);
    {
        std::lock_guard lock(filterMutex);
        filteringWindows.insert(this);
    }
    SDL_SetEventFilter(&ApplicationWindow::eventFilter, this);
    eventFilterInstalled_ = true;
}

int ApplicationWindow::eventFilter(void* userdata, SDL_Event* event) {
    std::lock_guard lock(filterMutex);
    auto* window = static_cast<ApplicationWindow*>(userdata);
    if (filteringWindows.count(window) == 0) return 1;
    if (window->listener_->processSDLEvent(*event)) return 0;
    if (window->previousEventFilter_ != nullptr) {
        return window->previousEventFilter_(window->previousEventFilterData_, event);
    }
    return 1;
}

}  // namespace Vexa
