#pragma once
// Play modes, stage entry and the stage records, as the rest of the game calls them.
#include "game/entry.h"

namespace game::core {

// Clears the selected destination.
GAME_CALLEE(8006D1C0, clear_selected_destination, void())
// Initialises the stage block at a0 and its record pool.
GAME_CALLEE(8006DF14, stage_block_init, void(GuestAddr))
// Requests play mode a1 in area a2 (a0 is not read); answers 1.
GAME_CALLEE(8006E0FC, change_game_mode, u32(u32, u32, u32))

} // namespace game::core
