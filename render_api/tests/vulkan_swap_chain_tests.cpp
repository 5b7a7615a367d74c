// Presenting into an SDL window (under Xvfb in the test runner), under validation.
#include <cstdlib>

#include "platform/window.h"
#include "vorne/vulkan/vulkan_commands.h"
#include "vorne/vulkan/vulkan_device.h"
#include "vorne/vulkan/vulkan_resources.h"
#include "vorne/vulkan/vulkan_swap_chain.h"
#include "vulkan_test_support.h"

// After the Vulkan headers, so that SDL uses their handle types.
#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

namespace vorne {
namespace {

using test::capture_stderr;
using test::TableHook;

platform::WindowSize no_area(platform::NativeWindow) { return {}; }

VkResult VKAPI_PTR failing_create_swapchain(VkDevice, const VkSwapchainCreateInfoKHR*, const VkAllocationCallbacks*,
                                            VkSwapchainKHR*) {
    return VK_ERROR_OUT_OF_DEVICE_MEMORY;
}

class SwapChainTest : public test::VulkanTest {
protected:
    static void SetUpTestSuite() {
        if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
            return;  // each test skips
        }
        // Only a real display will do (not SDL's off-screen fallback). A display
        // server busy with many test processes at once may refuse a connection
        // now and then, so a few attempts are made.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
        for (int attempt = 0; attempt < 10 && !videoReady_; attempt++) {
            videoReady_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
            if (!videoReady_) {
                SDL_Delay(200);
            }
        }
        VulkanTest::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        VulkanTest::TearDownTestSuite();
        if (videoReady_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }

    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
            GTEST_SKIP() << "no display: the test runner starts one with xvfb-run";
        }
        ASSERT_TRUE(videoReady_) << SDL_GetError();
        VulkanTest::SetUp();
        window_ = SDL_CreateWindow("vorne swap chain test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 160, 120,
                                   SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        queue_ = device_->create_command_queue(RenderCommandListType::DIRECT);
    }

    void TearDown() override {
        platform::set_window_size_query(nullptr);
        swapChain_.reset();
        queue_.reset();
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
            window_ = nullptr;
        }
        if (!IsSkipped()) {
            VulkanTest::TearDown();
        }
    }

    RenderSwapChain& make_swap_chain(uint32_t textureCount = 2) {
        RenderSwapChainDesc desc;
        desc.window = window_;
        desc.format = RenderFormat::B8G8R8A8_UNORM;
        desc.textureCount = textureCount;
        swapChain_ = queue_->create_swap_chain(desc);
        return *swapChain_;
    }

    VulkanSwapChain& vulkan_swap_chain() { return static_cast<VulkanSwapChain&>(*swapChain_); }

    // Waits (a bounded number of event pumps) until SDL reports the window's new size.
    bool wait_for_window_size(int width, int height) {
        for (int i = 0; i < 500; i++) {
            SDL_PumpEvents();
            int w = 0;
            int h = 0;
            SDL_Vulkan_GetDrawableSize(window_, &w, &h);
            if (w == width && h == height) {
                return true;
            }
            SDL_Delay(10);
        }
        return false;
    }

    static bool videoReady_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<RenderCommandQueue> queue_;
    std::unique_ptr<RenderSwapChain> swapChain_;
};

bool SwapChainTest::videoReady_ = false;

TEST_F(SwapChainTest, NewSwapChainIsEmptyAndNeedsAResize) {
    RenderSwapChain& swapChain = make_swap_chain();
    EXPECT_TRUE(swapChain.is_empty());
    EXPECT_TRUE(swapChain.needs_resize());
    EXPECT_EQ(swapChain.get_window(), window_);
    EXPECT_GE(swapChain.get_texture_count(), 2u);
    EXPECT_EQ(swapChain.get_texture(0), nullptr);
    uint32_t index = 99;
    EXPECT_FALSE(swapChain.acquire_texture(nullptr, &index));
    EXPECT_FALSE(swapChain.present(0, nullptr, 0));

    ASSERT_TRUE(swapChain.resize());
    EXPECT_FALSE(swapChain.is_empty());
    EXPECT_FALSE(swapChain.needs_resize());
    EXPECT_EQ(swapChain.get_width(), 160u);
    EXPECT_EQ(swapChain.get_height(), 120u);
    EXPECT_TRUE(swapChain.is_vsync_enabled());
    EXPECT_GE(swapChain.get_texture_count(), 2u);
    EXPECT_NE(swapChain.get_texture(swapChain.get_texture_count() - 1), nullptr);
}

