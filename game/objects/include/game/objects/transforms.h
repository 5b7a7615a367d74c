#pragma once
// World transforms of objects.
#include "game/entry.h"

namespace game::objects {

// Writes the world position of object a1, computed from its local position
// and its parents', to the vec3 at a0.
GAME_CALLEE(80047AB8, object_get_world_position, void(GuestAddr, GuestAddr))
// Saves the previous world position and computes the world position, rotation
// and scale afresh (a0 = object).
GAME_CALLEE(80047C38, object_update_world_transform, void(GuestAddr))
// No parent, no children, own position (a0 = object).
GAME_CALLEE(80047E70, object_hierarchy_reset, void(GuestAddr))
// Unlinks the object (a0) from its parent.
GAME_CALLEE(80048060, object_detach_child, void(GuestAddr))

} // namespace game::objects
