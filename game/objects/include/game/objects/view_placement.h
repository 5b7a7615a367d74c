#pragma once
// Small routines object code calls directly: the side from which two boxes
// touch, placing an object in the middle of the current view (with a
// depth-dependent scale or without), spawning one fixed screen object, and
// calling one of five fixed routines by number.
#include "game/entry.h"

namespace game::objects {

// Side codes: the x side with dx >= 0 or < 0, the y side with dy >= 0 or < 0.
inline constexpr u32 kSideRight = 1;
inline constexpr u32 kSideLeft = 2;
inline constexpr u32 kSideBelow = 3;
inline constexpr u32 kSideAbove = 4;

// Five routines by index (ROM data).
inline constexpr GuestAddr kIndexedRoutines = 0x800A6570u;
inline constexpr u32 kIndexedRoutineLast = 4;
// The screen object spawned on the view: type 0x400D in group 8, and its word +0x1E0.
inline constexpr u16 kViewObjectType = 0x400D;
inline constexpr u32 kViewObjectId = 0x400D2000u;
inline constexpr u32 kViewObjectWord = 0x1E0;
// The distance at which this many units fill half the screen height.
inline constexpr f32 kHalfScreenUnits = 120.0f;

#define GAME_OBJECTS_VIEW_PLACEMENT_FUNCTIONS(X)                                        \
    X(80062AEC, 0xB4, collision_side_from_overlap, u32(GuestAddr, GuestAddr))           \
    X(80062BA0, 0xD0, collision_side_and_overlap, u32(GuestAddr, GuestAddr, GuestAddr)) \
    X(80062C70, 0xA4, object_center_on_view_scaled, void(GuestAddr))                    \
    X(80062D14, 0x3C, object_center_on_view, void(GuestAddr))                           \
    X(80062D50, 0x84, object_spawn_400d_on_view, void(u32))                             \
    X(80062DD4, 0x5C, run_indexed_routine, u32(u32))
GAME_OBJECTS_VIEW_PLACEMENT_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::objects
