#pragma once
// The game's 4x4 matrices: the fixed-point form display lists hand to the
// microcode, the single-precision working form, conversions between them,
// identity and copy, products, the in-place scale, rotation and translation
// operations and point transforms.
//
// Points are row vectors on the left, (x, y, z, 1)·M, so the translation sits
// in row 3. A pre operation replaces M by X·M (X acts in the model's own
// frame), a post operation by M·X. Each fixed-point operation runs its float
// twin on a float copy of the matrix on its own guest frame.
#include "game/entry.h"
#include "game/gfx/projection.h"  // the builders, which callers of the matrices use alongside
#include "game/record.h"

namespace game::gfx {

// Element i = 4·row + column as a signed 16.16 value: the integer halves
// first, then the fraction halves.
#define GAME_GFX_FIXED_MATRIX_FIELDS(FIELD, ARRAY) \
    ARRAY(integer, s16, 0x00, 16)                  \
    ARRAY(fraction, u16, 0x20, 16)
KESTRO_RECORD(GuestFixedMatrix, 64, GAME_GFX_FIXED_MATRIX_FIELDS);

#define GAME_GFX_FLOAT_MATRIX_FIELDS(FIELD, ARRAY) ARRAY(m, f32, 0x00, 16)
KESTRO_RECORD(GuestFloatMatrix, 64, GAME_GFX_FLOAT_MATRIX_FIELDS);

// The identity templates (game data); the fixed one is also the modelview
// the frame set-up loads.
inline constexpr GuestAddr kFixedIdentity = 0x800AA310u;
inline constexpr GuestAddr kFloatIdentity = 0x800AA350u;
// Turns the angle unit of the arbitrary-axis rotation into radians (game data).
inline constexpr Global<f32> kAxisAngleToRadians{0x800B2F70u};

#define GAME_GFX_MATRIX_FUNCTIONS(X)                                                                       \
    X(8007FCF0, 0x40, mtx_identity, void(GuestAddr))                                                       \
    X(8007FD30, 0x3C, mtx_copy, void(GuestAddr, GuestAddr))                                                \
    X(8007FD6C, 0x50, mtx_mul, void(GuestAddr, GuestAddr))                                                 \
    X(8007FDBC, 0x8, math_noop_a, void())                                                                  \
    X(8007FDC4, 0x5C, mtx_rotate_axis, void(GuestAddr, f32, f32, f32, f32))                                \
    X(8007FE20, 0x54, mtx_scale, void(GuestAddr, f32, f32, f32))                                           \
    X(8007FE74, 0x4C, mtx_scale_xy, void(GuestAddr, f32, f32))                                             \
    X(8007FEC0, 0x8, math_noop_b, void())                                                                  \
    X(8007FEC8, 0x44, mtx_rotate_z, void(GuestAddr, f32))                                                  \
    X(8007FF0C, 0x44, mtx_rotate_y, void(GuestAddr, f32))                                                  \
    X(8007FF50, 0x8, math_noop_c, void())                                                                  \
    X(8007FF58, 0x44, mtx_rotate_x, void(GuestAddr, f32))                                                  \
    X(8007FF9C, 0x8, math_noop_d, void())                                                                  \
    X(8007FFA4, 0x4C, mtx_translate_xy, void(GuestAddr, f32, f32))                                         \
    X(8007FFF0, 0x54, mtx_translate, void(GuestAddr, f32, f32, f32))                                       \
    X(80080044, 0xC, math_noop_e, void())                                                                  \
    X(80080050, 0x40, mtxf_identity, void(GuestAddr))                                                      \
    X(80080090, 0x3C, mtxf_copy, void(GuestAddr, GuestAddr))                                               \
    X(800800CC, 0x374, mtxf_mul, void(GuestAddr, GuestAddr))                                               \
    X(80080440, 0xA0, mtxf_scale_xy, void(GuestAddr, f32, f32))                                            \
    X(800804E0, 0xE8, mtxf_rotate_z, void(GuestAddr, f32))                                                 \
    X(800805C8, 0xE8, mtxf_rotate_y, void(GuestAddr, f32))                                                 \
    X(800806B0, 0xE8, mtxf_rotate_x, void(GuestAddr, f32))                                                 \
    X(80080798, 0x8C, mtxf_translate_xy, void(GuestAddr, f32, f32))                                        \
    X(80080824, 0xF0, mtxf_scale, void(GuestAddr, f32, f32, f32))                                          \
    X(80080914, 0x370, mtxf_rotate_axis, void(GuestAddr, f32, f32, f32, f32))                              \
    X(80080C84, 0xD0, mtxf_translate, void(GuestAddr, f32, f32, f32))                                      \
    X(80080D54, 0xA0, mtxf_post_scale_xy, void(GuestAddr, f32, f32))                                       \
    X(80080DF4, 0xEC, mtxf_post_rotate_x, void(GuestAddr, f32))                                            \
    X(80080EE0, 0xEC, mtxf_post_rotate_y, void(GuestAddr, f32))                                            \
    X(80080FCC, 0xEC, mtxf_post_rotate_z, void(GuestAddr, f32))                                            \
    X(800810B8, 0x118, mtxf_post_translate_xy, void(GuestAddr, f32, f32))                                  \
    X(800811D0, 0x174, mtxf_post_translate, void(GuestAddr, f32, f32, f32))                                \
    X(80081344, 0x9C, mtxf_transform_point, void(GuestAddr, GuestAddr, GuestAddr))                         \
    X(800813E0, 0x50, mtxf_transform_point_xy, void(GuestAddr, GuestAddr, GuestAddr))                      \
    X(800817A0, 0x148, mtxf_to_fixed, void(GuestAddr, GuestAddr))                                          \
    X(800818E8, 0x28, mtx_to_float, void(GuestAddr, GuestAddr))                                            \
    X(80086DA0, 0x100, mtxf_pack_fixed, void(GuestAddr, GuestAddr))                                        \
    X(80086F58, 0xB8, mtx_unpack_float, void(GuestAddr, GuestAddr))                                        \
    X(8008B280, 0x60, mtx_transform_xyz, void(GuestAddr, f32, f32, f32, GuestAddr, GuestAddr, GuestAddr))  \
    X(8008B2E0, 0x60, mtx_concat, void(GuestAddr, GuestAddr, GuestAddr))                                   \
    X(8008B340, 0xA0, mtxf_transform_xyz, void(GuestAddr, f32, f32, f32, GuestAddr, GuestAddr, GuestAddr)) \
    X(8008B3E0, 0x170, mtxf_concat, void(GuestAddr, GuestAddr, GuestAddr))
GAME_GFX_MATRIX_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
