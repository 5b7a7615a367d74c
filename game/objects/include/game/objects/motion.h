#pragma once
// The motion block: velocities and the moves of each frame.
#include "game/entry.h"

namespace game::objects {

// Saves the velocity at the start of the frame (a0 = object).
GAME_CALLEE(80048EDC, object_save_velocity, void(GuestAddr))

} // namespace game::objects
