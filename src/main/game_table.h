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

extern const std::vector<kestro::GameEntry> game_table;

// The entry the game table names for now, at the game's entry vram: it tells
// the player that this build cannot run the game yet and quits.
void game_code_missing_entry(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);

} // namespace velmoran
