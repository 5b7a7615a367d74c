#pragma once
// Masked sprites: a colour texture and a mask texture of the same size held in
// texture memory together (the colour at word 0, the mask at word 256), the
// mask's alpha blending the colour over the frame in two-cycle mode with
// bilinear filtering; and the pick of one frame of each out of two images that
// store their frames as a column.
#include "game/entry.h"

namespace game::gfx {

// The texture-memory word the mask loads at.
inline constexpr u32 kMaskTmemWord = 256;

#define GAME_GFX_MASKED_FUNCTIONS(X)                                                           \
    X(80079448, 0x500, texture_draw_masked,                                                    \
      void(GuestAddr, GuestAddr, u32, u32, s32, s32, s32, s32, f32, f32, GuestAddr, u32, u32)) \
    X(80079948, 0xD8, sprite_frame_draw_masked, void(GuestAddr, GuestAddr, u32, GuestAddr, u32, s32, s32, f32, f32))
GAME_GFX_MASKED_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
