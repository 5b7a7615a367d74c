// The runtime's start, its main-thread loop and its shutdown, the Game Start
// Thread and the handling of `--game` and `--game-mode`.
#include "kestro/runtime_start.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "N64Kestro/decoder.h"
#include "kestro/errors.h"
#include "kestro/game_registry.h"
#include "kestro/guest_memory.h"
#include "kestro/mod_loader.h"
#include "kestro/mods.h"
#include "kestro/rom.h"
#include "kestro/runtime_state.h"
#include "kestro/saves.h"
#include "kestroui/config/config.h"
#include "platform/semaphore.h"
#include "tidewright/controllers.h"
#include "tidewright/external_messages.h"
#include "tidewright/timers.h"

namespace kestro {

namespace {

// Set by the Game Start Thread when the service threads could not start; read
// by the main thread after it joined that thread.
std::atomic<bool> start_failed{false};

void game_start_thread(std::uint8_t* rdram, tidewright::renderer::WindowHandle window) {
    tidewright::set_native_thread_name("Game Start Thread");
    try {
        init_runtime_threads(rdram, window);
    } catch (const std::exception& e) {
        // The player has been told why (or is told here); nothing can run
        // without the service threads, so the runtime shuts down in order.
        std::fprintf(stderr, "%s\n", e.what());
        start_failed = true;
        request_quit();
        return;
    }
    GuestCpuContext ctx;
    std::memset(&ctx, 0, sizeof ctx);
    while (!run_game_when_started(rdram, &ctx)) {
    }
}

// Ends the program before anything of the runtime runs, once the player knows why.
[[noreturn]] void exit_before_start(const char* text) {
    show_error_message(text);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

// The mod folders live in the app folder beside the settings and the saves: an
// app folder that cannot hold them cannot keep anything the player does, so the
// program ends with the reason instead of running without it.
void prepare_mod_folders() {
    try {
        configure_mod_folders();
        scan_mods();
    } catch (const std::filesystem::filesystem_error& e) {
        const std::string text = "Failed to prepare the app folder: couldn't create \"" + e.path1().string() + "\" (" +
                                 e.code().message() + "). Check that the app folder can be written to.";
        exit_before_start(text.c_str());
    }
}

bool is_enabled_or_auto(const std::string& mod_id) {
    RuntimeState& s = runtime_state();
    std::lock_guard lock(s.mod_context_mutex);
    return s.mod_context.is_mod_enabled(mod_id) || s.mod_context.is_mod_auto_enabled(mod_id);
}

}  // namespace

void set_runtime_callbacks(const RuntimeStartConfig& config) {
    tidewright::set_rsp_microcode_lookup(config.rsp_microcode_lookup);
    tidewright::set_rsp_callbacks(tidewright::default_rsp_callbacks());
    tidewright::renderer::set_renderer_callbacks(config.renderer_callbacks);
    tidewright::set_audio_callbacks(config.audio_callbacks);
    tidewright::set_input_callbacks(config.input_callbacks);
    tidewright::set_events_callbacks(config.events_callbacks);
    set_error_callbacks(config.error_callbacks);
    // Settings files that cannot be written are told like every runtime error.
    config::set_config_file_error_reporter(show_error_message);
    tidewright::set_thread_callbacks(config.thread_callbacks);
}

void init_runtime_threads(std::uint8_t* rdram, tidewright::renderer::WindowHandle window) {
    tidewright::mark_game_thread();
    tidewright::start_event_threads(rdram, window);
    tidewright::start_timer_thread();
    tidewright::set_audio_rate(tidewright::kDefaultAudioRate);
    tidewright::start_thread_cleaner();
}

void print_game_list() {
    RuntimeState& s = runtime_state();
    for (const auto& [game_id, entry] : s.games) {
        const bool has_rom = s.valid_rom_games.count(game_id) != 0;
        std::fprintf(stderr, "\"%s\" (%s)%s\n", entry.mod_game_id.c_str(), entry.display_name.c_str(),
                     has_rom ? "" : " (No ROM)");
    }
}

void print_game_mode_list(const std::vector<mods::ModDetails>& details) {
    for (const mods::ModDetails& mod : details) {
        if (!mod.custom_gamemode) continue;
        std::fprintf(stderr, "\"%s\" (%s)%s\n", mod.mod_id.c_str(), mod.display_name.c_str(),
                     is_enabled_or_auto(mod.mod_id) ? "" : " (Disabled)");
    }
}

void handle_game_arguments(int argc, char** argv) {
    std::optional<std::string> game;
    std::optional<std::string> mode;
    bool list_modes = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--game") == 0) {
            if (i + 1 < argc) {
                game = argv[++i];
            } else {
                std::fprintf(stderr, "No argument was specified for the game. Possible options are:\n");
                print_game_list();
            }
        } else if (std::strcmp(argv[i], "--game-mode") == 0) {
            if (i + 1 < argc) {
                mode = argv[++i];
            } else {
                list_modes = true;
            }
        }
    }