TEST_F(SwapChainTest, TenFramesAcquireClearAndPresent) {
    RenderSwapChain& swapChain = make_swap_chain(3);
    ASSERT_TRUE(swapChain.resize());
    const uint32_t count = swapChain.get_texture_count();
    std::vector<std::unique_ptr<RenderFramebuffer>> framebuffers(count);
    std::vector<std::unique_ptr<RenderCommandSemaphore>> drawn(count);
    for (uint32_t i = 0; i < count; i++) {
        const RenderTexture* texture = swapChain.get_texture(i);
        RenderFramebufferDesc desc;
        desc.colorAttachments = &texture;
        desc.colorAttachmentsCount = 1;
        framebuffers[i] = device_->create_framebuffer(desc);
        drawn[i] = device_->create_command_semaphore();
    }
    std::unique_ptr<RenderCommandSemaphore> acquired = device_->create_command_semaphore();
    std::unique_ptr<RenderCommandList> list = queue_->create_command_list();
    std::unique_ptr<RenderCommandFence> fence = device_->create_command_fence();

    int presented = 0;
    for (int frame = 0; frame < 10; frame++) {
        ASSERT_FALSE(swapChain.needs_resize());
        uint32_t index = 0;
        ASSERT_TRUE(swapChain.acquire_texture(acquired.get(), &index));
        ASSERT_LT(index, count);
        RenderTexture* texture = swapChain.get_texture(index);
        list->begin();
        const RenderTextureBarrier toTarget = {texture, RenderTextureLayout::COLOR_WRITE};
        list->barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, &toTarget, 1);
        list->set_framebuffer(framebuffers[index].get());
        list->clear_color(0, {frame / 10.0f, 0.5f, 1.0f, 1.0f});
        const RenderTextureBarrier toPresent = {texture, RenderTextureLayout::PRESENT};
        list->barriers(RenderBarrierStages::NONE, nullptr, 0, &toPresent, 1);
        list->end();
        const RenderCommandList* lists[] = {list.get()};
        RenderCommandSemaphore* waits[] = {acquired.get()};
        RenderCommandSemaphore* signals[] = {drawn[index].get()};
        queue_->execute_command_lists(lists, 1, waits, 1, signals, 1, fence.get());
        if (swapChain.present(index, signals, 1)) {
            presented++;
        }
        queue_->wait_for_command_fence(fence.get());
    }
    EXPECT_EQ(presented, 10);
    // Frame pacing is not asked for: waiting does nothing.
    swapChain.wait_for_present();
    // The last present may still wait on its semaphore: an empty submission queued
    // behind it tells when it is done, before the semaphores go away.
    queue_->execute_command_lists(nullptr, 0, nullptr, 0, nullptr, 0, fence.get());
    queue_->wait_for_command_fence(fence.get());
}

TEST_F(SwapChainTest, WindowResizeIsDetectedAndHandled) {
    RenderSwapChain& swapChain = make_swap_chain();
    ASSERT_TRUE(swapChain.resize());
    RenderTexture* first = swapChain.get_texture(0);
    SDL_SetWindowSize(window_, 200, 150);
    ASSERT_TRUE(wait_for_window_size(200, 150)) << "the window never took its new size";
    EXPECT_TRUE(swapChain.needs_resize());
    ASSERT_TRUE(swapChain.resize());
    EXPECT_FALSE(swapChain.needs_resize());
    EXPECT_EQ(swapChain.get_width(), 200u);
    EXPECT_EQ(swapChain.get_height(), 150u);
    // The texture objects stay; they now wrap the new images.
    EXPECT_EQ(swapChain.get_texture(0), first);
    EXPECT_EQ(static_cast<VulkanTexture*>(first)->desc.width, 200u);
    EXPECT_EQ(static_cast<VulkanTexture*>(first)->textureLayout, 0u);
}

TEST_F(SwapChainTest, WindowWithoutAreaMakesResizeFailQuietly) {
    RenderSwapChain& swapChain = make_swap_chain();
    ASSERT_TRUE(swapChain.resize());
    const VkSwapchainKHR before = vulkan_swap_chain().vk;
    platform::set_window_size_query(no_area);
    bool resized = true;
    const std::string printed = capture_stderr([&] { resized = swapChain.resize(); });
    EXPECT_FALSE(resized);
    EXPECT_EQ(printed, "");
    // The swap chain is untouched and still usable.
    EXPECT_EQ(vulkan_swap_chain().vk, before);
    EXPECT_EQ(swapChain.get_width(), 160u);
    EXPECT_NE(static_cast<VulkanTexture*>(swapChain.get_texture(0))->defaultView, VK_NULL_HANDLE);
    EXPECT_TRUE(swapChain.needs_resize());
    platform::set_window_size_query(nullptr);
    EXPECT_FALSE(swapChain.needs_resize());
}

TEST_F(SwapChainTest, FailedRecreationLeavesAnEmptySwapChainThatNeedsAResize) {
    RenderSwapChain& swapChain = make_swap_chain();
    ASSERT_TRUE(swapChain.resize());
    VulkanDevice& device = vulkan_device();
    {
        TableHook<PFN_vkCreateSwapchainKHR> hook(device.table.vkCreateSwapchainKHR, failing_create_swapchain);
        bool resized = true;
        const std::string printed = capture_stderr([&] { resized = swapChain.resize(); });
        EXPECT_FALSE(resized);
        EXPECT_EQ(printed, "vkCreateSwapchainKHR failed with error code 0xFFFFFFFE.\n");
    }
    EXPECT_TRUE(swapChain.is_empty());
    EXPECT_TRUE(swapChain.needs_resize());
    EXPECT_EQ(static_cast<VulkanTexture*>(swapChain.get_texture(0))->defaultView, VK_NULL_HANDLE);
    uint32_t index = 0;
    EXPECT_FALSE(swapChain.acquire_texture(nullptr, &index));
    // The next resize starts afresh.
    ASSERT_TRUE(swapChain.resize());
    EXPECT_FALSE(swapChain.is_empty());
}

TEST_F(SwapChainTest, VsyncChangesTakeEffectAtTheNextResize) {
    RenderSwapChain& swapChain = make_swap_chain();
    ASSERT_TRUE(swapChain.resize());
    swapChain.set_vsync_enabled(false);
    if (vulkan_swap_chain().immediateSupported) {
        EXPECT_TRUE(swapChain.needs_resize());
        ASSERT_TRUE(swapChain.resize());
        EXPECT_FALSE(swapChain.is_vsync_enabled());
    } else {
        EXPECT_FALSE(swapChain.needs_resize());
        EXPECT_TRUE(swapChain.is_vsync_enabled());
    }
    swapChain.set_vsync_enabled(true);
    if (swapChain.needs_resize()) {
        ASSERT_TRUE(swapChain.resize());
    }
    EXPECT_TRUE(swapChain.is_vsync_enabled());
}

}  // namespace
}  // namespace vorne
