#pragma once
// Screen positions of objects: each object caches the perspective of its own
// whole depth (a factor and two offsets) and computes it afresh only when its
// depth changed or something forces it; the edge tests ask whether an
// object's screen box reaches a screen bound.
#include "game/entry.h"

namespace game::objects {

// The previous depth a new object starts with: no real depth equals it, so
// the first projection computes afresh (ROM data).
inline constexpr Global<f32> kFirstProjectionDepth{0x800B08A0u};

#define GAME_OBJECTS_PROJECTION_FUNCTIONS(X)                                              \
    X(800470F4, 0x34, object_view_offset, f32(GuestAddr, GuestAddr))                      \
    X(80047128, 0x78, object_update_perspective, void(GuestAddr))                         \
    X(800471A0, 0x38, object_tree_update_perspective, void(GuestAddr))                    \
    X(800471D8, 0x164, object_project_axis, f32(f32, GuestAddr, u32))                     \
    X(8004733C, 0xF0, object_screen_xy, f32(GuestAddr, GuestAddr, GuestAddr))             \
    X(8004742C, 0x5C, object_screen_position_int, void(GuestAddr, GuestAddr, GuestAddr))  \
    X(80047488, 0x28, object_screen_position_init, void(GuestAddr, GuestAddr, GuestAddr)) \
    X(800474B0, 0x28, object_update_screen_position, void(GuestAddr))                     \
    X(800474D8, 0x5C, object_screen_left_at_most, u32(GuestAddr, GuestAddr, s32))         \
    X(80047534, 0x5C, object_screen_right_at_least, u32(GuestAddr, GuestAddr, s32))       \
    X(80047590, 0x5C, object_screen_top_at_most, u32(GuestAddr, GuestAddr, s32))          \
    X(800475EC, 0x5C, object_screen_bottom_at_least, u32(GuestAddr, GuestAddr, s32))
GAME_OBJECTS_PROJECTION_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::objects
