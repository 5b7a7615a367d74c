#pragma once
// One game the runtime can run, as the port describes it when it registers the
// game. The registry keeps a copy keyed by the game id.
#include <cstdint>
#include <span>
#include <string>

#include "kestro/cpu_context.h"

namespace kestro {

struct GameEntry {
    // XXH3-64 (seed 0) of the whole ROM image in big-endian byte order.
    std::uint64_t rom_hash = 0;
    // The name in the ROM header at offset 0x20; empty skips the name test.
    std::string internal_name;
    // Shown to the player; registering an entry without one is fatal.
    std::string display_name;
    // Key of the registry, and the name of the stored ROM and of the save file.
    std::string game_id;
    // The id mods and `--game` use; empty when the game has no mod support.
    std::string mod_game_id;
    // Cartridge save memory: 0 to 5.
    std::uint32_t save_type = 0;
    // The game's encoded thumbnail image (not owned); empty when it has none.
    std::span<const std::uint8_t> thumbnail;
    // 1 for a game this program can run; 0 marks one listed but not supported yet.
    std::uint8_t is_enabled = 0;
    // Sign-extended guest address of the entry function.
    std::uint64_t entry_vram = 0;
    TranslatedFunc* entry_func = nullptr;
    // Run before every console thread's entry, when set.
    TranslatedFunc* thread_start_callback = nullptr;
    // Run once during the boot, before the game's entry, when set.
    TranslatedFunc* pre_boot_callback = nullptr;
};

}  // namespace kestro
