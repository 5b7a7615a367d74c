#pragma once
// The SDK's time routines, as the rest of the game calls them.
#include "game/entry.h"

namespace game::gfx {

// The console clock's rate in ticks per second (console data).
inline constexpr Global<u64> kClockRate{0x800AAC40u};

// Blocks the calling thread for a 64-bit count of clock ticks.
GAME_CALLEE(800821A0, sleep_ticks, void(u64))

} // namespace game::gfx
