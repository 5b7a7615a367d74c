#pragma once
// The game's input: the controller manager and the pad snapshot, as the rest
// of the game calls them.
#include "game/entry.h"

namespace game::core {

// The controller manager record.
inline constexpr GuestAddr kControllerManager = 0x8010DF40u;

// Input start-up during game init (a0 = game state).
GAME_CALLEE(80064AD4, input_startup, void(GuestAddr))
// Hands the manager four rumble request bytes, one per port (a0 = manager).
GAME_CALLEE(800748D8, rumble_set_all, void(GuestAddr, GuestAddr))

} // namespace game::core
