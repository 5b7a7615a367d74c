#pragma once
// The game's pads: the input start-up, the per-frame snapshot that hands the
// game private copies of ports 1 and 2, and the small accessors on a pad state.
#include "game/core/controller.h"
#include "game/entry.h"

namespace game::core {

// The two player records: copies of ports 1 and 2, refreshed every frame.
inline constexpr GuestAddr kPlayerPads = 0x800F9390u;
inline constexpr u32 kPlayerCount = 2;

// The dead zone: a stick value within +-7 is 0, the rest moves 7 towards 0 and
// stops at +-60.
inline constexpr s32 kDeadZone = 7;
inline constexpr s32 kStickLimit = 60;

#define GAME_CORE_INPUT_FUNCTIONS(X)                                     \
    X(80064920, 0x188, pad_snapshot, void(GuestAddr))                    \
    X(80064AA8, 0x2C, pad_poll, void(GuestAddr))                         \
    X(80064AD4, 0x64, input_startup, void(GuestAddr))                    \
    X(8007FB00, 0x08, input_noop, void())                                \
    X(8007FB08, 0x14, pad_clear_events, void(GuestAddr))                 \
    X(8007FB1C, 0x18, pad_held_equals, u32(GuestAddr, u16))              \
    X(8007FB6C, 0x1C, pad_released_all, u32(GuestAddr, u16))             \
    X(8007FB88, 0x08, pad_get_held, u16(GuestAddr))                      \
    X(8007FB90, 0x08, pad_get_pressed, u16(GuestAddr))                   \
    X(8007FB98, 0x08, pad_get_stick_x, s8(GuestAddr))                    \
    X(8007FBA0, 0x08, pad_get_stick_y, s8(GuestAddr))                    \
    X(8007FBA8, 0x0C, pad_set_adjusted_stick, void(GuestAddr, s32, s32)) \
    X(8007FBB4, 0x08, pad_get_adjusted_x, s8(GuestAddr))                 \
    X(8007FBBC, 0x08, pad_get_adjusted_y, s8(GuestAddr))                 \
    X(8007FBC4, 0x20, pad_get_adjusted_x_call, s8(GuestAddr))            \
    X(8007FBE4, 0x20, pad_get_adjusted_y_call, s8(GuestAddr))            \
    X(8007FC04, 0x08, pad_get_motion_x, s8(GuestAddr))                   \
    X(8007FC0C, 0x08, pad_get_motion_y, s8(GuestAddr))                   \
    X(8007FC14, 0xDC, pad_apply_dead_zone, void(GuestAddr))
GAME_CORE_INPUT_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
