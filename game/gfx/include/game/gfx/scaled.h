#pragma once
// Texture images drawn as RDP texture rectangles: scaled by two float factors,
// optionally mirrored, placed by their centre and clipped against the scissor
// of the current frame descriptor; loaded once when they fit the texture-memory
// budget, else band of rows by band of rows. Screen coordinates are 10.2,
// texture coordinates S10.5 and steps S5.10 (1024 = one texel per pixel).
#include "game/entry.h"

namespace game::gfx {

// Bytes of texture memory one load may fill: colour-indexed images leave the
// upper half to their palette.
inline constexpr s32 kBudgetColorIndexed = 2048;
inline constexpr s32 kBudget = 4096;

#define GAME_GFX_SCALED_FUNCTIONS(X)                                                                               \
    X(80079160, 0x174, texrect_clipped, void(GuestAddr, s32, s32, s32, s32, u32, s32, s32, s32, s32))              \
    X(800792D4, 0x174, texrect_clipped_copy, void(GuestAddr, s32, s32, s32, s32, u32, s32, s32, s32, s32))         \
    X(80079A20, 0x328, texture_draw_rect, void(GuestAddr, GuestAddr, u32, u32, s32, s32, f32, f32, f32, f32, u32)) \
    X(80079D48, 0x9B8, texture_draw_scaled_bands,                                                                  \
      void(GuestAddr, GuestAddr, u32, u32, s32, s32, f32, f32, f32, f32, s32, s32))                                \
    X(8007A700, 0x200, texture_draw_scaled, void(GuestAddr, GuestAddr, u32, u32, s32, s32, f32, f32, f32, f32))    \
    X(8007A900, 0x9DC, texture_draw_scaled_sub_bands,                                                              \
      void(GuestAddr, GuestAddr, u32, u32, s32, s32, s32, s32, s32, f32, f32, f32, f32, s32, s32))                 \
    X(8007B2DC, 0x214, texture_draw_scaled_sub,                                                                    \
      void(GuestAddr, GuestAddr, u32, u32, s32, s32, s32, s32, s32, f32, f32, f32, f32))
GAME_GFX_SCALED_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
