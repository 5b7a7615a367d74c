#pragma once
// The library's frame builder, as the rest of the game calls it.
#include "game/entry.h"

namespace game::gfx {

// Blocks until the frame-sync message of the previous frame arrives.
GAME_CALLEE(80072FF0, sync_frame_message, void())
// The library's start-up, with the frame descriptor it draws for.
GAME_CALLEE(80076AA0, gfx_init, void(GuestAddr))

} // namespace game::gfx
