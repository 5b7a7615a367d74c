#pragma once
// The game's crash module, as the rest of the game calls it.
#include "game/entry.h"

namespace game::core {

// Points the crash screen at a framebuffer (a0) of width a1 and depth a2.
GAME_CALLEE(80071250, set_crash_framebuffer, void(GuestAddr, u32, u32))
// Starts the fault thread (id 2), which shows the crash screen.
GAME_CALLEE(8007127C, start_fault_thread, void())

// The fatal assertion: the guest address of a ROM file-name string and a line.
// It never returns on the console, so callers return at once after it.
GAME_CALLEE(80071380, game_assert_fail, void(GuestAddr, s32))

} // namespace game::core
