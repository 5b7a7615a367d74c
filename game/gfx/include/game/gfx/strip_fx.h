#pragma once
// Strip effects: an image redrawn one screen row at a time, each row shifted
// sideways by the sine of a phase that advances from row to row (a horizontal
// ripple). Pointed at segment 15, the frame's own colour image, it ripples
// what the frame has drawn so far. Rows whose shift comes out as zero are not
// drawn.
#include "game/entry.h"
#include "game/record.h"

namespace game::gfx {

// Usually a local of its caller, set up and drawn in one go. The drawers
// advance the phase in a copy, so the record's stays.
#define GAME_GFX_STRIP_FX_FIELDS(FIELD, ARRAY)                          \
    FIELD(phase, f32, 0x00)     /* radians, of the first row */         \
    FIELD(step, f32, 0x04)      /* added per row */                     \
    FIELD(amplitude, f32, 0x08) /* pixels */                            \
    FIELD(first_row, s32, 0x0C) /* whole-row drawer */                  \
    FIELD(image, u32, 0x10)     /* as the RDP takes it (segmented) */   \
    FIELD(format, s32, 0x14)                                            \
    FIELD(size, s32, 0x18) /* not read: texels always load as 16-bit */ \
    FIELD(width, s32, 0x1C)                                             \
    FIELD(height, s32, 0x20) /* the whole-row drawer's row count */     \
    FIELD(x0, s32, 0x24)     /* the source rectangle, inclusive */      \
    FIELD(y0, s32, 0x28)                                                \
    FIELD(x1, s32, 0x2C)                                                \
    FIELD(y1, s32, 0x30)
KESTRO_RECORD(StripFx, 52, GAME_GFX_STRIP_FX_FIELDS);

// The default phase step (game data).
inline constexpr Global<f32> kStripFxStep{0x800B29F0u};
// Segment 15 at offset 0: the frame's colour image.
inline constexpr u32 kStripFxColorImage = 0x0F000000u;

#define GAME_GFX_STRIP_FX_FUNCTIONS(X)                                          \
    X(8007B4F0, 0x60, strip_fx_init, void(GuestAddr))                           \
    X(8007B550, 0xC, strip_fx_noop, void(GuestAddr))                            \
    X(8007B55C, 0x24, strip_fx_set_vec, void(GuestAddr, f32, f32, f32))         \
    X(8007B580, 0x1C, strip_fx_set_source, void(GuestAddr, s32, s32, s32, s32)) \
    X(8007B59C, 0x14, strip_fx_set_word10, void(GuestAddr))                     \
    X(8007B5B0, 0x4BC, strip_fx_draw_rows, void(GuestAddr, GuestAddr))          \
    X(8007BA6C, 0x404, strip_fx_draw, void(GuestAddr, GuestAddr))
GAME_GFX_STRIP_FX_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
