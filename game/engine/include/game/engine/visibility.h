#pragma once
// Screen visibility tests, as other code calls them.
#include "game/entry.h"

namespace game::engine {

// Whether the rectangle at screen (a0, a1) with half width a2 and half height
// a3 overlaps the screen.
GAME_CALLEE(800591EC, screen_rect_visible, u32(s32, s32, s32, s32))

} // namespace game::engine
