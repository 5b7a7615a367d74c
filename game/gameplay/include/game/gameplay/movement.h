#pragma once
// The hero's movement and collision pass, as the rest of the hero's code calls it.
#include "game/entry.h"

namespace game::gameplay {

// Moves the hero (a0) and collides it with the terrain and objects, without the
// reaction step; callers do not use its result.
GAME_CALLEE(80021A44, player_move_and_collide_simple, void(GuestAddr))

}  // namespace game::gameplay
