#pragma once
// The object manager, its holding queue and the draw list, as the rest of the
// game calls them.
#include "game/entry.h"

namespace game::objects {

// Initialises the manager's slot lists (a0 = the manager).
GAME_CALLEE(80044E38, object_manager_init, void(GuestAddr))
// Points the holding-queue word at the current player slot's record and
// clears it (a0 = the holding-queue word).
GAME_CALLEE(8005D420, object_queue_init, void(GuestAddr))
// Flips the frame parity and selects that parity's buffer pointers.
GAME_CALLEE(8005DB34, sub_8005DB34, void())
// Resets the draw list: parity 0, its buffer pointers, and a sort before the next draw.
GAME_CALLEE(8005F930, sub_8005F930, void(GuestAddr))

} // namespace game::objects
