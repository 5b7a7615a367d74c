#pragma once
// The engine's registry of object types, as other subsystems call it.
#include "game/entry.h"

namespace game::engine {

// Searches the ROM table of 12-byte type entries (u16 id at +0, the segmented
// ROM address of the type's descriptor at +4) for a type id and returns the
// entry's address; an unknown id stops the game through its fatal assertion.
GAME_CALLEE(80050C8C, object_type_table_find, GuestAddr(u16))
// Clears the registry block (a0) and points the registry at the current player slot's.
GAME_CALLEE(80051C24, type_registry_init, void(GuestAddr))

} // namespace game::engine
