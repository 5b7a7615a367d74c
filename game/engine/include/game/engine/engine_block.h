#pragma once
// The engine's own block of the game state, as other subsystems call it.
#include "game/entry.h"

namespace game::engine {

// Clears the hook words of the game state (+0xE7C, +0xE80, +0xE84 and +0xED4).
GAME_CALLEE(80052298, hook_words_clear, void())

// Zeroes the block at a0 (1304 bytes) and sets its defaults.
GAME_CALLEE(800522B8, block_aa0_init, void(GuestAddr))

}  // namespace game::engine
