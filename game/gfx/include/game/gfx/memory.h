#pragma once
// The library's memory routines, as the rest of the game calls them.
#include "game/entry.h"

namespace game::gfx {

// Clears `count` bytes from `start` (word stores in the aligned middle).
GAME_CALLEE(80084820, zero_bytes, void(GuestAddr, u32))

} // namespace game::gfx
