#pragma once
// Frame textures and sprite-sheet render data.
#include "game/entry.h"

namespace game::engine {

// Frees a frame texture record (a0, 0 ignored).
GAME_CALLEE(8005AB10, frame_texture_free, void(GuestAddr))
// A zeroed 32-byte frame texture record from the high end of the heap.
GAME_CALLEE(8005AB3C, frame_texture_alloc, GuestAddr())
// Frees a block of texels (a0).
GAME_CALLEE(8005AB90, frame_texels_free, void(GuestAddr))
// A block of a0 + a1 bytes from the high end of the heap.
GAME_CALLEE(8005ABB0, frame_texels_alloc, GuestAddr(u32, u32))
// Copies the frame texture record a1 into a0.
GAME_CALLEE(8005ABF4, frame_texture_copy, void(GuestAddr, GuestAddr))
// Releases what a type's render data (a0) holds and leaves it empty (kind 3).
GAME_CALLEE(8005ACD4, render_data_release, void(GuestAddr))

} // namespace game::engine
