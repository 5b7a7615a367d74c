#pragma once
// The retrace and reset event manager, as the rest of the game calls it.
#include "game/entry.h"

namespace game::core {

// The game's one event manager record.
inline constexpr GuestAddr kEventManager = 0x801001F8u;

// Starts the manager's thread (id 19): a0 = record, a1 = initial stack
// pointer, a2 = priority, a3 = retraces per retrace message.
GAME_CALLEE(800755E0, start_event_manager, void(GuestAddr, GuestAddr, s32, u32))

} // namespace game::core
