#pragma once
// Texture loads into texture memory (TMEM), the tile descriptors that draw from
// them, palette loads and calls of the prepared render-mode lists. Images load
// at TMEM word 0 through tile 7 and draw through tile 0; palettes load at word
// 0x100. Two cache words (`var::tmem_image`, `var::tmem_palette`) skip a load of the
// image or palette that is already there.
#include "game/entry.h"

namespace game::gfx {

// Texel formats and sizes as the RDP encodes them.
inline constexpr u32 kFormatColorIndexed = 2;

// u16 dxt values indexed by 64-bit words per row, for rows of up to 32 words (ROM data).
inline constexpr GuestAddr kDxtTable = 0x800A85F0u;
// 128-byte entries of two 64-byte display lists each (ROM data).
inline constexpr GuestAddr kRenderModeLists = 0x800A8638u;
inline constexpr u32 kRenderModeListSize = 128;
// The TLUT mode that leaves the other-mode word as the render-mode list set it.
inline constexpr u32 kTlutModeKeep = 0x8000;

// Bytes of one image row of `width` texels of size code `size` (0 4-bit .. 3 32-bit).
inline s32 row_bytes_of(s32 width, u32 size) { return ((width << (size & 31u)) + 1) >> 1; }
// 64-bit TMEM words per row, as set-tile carries it.
inline u32 tile_line_of(s32 width, u32 size) { return static_cast<u32>((row_bytes_of(width, size) + 7) >> 3) & 0x1FFu; }

#define GAME_GFX_TEXTURES_FUNCTIONS(X)                                                                    \
    X(80076D0C, 0xAC, gfx_set_render_tile, void(GuestAddr, u32, u32, s32, s32, u32))                      \
    X(80076DB8, 0x124, gfx_load_block_at, void(GuestAddr, GuestAddr, u32, s32, s32, u32))                 \
    X(80076EDC, 0x134, gfx_set_render_tile_pair, void(GuestAddr, u32, u32, s32, s32, u32, u32, u32, u32)) \
    X(80077010, 0x28, gfx_load_block, void(GuestAddr, GuestAddr, u32, s32, s32))                          \
    X(80077038, 0x4C, gfx_load_texture_block, void(GuestAddr, GuestAddr, u32, u32, s32, s32))             \
    X(80077084, 0x98, gfx_load_texture_if_changed, void(GuestAddr, GuestAddr, u32, u32, s32, s32, u32))   \
    X(8007711C, 0x154, load_palette_if_changed, void(GuestAddr, u32, u32, GuestAddr))                     \
    X(80077270, 0xC8, load_palette_colours_if_changed, void(GuestAddr, GuestAddr, s32))                   \
    X(80077338, 0x6C, gfx_call_mode_list_alt, void(GuestAddr, u32, u32))                                  \
    X(800773A4, 0x68, gfx_call_mode_list, void(GuestAddr, u32, u32))
GAME_GFX_TEXTURES_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
