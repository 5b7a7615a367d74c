#pragma once
// Screen visibility tests: rectangles in screen coordinates against the
// current view's screen, objects by their size or reach, spans of the world
// against the area visible at their depth, depth tests, and projected points
// against the spawn margins.
#include "game/entry.h"

namespace game::engine {

// The horizontal factors of the span tests, each test its own (ROM data).
inline constexpr Global<f32> kSpanLeftOutsideFactor{0x800B0B98u};
inline constexpr Global<f32> kSpanLeftBeyondFactor{0x800B0B9Cu};
inline constexpr Global<f32> kSpanRightOutsideFactor{0x800B0BA0u};
inline constexpr Global<f32> kSpanRightBeyondFactor{0x800B0BA4u};
inline constexpr Global<f32> kSpanInsideLeftFactor{0x800B0BA8u};
inline constexpr Global<f32> kSpanInsideRightFactor{0x800B0BACu};
// Subtracted from the camera's target depth before the wide margins are chosen (ROM data).
inline constexpr Global<f32> kMarginDepthBase{0x800B0BE0u};
// A half width that makes a projected point count as inside always.
inline constexpr s16 kAlwaysInside = 0x7FFF;

#define GAME_ENGINE_VISIBILITY_FUNCTIONS(X)                                  \
    X(800591EC, 0x8C, screen_rect_visible, u32(s32, s32, s32, s32))          \
    X(80059278, 0x34, object_visible_by_size, u32(GuestAddr))                \
    X(800592AC, 0x54, object_is_on_screen, u32(GuestAddr))                   \
    X(80059300, 0x4C, view_depth_ge, u32(GuestAddr, GuestAddr, f32))         \
    X(8005934C, 0x4C, view_depth_le, u32(GuestAddr, GuestAddr, f32))         \
    X(80059398, 0xB0, view_span_left_outside, u32(GuestAddr, GuestAddr))     \
    X(80059448, 0xB0, view_span_left_beyond, u32(GuestAddr, GuestAddr))      \
    X(800594F8, 0xB0, view_span_right_outside, u32(GuestAddr, GuestAddr))    \
    X(800595A8, 0xB4, view_span_right_beyond, u32(GuestAddr, GuestAddr))     \
    X(8005965C, 0xA4, view_span_top_outside, u32(GuestAddr, GuestAddr))      \
    X(80059700, 0xA4, view_span_top_beyond, u32(GuestAddr, GuestAddr))       \
    X(800597A4, 0xA4, view_span_bottom_outside, u32(GuestAddr, GuestAddr))   \
    X(80059848, 0xA8, view_span_bottom_beyond, u32(GuestAddr, GuestAddr))    \
    X(800598F0, 0x150, view_span_inside_x, u32(GuestAddr, GuestAddr))        \
    X(80059A40, 0x138, view_span_inside_y, u32(GuestAddr, GuestAddr))        \
    X(80059EBC, 0xA8, screen_point_within_margin, u32(GuestAddr, GuestAddr)) \
    X(80059F64, 0x70, screen_point_near_screen, u32(GuestAddr, GuestAddr))
GAME_ENGINE_VISIBILITY_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::engine
