#include "game_table.h"

#include <cstdio>

#include "kestro/runtime_state.h"
#include "kestroui/program_config.h"

namespace velmoran {

// Until every subsystem the game's boot reaches is translated, starting the
// game tells the player so and ends the run instead of leaving a blank window.
void game_code_missing_entry(std::uint8_t*, kestro::GuestCpuContext*) {
    const char* text = "Marrowind cannot start yet: this build does not contain the game's code.";
    std::fprintf(stderr, "%s\n", text);
    kestroui::message_box(text);
    kestro::request_quit();
}

namespace {
std::vector<kestro::GameEntry> make_game_table() {
    kestro::GameEntry entry;
    entry.rom_hash = kSupportedRomHash;
    entry.internal_name = "MARROW VALE";
    entry.display_name = "Marrowind";
    entry.game_id = kGameId;
    entry.mod_game_id = kModGameId;
    entry.save_type = 2;
    entry.is_enabled = 1;
    entry.entry_vram = 0xFFFFFFFF80000400ull;
    entry.entry_func = &game_code_missing_entry;
    return {entry};
}
}  // namespace

const std::vector<kestro::GameEntry> game_table = make_game_table();

}  // namespace velmoran
