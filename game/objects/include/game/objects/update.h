#pragma once
// The object update wrappers: first update and release.
#include "game/entry.h"

namespace game::objects {

// Update handler, world transform and screen position of a newly listed object.
GAME_CALLEE(80048968, object_first_update, void(GuestAddr))
// Calls the release callback of the object and its descendants, children first.
GAME_CALLEE(80048BA0, object_release_tree, void(GuestAddr))

} // namespace game::objects
