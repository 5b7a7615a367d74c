#pragma once
// The view shake: a frame function of the scrolling view that moves it up and
// down through a row of offsets while a counter runs and carries the view's
// per-frame flag forward; and the appearance cycling that object code runs
// while that flag is up, stepping an object on screen to its next variant.
#include "game/entry.h"

namespace game::core {

// Rows of eight offsets (ROM data).
inline constexpr GuestAddr kShakeOffsets = 0x800A6ED0u;
inline constexpr u32 kShakeRowLength = 8;
inline constexpr u32 kVariantSound = 618;
inline constexpr s32 kScreenRight = 320;
inline constexpr s32 kScreenBottom = 240;

#define GAME_CORE_VIEW_SHAKE_FUNCTIONS(X)                                \
    X(8006919C, 0x70, view_shake_apply, void(GuestAddr, GuestAddr, u32)) \
    X(8006920C, 0xC8, view_shake_frame, s32(GuestAddr))                  \
    X(800692D4, 0x1E8, onscreen_object_cycle_variant, u32(GuestAddr))
GAME_CORE_VIEW_SHAKE_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
