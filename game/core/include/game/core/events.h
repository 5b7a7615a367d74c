#pragma once
// The retrace and reset event manager, as the rest of the game calls it.
#include "game/entry.h"

namespace game::core {

// The game's one event manager record.
inline constexpr GuestAddr kEventManager = 0x801001F8u;

// Starts the manager's thread (id 19): a0 = record, a1 = initial stack
// pointer, a2 = priority, a3 = retraces per retrace message.
GAME_CALLEE(800755E0, start_event_manager, void(GuestAddr, GuestAddr, s32, u32))

// The measured retrace period in CPU count ticks (64-bit, high word first),
// 0 until measured; the performance meter scales by it.
inline constexpr Global<u64> kRetracePeriod{0x800A84F0u};
// The clock count of the first retrace.
inline constexpr Global<u64> kFirstRetraceCount{0x800A8508u};

} // namespace game::core
