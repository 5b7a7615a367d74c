#pragma once
// The window the renderer draws into: the program's own SDL window (id 1), or
// one the renderer makes when it is given none. Also tracks the display's
// refresh rate, fullscreen, window moves, and routes SDL events to the
// developer keys and the inspector while developer mode is on.
#include <cstdint>

union SDL_Event;
struct SDL_Window;

namespace Vexa {

class ApplicationWindow {
public:
    class Listener {
    public:
        virtual bool usesWindowMessageFilter() = 0;
        virtual bool processSDLEvent(const SDL_Event& event) = 0;
        virtual bool processWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) = 0;
        virtual ~Listener() = default;
    };

    ApplicationWindow() = default;
    ~ApplicationWindow();
    ApplicationWindow(const ApplicationWindow&) = delete;
    ApplicationWindow& operator=(const ApplicationWindow&) = delete;

    // Attaches to the program's window: the SDL window with id 1. There are no
    // message hooks on this platform, so the thread id is not needed.
    void setup(void* windowHandle, Listener* listener, uint32_t threadId);
    // Makes a resizable window of 1280 x 720 centred on the primary display.
    void setup(const char* title, Listener* listener);

    // Borderless fullscreen on the window's display (SDL desktop fullscreen).
    void setFullScreen(bool on);
    bool isFullScreen() const { return fullScreen_; }

    // Re-reads the display's refresh rate; a failed query or a rate of 0
    // keeps the old value.
    void detectRefreshRate();
    // How the refresh rate of the window's display is read (the default asks
    // SDL): true with the rate in Hz, false when it cannot be read.
    using RefreshRateQuery = bool (*)(SDL_Window* window, int& hz);
    static void setRefreshRateQuery(RefreshRateQuery query);
    uint32_t getRefreshRate() const { return refreshRate_; }
    // True when the window's position changed since the last call (and on the first).
    bool detectWindowMoved();
    // Lets the listener see SDL events before the program does (developer mode).
    void installEventFilter();

    SDL_Window* sdlWindow() const { return sdlWindow_; }
    void* windowHandle() const { return windowHandle_; }
    // Display rates like 59 Hz are reported as 60.
    static uint32_t roundRefreshRate(uint32_t hz);

private:
    static int eventFilter(void* userdata, SDL_Event* event);

    void* windowHandle_ = nullptr;
    Listener* listener_ = nullptr;
    uint32_t refreshRate_ = 0;
    bool fullScreen_ = false;
    bool maximizedBeforeFullScreen_ = false;
    int32_t lastX_ = 0x7FFFFFFF;
    int32_t lastY_ = 0x7FFFFFFF;
    SDL_Window* sdlWindow_ = nullptr;
    bool ownsWindow_ = false;
    int (*previousEventFilter_)(void*, SDL_Event*) = nullptr;
    void* previousEventFilterData_ = nullptr;
    bool eventFilterInstalled_ = false;
};

}  // namespace Vexa
