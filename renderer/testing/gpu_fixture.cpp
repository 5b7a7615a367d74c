#include "gpu_fixture.h"

#include <SDL.h>

#include <cstdlib>

#include "vulkan_test_support.h"

namespace Vexa::test {

SDL_Window* RendererGpuTest::window_ = nullptr;

namespace {
bool has_display() { return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr; }
}  // namespace

void RendererGpuTest::SetUpTestSuite() {
    vorne::test::enable_validation();
    if (!has_display() || window_ != nullptr) return;
    // A display server busy with many test processes may refuse a connection now and then.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    bool ready = false;
    for (int attempt = 0; attempt < 10 && !ready; attempt++) {
        ready = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!ready) SDL_Delay(200);
    }
    if (!ready) return;
    window_ = SDL_CreateWindow("Velmoran", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320, 240,
                               SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE);
    // The window keeps id 1 only while it lives, so it stays for every suite of
    // the process and goes at its exit.
    std::atexit([] {
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    });
}

void RendererGpuTest::TearDownTestSuite() {}

void RendererGpuTest::SetUp() {
    if (!has_display()) GTEST_SKIP() << "no display: the test runner starts one with xvfb-run";
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    vorne::test::take_validation_messages();
}

void RendererGpuTest::TearDown() {
    if (IsSkipped()) return;
    const std::string messages = vorne::test::take_validation_messages();
    EXPECT_TRUE(messages.empty()) << "validation messages:\n" << messages;
}

}  // namespace Vexa::test
