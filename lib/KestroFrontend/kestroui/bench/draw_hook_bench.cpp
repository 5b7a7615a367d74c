// The UI's draw hook at 1920x1080 with the settings modal on its Graphics tab
// (a pending change, so its "Apply" footer shows), recording into a command
// list that the benchmark begins and ends, against the same hook with nothing
// shown, in turns within one run. The goal is a CPU time of at most 1 ms per
// shown frame; the ratio says how much the shown UI costs over the empty hook.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <utility>
#include <variant>

#include "kestro/app_folder.h"
#include "kestroui/config/config_registry.h"
#include "kestroui/config/graphics_config.h"
#include "kestroui/config/standard_tabs.h"
#include "kestroui/program_config.h"
#include "kestroui/ui/base_style_sheet.h"
#include "kestroui/ui/shown_contexts.h"
#include "kestroui/ui/ui_events.h"
#include "kestroui/ui/ui_state.h"
#include "platform/clock.h"
#include "velmoran_test/files.h"
#include "vorne/render_interface.h"

namespace {

namespace fs = std::filesystem;
namespace cfg = kestroui::config;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A pending change of the first graphics option with more than one choice.
void change_graphics(kestro::config::Config& graphics) {
    for (const auto& option : graphics.get_schema().options) {
        if (option.type != kestro::config::ConfigOptionType::Enum || option.hidden) continue;
        const auto& choices = std::get<kestro::config::ConfigOptionEnumData>(option.data).options;
        if (choices.size() < 2) continue;
        const auto current = std::get<std::uint32_t>(graphics.get_option_value(option.id));
        graphics.set_option_value(option.id, current == choices[0].value ? choices[1].value : choices[0].value);
        return;
    }
}

// The device, the target, the settings and the UI, made once: the settings
// registry is the process's own, and the benchmark library calls the benchmark
// several times.
struct Setup {
    std::unique_ptr<vorne::RenderInterface> layer;
    std::unique_ptr<vorne::RenderDevice> device;
    std::unique_ptr<vorne::RenderCommandQueue> queue;
    std::unique_ptr<vorne::RenderCommandList> list;
    std::unique_ptr<vorne::RenderCommandFence> fence;
    std::unique_ptr<vorne::RenderTexture> target;
    std::unique_ptr<vorne::RenderFramebuffer> framebuffer;
    // The settings files go to a folder of the benchmark's own; the assets are
    // read from the source tree.
    velmoran_test::TempFolder folder{"velmoran-draw-hook-bench"};
    fs::path old_cwd = fs::current_path();

    Setup() {
        layer = vorne::create_vulkan_interface();
        device = layer != nullptr ? layer->create_device("") : nullptr;
        if (device == nullptr) return;
        queue = device->create_command_queue(vorne::RenderCommandListType::DIRECT);
        list = queue->create_command_list();
        fence = device->create_command_fence();
        vorne::RenderTextureDesc targetDesc;
        targetDesc.dimension = vorne::RenderTextureDimension::TEXTURE_2D;
        targetDesc.width = kWidth;
        targetDesc.height = kHeight;
        targetDesc.format = vorne::RenderFormat::B8G8R8A8_UNORM;
        targetDesc.flags = vorne::RenderTextureFlags::RENDER_TARGET;
        target = device->create_texture(targetDesc);
        const vorne::RenderTexture* attachment = target.get();
        vorne::RenderFramebufferDesc framebufferDesc;
        framebufferDesc.colorAttachments = &attachment;
        framebufferDesc.colorAttachmentsCount = 1;
        framebuffer = device->create_framebuffer(framebufferDesc);

        fs::current_path(KESTROUI_BENCH_SOURCE_DIR);
        kestroui::programconfig::set_program_name("Velmoran");
        kestro::set_app_folder(folder.path());
        kestroui::register_primary_font("Exo2.ttf", "Exo 2");
        cfg::create_general_tab({.rumble = true, .gyro = false, .mouse = false}, "General");
        kestro::config::Config& graphics = cfg::create_graphics_tab("Graphics");
        cfg::create_sound_tab("Sound");
        cfg::finalize();
        kestroui::render_hook_init(layer.get(), device.get());
        cfg::set_tab("graphics");
        cfg::open_modal();
        // Two frames build the tab's page; then the change shows its footer.
        double seconds = 0;
        std::uint64_t cpu_ns = 0;
        for (int i = 0; i < 2; i++) frame(true, seconds, cpu_ns);
        change_graphics(graphics);
        for (int i = 0; i < 2; i++) frame(true, seconds, cpu_ns);
    }
    ~Setup() {
        if (device == nullptr) return;
        kestroui::render_hook_deinit();
        fs::current_path(old_cwd);
    }

    // One presented frame; the hook's own time is added to the totals.
    void frame(bool shown, double& seconds, std::uint64_t& cpu_ns) {
        kestroui::UiState& ui = *kestroui::get_ui_state();
        // Nothing shown: the shown list is set aside for one frame, so the
        // documents keep their layout for the next shown frame.
        std::vector<kestroui::ShownContext> set_aside;
        if (!shown) std::swap(set_aside, ui.shown_contexts);
        list->begin();
        const vorne::RenderTextureBarrier toTarget = {target.get(), vorne::RenderTextureLayout::COLOR_WRITE};
        list->barriers(vorne::RenderBarrierStages::GRAPHICS, nullptr, 0, &toTarget, 1);
        list->set_framebuffer(framebuffer.get());
        const std::uint64_t cpu0 = platform::process_cpu_time_ns();
        const auto t0 = std::chrono::steady_clock::now();
        kestroui::render_hook_draw(list.get(), framebuffer.get());
        const auto t1 = std::chrono::steady_clock::now();
        cpu_ns += platform::process_cpu_time_ns() - cpu0;
        seconds += std::chrono::duration<double>(t1 - t0).count();
        list->end();
        const vorne::RenderCommandList* lists[] = {list.get()};
        queue->execute_command_lists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
        queue->wait_for_command_fence(fence.get());
        if (!shown) std::swap(set_aside, ui.shown_contexts);
    }
};

void BM_DrawHookGraphicsTabAgainstNothingShown(benchmark::State& state) {
    static Setup setup;
    if (setup.device == nullptr) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    double shown_seconds = 0, empty_seconds = 0;
    std::uint64_t shown_cpu = 0, empty_cpu = 0;
    for (auto _ : state) {
        double seconds = 0;
        setup.frame(true, seconds, shown_cpu);
        setup.frame(false, empty_seconds, empty_cpu);
        shown_seconds += seconds;
        state.SetIterationTime(seconds);
    }
    const double frames = double(state.iterations());
    state.counters["ratio"] = empty_seconds > 0 ? shown_seconds / empty_seconds : 0.0;
    state.counters["cpu_ms_per_frame"] = frames > 0 ? double(shown_cpu) / frames / 1e6 : 0.0;
    state.counters["goal_cpu_ms_per_frame"] = 1.0;
}
BENCHMARK(BM_DrawHookGraphicsTabAgainstNothingShown)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
