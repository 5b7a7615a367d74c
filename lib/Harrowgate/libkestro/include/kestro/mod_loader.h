#pragma once
// Loading mods into guest memory at boot, the mod heap above them and the
// functions the program exports to mods.
//
// The mod loader proper (code, imports, hooks, patches) is not part of this
// program yet: load_mods loads nothing and the mods occupy no guest memory,
// so the mod heap starts at the load address. The entry points are the ones
// the boot calls, so a loader can fill them in without touching the boot.
#include <cstdint>
#include <string>
#include <vector>

#include "kestro/game_entry.h"
#include "kestro/mod_context.h"

namespace kestro {

// Where mods are loaded in guest memory, above the game.
inline constexpr std::uint32_t kModLoadAddress = 0x81000000u;

// One mod that could not be loaded.
struct ModLoadErrorDetails {
    std::string mod_id;
    mods::ModLoadError error = mods::ModLoadError::Good;
    std::string detail;  // may be empty
};

// Loads the enabled mods of the entry's mod game id into guest memory from
// load_address; `used_bytes` receives the guest bytes they occupy. Called with
// the mod-context mutex held. Returns the mods that failed.
std::vector<ModLoadErrorDetails> load_mods(ModContext& context, const GameEntry& entry, const std::string& game_mode_id,
                                           std::uint8_t* rdram, std::uint32_t load_address, std::uint32_t& used_bytes);

// The message shown when mods fail to load: "Error loading mods:" and one line
// per error, naming the mod by its display name (its id when it has no details).
// Takes the mod-context mutex for each name; call without holding it.
std::string format_mod_load_errors(const std::vector<ModLoadErrorDetails>& errors);

// Starts the mod heap at `start` rounded up to 16 bytes; it runs to the end of
// the 512 MiB guest window.
void init_mod_heap(std::uint8_t* rdram, std::uint32_t start);
// Guest address where the mod heap starts; 0 before init_mod_heap.
std::uint32_t mod_heap_start();
// Bytes the mod heap spans.
std::uint32_t mod_heap_size();

// Registers the functions the program exports to mods, in the order mods may
// rely on: heap functions, mod API functions, hook return-value accessors.
void register_mod_exports();

}  // namespace kestro
