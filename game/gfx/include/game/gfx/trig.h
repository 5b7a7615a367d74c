#pragma once
// The SDK's scalar maths: float sine and cosine by range reduction and a
// polynomial, tangent, arctangent by continued fraction, atan2, arcsine and
// arccosine, the sine and cosine of a 16-bit binary angle through a
// quarter-turn table, square root, absolute values, and the rounding family.
#include "game/entry.h"

namespace game::gfx {

// Constants of the game's data, read by address.
inline constexpr Global<f64> kSinCoefficient1{0x800B3228u};  // P1 to P4 of the sine polynomial
inline constexpr Global<f64> kSinCoefficient2{0x800B3230u};
inline constexpr Global<f64> kSinCoefficient3{0x800B3238u};
inline constexpr Global<f64> kSinCoefficient4{0x800B3240u};
inline constexpr Global<f64> kSinInvHalfTurn{0x800B3248u};
inline constexpr Global<f64> kSinHalfTurnHigh{0x800B3250u};  // a half turn split in two
inline constexpr Global<f64> kSinHalfTurnLow{0x800B3258u};
inline constexpr Global<f32> kSinHugeResult{0x800B3260u};
inline constexpr Global<f64> kCosCoefficient1{0x800B33F8u};
inline constexpr Global<f64> kCosCoefficient2{0x800B3400u};
inline constexpr Global<f64> kCosCoefficient3{0x800B3408u};
inline constexpr Global<f64> kCosCoefficient4{0x800B3410u};
inline constexpr Global<f64> kCosInvHalfTurn{0x800B3418u};
inline constexpr Global<f64> kCosHalfTurnHigh{0x800B3420u};
inline constexpr Global<f64> kCosHalfTurnLow{0x800B3428u};
inline constexpr Global<f32> kCosHugeResult{0x800B3430u};
inline constexpr Global<f32> kTrigNan{0x800B3440u};        // what sine and cosine give for NaN
inline constexpr Global<f32> kAtanBaseAbove{0x800B3180u};  // atan_float beyond 1 and below -1
inline constexpr Global<f32> kAtanBaseBelow{0x800B3184u};
inline constexpr Global<f32> kAtan2DownQuarter{0x800B3188u};  // atan2_rad on x = 0, y < 0 and y > 0
inline constexpr Global<f32> kAtan2UpQuarter{0x800B318Cu};
inline constexpr Global<f32> kAtan2HalfTurnBelow{0x800B3190u};  // negative x, y < 0 and y >= 0
inline constexpr Global<f32> kAtan2HalfTurnAbove{0x800B3194u};
inline constexpr Global<f32> kAcosQuarter{0x800B3198u};
// sin_binary's table: 1024 s16 values over a quarter turn.
inline constexpr GuestAddr kSineTable = 0x800AA3B0u;
inline constexpr u32 kSineTableCount = 1024;

#define GAME_GFX_TRIG_FUNCTIONS(X)                     \
    X(80081C30, 0x34, tan_float, f32(f32))             \
    X(80081C64, 0x20, floor_float, f32(f32))           \
    X(80081C84, 0x20, ceil_float, f32(f32))            \
    X(80081CA4, 0x34, fabs_double, f64(f64))           \
    X(80081CD8, 0x30, fabs_float, f32(f32))            \
    X(80081D08, 0x20, nearest_float, f32(f32))         \
    X(80081D28, 0x20, trunc_float_outer, f32(f32))     \
    X(80081D48, 0x20, round_float, f32(f32))           \
    X(80081D68, 0x124, atan_float, f32(f32))           \
    X(80081E8C, 0xF4, atan2_rad, f32(f32, f32))        \
    X(80081F80, 0x30, asin_float, f32(f32))            \
    X(80081FB0, 0x30, acos_float, f32(f32))            \
    X(80081FE0, 0x0C, floor_float_inner, f32(f32))     \
    X(80081FEC, 0x0C, floor_double, f64(f64))          \
    X(80081FF8, 0x10, floor_float_to_int, s32(f32))    \
    X(80082008, 0x10, floor_double_to_int, s32(f64))   \
    X(80082018, 0x0C, ceil_float_inner, f32(f32))      \
    X(80082024, 0x0C, ceil_double, f64(f64))           \
    X(80082030, 0x10, ceil_float_to_int, s32(f32))     \
    X(80082040, 0x10, ceil_double_to_int, s32(f64))    \
    X(80082050, 0x0C, trunc_float, f32(f32))           \
    X(8008205C, 0x0C, trunc_double, f64(f64))          \
    X(80082068, 0x10, trunc_float_to_int, s32(f32))    \
    X(80082078, 0x10, trunc_double_to_int, s32(f64))   \
    X(80082088, 0x0C, round_float_inner, f32(f32))     \
    X(80082094, 0x0C, round_double, f64(f64))          \
    X(800820A0, 0x10, round_float_to_int, s32(f32))    \
    X(800820B0, 0x10, round_double_to_int, s32(f64))   \
    X(800820C0, 0x1C, nearest_float_inner, f32(f32))   \
    X(800820DC, 0x20, nearest_double, f64(f64))        \
    X(800820FC, 0x20, nearest_float_to_int, s32(f32))  \
    X(8008211C, 0x24, nearest_double_to_int, s32(f64)) \
    X(80082730, 0x1C0, sin_float, f32(f32))            \
    X(800828F0, 0x70, sin_binary, s16(u32))            \
    X(80089DE0, 0x10, sqrt_float, f32(f32))            \
    X(8008D250, 0x170, cos_float, f32(f32))            \
    X(8008D3C0, 0x30, cos_binary, s16(u32))
GAME_GFX_TRIG_FUNCTIONS(GAME_DECLARE_FUNCTION)

// What sin_binary answers: the quarter-turn table read forwards or backwards
// by quadrant, negated in the lower half turn. Here so that the degree sine and
// cosine can run it in place when the lookup finds the game's own sin_binary.
inline s16 sine_table_value(const Guest& g, u32 angle) {
    const u32 i = (angle & 0xFFFFu) >> 4;
    u32 q = i & 0x3FFu;
    if (i & 0x400u) q = 0x3FFu - q;
    s16 v = g.read_s16(kSineTable + 2 * q);
    if (i & 0x800u) v = static_cast<s16>(-v);
    return v;
}

}  // namespace game::gfx