    if (!game) {
        if (list_modes) {
            std::fprintf(stderr,
                         "No argument was specified for the game mode. The game must be specified first "
                         "to show the options.\n");
        }
        return;
    }

    RuntimeState& s = runtime_state();
    const GameEntry* found = nullptr;
    for (const auto& [game_id, entry] : s.games) {
        if (entry.mod_game_id == *game) {
            found = &entry;
            break;
        }
    }
    if (!found) {
        std::fprintf(stderr, "Game \"%s\" is not available. Possible options are:\n", game->c_str());
        print_game_list();
        return;
    }
    if (s.valid_rom_games.count(found->game_id) == 0) {
        std::fprintf(stderr, "Game \"%s\" does not have a valid ROM. Please select a ROM on the launcher first.\n",
                     game->c_str());
        return;
    }
    if (!mode && !list_modes) {
        start_game(found->game_id, "");
        return;
    }

    std::vector<mods::ModDetails> details;
    {
        std::lock_guard lock(s.mod_context_mutex);
        details = s.mod_context.get_mod_details_for_game(found->mod_game_id);
    }
    if (list_modes) {
        std::fprintf(stderr, "No argument was specified for the game mode. Possible options are:\n");
        print_game_mode_list(details);
        return;
    }
    for (const mods::ModDetails& mod : details) {
        if (mod.mod_id != *mode || !mod.custom_gamemode) continue;
        if (is_enabled_or_auto(mod.mod_id)) {
            start_game(found->game_id, *mode);
            return;
        }
        std::fprintf(stderr, "Game mode \"%s\" is disabled. Please enable it on the mods menu first.\n", mode->c_str());
        break;
    }
    std::fprintf(stderr, "Game mode \"%s\" is not available. Possible options are:\n", mode->c_str());
    print_game_mode_list(details);
}

int runtime_start(const RuntimeStartConfig& config) {
    RuntimeState& s = runtime_state();
    start_failed = false;

    set_project_version(config.project_version);
    check_stored_roms();
    set_runtime_callbacks(config);

    GfxCallbacks::gfx_data_t gfx_data = nullptr;
    if (config.gfx_callbacks.create_gfx) gfx_data = config.gfx_callbacks.create_gfx();

    tidewright::renderer::WindowHandle window{config.window_handle, config.window_thread_id};
    if (window.window == nullptr && window.thread_id == kCreateWindowThreadId && config.gfx_callbacks.create_window) {
        window = config.gfx_callbacks.create_window(gfx_data);
    }

    tidewright::set_message_requeue_flags(config.message_requeue_flags);

    prepare_mod_folders();

    std::uint8_t* rdram = reserve_guest_memory();
    // Nothing of the runtime runs yet; the program cannot go on.
    if (rdram == nullptr) exit_before_start("Failed to allocate memory!");

    register_mod_exports();
    // The live translator reads move, beqz, bnez, not and bal as their base
    // instructions; set once, before any mod's code is translated.
    N64Kestro::disable_decoder_pseudos();

    std::thread game_start(game_start_thread, rdram, window);

    handle_game_arguments(config.argc, config.argv);

    while (!exit_requested()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (config.gfx_callbacks.update_gfx) config.gfx_callbacks.update_gfx(gfx_data);
    }

    s.exit_semaphore->signal();
    game_start.join();
    tidewright::stop_event_threads();
    tidewright::stop_timer_thread();
    tidewright::join_thread_cleaner();
    save_writer_join();
    save_mod_list_and_wait();
    if (!release_guest_memory()) std::printf("Failed to free rdram\n");
    return start_failed ? 1 : 0;
}

}  // namespace kestro
