// The program's entry point: sets up the runtime's collaborators in a fixed
// order, hands the main thread to the runtime and, once the player quits,
// restarts the program when asked.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "audio_output.h"
#include "cheats.h"
#include "command_line.h"
#include "crash_handler.h"
#include "game/native_hooks.h"
#include "game/sections/section_table.h"
#include "game_hooks.h"
#include "game_table.h"
#include "input/controller_identity.h"
#include "input/controllers.h"
#include "input/controls_file.h"
#include "input/events.h"
#include "input/hooks.h"
#include "input/players.h"
#include "input/profiles.h"
#include "input/rumble.h"
#include "kestro/game_registry.h"
#include "kestro/rom.h"
#include "kestro/runtime_start.h"
#include "kestro/runtime_state.h"
#include "kestro/sections.h"
#include "kestro/version.h"
#include "kestroui/config/config_registry.h"
#include "kestroui/config/graphics_config.h"
#include "kestroui/config/standard_tabs.h"
#include "kestroui/program_config.h"
#include "kestroui/ui/base_style_sheet.h"
#include "kestroui/ui/core/input_modes.h"
#include "kestroui/ui/core/ui_callbacks.h"
#include "kestroui/ui/menus/launcher.h"
#include "kestroui/ui/menus/mod_menu.h"
#include "kestroui/ui/prompt.h"
#include "kestroui/ui/shown_contexts.h"
#include "kestroui/ui/ui_events.h"
#include "platform/app_window.h"
#include "platform/audio_device.h"
#include "platform/process.h"
#include "portable_mode.h"
#include "restart.h"
#include "rom_archives.h"
#include "runtime_callbacks.h"
#include "shell_ui.h"
#include "widescreen.h"

namespace {

// The project version CMake is given (project(... VERSION ...)).
constexpr const char* kProgramVersion = VELMORAN_VERSION;

[[noreturn]] void on_terminate() {
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "UNHANDLED EXCEPTION: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "UNHANDLED EXCEPTION: (unrecognized exception type)\n");
        }
    } else {
        std::fprintf(stderr, "std::terminate() called with no active exception.\n");
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::abort();
}

// A program started from a terminal already writes to it; only a windowed
// start on a system that detaches consoles would need to reattach here.
void attach_parent_console(int) {}

bool folder_exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// An app folder named on the environment counts from the start folder, which
// the program may leave before it asks for the app folder.
void anchor_chosen_app_folder() {
    const char* chosen = std::getenv("APP_FOLDER_PATH");
    if (chosen == nullptr || *chosen == '\0') return;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(chosen, error);
    if (!error) platform::set_environment_variable("APP_FOLDER_PATH", absolute.string().c_str());
}

// Run from elsewhere, the program still finds its assets beside the executable.
void choose_working_folder() {
    if (folder_exists("assets")) return;
    const std::filesystem::path executable_folder = platform::executable_folder();
    if (executable_folder.empty()) return;
    if (folder_exists(executable_folder / "assets")) {
        std::error_code error;
        std::filesystem::current_path(executable_folder, error);
    }
}

void register_sections() {
    const kestro::SectionTableSpan sections = game::section_table();
    // The table holds the sections translated so far; the base table is sized for all of them.
    kestro::register_overlay_sections(sections, {nullptr, 0});
    velmoran::install_crash_handler(sections.table, sections.count);
}

}  // namespace

