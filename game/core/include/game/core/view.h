#pragma once
// The perspective view and camera, as the rest of the game calls them.
#include "game/entry.h"

namespace game::core {

// Initialises the perspective view block (a0 = its pointer word).
GAME_CALLEE(8006C95C, pview_init, void(GuestAddr))

} // namespace game::core
