#pragma once
// The one game this program carries.
#include <cstdint>
#include <vector>

#include "kestro/cpu_context.h"
#include "kestro/game_entry.h"

namespace velmoran {

// XXH3-64 of the supported ROM image in big-endian (.z64) byte order. Not
// known to this build: with no match, the launcher reports any ROM as not the
// supported one.
inline constexpr std::uint64_t kSupportedRomHash = 0x0000000000000000ull;

// The game's registry id (the stored ROM, saves, the --rom check) and the id
// that mods and the runtime's --game name it by.
inline constexpr const char* kGameId = "marrowind.n64.us";
inline constexpr const char* kModGameId = "marrowind";

extern const std::vector<kestro::GameEntry> game_table;

} // namespace velmoran

// The game's boot entry.
void func_80000400(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
