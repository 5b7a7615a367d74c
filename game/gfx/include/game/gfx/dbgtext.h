#pragma once
// The debug text printer: text in an 8 x 8 pixel font drawn into a display
// list as texture rectangles, with a one-pixel shadow, a tab stop every 8
// characters, a kana switch and two drawing styles. Formatted output goes
// through the stream front end, with the printer's sink as output function.
// Positions are kept in 1/4 pixel.
#include "game/entry.h"
#include "game/record.h"

namespace game::gfx {

// A printer's state, usually on its caller's stack.
#define GAME_GFX_DBGTEXT_FIELDS(FIELD, ARRAY)                           \
    FIELD(sink, GuestAddr, 0x00)   /* the formatted printer's output */ \
    FIELD(cursor, GuestAddr, 0x04) /* the next command's address */     \
    FIELD(attached, s32, 0x08)                                          \
    FIELD(pen_x, s32, 0x0C)                                             \
    FIELD(pen_y, s32, 0x10)                                             \
    FIELD(color, u32, 0x14) /* r, g, b, a bytes */                      \
    FIELD(kana, s32, 0x18)                                              \
    FIELD(style, s32, 0x1C)                                             \
    FIELD(shadow, s32, 0x20)                                            \
    FIELD(style_dirty, s32, 0x24)                                       \
    FIELD(origin_x, s32, 0x28)                                          \
    FIELD(origin_y, s32, 0x2C)
KESTRO_RECORD(DbgTextState, 48, GAME_GFX_DBGTEXT_FIELDS);

// The font in the game's data: the glyph sheet (16 x 256 texels of 4 bits,
// four glyphs per texel as bit planes), its four palettes, the pattern image
// and its palette.
inline constexpr GuestAddr kFontSheet = 0x800A9B08u;
inline constexpr GuestAddr kFontPalettes = 0x800A9A60u;
inline constexpr GuestAddr kFontPattern = 0x800A9B00u;
inline constexpr GuestAddr kFontPatternPalette = 0x800A9AE0u;

#define GAME_GFX_DBGTEXT_FUNCTIONS(X)                                         \
    X(8007EF00, 0x4F4, dbgtext_setup_font, void(GuestAddr))                   \
    X(8007F3F4, 0x4C, dbgtext_set_color, void(GuestAddr, u32, u32, u32, u32)) \
    X(8007F440, 0x24, dbgtext_set_pos, void(GuestAddr, s32, s32))             \
    X(8007F464, 0x28, dbgtext_set_cell, void(GuestAddr, s32, s32))            \
    X(8007F48C, 0x14, dbgtext_set_origin, void(GuestAddr, s32, s32))          \
    X(8007F4A0, 0x2FC, dbgtext_draw_glyph, void(GuestAddr, u32))              \
    X(8007F79C, 0x184, dbgtext_putc, void(GuestAddr, u32))                    \
    X(8007F920, 0x5C, dbgtext_write, void(GuestAddr, GuestAddr, s32, s32))    \
    X(8007F97C, 0x58, dbgtext_puts, void(GuestAddr, GuestAddr))               \
    X(8007F9D4, 0x2C, dbgtext_sink, GuestAddr(GuestAddr, GuestAddr, s32))     \
    X(8007FA00, 0x40, dbgtext_init, void(GuestAddr))                          \
    X(8007FA40, 0x8, dbgtext_noop, void(GuestAddr))                           \
    X(8007FA48, 0x34, dbgtext_begin, void(GuestAddr, GuestAddr))              \
    X(8007FA7C, 0x10, dbgtext_end, GuestAddr(GuestAddr))                      \
    X(8007FA8C, 0x20, dbgtext_vprintf, s32(GuestAddr, GuestAddr, GuestAddr))  \
    X(8007FAAC, 0x34, dbgtext_printf, s32(GuestAddr, GuestAddr, u32, u32))    \
    X(8007FAE0, 0x20, dbgtext_clear, void(GuestAddr))
GAME_GFX_DBGTEXT_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
