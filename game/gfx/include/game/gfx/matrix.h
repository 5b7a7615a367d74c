#pragma once
// The matrix library: fixed-point matrices (the format the microcode takes)
// and their in-place operations, products and the projection and view
// builders, as the rest of the game calls them.
#include "game/entry.h"

namespace game::gfx {

// a0 := a1 · a0 (both fixed-point matrices).
GAME_CALLEE(8007FD6C, mtx_mul, void(GuestAddr, GuestAddr))
// Rows 0 and 1 of the fixed-point matrix a0 scaled by a1 and a2.
GAME_CALLEE(8007FE74, mtx_scale_xy, void(GuestAddr, f32, f32))
// Rotations of the fixed-point matrix a0 by a1 radians about z, y and x.
GAME_CALLEE(8007FEC8, mtx_rotate_z, void(GuestAddr, f32))
GAME_CALLEE(8007FF0C, mtx_rotate_y, void(GuestAddr, f32))
GAME_CALLEE(8007FF58, mtx_rotate_x, void(GuestAddr, f32))
// Row 3 of the fixed-point matrix a0 += x·row 0 + y·row 1 + z·row 2.
GAME_CALLEE(8007FFF0, mtx_translate, void(GuestAddr, f32, f32, f32))
// Perspective projection into a0, its normalisation halfword at a1 (or 0):
// field of view, aspect, near, far, scale.
GAME_CALLEE(80086600, mtx_perspective, void(GuestAddr, GuestAddr, f32, f32, f32, f32, f32))
// Viewing matrix into a0: eye, target and up.
GAME_CALLEE(80087338, mtx_look_at, void(GuestAddr, f32, f32, f32, f32, f32, f32, f32, f32, f32))
// Writes the identity into the 64-byte fixed-point matrix at a0.
GAME_CALLEE(8007FCF0, mtx_identity, void(GuestAddr))

} // namespace game::gfx
