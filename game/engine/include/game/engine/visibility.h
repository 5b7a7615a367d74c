#pragma once
// Screen visibility tests: rectangles in screen coordinates against the
// current view's screen, and objects by their size or reach.
#include "game/entry.h"

namespace game::engine {

#define GAME_ENGINE_VISIBILITY_FUNCTIONS(X)                                   \
    X(800591EC, 0x8C, screen_rect_visible, u32(s32, s32, s32, s32))          \
    X(80059278, 0x34, object_visible_by_size, u32(GuestAddr))                \
    X(800592AC, 0x54, object_is_on_screen, u32(GuestAddr))
GAME_ENGINE_VISIBILITY_FUNCTIONS(GAME_DECLARE_FUNCTION)

} // namespace game::engine
