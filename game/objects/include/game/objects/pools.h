#pragma once
// Instance pools and the kind table.
#include "game/entry.h"

namespace game::objects {

// Releases every pool entry that is not frozen and drops the empty pools.
GAME_CALLEE(80046560, instance_pools_release_unused, void())

// Releases the pool entry that holds the object (a0).
GAME_CALLEE(800468E8, instance_pool_entry_release, void(GuestAddr))

}  // namespace game::objects
