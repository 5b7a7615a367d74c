#pragma once
// World transforms and screen positions of objects.
#include "game/entry.h"

namespace game::objects {

// Projects the object's world position onto the screen (a0 = object).
GAME_CALLEE(800474B0, object_update_screen_position, void(GuestAddr))
// 1 when the lower edge of object a0 (offset vec2 at a1 plus its world y and
// half height, on the screen) is at or below screen line a2, else 0.
GAME_CALLEE(800475EC, object_edge_bottom_inside, u32(GuestAddr, GuestAddr, s32))
// Saves the previous world position and computes the world position, rotation
// and scale afresh (a0 = object).
GAME_CALLEE(80047C38, object_update_world_transform, void(GuestAddr))
// Forces a fresh projection and writes the object's (a2) screen position to the words at a0 and a1.
GAME_CALLEE(80047488, object_screen_position_init, void(GuestAddr, GuestAddr, GuestAddr))
// No parent, no children, own position (a0 = object).
GAME_CALLEE(80047E70, object_hierarchy_reset, void(GuestAddr))
// Unlinks the object (a0) from its parent.
GAME_CALLEE(80048060, object_detach_child, void(GuestAddr))

} // namespace game::objects
