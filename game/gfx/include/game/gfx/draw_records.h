#pragma once
// The draw records of the graphics library's draw list, as the rest of the game
// sets them up.
#include "game/entry.h"

namespace game::gfx {

// Clears a 56-byte polygon draw record (a0) and makes it kind 5 over the sprite set a1.
GAME_CALLEE(80077E88, draw_record_init_kind5, void(GuestAddr, GuestAddr))
// Clears a 36-byte draw record (a0) and makes it kind 4: strip image a1, matrix
// a2, frame number a3, flag (stack +0x10).
GAME_CALLEE(80078D7C, draw_record_init_kind4, void(GuestAddr, GuestAddr, GuestAddr, u32, u32))

} // namespace game::gfx
