#pragma once
// Frame texture strips and object-sprite records: a frame texture (the
// graphics library's strip-image record) set up for a texel format with its
// strip buffer, and the 48-byte object-sprite records of its strips built or
// edited one by one.
#include "game/entry.h"

namespace game::objects {

// Scales within this band count as 1 (ROM data).
inline constexpr Global<f32> kScaleBandHigh{0x800B0C80u};
inline constexpr Global<f32> kScaleBandLow{0x800B0C84u};
inline constexpr GuestAddr kStripAllocText = 0x800B0C70u;
inline constexpr s32 kStripAllocLine = 699;

inline constexpr u32 kStripLoadType = 0x00FC1034u;  // a texture-tile load
inline constexpr u32 kStripHeaderSize = 24;
inline constexpr u32 kPlacementSize = 20;
inline constexpr u32 kPlacementsOffset = 4;

// Texel formats, pixel sizes and palette modes of the format set-ups.
inline constexpr u32 kFormatColourIndexed = 2, kFormatIntensityAlpha = 3, kFormatIntensity = 4;
inline constexpr u32 kPixel4 = 0, kPixel8 = 1, kPixel16 = 2;
inline constexpr u32 kPaletteRgba16 = 0x8000;

#define GAME_OBJECTS_STRIP_SPRITES_FUNCTIONS(X)                                                                 \
    X(8005B270, 0x6C, scale_to_step_1024, s32(f32))                                                             \
    X(8005B2DC, 0x24, strip_sprite_set_position, void(GuestAddr, u32, s32, s32))                                \
    X(8005B300, 0x50, strip_sprite_set_scale, void(GuestAddr, u32, f32, f32))                                   \
    X(8005B350, 0x1C, strip_sprite_set_image, void(GuestAddr, u32, GuestAddr))                                  \
    X(8005B36C, 0x118, strip_sprite_build, void(GuestAddr, u32, GuestAddr, s32, s32, f32, f32))                 \
    X(8005B484, 0x84, frame_texture_alloc_strips, u32(GuestAddr, u32, u32))                                     \
    X(8005B508, 0x44, frame_texture_release_buffers, void(GuestAddr))                                           \
    X(8005B54C, 0x150, frame_texture_setup,                                                                     \
      u32(GuestAddr, u32, u32, s32, s32, u32, u32, s16, GuestAddr, u32, u32, GuestAddr, GuestAddr))             \
    X(8005B69C, 0x68, frame_texture_setup_ci8, u32(GuestAddr, u32, u32, s16, GuestAddr, GuestAddr, GuestAddr))  \
    X(8005B704, 0x58, frame_texture_setup_i4, u32(GuestAddr, u32, u32, s16, GuestAddr, GuestAddr, GuestAddr))   \
    X(8005B75C, 0x5C, frame_texture_setup_i8, u32(GuestAddr, u32, u32, s16, GuestAddr, GuestAddr, GuestAddr))   \
    X(8005B7B8, 0x5C, frame_texture_setup_ia8, u32(GuestAddr, u32, u32, s16, GuestAddr, GuestAddr, GuestAddr))  \
    X(8005B814, 0x5C, frame_texture_setup_ia16, u32(GuestAddr, u32, u32, s16, GuestAddr, GuestAddr, GuestAddr)) \
    X(8005B870, 0x64, frame_texture_setup_ci4, u32(GuestAddr, u32, u32, s16, GuestAddr, GuestAddr, GuestAddr))
GAME_OBJECTS_STRIP_SPRITES_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::objects
