#pragma once
// The console SDK's system utilities as the game compiled them, as other
// subsystems call them.
#include "game/entry.h"

namespace game::gfx {

// Sets up, once, the PI handle of the bus region at 0xA6000000 and returns it.
GAME_CALLEE(80085E80, pi_handle_init_a6000000, GuestAddr())

} // namespace game::gfx
