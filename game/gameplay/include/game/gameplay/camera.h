#pragma once
// The camera's player follow, as the rest of the game calls it.
#include "game/entry.h"

namespace game::gameplay {

// Makes the camera follow the player (a0 = game state): sets the scene frame
// function, the view's follow target and its shake step.
GAME_CALLEE(8002ADE4, camera_follow_player_start, void(GuestAddr))

}  // namespace game::gameplay
