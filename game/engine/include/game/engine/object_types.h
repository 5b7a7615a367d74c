#pragma once
// The engine's registry of object types, as other subsystems call it.
#include "game/entry.h"
#include "game/record.h"

namespace game::engine {

// An entry of the ROM table of object types.
#define GAME_ENGINE_OBJECT_TYPE_ENTRY_FIELDS(FIELD, ARRAY) \
    FIELD(id, u16, 0x00)                                   \
    FIELD(descriptor_rom, u32, 0x04) /* segmented ROM address of the type's descriptor */
GAME_RECORD(ObjectTypeEntry, 12, GAME_ENGINE_OBJECT_TYPE_ENTRY_FIELDS);

// Searches the table for a type id and returns its entry's address; an unknown
// id stops the game through its fatal assertion.
GAME_CALLEE(80050C8C, object_type_table_find, GuestAddr(u16))
// Clears the registry block (a0) and points the registry at the current player slot's.
GAME_CALLEE(80051C24, type_registry_init, void(GuestAddr))

} // namespace game::engine
