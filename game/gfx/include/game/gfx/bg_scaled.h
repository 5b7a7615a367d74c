#pragma once
// A scaled, scrolling background (`BgBlockScaled`) drawn without the
// microcode's background command: the image is cut into slices of rows that
// fit texture memory, each loaded with plain load commands and drawn as one
// texture rectangle. The image wraps both ways: past a row's right edge onto
// the next row, past the last row to the first. The drawing honours its own
// scissor and bilinear margin.
#include "game/entry.h"
#include "game/record.h"

namespace game::gfx {

namespace var {
// The scissor in 10.2 and whether an extra row and 32 units of width are
// loaded for bilinear filtering (initial values from the game's data).
inline constexpr Global<u16> bg_scissor_x0{0x800AABB0u};
inline constexpr Global<u16> bg_scissor_y0{0x800AABB4u};
inline constexpr Global<u16> bg_scissor_x1{0x800AABB8u};
inline constexpr Global<u16> bg_scissor_y1{0x800AABBCu};
inline constexpr Global<u8> bg_bilinear{0x800AABC0u};
}  // namespace var

// s16 tables of the game's data: texture-memory words one load may fill, by
// texel format; and by texel size, the mask of an x position (1/32 texel)
// inside one 64-bit word and the x units per word.
inline constexpr GuestAddr kBgTmemWords = 0x800AABC4u;
inline constexpr GuestAddr kBgXSubMask = 0x800AABD0u;
inline constexpr GuestAddr kBgXWordUnits = 0x800AABD8u;

// What the draw leaves for the slice loads.
#define GAME_GFX_BG_LOAD_STATE_FIELDS(FIELD, ARRAY)                              \
    FIELD(settimg_word, u32, 0x00) /* 16-bit texels, width in 16-bit units */    \
    FIELD(settile_word, u32, 0x04) /* tile 7 at word 0, the row's words */       \
    FIELD(line_words, u16, 0x08)                                                 \
    FIELD(row_bytes, u16, 0x0A)                                                  \
    FIELD(split_flag, s16, 0x0C) /* a loaded row runs past an image row's end */ \
    FIELD(x_bytes, u16, 0x0E)    /* the slice's left edge within a row */        \
    FIELD(image_top, GuestAddr, 0x10)                                            \
    FIELD(image_rows, s16, 0x14)
KESTRO_RECORD(BgLoadState, 0x18, GAME_GFX_BG_LOAD_STATE_FIELDS);
namespace var {
inline constexpr Global<BgLoadState> bg_load_state{0x8010F100u};
}  // namespace var

#define GAME_GFX_BG_SCALED_FUNCTIONS(X)                                                \
    X(80082EE0, 0x58, bg_set_scissor, void(s32, s32, s32, s32, u32))                   \
    X(80082F38, 0x8C, bg_load_rows, void(GuestAddr, GuestAddr, s16, s32))              \
    X(80082FC4, 0x74, bg_load_rows_at, void(GuestAddr, GuestAddr, s16, s16, s16))      \
    X(80083038, 0x35C, bg_load_slice, void(GuestAddr, GuestAddr, GuestAddr, s32, s16)) \
    X(80083394, 0x138C, bg_draw_scaled, void(GuestAddr, GuestAddr))
GAME_GFX_BG_SCALED_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
