#pragma once
// Scene switching and the screen image, as the rest of the game calls them.
#include "game/entry.h"

namespace game::core {

// Forgets the screen image kept for the next scene.
GAME_CALLEE(80068418, forget_screen_image, void())
// The state function of a scene change in progress (a0 = game state).
GAME_CALLEE(80068C74, scene_switch_state, void(GuestAddr))

} // namespace game::core
