#pragma once
// Instance pools and the kind table.
#include "game/entry.h"

namespace game::objects {

// Releases the pool entry that holds the object (a0).
GAME_CALLEE(800468E8, instance_pool_entry_release, void(GuestAddr))

} // namespace game::objects
