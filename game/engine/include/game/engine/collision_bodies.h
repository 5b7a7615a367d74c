#pragma once
// Collision bodies made from the type's data, as other code calls them.
#include "game/entry.h"

namespace game::engine {

// Frees the collision body of the object (a0) and what it holds.
GAME_CALLEE(800528C8, object_collision_body_free, void(GuestAddr))
// Makes the object's (a0) collision body from its type's data; 1 when made.
GAME_CALLEE(80052B04, object_collision_body_create, u32(GuestAddr))

} // namespace game::engine
