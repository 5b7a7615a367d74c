#pragma once
// The engine's own block of the game state, as other subsystems call it.
#include "game/entry.h"

namespace game::engine {

// Zeroes the block at a0 (1304 bytes) and sets its defaults.
GAME_CALLEE(800522B8, block_aa0_init, void(GuestAddr))

} // namespace game::engine
