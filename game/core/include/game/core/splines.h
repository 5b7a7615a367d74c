#pragma once
// Splines and float matrices of the core library: tabulated quadratic B-spline
// and cubic Bézier weights, the cubic B-spline basis for one parameter, the
// evaluators that blend control values (s16 points rounded back to integers,
// float points, and degree angles unwrapped to the short way round), and 4x4
// float matrices (16 f32 in row order, the translation in row 3).
#include "game/entry.h"

namespace game::core {

// Constants of bspline_weights in the game's data, read on every call.
inline constexpr Global<f32> kBsplineK1{0x800B0EF8u};  // a third: half of it weighs the end terms
inline constexpr Global<f32> kBsplineK2{0x800B0EFCu};  // K2 + K3 is the middle weight's constant
inline constexpr Global<f32> kBsplineK3{0x800B0F00u};

#define GAME_CORE_SPLINES_FUNCTIONS(X)                                                                            \
    X(800662B8, 0x13C, mtxf_rotate_rows_deg, void(GuestAddr, f32, u32, u32))                                      \
    X(800663F4, 0x34, mtxf_identity3, void(GuestAddr))                                                            \
    X(80066428, 0x20, mtxf_set_row3_xyz, void(GuestAddr, f32, f32, f32))                                          \
    X(80066448, 0x20, mtxf_set_column3, void(GuestAddr))                                                          \
    X(80066468, 0x48, mtxf_translation, void(GuestAddr, f32, f32, f32))                                           \
    X(800664B0, 0x26C, spline2_weight_table, void(GuestAddr, s32))                                                \
    X(8006671C, 0xB8, spline2_eval_s16, void(GuestAddr, GuestAddr, GuestAddr, GuestAddr, GuestAddr))              \
    X(800667D4, 0xC0, bspline_weights, void(f32, GuestAddr))                                                      \
    X(80066894, 0x98, angle_unwrap_pair, void(GuestAddr, GuestAddr))                                              \
    X(8006692C, 0x94, spline3_blend_angles, void(GuestAddr, GuestAddr, f32, f32, f32, f32))                       \
    X(800669C0, 0x8C, spline3_blend_vec2, void(GuestAddr, GuestAddr, GuestAddr, GuestAddr, GuestAddr, GuestAddr)) \
    X(80066A4C, 0x8C, spline3_blend_vec3, void(GuestAddr, GuestAddr, GuestAddr, GuestAddr, GuestAddr, GuestAddr)) \
    X(80066AD8, 0x230, spline3_weight_table, void(GuestAddr, s32))                                                \
    X(80066D08, 0xDC, spline3_eval_s16, void(GuestAddr, GuestAddr, GuestAddr, GuestAddr, GuestAddr, GuestAddr))
GAME_CORE_SPLINES_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
