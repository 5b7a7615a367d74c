#pragma once
// Shared by the tests that run on a real Vulkan driver (Mesa's software device in
// the test runner). Every such test runs under the Khronos validation layer, which
// writes its messages to a log; a test fails when the log grew while it ran.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "vorne/render_interface.h"
#include "vorne/vulkan/vulkan_device.h"

namespace vorne::test {

// Turns the validation layer on for every instance created afterwards in this
// process. Safe to call more than once.
void enable_validation();

// Validation messages logged since the previous call.
std::string take_validation_messages();

// Output of a shell command, "" when it could not run.
std::string run_command(const std::string& command);

// Runs `fn` with stderr captured and returns what it printed.
template <typename Fn>
std::string capture_stderr(Fn&& fn) {
    testing::internal::CaptureStderr();
    fn();
    return testing::internal::GetCapturedStderr();
}

// One interface and one device per test suite, with validation on.
class VulkanTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static VulkanDevice& vulkan_device() { return *static_cast<VulkanDevice*>(device_.get()); }

    static std::unique_ptr<RenderInterface> interface_;
    static std::unique_ptr<RenderDevice> device_;
};

} // namespace vorne::test
