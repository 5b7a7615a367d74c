#pragma once
// Sprite frame queries, view placement and extents.
#include "game/entry.h"

namespace game::objects {

// The object's (a0) base width (a1 = 0) or height (a1 = 1) from its render data.
GAME_CALLEE(8004921C, object_get_base_extent, s16(GuestAddr, u32))

} // namespace game::objects
