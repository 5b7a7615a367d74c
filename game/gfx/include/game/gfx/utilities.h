#pragma once
// Self-contained drawing utilities: a fill rectangle, screen border bands with
// their outline and inner scissor, a full-screen copy of the z image, a blend
// colour around a game list, degree sine and cosine, and a few trivial
// routines the game reaches through addresses in its data.
#include "game/entry.h"
#include "game/record.h"

namespace game::gfx {

// A border preset (pixels): the outline's left x, right margin, top y and
// bottom margin, then the four band sizes; margins and bands on the right and
// bottom are measured from the frame's edges.
#define GAME_GFX_BORDER_PRESET_FIELDS(FIELD, ARRAY) \
    FIELD(outline_left, s32, 0x00)                  \
    FIELD(outline_right, s32, 0x04)                 \
    FIELD(outline_top, s32, 0x08)                   \
    FIELD(outline_bottom, s32, 0x0C)                \
    FIELD(band_left, s32, 0x10)                     \
    FIELD(band_right, s32, 0x14)                    \
    FIELD(band_top, s32, 0x18)                      \
    FIELD(band_bottom, s32, 0x1C)
KESTRO_RECORD(BorderPreset, 32, GAME_GFX_BORDER_PRESET_FIELDS);

// Game data the utilities read.
inline constexpr GuestAddr kBorderPresets = 0x800A94B8u;
inline constexpr s32 kBorderPresetCount = 10;
inline constexpr GuestAddr kBlendList = 0x800A8530u;       // run between the blend colours
inline constexpr GuestAddr kZImageCopyList = 0x800A9600u;  // set-up of the z-image copy
inline constexpr Global<f32> kDegreesToBinarySin{0x800B27E0u};
inline constexpr Global<f32> kBinarySinToUnit{0x800B27E4u};
inline constexpr Global<f32> kDegreesToBinaryCos{0x800B27E8u};
inline constexpr Global<f32> kBinaryCosToUnit{0x800B27ECu};

#define GAME_GFX_UTILITIES_FUNCTIONS(X)                                         \
    X(80076B44, 0xC, gfx_stub_a, void(u32))                                     \
    X(80076B50, 0xA0, gfx_blend_and_call_list, void(GuestAddr, GuestAddr))      \
    X(80076BF0, 0x11C, gfx_fill_rect, void(GuestAddr, s32, s32, s32, s32, u32)) \
    X(8007740C, 0x474, gfx_draw_screen_borders, void(GuestAddr, s32, s32))      \
    X(80077880, 0xC, gfx_pass_through, u32(u32))                                \
    X(8007788C, 0x14, gfx_touch_cursor, void(GuestAddr))                        \
    X(800778A0, 0x48, gfx_sin_deg, f32(f32))                                    \
    X(800778E8, 0x48, gfx_cos_deg, f32(f32))                                    \
    X(800787F0, 0x8, gfx_noop, void())                                          \
    X(80078E68, 0xC, gfx_stub_b, void(u32))                                     \
    X(80078E74, 0x1EC, gfx_copy_zimage_to_screen, void(u32, GuestAddr))         \
    X(8007910C, 0xC, store_word, void(GuestAddr, u32))                          \
    X(80079118, 0xC, load_word, u32(GuestAddr))
GAME_GFX_UTILITIES_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
