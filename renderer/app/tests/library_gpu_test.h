#pragma once
// What the tests of the shader library's passes share: one library per suite,
// made for single-sampled targets on the suite's device (validation watching),
// and a command list per test that is open when the test starts.
#include <memory>

#include "shader_library.h"
#include "vulkan_test_support.h"

namespace Vexa::test {

class LibraryGpuTest : public vorne::test::VulkanTest {
protected:
    static void SetUpTestSuite() {
        VulkanTest::SetUpTestSuite();
        if (device_ == nullptr) return;
        library_ = std::make_unique<ShaderLibrary>(false, false);
        library_->create(interface_.get(), device_.get());
        library_->setup(interface_.get(), device_.get(), Multisampling());
    }
    static void TearDownTestSuite() {
        library_.reset();
        VulkanTest::TearDownTestSuite();
    }
    void SetUp() override {
        VulkanTest::SetUp();
        submitter_ = std::make_unique<vorne::test::Submitter>(*device_);
        list().begin();
    }
    void TearDown() override {
        submitter_.reset();
        VulkanTest::TearDown();
    }

    vorne::RenderCommandList& list() { return *submitter_->list; }

    // Ends the list, runs it, waits for it and begins it again.
    void run() {
        submitter_->run();
        list().begin();
    }

    static inline std::unique_ptr<ShaderLibrary> library_;
    std::unique_ptr<vorne::test::Submitter> submitter_;
};

}  // namespace Vexa::test
