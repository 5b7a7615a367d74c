#pragma once
// The one game this program carries.
#include <cstdint>
#include <vector>

#include "kestro/cpu_context.h"
#include "kestro/game_entry.h"

namespace velmoran {

// XXH3-64 of the supported ROM image in big-endian (.z64) byte order, set when
// the build is configured. 0 when the build was made without it: then no ROM
// can be verified, and the ROM checks say so.
inline constexpr std::uint64_t kSupportedRomHash = VELMORAN_SUPPORTED_ROM_HASH;
inline constexpr bool kSupportedRomHashKnown = kSupportedRomHash != 0;

// The game's registry id (the stored ROM, saves, the --rom check) and the id
// that mods and the runtime's --game name it by.
inline constexpr const char* kGameId = "marrowind.n64.us";
inline constexpr const char* kModGameId = "marrowind";

extern const std::vector<kestro::GameEntry> game_table;

// The entry the game table names for now, at the game's entry vram: it tells
// the player that this build cannot run the game yet and quits.
void game_code_missing_entry(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);

}  // namespace velmoran
