#pragma once
// Shared by the tests that run on a real Vulkan driver (Mesa's software device in
// the test runner). Every such test runs under the Khronos validation layer, which
// writes its messages to a log; a test fails when the log grew while it ran.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

// A queue with one command list and a fence, for tests that record and run work.
struct Submitter {
    explicit Submitter(RenderDevice& device, RenderCommandListType type = RenderCommandListType::DIRECT);
    // Ends the list, submits it and waits for it.
    void run();

    std::unique_ptr<RenderCommandQueue> queue;
    std::unique_ptr<RenderCommandList> list;
    std::unique_ptr<RenderCommandFence> fence;
};

// Records a copy of mip 0, layer 0 of a texture of `bytesPerPixel`-byte pixels
// (RGBA8 by default; the depth aspect with `depth`) into a readback buffer
// (tight rows), leaving the texture in COPY_SOURCE. The buffer is mapped after the
// list has run.
std::unique_ptr<RenderBuffer> record_texture_readback(RenderDevice& device, RenderCommandList& list,
                                                      const RenderTexture& texture, uint32_t bytesPerPixel = 4,
                                                      bool depth = false);

// The words of a buffer that a finished list wrote.
std::vector<uint32_t> read_words(RenderBuffer& buffer, size_t count);

// Swaps one entry of the device's dispatch table for the lifetime of the guard.
template <typename Fn>
class TableHook {
public:
    TableHook(Fn& slot, Fn replacement) : slot_(slot), original_(slot) { slot = replacement; }
    ~TableHook() { slot_ = original_; }
    Fn original() const { return original_; }

private:
    Fn& slot_;
    Fn original_;
};

}  // namespace vorne::test