int main(int argc, char** argv) {
    std::set_terminate(on_terminate);
    attach_parent_console(argc);

    // The settings tabs only register what they hold: --help lists the
    // aliases of the settings they have.
    velmoran::create_settings_tabs();
    auto* options = new velmoran::CommandLineOptions();
    velmoran::CommandLineOutput output;
    output.has_setting = &velmoran::program_has_setting;
    if (!velmoran::parse_command_line(argc, argv, *options, output)) {
        std::fflush(stdout);
        delete options;
        return 0;
    }

    anchor_chosen_app_folder();
    choose_working_folder();

    kestro::Version version;
    if (!kestro::parse_version(kProgramVersion, version)) {
        std::fprintf(stderr, "Invalid version string: %s\n", kProgramVersion);
        return 1;
    }

    register_sections();

    kestroui::programconfig::set_program_name("Velmoran");
    kestroui::programconfig::set_program_id("velmoran");
    velmoran::choose_portable_mode();

    platform::audio::start();
    if (!velmoran::sdl_audio_open(velmoran::current_sample_rate())) {
        std::fprintf(stderr, "Continuing without sound.\n");
    }

    kestroui::register_primary_font("Exo2.ttf", "Exo 2");
    kestro::set_app_folder(kestroui::get_app_folder_path());
    for (const kestro::GameEntry& entry : velmoran::game_table) kestro::register_game(entry);
    kestroui::set_game_table(velmoran::game_table);
    kestro::set_rom_loader_callback(&velmoran::load_rom_from_archive);
    kestroinput::set_single_player_only(true);
    // The UI's entries answer as with no UI shown until the UI provides them.
    // Until then a quit request quits at once: a running game could not be closed otherwise.
    kestroinput::InputHooks input_hooks{};
    input_hooks.has_rumble_strength = &kestroui::config::has_rumble_strength;
    input_hooks.get_rumble_strength = &kestroui::config::get_rumble_strength;
    input_hooks.has_mouse_sensitivity = &kestroui::config::has_mouse_sensitivity;
    input_hooks.get_mouse_sensitivity = &kestroui::config::get_mouse_sensitivity;
    input_hooks.get_joystick_deadzone = &kestroui::config::get_joystick_deadzone;
    // Without a UI (the renderer could not start it) there is no prompt to ask with.
    input_hooks.open_quit_game_prompt = [] {
        if (kestroui::get_prompt_context_id() == kestroui::ContextId::null()) {
            kestro::request_quit();
        } else {
            kestroui::open_quit_game_prompt();
        }
    };
    input_hooks.reset_focus_after_device_change = &kestroui::activate_mouse_input;
    input_hooks.toggle_window_mode = &kestroui::config::toggle_window_mode;
    input_hooks.queue_event = &kestroui::queue_event;
    input_hooks.is_context_capturing_input = &kestroui::is_context_capturing_input;
    input_hooks.is_mouse_active = &kestroui::is_mouse_active;
    input_hooks.queue_mod_menu_update = &kestroui::queue_mod_menu_update;
    kestroinput::set_input_hooks(input_hooks);
    // What the UI asks of the input code.
    kestroui::UiInputQueries ui_queries;
    ui_queries.is_capturing_input = &kestroinput::is_capturing_input;
    ui_queries.is_single_player_only = &kestroinput::is_single_player_only;
    ui_queries.get_default_controller_profile = &kestroinput::get_default_controller_profile;
    ui_queries.get_controller_profile_for_instance = [](std::int32_t instance_id) {
        const kestroinput::GameControllerHandle controller = kestroinput::get_controller_handle(instance_id);
        return controller != nullptr ? kestroinput::get_controller_profile_for_device(controller) : -1;
    };
    ui_queries.get_player_profile = &kestroinput::get_player_profile;
    ui_queries.get_binding_slot = [](int profile, int game_input, int slot) {
        const kestroinput::InputBinding binding =
            kestroinput::get_binding_slot(profile, static_cast<kestroinput::GameInput>(game_input), slot);
        return kestroui::UiBinding{binding.input_type, binding.input_id};
    };
    ui_queries.get_default_keyboard_profile = &kestroinput::get_default_keyboard_profile;
    ui_queries.get_player_slot_kind = [](int player) { return kestroinput::get_player_slot_kind(player, false); };
    ui_queries.get_binding_text = [](const kestroui::UiBinding& binding) {
        return kestroinput::input_field_to_text({binding.input_type, binding.input_id});
    };
    kestroui::set_ui_input_queries(ui_queries);
    kestroui::config::set_load_controls_callback(
        [](const std::filesystem::path& file) { kestroinput::load_controls(file); });

    kestroui::config::finalize();
    velmoran::set_main_volume_source(&kestroui::config::get_main_volume);

    if (!velmoran::apply_command_line(*options)) {
        std::fflush(stdout);
        std::_Exit(0);
    }

    std::vector<const char*> runtime_args = velmoran::runtime_argument_vector(argv[0], *options);
    velmoran::restart::install(argc, argv, kestroui::set_restart_game_callback);

    // The port functions that game code calls directly.
    game::NativeHooks hooks;
    hooks.remember_rdram_base = &velmoran::remember_rdram_base;
    hooks.run_ui_callbacks = &kestroui::run_queued_callbacks;
    hooks.apply_cheats = &velmoran::apply_cheat_codes;
    hooks.widescreen_pull_x_onscreen = &velmoran::widescreen_pull_x_onscreen_hook;
    hooks.widescreen_adjust_object_viewport = &velmoran::widescreen_adjust_object_viewport;
    hooks.widescreen_update_expanded_width = &velmoran::widescreen_update_expanded_width_hook;
    hooks.hook_clear_guest_range = &velmoran::hook_clear_guest_range_hook;
    hooks.widescreen_frame_tick = &velmoran::widescreen_frame_tick_hook;
    hooks.widescreen_center_x = &velmoran::widescreen_center_x_hook;
    hooks.widescreen_scale_x_ceil = &velmoran::widescreen_scale_x_ceil_hook;
    hooks.hook_nibble_flag_add = &velmoran::hook_nibble_flag_add_hook;
    hooks.widescreen_hud_anchor_a = &velmoran::widescreen_hud_anchor_a_hook;
    hooks.widescreen_shift_x_left = &velmoran::widescreen_shift_x_left_hook;
    hooks.widescreen_hud_anchor_b = &velmoran::widescreen_hud_anchor_b_hook;
    hooks.widescreen_record_offscreen_offset = &velmoran::widescreen_record_offscreen_offset_hook;
    hooks.widescreen_scale_projection = &velmoran::widescreen_scale_projection_hook;
    hooks.widescreen_restore_projection = &velmoran::widescreen_restore_projection_hook;
    hooks.hook_double_to_u64 = &velmoran::hook_double_to_u64;
    hooks.hook_zero_16_bytes = &velmoran::hook_zero_16_bytes;
    hooks.pak_access_stub_a = &velmoran::pak_access_stub_a;
    hooks.pak_access_stub_b = &velmoran::pak_access_stub_b;
    hooks.pak_access_stub_c = &velmoran::pak_access_stub_c;
    game::set_native_hooks(hooks);

    kestro::RuntimeStartConfig config;
    config.argc = static_cast<int>(runtime_args.size());
    config.argv = const_cast<char**>(runtime_args.data());
    config.project_version = version;
    config.window_handle = nullptr;
    config.window_thread_id = kestro::kCreateWindowThreadId;
    config.rsp_microcode_lookup = &velmoran::get_rsp_microcode;
    config.renderer_callbacks = {&velmoran::make_render_context, nullptr};
    config.audio_callbacks = {&velmoran::queue_samples, &velmoran::get_frames_remaining, &velmoran::set_frequency};
    config.input_callbacks = {&kestroinput::poll_input, &kestroinput::get_n64_input_callback,
                              &kestroinput::set_rumble_callback, &velmoran::get_connected_device_info};
    config.gfx_callbacks = {&velmoran::create_gfx, &velmoran::create_window, &velmoran::update_gfx};
    config.events_callbacks = {&velmoran::vi_callback, nullptr};
    config.error_callbacks = {&kestroui::message_box};
    config.thread_callbacks = {&velmoran::get_game_thread_name};
    config.message_requeue_flags = {1, 1, 1, 0, 0, 0, 1};

    const int status = kestro::runtime_start(config);

    velmoran::restart::restart_if_requested();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}
