#pragma once
// Renderer tests on the software Vulkan device: the validation layer watches
// every test (any message fails it) and the suite has one Vulkan-capable SDL
// window, the first of the process (id 1), as the program's window would be.
// Without a display the tests are skipped; the test runner starts one.
#include <gtest/gtest.h>

struct SDL_Window;

namespace Vexa::test {

class RendererGpuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static SDL_Window* window() { return window_; }

private:
    static SDL_Window* window_;
};

}  // namespace Vexa::test
