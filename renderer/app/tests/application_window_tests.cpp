#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "application_window.h"

namespace Vexa {
namespace {

class RecordingListener final : public ApplicationWindow::Listener {
public:
    explicit RecordingListener(bool filter) : filter_(filter) {}
    bool usesWindowMessageFilter() override { return filter_; }
    bool processSDLEvent(const SDL_Event& event) override {
        if (event.type != SDL_KEYDOWN) return false;
        keys.push_back(event.key.keysym.sym);
        return event.key.keysym.sym >= SDLK_F1 && event.key.keysym.sym <= SDLK_F4;
    }
    bool processWindowMessage(uint32_t, uint64_t, int64_t) override { return false; }
    std::vector<SDL_Keycode> keys;

private:
    bool filter_;
};

int previousFilter(void*, SDL_Event*) { return 1; }

// Each test gets SDL's video (a virtual X server under the test script; the
// tests are skipped without a display) and the program's window.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
            GTEST_SKIP() << "no display: the test runner starts one with xvfb-run";
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        initialised_ = true;
        SDL_SetEventFilter(nullptr, nullptr);
    }
    void TearDown() override {
        ApplicationWindow::setRefreshRateQuery(nullptr);
        if (initialised_) {
            SDL_SetEventFilter(nullptr, nullptr);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }
    static SDL_Event key(SDL_Keycode code) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = code;
        return event;
    }

    bool initialised_ = false;
};

TEST_F(WindowTest, RefreshRatesAreRoundedAndAFailedQueryKeepsTheOldOne) {
    RecordingListener listener(false);
    ApplicationWindow window;
    window.setup("Vexa", &listener);
    ASSERT_NE(window.sdlWindow(), nullptr);
    struct Case {
        int hz;
        bool ok;
        uint32_t expected;
    } cases[] = {{59, true, 60}, {144, true, 144}, {0, true, 144}, {75, false, 144}, {60, true, 60}};
    for (const Case& c : cases) {
        static int reported;
        static bool succeeds;
        reported = c.hz;
        succeeds = c.ok;
        ApplicationWindow::setRefreshRateQuery([](SDL_Window*, int& hz) {
            hz = reported;
            return succeeds;
        });
        ::testing::internal::CaptureStderr();
        window.detectRefreshRate();
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(window.getRefreshRate(), c.expected) << c.hz;
        EXPECT_EQ(errors.empty(), c.ok) << errors;
    }
}

TEST_F(WindowTest, TheFirstMoveCheckIsTrueAndTheNextOnlyAfterAMove) {
    RecordingListener listener(false);
    ApplicationWindow window;
    window.setup("Vexa", &listener);
    EXPECT_TRUE(window.detectWindowMoved());
    EXPECT_FALSE(window.detectWindowMoved());
}

TEST_F(WindowTest, FullscreenChangesTheWindowOnce) {
    RecordingListener listener(false);
    ApplicationWindow window;
    window.setup("Vexa", &listener);
    window.setFullScreen(true);
    window.setFullScreen(true);
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_NE(SDL_GetWindowFlags(window.sdlWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    window.setFullScreen(false);
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_EQ(SDL_GetWindowFlags(window.sdlWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
}

TEST_F(WindowTest, TheEventFilterOnlyInDeveloperModeAndRemovedWithTheWindow) {
    SDL_SetEventFilter(&previousFilter, nullptr);
    {
        RecordingListener listener(false);
        ApplicationWindow window;
        window.setup("Vexa", &listener);
        window.installEventFilter();
        SDL_EventFilter current = nullptr;
        void* data = nullptr;
        SDL_GetEventFilter(&current, &data);
        EXPECT_EQ(current, &previousFilter);
    }
    {
        RecordingListener listener(true);
        ApplicationWindow window;
        window.setup("Vexa", &listener);
        window.installEventFilter();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // Developer keys are consumed; other keys go on to the program.
        for (const SDL_Keycode code : {SDLK_F1, SDLK_F4, SDLK_a}) {
            SDL_Event event = key(code);
            SDL_PushEvent(&event);
        }
        EXPECT_EQ(listener.keys, (std::vector<SDL_Keycode>{SDLK_F1, SDLK_F4, SDLK_a}));
        std::vector<SDL_Keycode> queued;
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (event.type == SDL_KEYDOWN) queued.push_back(event.key.keysym.sym);
        }
        EXPECT_EQ(queued, std::vector<SDL_Keycode>{SDLK_a});
    }
    // The window is gone: SDL's filter is the one from before it.
    SDL_EventFilter current = nullptr;
    void* data = nullptr;
    SDL_GetEventFilter(&current, &data);
    EXPECT_EQ(current, &previousFilter);
    SDL_Event event = key(SDLK_F2);
    SDL_PushEvent(&event);
}

TEST_F(WindowTest, AFilterInstalledAfterTheWindowsStaysWhenTheWindowGoes) {
    auto later = [](void*, SDL_Event*) { return 1; };
    {
        RecordingListener listener(true);
        ApplicationWindow window;
        window.setup("Vexa", &listener);
        window.installEventFilter();
        SDL_SetEventFilter(later, nullptr);
    }
    SDL_EventFilter current = nullptr;
    void* data = nullptr;
    SDL_GetEventFilter(&current, &data);
    EXPECT_EQ(current, static_cast<SDL_EventFilter>(later));
}

}  // namespace
}  // namespace Vexa
