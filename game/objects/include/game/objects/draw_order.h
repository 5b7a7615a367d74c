#pragma once
// The draw order: every active object and its descendants in one flat list,
// sorted back to front. Rebuilt only when the dirty byte says something changed.
#include "game/entry.h"

namespace game::objects {

// The draw order's room, and the draw list's.
inline constexpr s32 kDrawOrderCapacity = 150;
// Objects with this draw_late value come after all others.
inline constexpr u8 kDrawLate = 1;

#define GAME_OBJECTS_DRAW_ORDER_FUNCTIONS(X)                                 \
    X(80044FE4, 0x160, objects_depth_sort, void(GuestAddr, s32))             \
    X(80045144, 0xAC, objects_flatten_into, void(GuestAddr, GuestAddr, s16)) \
    X(800451F0, 0x60, draw_order_rebuild, void(GuestAddr))
GAME_OBJECTS_DRAW_ORDER_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::objects
