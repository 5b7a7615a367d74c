#pragma once
// The SDK's debug registry of names and the stack check, as the rest of the
// game calls them.
#include "game/entry.h"

namespace game::gfx {

// Names a console thread id, message queue or thread record (a0) with the ROM
// string at a1; at most 100 names are kept.
GAME_CALLEE(8007E3D0, debug_register_queue, void(u32, GuestAddr))
// Checks one registered stack (a0), or all of them (0): 0 fine, 1 below its
// warning size, 2 overrun.
GAME_CALLEE(80081A0C, stack_check, u32(GuestAddr))

} // namespace game::gfx
