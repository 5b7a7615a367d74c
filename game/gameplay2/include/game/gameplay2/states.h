#pragma once
// Object states of the gameplay code, as the object system calls them.
#include "game/entry.h"

namespace game::gameplay2 {

// Puts the object (a0) into its spinning fall (status 109): detached from its
// parent, with a sound at its screen position, an upward velocity and
// object_apply_velocity as its move callback.
GAME_CALLEE(8003DC78, object_enter_spin_fall_state, void(GuestAddr))

}  // namespace game::gameplay2
