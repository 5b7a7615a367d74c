#pragma once
// The table of object kinds, as other subsystems call it.
#include "game/entry.h"

namespace game::engine {

// Initialises the kind list of the block at a0 and points it at the current slot's list.
GAME_CALLEE(80058160, object_kind_table_init, void(GuestAddr))

}  // namespace game::engine
