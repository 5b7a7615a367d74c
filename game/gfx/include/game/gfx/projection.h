#pragma once
// Builders of whole matrices: perspective projection with its normalisation
// factor, the viewing matrix from eye, target and up, orthographic projection,
// scale and translation matrices and the identity. Each float builder fills a
// float matrix; its fixed-point twin runs it on a float temporary on its own
// guest frame and packs the result.
#include "game/entry.h"
#include "game/record.h"

namespace game::gfx {

// Turns the perspective's field of view from degrees into radians (game data).
inline constexpr Global<f64> kDegreesToRadians{0x800B32C0u};

// The perspective normalisation factor when near + far leaves no room for one.
inline constexpr u16 kPerspNormMax = 0xFFFF;

#define GAME_GFX_PROJECTION_FUNCTIONS(X)                                                           \
    X(80082690, 0x54, mtxf_scaling, void(GuestAddr, f32, f32, f32))                                \
    X(800826E4, 0x4C, mtx_scaling, void(GuestAddr, f32, f32, f32))                                 \
    X(800863D0, 0x230, mtxf_perspective, void(GuestAddr, GuestAddr, f32, f32, f32, f32, f32))      \
    X(80086600, 0x1A0, mtx_perspective, void(GuestAddr, GuestAddr, f32, f32, f32, f32, f32))       \
    X(80086EA0, 0x88, mtxf_identity_fill, void(GuestAddr))                                         \
    X(80086F28, 0x30, mtx_identity_via_float, void(GuestAddr))                                     \
    X(80087080, 0x2B8, mtxf_look_at, void(GuestAddr, f32, f32, f32, f32, f32, f32, f32, f32, f32)) \
    X(80087338, 0x78, mtx_look_at, void(GuestAddr, f32, f32, f32, f32, f32, f32, f32, f32, f32))   \
    X(8008CB80, 0x154, mtxf_ortho, void(GuestAddr, f32, f32, f32, f32, f32, f32, f32))             \
    X(8008CCD4, 0x6C, mtx_ortho, void(GuestAddr, f32, f32, f32, f32, f32, f32, f32))               \
    X(8008F140, 0x48, mtxf_translation_b, void(GuestAddr, f32, f32, f32))                          \
    X(8008F188, 0x548, mtx_translation, void(GuestAddr, f32, f32, f32))
GAME_GFX_PROJECTION_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
