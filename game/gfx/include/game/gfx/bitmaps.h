#pragma once
// A `BitmapRecord`'s image as a circular drawing target: scroll arithmetic that
// wraps around the image (off the right edge onto the next row, in memory
// order), the image set up as the colour image, the render and fill modes for
// painting into it, the return to the frame's colour image, painting a texture
// or a fill at a place relative to the scroll position with the wrap drawn as
// further rectangles, and one 8-bit image drawn as a single rectangle.
#include "game/entry.h"

namespace game::gfx {

// Bounds the scissor of a bitmap target (game data).
inline constexpr Global<f32> kBitmapScissorLimit{0x800B1FC8u};

#define GAME_GFX_BITMAPS_FUNCTIONS(X)                                                                     \
    X(800734F0, 0xB4, wrap_scroll_pair, void(GuestAddr, GuestAddr, GuestAddr))                            \
    X(800735A4, 0x48, bitmap_scroll_by, void(GuestAddr, s32, s32))                                        \
    X(800735EC, 0xA8, bitmap_scroll_by_f, void(GuestAddr, f32, f32))                                      \
    X(80073694, 0x94, bitmap_scroll_by_sub, void(GuestAddr, s32, s32, s32, s32))                          \
    X(80073728, 0x11C, gfx_target_bitmap, void(GuestAddr, GuestAddr))                                     \
    X(80073844, 0xF8, gfx_bitmap_render_modes, void(GuestAddr, GuestAddr, u32))                           \
    X(8007393C, 0x13C, gfx_bitmap_fill_modes, void(GuestAddr, GuestAddr, u32))                            \
    X(80073A78, 0x5C, gfx_call_seg13_lists, void(GuestAddr, GuestAddr))                                   \
    X(80073AD4, 0xD4, gfx_bitmap_set_tiles8, void(GuestAddr, GuestAddr, u32, u32, u32, s32, s32))         \
    X(80073BA8, 0x1B0, gfx_bitmap_draw_block8, void(GuestAddr, GuestAddr, GuestAddr, s32, s32, s32, s32)) \
    X(80073D58, 0x550, gfx_draw_bitmap_tiled, void(GuestAddr, GuestAddr, GuestAddr, s32, s32, s32, s32))  \
    X(800742A8, 0x208, gfx_fill_bitmap_tiled, void(GuestAddr, GuestAddr, s32, s32, s32, s32))
GAME_GFX_BITMAPS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
