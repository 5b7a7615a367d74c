#pragma once
// The SDK's debug registry of names, the stack check, the formatter and the
// debug print, as the rest of the game calls them.
#include "game/entry.h"
#include "game/gfx/banded.h"  // debug_register_queue
#include "game/gfx/system.h"  // stack_check

namespace game::gfx {

// The SDK's formatter: a0 = the output function (state, characters, count) ->
// next state (0 stops), a1 = its first state, a2 = the format, a3 = the
// argument list.
GAME_CALLEE(8008A510, format_print, s32(GuestAddr, GuestAddr, GuestAddr, GuestAddr))
// The debug print, empty in this build: a format and up to three words.
GAME_CALLEE(8008AD5C, debug_print_stub, void(GuestAddr, u32, u32, u32))

} // namespace game::gfx
