// The program's real main window hosts a Vulkan swap chain: created through the
// shell's own window callbacks on the X display this test runs under (the
// test runner starts a virtual one), then presented into on the software driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "runtime_callbacks.h"
#include "vorne/render_interface.h"

// libdbus, which SDL's subsystems start, keeps a buffer of its own past SDL_Quit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// SDL, started by the shell's callbacks, is shut down after each test, window first.
class MainWindow : public testing::Test {
protected:
    void TearDown() override {
        if (velmoran::main_window != nullptr) SDL_DestroyWindow(velmoran::main_window);
        velmoran::main_window = nullptr;
        SDL_Quit();
    }
};

TEST_F(MainWindow, HostsAVulkanSwapChainThatPresents) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the test runs under a virtual X display";
    void* gfx = velmoran::create_gfx();
    const tidewright::renderer::WindowHandle handle = velmoran::create_window(gfx);
    ASSERT_NE(velmoran::main_window, nullptr);
    EXPECT_EQ(handle.window, velmoran::main_window) << "the renderer gets the SDL window itself";

    std::unique_ptr<vorne::RenderInterface> vulkan = vorne::create_vulkan_interface();
    ASSERT_NE(vulkan, nullptr);
    std::unique_ptr<vorne::RenderDevice> device = vulkan->create_device("");
    ASSERT_NE(device, nullptr);
    std::unique_ptr<vorne::RenderCommandQueue> queue = device->create_command_queue(vorne::RenderCommandListType::DIRECT);
    vorne::RenderSwapChainDesc desc;
    desc.window = static_cast<vorne::RenderWindow>(handle.window);
    desc.format = vorne::RenderFormat::B8G8R8A8_UNORM;
    desc.textureCount = 2;
    std::unique_ptr<vorne::RenderSwapChain> swap_chain = queue->create_swap_chain(desc);
    ASSERT_NE(swap_chain, nullptr);
    ASSERT_TRUE(swap_chain->resize());
    EXPECT_EQ(swap_chain->get_width(), 1280u);
    EXPECT_EQ(swap_chain->get_height(), 720u);

    // One frame: acquire, clear, present.
    std::unique_ptr<vorne::RenderCommandSemaphore> acquired = device->create_command_semaphore();
    std::unique_ptr<vorne::RenderCommandSemaphore> drawn = device->create_command_semaphore();
    std::unique_ptr<vorne::RenderCommandFence> fence = device->create_command_fence();
    std::unique_ptr<vorne::RenderCommandList> list = queue->create_command_list();
    std::uint32_t index = 0;
    ASSERT_TRUE(swap_chain->acquire_texture(acquired.get(), &index));
    vorne::RenderTexture* texture = swap_chain->get_texture(index);
    const vorne::RenderTexture* target = texture;
    vorne::RenderFramebufferDesc framebuffer_desc;
    framebuffer_desc.colorAttachments = &target;
    framebuffer_desc.colorAttachmentsCount = 1;
    std::unique_ptr<vorne::RenderFramebuffer> framebuffer = device->create_framebuffer(framebuffer_desc);
    list->begin();
    const vorne::RenderTextureBarrier to_target = {texture, vorne::RenderTextureLayout::COLOR_WRITE};
    list->barriers(vorne::RenderBarrierStages::GRAPHICS, nullptr, 0, &to_target, 1);
    list->set_framebuffer(framebuffer.get());
    list->clear_color(0, {0.2f, 0.1f, 0.3f, 1.0f});
    const vorne::RenderTextureBarrier to_present = {texture, vorne::RenderTextureLayout::PRESENT};
    list->barriers(vorne::RenderBarrierStages::NONE, nullptr, 0, &to_present, 1);
    list->end();
    const vorne::RenderCommandList* lists[] = {list.get()};
    vorne::RenderCommandSemaphore* waits[] = {acquired.get()};
    vorne::RenderCommandSemaphore* signals[] = {drawn.get()};
    queue->execute_command_lists(lists, 1, waits, 1, signals, 1, fence.get());
    EXPECT_TRUE(swap_chain->present(index, signals, 1));
    queue->wait_for_command_fence(fence.get());
    // The present may still wait on its semaphore: an empty submission behind it tells when it is done.
    queue->execute_command_lists(nullptr, 0, nullptr, 0, nullptr, 0, fence.get());
    queue->wait_for_command_fence(fence.get());
    // Everything Vulkan goes in the reverse order of its making, before the window.
}

}  // namespace
