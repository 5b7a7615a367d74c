#pragma once
// The library's frame builder, as the rest of the game calls it.
#include "game/entry.h"
#include "game/gfx/strips.h"  // sync_frame_message
#include "game/record.h"

namespace game::gfx {

// Builds one frame: opens a graphics buffer, writes the display list, takes a
// frame record and submits the graphics and frame-end tasks.
GAME_CALLEE(80076828, gfx_build_frame, void())
// The library's start-up, with the frame descriptor it draws for.
GAME_CALLEE(80076AA0, gfx_init, void(GuestAddr))

} // namespace game::gfx
