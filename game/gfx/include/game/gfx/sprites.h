#pragma once
// Flat 2D images: a `bitmap_record` drawn as one object-microcode background
// (an unscaled copy or a scaled one-cycle rectangle), its 40-byte background
// object written into the display list behind a branch; and screen-aligned
// textured quads of four vertices and two triangles.
#include "game/entry.h"
#include "game/record.h"

namespace game::gfx {

// A scrollable, scalable image and how to draw it.
#define GAME_GFX_BITMAP_RECORD_FIELDS(FIELD, ARRAY)                                          \
    FIELD(image, GuestAddr, 0x00)                                                            \
    FIELD(palette, GuestAddr, 0x04) /* for colour-indexed images */                          \
    FIELD(format, u8, 0x08)                                                                  \
    FIELD(size, u8, 0x09)                                                                    \
    FIELD(width, u16, 0x0A)                                                                  \
    FIELD(height, u16, 0x0C)                                                                 \
    FIELD(lookup_bits, u16, 0x0E) /* other-mode-high bits; the TLUT mode of a scaled draw */ \
    FIELD(scroll_x, s32, 0x10)    /* whole texels */                                         \
    FIELD(scroll_y, s32, 0x14)                                                               \
    FIELD(frame_width, u16, 0x18) /* screen pixels covered */                                \
    FIELD(frame_height, u16, 0x1A)                                                           \
    FIELD(screen_x, s16, 0x1C)                                                               \
    FIELD(screen_y, s16, 0x1E)                                                               \
    FIELD(scroll_x_fraction, s32, 0x20) /* 1/32 texel */                                     \
    FIELD(scroll_y_fraction, s32, 0x24)                                                      \
    FIELD(scale_x, f32, 0x28)                                                                \
    FIELD(scale_y, f32, 0x2C)                                                                \
    FIELD(pre_list, GuestAddr, 0x30) /* called before a scaled draw; 0 = none */             \
    FIELD(draw_mode, s32, 0x34)      /* 0 and 1: unscaled copy; else scaled */               \
    FIELD(mode_list, u8, 0x38)       /* 0: list 11 with fixed colours */                     \
    FIELD(prim_color, u32, 0x3C)                                                             \
    FIELD(env_color, u32, 0x40)
KESTRO_RECORD(BitmapRecord, 68, GAME_GFX_BITMAP_RECORD_FIELDS);

// The background object the microcode reads: the part both forms share.
#define GAME_GFX_BG_HEAD_FIELDS(FIELD, ARRAY) \
    FIELD(image_x, u16, 0x00)     /* 10.5 */  \
    FIELD(image_width, u16, 0x02) /* 10.2 */  \
    FIELD(frame_x, s16, 0x04)     /* 10.2 */  \
    FIELD(frame_width, u16, 0x06)             \
    FIELD(image_y, u16, 0x08)                 \
    FIELD(image_height, u16, 0x0A)            \
    FIELD(frame_y, s16, 0x0C)                 \
    FIELD(frame_height, u16, 0x0E)            \
    FIELD(image, GuestAddr, 0x10)             \
    FIELD(load_method, u16, 0x14)             \
    FIELD(format, u8, 0x16)                   \
    FIELD(size, u8, 0x17)                     \
    FIELD(palette, u16, 0x18)                 \
    FIELD(flip, u16, 0x1A)
// The copy form: texture-memory load values in 64-bit TMEM words.
#define GAME_GFX_BG_BLOCK_FIELDS(FIELD, ARRAY) \
    GAME_GFX_BG_HEAD_FIELDS(FIELD, ARRAY)      \
    FIELD(tmem_width, u16, 0x1C)               \
    FIELD(tmem_height, u16, 0x1E)              \
    FIELD(tmem_load_s, u16, 0x20)              \
    FIELD(tmem_load_t, u16, 0x22)              \
    FIELD(tmem_line, u16, 0x24)                \
    FIELD(tmem_size, u16, 0x26)
KESTRO_RECORD(BgBlock, 40, GAME_GFX_BG_BLOCK_FIELDS);
// The scaled form.
#define GAME_GFX_BG_SCALED_FIELDS(FIELD, ARRAY) \
    GAME_GFX_BG_HEAD_FIELDS(FIELD, ARRAY)       \
    FIELD(scale_x_step, u16, 0x1C)              \
    FIELD(scale_y_step, u16, 0x1E)              \
    FIELD(image_y_start, s32, 0x20)
KESTRO_RECORD(BgBlockScaled, 40, GAME_GFX_BG_SCALED_FIELDS);

inline constexpr u16 kLoadByBlock = 0x0033;

// A console vertex as the quads write it; flag and colour keep what was there.
#define GAME_GFX_VERTEX_FIELDS(FIELD, ARRAY) \
    FIELD(x, s16, 0x0)                       \
    FIELD(y, s16, 0x2)                       \
    FIELD(z, s16, 0x4)                       \
    FIELD(flag, u16, 0x6)                    \
    FIELD(s, s16, 0x8)                       \
    FIELD(t, s16, 0xA)                       \
    ARRAY(color, u8, 0xC, 4)
KESTRO_RECORD(Vertex, 16, GAME_GFX_VERTEX_FIELDS);

#define GAME_GFX_SPRITES_FUNCTIONS(X)                                                       \
    X(8007D5E0, 0x554, sprite_bg_build, void(GuestAddr, GuestAddr))                         \
    X(8007DB34, 0x2C, sprite_draw_call, void(GuestAddr, GuestAddr))                         \
    X(8007E030, 0x104, tex_quad_draw_offset, void(GuestAddr, s32, s32, s32, s32, s32, s32)) \
    X(8007E134, 0xCC, tex_quad_draw, void(GuestAddr, s32, s32, s32, s32))
GAME_GFX_SPRITES_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
