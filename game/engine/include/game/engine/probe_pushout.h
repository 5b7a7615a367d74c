#pragma once
// Probe push-out: when the terrain pixel under a probe is solid, a terrain
// scan measures how far the probe point lies inside the terrain along one
// axis, and the push-out answers the signed distance that moves it out
// (positive towards +x or +y, y growing downwards). Pushes deeper than 8
// pixels are refused. The wall tests tell whether a side probe is stuck in a wall.
#include "game/entry.h"

namespace game::engine {

// The deepest push accepted, in pixels.
inline constexpr s32 kPushDepthLimit = 8;

// What a refused push answers, less the probe position's offset from the
// object's stored world position on the push's axis (ROM data).
inline constexpr Global<f32> kPushDownRefused{0x800B08B8u};
inline constexpr Global<f32> kPushUpRefused{0x800B08BCu};
inline constexpr Global<f32> kPushRightFlaggedRefused{0x800B08C0u};
inline constexpr Global<f32> kPushLeftFlaggedRefused{0x800B08C4u};
inline constexpr Global<f32> kPushRightRefused{0x800B08C8u};
inline constexpr Global<f32> kPushLeftRefused{0x800B08CCu};
// Steps within these bounds (both included) find a stuck side probe in the
// wall without a look at the tile behind (ROM data).
inline constexpr Global<f32> kWallRightBandHigh{0x800B08D0u};
inline constexpr Global<f32> kWallRightBandLow{0x800B08D4u};
inline constexpr Global<f32> kWallLeftBandHigh{0x800B08D8u};
inline constexpr Global<f32> kWallLeftBandLow{0x800B08DCu};

// Push-outs: a0 = object, a1 = probe index, a2 = address of the position
// (the object's world position); f0 = the push. Wall tests: a2 = the step d
// (a float in a2), a3 = the position; f0 = 0.0 or +-1.0.
#define GAME_ENGINE_PROBE_PUSHOUT_FUNCTIONS(X)                                     \
    X(8004AF8C, 0x1C8, probe_push_down, f32(GuestAddr, s32, GuestAddr))            \
    X(8004B3F8, 0x3A4, probe_push_up_sloped, f32(GuestAddr, s32, GuestAddr))       \
    X(8004BA14, 0x1C0, probe_push_up, f32(GuestAddr, s32, GuestAddr))              \
    X(8004BDA4, 0x1C8, probe_push_right_flagged, f32(GuestAddr, s32, GuestAddr))   \
    X(8004C13C, 0x1DC, probe_push_left_flagged, f32(GuestAddr, s32, GuestAddr))    \
    X(8004C4D0, 0x1AC, probe_push_right, f32(GuestAddr, s32, GuestAddr))           \
    X(8004C834, 0x1C0, probe_push_left, f32(GuestAddr, s32, GuestAddr))            \
    X(8004C9F4, 0x234, probe_wall_test_right, f32(GuestAddr, s32, f32, GuestAddr)) \
    X(8004CC28, 0x240, probe_wall_test_left, f32(GuestAddr, s32, f32, GuestAddr))
GAME_ENGINE_PROBE_PUSHOUT_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::engine
