// Recording cost of vorne against the same Vulkan calls made directly on the same
// command buffer: per draw, a pipeline bind, a push of 16 bytes of constants and a
// draw. The vorne run also counts heap allocations, which steady-state recording
// must not make.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "shaders/triangle_frag.h"
#include "shaders/triangle_vert.h"
#include "vorne/render_builders.h"
#include "vorne/vulkan/vulkan_commands.h"
#include "vorne/vulkan/vulkan_descriptors.h"
#include "vorne/vulkan/vulkan_device.h"
#include "vorne/vulkan/vulkan_pipelines.h"
#include "vorne/vulkan/vulkan_resources.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

}  // namespace

// Every C++ heap allocation of the process is counted. Kept out of line so that
// the compiler never pairs an inlined malloc with a delete elsewhere.
[[gnu::noinline]] void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) { return operator new(size); }
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace vorne {
namespace {

constexpr int kDrawsPerRecording = 100;

struct Scene {
    std::unique_ptr<RenderInterface> renderInterface;
    std::unique_ptr<RenderDevice> device;
    std::unique_ptr<RenderCommandQueue> queue;
    std::unique_ptr<RenderCommandList> list;
    std::unique_ptr<RenderTexture> target;
    std::unique_ptr<RenderFramebuffer> framebuffer;
    std::unique_ptr<RenderShader> vertex, pixel;
    std::unique_ptr<RenderPipelineLayout> layout;
    std::unique_ptr<RenderPipeline> pipeline;
    std::unique_ptr<RenderBuffer> vertices;
    bool ready = false;
};

Scene& scene() {
    static Scene s = [] {
        Scene scene;
        scene.renderInterface = create_vulkan_interface();
        if (scene.renderInterface == nullptr) {
            return scene;
        }
        scene.device = scene.renderInterface->create_device("");
        if (scene.device == nullptr) {
            return scene;
        }
        RenderDevice& device = *scene.device;
        scene.queue = device.create_command_queue(RenderCommandListType::DIRECT);
        scene.list = scene.queue->create_command_list();
        RenderTextureDesc targetDesc;
        targetDesc.dimension = RenderTextureDimension::TEXTURE_2D;
        targetDesc.width = 64;
        targetDesc.height = 64;
        targetDesc.format = RenderFormat::R8G8B8A8_UNORM;
        targetDesc.flags = RenderTextureFlags::RENDER_TARGET;
        scene.target = device.create_texture(targetDesc);
        const RenderTexture* color = scene.target.get();
        RenderFramebufferDesc framebufferDesc;
        framebufferDesc.colorAttachments = &color;
        framebufferDesc.colorAttachmentsCount = 1;
        scene.framebuffer = device.create_framebuffer(framebufferDesc);
        scene.vertex = device.create_shader(k_triangle_vert, sizeof(k_triangle_vert), "main", RenderShaderFormat::SPIRV);
        scene.pixel = device.create_shader(k_triangle_frag, sizeof(k_triangle_frag), "main", RenderShaderFormat::SPIRV);
        PipelineLayoutBuilder builder;
        builder.begin();
        builder.add_push_constant(0, 0, 0, 16, RenderShaderStageFlags::PIXEL);
        builder.end();
        scene.layout = device.create_pipeline_layout(builder.layoutDesc);
        const RenderInputSlot slot = {0, 8, RenderInputSlotClassification::PER_VERTEX_DATA};
        RenderInputElement element;
        element.format = RenderFormat::R32G32_FLOAT;
        RenderGraphicsPipelineDesc desc;
        desc.pipelineLayout = scene.layout.get();
        desc.vertexShader = scene.vertex.get();
        desc.pixelShader = scene.pixel.get();
        desc.renderTargetFormat[0] = RenderFormat::R8G8B8A8_UNORM;
        desc.renderTargetCount = 1;
        desc.inputSlots = &slot;
        desc.inputSlotsCount = 1;
        desc.inputElements = &element;
        desc.inputElementsCount = 1;
        scene.pipeline = device.create_graphics_pipeline(desc);
        RenderBufferDesc bufferDesc;
        bufferDesc.size = 64;
        bufferDesc.heapType = RenderHeapType::UPLOAD;
        bufferDesc.flags = RenderBufferFlags::VERTEX;
        scene.vertices = device.create_buffer(bufferDesc);
        scene.ready = static_cast<VulkanPipeline*>(scene.pipeline.get())->handle != VK_NULL_HANDLE;
        return scene;
    }();
    return s;
}

void record_with_vorne(Scene& s) {
    RenderCommandList& list = *s.list;
    const float color[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    const RenderViewport viewport = {0.0f, 0.0f, 64.0f, 64.0f, 0.0f, 1.0f};
    const RenderRect scissor = {0, 0, 64, 64};
    const RenderVertexBufferView view = {{s.vertices.get(), 0}, 64};
    list.begin();
    list.set_framebuffer(s.framebuffer.get());
    list.set_graphics_pipeline_layout(s.layout.get());
    list.set_viewports(&viewport, 1);
    list.set_scissors(&scissor, 1);
    list.set_vertex_buffers(0, &view, 1, nullptr);
    for (int i = 0; i < kDrawsPerRecording; i++) {
        list.set_pipeline(s.pipeline.get());
        list.set_graphics_push_constants(0, color);
        list.draw_instanced(3, 1, 0, 0);
    }
    list.end();
}

void record_directly(Scene& s) {
    const auto& vkList = static_cast<const VulkanCommandList&>(*s.list);
    const auto& device = static_cast<const VulkanDevice&>(*s.device);
    const auto& framebuffer = static_cast<const VulkanFramebuffer&>(*s.framebuffer);
    const VkPipeline pipeline = static_cast<const VulkanPipeline&>(*s.pipeline).handle;
    const VkPipelineLayout layout = static_cast<const VulkanPipelineLayout&>(*s.layout).handle;
    const VolkDeviceTable& vk = device.table;
    const VkCommandBuffer cb = vkList.vk;
    const float color[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    const VkViewport viewport = {0.0f, 0.0f, 64.0f, 64.0f, 0.0f, 1.0f};
    const VkRect2D scissor = {{0, 0}, {64, 64}};
    const VkBuffer vertexBuffer = static_cast<const VulkanBuffer&>(*s.vertices).handle;
    const VkDeviceSize offset = 0;

    vk.vkResetCommandBuffer(cb, 0);
    VkCommandBufferBeginInfo begin = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vk.vkBeginCommandBuffer(cb, &begin);
    vk.vkCmdSetViewport(cb, 0, 1, &viewport);
    vk.vkCmdSetScissor(cb, 0, 1, &scissor);
    vk.vkCmdBindVertexBuffers(cb, 0, 1, &vertexBuffer, &offset);
    VkRenderPassBeginInfo pass = {VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    pass.renderPass = framebuffer.renderPass;
    pass.framebuffer = framebuffer.vk;
    pass.renderArea.extent = {framebuffer.width, framebuffer.height};
    bool open = false;
    for (int i = 0; i < kDrawsPerRecording; i++) {
        vk.vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        vk.vkCmdPushConstants(cb, layout, VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(color), color);
        if (!open) {
            vk.vkCmdBeginRenderPass(cb, &pass, VK_SUBPASS_CONTENTS_INLINE);
            open = true;
        }
        vk.vkCmdDraw(cb, 3, 1, 0, 0);
    }
    vk.vkCmdEndRenderPass(cb);
    vk.vkEndCommandBuffer(cb);
}

void BM_RecordThroughVorne(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    record_with_vorne(s);  // lets the scratch lists grow
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        record_with_vorne(s);
    }
    const uint64_t allocations = g_allocations.load() - before;
    state.counters["heap_allocations"] = benchmark::Counter(double(allocations));
    state.SetItemsProcessed(state.iterations() * kDrawsPerRecording);
    if (allocations != 0) {
        state.SkipWithError("steady-state recording allocated on the heap");
    }
}
BENCHMARK(BM_RecordThroughVorne);

void BM_RecordDirectly(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    record_directly(s);
    for (auto _ : state) {
        record_directly(s);
    }
    state.SetItemsProcessed(state.iterations() * kDrawsPerRecording);
}
BENCHMARK(BM_RecordDirectly);

}  // namespace
}  // namespace vorne
