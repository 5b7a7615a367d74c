#pragma once
// Services around an object's sprite: whether its current frame is mirrored,
// its facing code, its extents at its scale, anchoring a scaled sprite to one
// edge, sprite draw parameters, placing it in front of the camera, and a
// coarse overlap test with the view.
#include "game/entry.h"

namespace game::objects {

// Facing codes by the mirror bit of the current frame word (ROM data).
inline constexpr GuestAddr kFacingCodes = 0x800A05C0u;
inline constexpr u32 kFrameMirrored = 1;
// The render record's flags keep their low field when an object is placed in view.
inline constexpr u8 kPlacedFlagsMask = 0x0F;

inline constexpr s32 kMirroredNullLine = 3561;
inline constexpr s32 kSpriteParamsKindLine = 3630;

#define GAME_OBJECTS_FRAME_QUERIES_FUNCTIONS(X)                                      \
    X(800485B8, 0xC8, object_place_in_view, void(GuestAddr, f32, f32))               \
    X(80048EFC, 0x88, object_overlaps_view, u32(GuestAddr))                          \
    X(80049018, 0x90, object_frame_is_mirrored, u32(GuestAddr))                      \
    X(800490A8, 0x30, scale_anchor_offset, f32(GuestAddr, GuestAddr))                \
    X(800490D8, 0x38, pos_add_scale_anchor_x, void(GuestAddr, GuestAddr, GuestAddr)) \
    X(80049110, 0x38, pos_sub_scale_anchor_x, void(GuestAddr, GuestAddr, GuestAddr)) \
    X(80049148, 0x38, pos_add_scale_anchor_y, void(GuestAddr, GuestAddr, GuestAddr)) \
    X(80049180, 0x38, pos_sub_scale_anchor_y, void(GuestAddr, GuestAddr, GuestAddr)) \
    X(800491B8, 0x64, object_set_sprite_params, void(GuestAddr, u32, f32, f32))      \
    X(8004921C, 0x30, object_get_base_extent, s16(GuestAddr, u32))                   \
    X(8004924C, 0x74, object_update_extent, void(GuestAddr))                         \
    X(80049830, 0x34, object_facing_code, u8(GuestAddr))
GAME_OBJECTS_FRAME_QUERIES_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::objects
