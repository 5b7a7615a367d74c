#pragma once
// The draw order: the active objects sorted by depth.
#include "game/entry.h"

namespace game::objects {

// Rebuilds and sorts the draw order when the dirty byte is set (a0 = manager).
GAME_CALLEE(800451F0, draw_order_rebuild, void(GuestAddr))

} // namespace game::objects
