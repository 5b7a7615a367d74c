// The UI's render interface recording a frame of 500 glyph meshes, against the
// same calls on the UI core's render interface that only counts, in one run. The
// run also counts heap allocations per draw, which a frame whose buffers are
// already large enough must not make.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "kestroui/ui/render/render_interface_vexa.h"
#include "render_interface_vexa_impl.h"
#include "vorne/render_interface.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

}  // namespace

// Every C++ heap allocation of the process is counted.
[[gnu::noinline]] void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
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

namespace {

constexpr int kGlyphs = 500;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Glyph {
    Rml::Vertex vertices[4];
    int indices[6] = {0, 1, 2, 0, 2, 3};
};

void BM_GlyphFrameAgainstCountingInterface(benchmark::State& state) {
    std::unique_ptr<vorne::RenderInterface> layer = vorne::create_vulkan_interface();
    std::unique_ptr<vorne::RenderDevice> device = layer != nullptr ? layer->create_device("") : nullptr;
    if (device == nullptr) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    std::unique_ptr<vorne::RenderCommandQueue> queue = device->create_command_queue(vorne::RenderCommandListType::DIRECT);
    std::unique_ptr<vorne::RenderCommandList> list = queue->create_command_list();
    std::unique_ptr<vorne::RenderCommandFence> fence = device->create_command_fence();
    vorne::RenderTextureDesc targetDesc;
    targetDesc.dimension = vorne::RenderTextureDimension::TEXTURE_2D;
    targetDesc.width = kWidth;
    targetDesc.height = kHeight;
    targetDesc.format = vorne::RenderFormat::B8G8R8A8_UNORM;
    targetDesc.flags = vorne::RenderTextureFlags::RENDER_TARGET;
    std::unique_ptr<vorne::RenderTexture> target = device->create_texture(targetDesc);
    const vorne::RenderTexture* attachment = target.get();
    vorne::RenderFramebufferDesc framebufferDesc;
    framebufferDesc.colorAttachments = &attachment;
    framebufferDesc.colorAttachmentsCount = 1;
    std::unique_ptr<vorne::RenderFramebuffer> framebuffer = device->create_framebuffer(framebufferDesc);

    kestroui::RmlRenderInterface_Vexa ui;
    ui.init(layer.get(), device.get());
    Rml::RenderInterface& rml = *ui.get_rml_render_interface();
    std::vector<Rml::byte> page(256 * 256 * 4, 255);
    Rml::TextureHandle texture = 0;
    rml.GenerateTexture(texture, page.data(), {256, 256});

    std::vector<Glyph> glyphs(kGlyphs);
    for (int i = 0; i < kGlyphs; i++) {
        const float x = float(i % 50) * 24, y = float(i / 50) * 32, u = float(i % 16) / 16, v = float(i / 16 % 16) / 16;
        const Rml::Colourb white(255, 255, 255, 255);
        glyphs[i].vertices[0] = {{x, y}, white, {u, v}};
        glyphs[i].vertices[1] = {{x + 16, y}, white, {u + 0.0625f, v}};
        glyphs[i].vertices[2] = {{x + 16, y + 24}, white, {u + 0.0625f, v + 0.0625f}};
        glyphs[i].vertices[3] = {{x, y + 24}, white, {u, v + 0.0625f}};
    }
    auto draw_all = [&](Rml::RenderInterface& renderer) {
        for (Glyph& glyph : glyphs) {
            renderer.RenderGeometry(glyph.vertices, 4, glyph.indices, 6, texture, Rml::Vector2f(0, 0));
        }
    };
    Rml::NullRenderInterface counting;

    using Clock = std::chrono::steady_clock;
    double ui_seconds = 0, reference_seconds = 0;
    uint64_t allocations = 0, measured_draws = 0;
    int64_t frame = 0;
    for (auto _ : state) {
        list->begin();
        const vorne::RenderTextureBarrier toTarget = {target.get(), vorne::RenderTextureLayout::COLOR_WRITE};
        list->barriers(vorne::RenderBarrierStages::GRAPHICS, nullptr, 0, &toTarget, 1);
        list->set_framebuffer(framebuffer.get());
        ui.start(list.get(), kWidth, kHeight);
        const uint64_t allocationsBefore = g_allocations.load();
        const auto t0 = Clock::now();
        draw_all(rml);
        const auto t1 = Clock::now();
        const uint64_t allocated = g_allocations.load() - allocationsBefore;
        draw_all(counting);
        const auto t2 = Clock::now();
        ui.end(list.get(), framebuffer.get());
        list->end();
        const vorne::RenderCommandList* lists[] = {list.get()};
        queue->execute_command_lists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
        queue->wait_for_command_fence(fence.get());
        // The first frame grows the buffers to the frame's size.
        if (frame++ > 0) {
            allocations += allocated;
            measured_draws += kGlyphs;
        }
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        ui_seconds += seconds;
        reference_seconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
    state.counters["ratio"] = reference_seconds > 0 ? ui_seconds / reference_seconds : 0.0;
    state.counters["allocations_per_draw"] = measured_draws > 0 ? double(allocations) / double(measured_draws) : 0.0;
    ui.reset();
}
BENCHMARK(BM_GlyphFrameAgainstCountingInterface)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
