#include "runtime_callbacks.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "game_editor.h"
#include "input/events.h"
#include "input/players.h"
#include "input/rumble.h"
#include "kestro/errors.h"
#include "kestro/runtime_state.h"
#include "kestroui/config/graphics_config.h"
#include "kestroui/ui/ui_state.h"
#include "platform/app_window.h"
#include "screen_filters.h"
#include "tidewright/graphics_actions.h"
#include "tidewright/input_callbacks.h"
#include "vexa_context.h"

namespace velmoran {

platform::NativeWindow main_window = nullptr;

namespace {

constexpr int kIconSize = 64;

// A small emblem drawn in code: a dark disc with a light ring, on transparency.
void set_window_icon(platform::NativeWindow window) {
    std::vector<std::uint8_t> pixels(kIconSize * kIconSize * 4, 0);
    const float centre = (kIconSize - 1) / 2.0f;
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            const float dx = x - centre, dy = y - centre;
            const float d2 = dx * dx + dy * dy;
            std::uint8_t* p = &pixels[(y * kIconSize + x) * 4];
            if (d2 > 31.0f * 31.0f) continue;
            const bool ring = d2 > 24.0f * 24.0f;
            p[0] = ring ? 0xE0 : 0x3A;
            p[1] = ring ? 0xD0 : 0x22;
            p[2] = ring ? 0xA0 : 0x48;
            p[3] = 0xFF;
        }
    }
    platform::set_window_icon(window, pixels.data(), kIconSize);
}

}  // namespace

void* create_gfx() {
    std::string error;
    if (!platform::start_window_services(error)) VELMORAN_EXIT_ERROR("Failed to initialize SDL2: %s", error.c_str());
    return nullptr;
}

tidewright::renderer::WindowHandle create_window(void*) {
    // The renderer presents through a Vulkan swap chain, which needs a window
    // made for Vulkan; it is handed over as the SDL window itself.
    std::string note, error;
    main_window = platform::create_app_window("Velmoran", 1280, 720, note, error);
    // Without a Vulkan loader the window still opens; the renderer then
    // reports that it cannot start.
    if (!note.empty()) std::fprintf(stderr, "No window for Vulkan (%s); opening a plain one.\n", note.c_str());
    if (main_window == nullptr) VELMORAN_EXIT_ERROR("Failed to create window: %s", error.c_str());
    set_window_icon(main_window);
    kestroui::set_ui_window(main_window);
    return {main_window, platform::window_thread_id()};
}

void update_gfx(void*) { kestroinput::pump_sdl_events(); }

namespace {

// The antialiasing level the renderer found on its device, for the graphics
// settings: 0 none, 1 two, 2 four, 3 eight samples.
std::atomic<std::uint32_t> g_max_msaa_level{0};

void store_max_msaa_level(int level) { g_max_msaa_level.store(static_cast<std::uint32_t>(level)); }
std::uint32_t load_max_msaa_level() { return g_max_msaa_level.load(); }

}  // namespace

std::unique_ptr<tidewright::renderer::RendererContext> make_render_context(std::uint8_t* rdram,
                                                                           tidewright::renderer::WindowHandle window,
                                                                           bool developer_mode) {
    // The renderer reports what the device can do to the graphics settings.
    kestroui::config::set_max_msaa_level_source(load_max_msaa_level);
    kestroui::renderer::set_frontend_hooks({kestroui::install_render_hooks, store_max_msaa_level,
                                            kestroui::config::update_msaa_availability,
                                            kestroui::config::update_refresh_rate_descriptions});
    // In developer mode F1 opens the inspector with the game editor.
    Vexa::installGameEditor();
    // Presentation mode 2: present early.
    return kestroui::renderer::create_render_context(rdram, window, 2, developer_mode);
}

void vi_callback() {
    kestroinput::update_rumble();
    apply_screen_filter_options();
}

void get_game_thread_name(std::string& out, tidewright::GuestThread thread) { out = "Game " + std::to_string(thread.id()); }

std::uint64_t get_connected_device_info(std::uint32_t controller) {
    std::uint64_t live = 1;
    if (!kestroinput::is_single_player_only()) {
        live = kestroinput::get_active_player_count();
        if (live == 0) live = 1;
    }
    if (controller < live) {
        return tidewright::kDeviceController | (static_cast<std::uint64_t>(tidewright::kAccessoryRumblePak) << 32);
    }
    return 0;
}

tidewright::RspUcodeFunc* get_rsp_microcode(const tidewright::OSTask* task) {
    static std::mutex seen_mutex;
    static std::vector<std::pair<std::uint32_t, std::uint32_t>> seen_microcode_tasks;
    const std::uint32_t type = task->type();
    const std::uint32_t ucode = task->ucode();
    {
        std::lock_guard<std::mutex> lock(seen_mutex);
        bool seen = false;
        for (const auto& entry : seen_microcode_tasks) {
            if (entry.first == type && entry.second == ucode) {
                seen = true;
                break;
            }
        }
        if (!seen) {
            seen_microcode_tasks.emplace_back(type, ucode);
            std::fprintf(stderr, "[RSP] task type %u, ucode 0x%08X (size 0x%X), ucode_data 0x%08X\n", type, ucode,
                         task->ucode_size(), task->ucode_data());
        }
    }
    if (type == 2) return &aspMain;
    std::fprintf(stderr, "No RSP microcode registered for task type %u.\n", type);
    return nullptr;
}

void exit_error_at(const char* file, int line, const char* function, const char* format, const char* argument) {
    char buffer[1024];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(buffer, sizeof(buffer), format, argument);
#pragma GCC diagnostic pop
    std::fprintf(stderr, "%s\n", buffer);
    kestro::show_error_message(buffer);
    kestro::fatal_exit(file, line, function, 1);
}

}  // namespace velmoran
