// The SDK's scalar maths. Sine and cosine reduce in double precision against
// constants of the game's data and round once to float at the end; the
// arctangent works in single precision throughout; the rounding family goes
// through a signed 32-bit integer, whose invalid result (NaN, out of range) is
// the FPU's default, -2^31.
#include "game/gfx/trig.h"

#include <cmath>
#include <cstring>

#include "game/arith.h"

namespace game::gfx {

namespace {

// The exponent field with the top mantissa bit below it, sign excluded:
// 230 is 2^-12, 255 is 1.5, 310 is 2^28; NaN and infinity are 510 and above.
u32 magnitude_class(f32 x) {
    u32 bits;
    std::memcpy(&bits, &x, 4);
    return (bits >> 22) & 0x1FFu;
}

// The integer nearest to d, halfway cases away from zero, through trunc.w.d.
s32 round_half_away(f64 d) { return trunc_to_s32(d >= 0.0 ? d + 0.5 : d - 0.5); }

// The odd polynomial of sine and cosine on the reduced argument; negated for
// an odd multiple of the half turn.
f32 reduced_sine(f64 r, s32 n, f64 p1, f64 p2, f64 p3, f64 p4) {
    const f64 z = r * r;
    const f64 p = ((p4 * z + p3) * z + p2) * z + p1;
    const f32 result = static_cast<f32>(r + (z * r) * p);
    return (n & 1) ? -result : result;
}

s32 floor_int(f64 x) { return rounded_to_s32_or_min(std::floor(x)); }
s32 ceil_int(f64 x) { return rounded_to_s32_or_min(std::ceil(x)); }
s32 trunc_int(f64 x) { return rounded_to_s32_or_min(std::trunc(x)); }
s32 round_int(f64 x) { return rounded_to_s32_or_min(std::round(x)); }  // halves away from zero

}  // namespace

// --- sine, cosine, tangent --------------------------------------------------------

static f32 sin_float(Guest& g, f32 x) {
    const u32 k = magnitude_class(x);
    if (k < 230) return x;
    f64 r = x;
    s32 n = 0;
    if (k >= 310) return std::isnan(x) ? g.get(kTrigNan) : g.get(kSinHugeResult);
    if (k >= 255) {
        n = round_half_away(static_cast<f64>(x) * g.get(kSinInvHalfTurn));
        r = (static_cast<f64>(x) - n * g.get(kSinHalfTurnHigh)) - n * g.get(kSinHalfTurnLow);
    }
    return reduced_sine(r, n, g.get(kSinCoefficient1), g.get(kSinCoefficient2), g.get(kSinCoefficient3),
                        g.get(kSinCoefficient4));
}
GAME_ENTRY(80082730, sin_float)

// cos x = sin of x less an odd multiple of the quarter turn; no small-argument
// shortcut.
static f32 cos_float(Guest& g, f32 x) {
    if (magnitude_class(x) >= 310) return std::isnan(x) ? g.get(kTrigNan) : g.get(kCosHugeResult);
    const f32 a = 0.0f < x ? x : -x;
    const f64 d = static_cast<f64>(a) * g.get(kCosInvHalfTurn) + 0.5;
    const s32 n = round_half_away(d);
    const f64 m = n - 0.5;
    const f64 r = (static_cast<f64>(a) - m * g.get(kCosHalfTurnHigh)) - m * g.get(kCosHalfTurnLow);
    return reduced_sine(r, n, g.get(kCosCoefficient1), g.get(kCosCoefficient2), g.get(kCosCoefficient3),
                        g.get(kCosCoefficient4));
}
GAME_ENTRY(8008D250, cos_float)

static f32 tan_float(Guest& g, f32 x) { return g.call(fn::sin_float, x) / g.call(fn::cos_float, x); }
GAME_ENTRY(80081C30, tan_float)

// --- arctangents -------------------------------------------------------------------

// A continued fraction in single precision, evaluated from the inside out;
// beyond +-1 on the reciprocal, subtracted from the quarter turn.
static f32 atan_float(Guest& g, f32 x) {
    f32 t = x;
    f32 base = 0.0f;
    const bool outer = x > 1.0f || x < -1.0f;
    if (x > 1.0f) base = g.get(kAtanBaseAbove);
    else if (x < -1.0f) base = g.get(kAtanBaseBelow);
    if (outer) t = 1.0f / x;
    const f32 z = t * t;
    f32 d = 49.0f;
    for (s32 k = 23; k >= 1; --k) d = static_cast<f32>(2 * k + 1) + (static_cast<f32>((k + 1) * (k + 1)) * z) / d;
    d = 1.0f + z / d;
    const f32 a = t / d;
    return outer ? base - a : a;
}
GAME_ENTRY(80081D68, atan_float)

static f32 atan2_rad(Guest& g, f32 y, f32 x) {
    if (y == 0.0f && x == 0.0f) return 0.0f;
    if (x == 0.0f) return y > 0.0f ? g.get(kAtan2UpQuarter) : g.get(kAtan2DownQuarter);
    if (x > 0.0f) return g.call(fn::atan_float, y / x);
    const f32 q = y / x;
    const f32 a = g.call(fn::atan_float, q < 0.0f ? -q : q);
    if (y >= 0.0f) return g.get(kAtan2HalfTurnAbove) - a;
    return -(g.get(kAtan2HalfTurnBelow) - a);
}
GAME_ENTRY(80081E8C, atan2_rad)

// Above 1 in magnitude the radicand is negative and the result NaN-derived.
static f32 asin_float(Guest& g, f32 x) { return g.call(fn::atan2_rad, x, std::sqrt(1.0f - x * x)); }
GAME_ENTRY(80081F80, asin_float)

static f32 acos_float(Guest& g, f32 x) { return g.get(kAcosQuarter) - g.call(fn::asin_float, x); }
GAME_ENTRY(80081FB0, acos_float)

// --- binary angles (0x10000 per turn, 4096 table steps) -----------------------------

static s16 sin_binary(Guest& g, u32 angle) { return sine_table_value(g, angle); }
GAME_ENTRY(800828F0, sin_binary)

static s16 cos_binary(Guest& g, u32 angle) { return g.call(fn::sin_binary, (angle + 0x4000u) & 0xFFFFu); }
GAME_ENTRY(8008D3C0, cos_binary)

// --- square root and absolute values -------------------------------------------------

static f32 sqrt_float(Guest& g, f32 x) { return std::sqrt(x); }
GAME_ENTRY(80089DE0, sqrt_float)

// -0.0 is not below zero, so it comes back as -0.0.
static f32 fabs_float(Guest& g, f32 x) { return x < 0.0f ? -x : x; }
GAME_ENTRY(80081CD8, fabs_float)

static f64 fabs_double(Guest& g, f64 x) { return x < 0.0 ? -x : x; }
GAME_ENTRY(80081CA4, fabs_double)

// --- the rounding family ---------------------------------------------------------------

static f32 floor_float_inner(Guest& g, f32 x) { return static_cast<f32>(floor_int(x)); }
GAME_ENTRY(80081FE0, floor_float_inner)
static f64 floor_double(Guest& g, f64 x) { return floor_int(x); }
GAME_ENTRY(80081FEC, floor_double)
static s32 floor_float_to_int(Guest& g, f32 x) { return floor_int(x); }
GAME_ENTRY(80081FF8, floor_float_to_int)
static s32 floor_double_to_int(Guest& g, f64 x) { return floor_int(x); }
GAME_ENTRY(80082008, floor_double_to_int)

static f32 ceil_float_inner(Guest& g, f32 x) { return static_cast<f32>(ceil_int(x)); }
GAME_ENTRY(80082018, ceil_float_inner)
static f64 ceil_double(Guest& g, f64 x) { return ceil_int(x); }
GAME_ENTRY(80082024, ceil_double)
static s32 ceil_float_to_int(Guest& g, f32 x) { return ceil_int(x); }
GAME_ENTRY(80082030, ceil_float_to_int)
static s32 ceil_double_to_int(Guest& g, f64 x) { return ceil_int(x); }
GAME_ENTRY(80082040, ceil_double_to_int)

static f32 trunc_float(Guest& g, f32 x) { return static_cast<f32>(trunc_int(x)); }
GAME_ENTRY(80082050, trunc_float)
static f64 trunc_double(Guest& g, f64 x) { return trunc_int(x); }
GAME_ENTRY(8008205C, trunc_double)
static s32 trunc_float_to_int(Guest& g, f32 x) { return trunc_int(x); }
GAME_ENTRY(80082068, trunc_float_to_int)
static s32 trunc_double_to_int(Guest& g, f64 x) { return trunc_int(x); }
GAME_ENTRY(80082078, trunc_double_to_int)

static f32 round_float_inner(Guest& g, f32 x) { return static_cast<f32>(round_int(x)); }
GAME_ENTRY(80082088, round_float_inner)
static f64 round_double(Guest& g, f64 x) { return round_int(x); }
GAME_ENTRY(80082094, round_double)
static s32 round_float_to_int(Guest& g, f32 x) { return round_int(x); }
GAME_ENTRY(800820A0, round_float_to_int)
static s32 round_double_to_int(Guest& g, f64 x) { return round_int(x); }
GAME_ENTRY(800820B0, round_double_to_int)

// floor(x + 0.5), the half added in the argument's precision: halves go up.
static f32 nearest_float_inner(Guest& g, f32 x) { return static_cast<f32>(floor_int(x + 0.5f)); }
GAME_ENTRY(800820C0, nearest_float_inner)
static f64 nearest_double(Guest& g, f64 x) { return floor_int(x + 0.5); }
GAME_ENTRY(800820DC, nearest_double)
static s32 nearest_float_to_int(Guest& g, f32 x) { return floor_int(x + 0.5f); }
GAME_ENTRY(800820FC, nearest_float_to_int)
static s32 nearest_double_to_int(Guest& g, f64 x) { return floor_int(x + 0.5); }
GAME_ENTRY(8008211C, nearest_double_to_int)

// Float wrappers that make a frame and return their inner routine's result.
static f32 floor_float(Guest& g, f32 x) { return g.call(fn::floor_float_inner, x); }
GAME_ENTRY(80081C64, floor_float)
static f32 ceil_float(Guest& g, f32 x) { return g.call(fn::ceil_float_inner, x); }
GAME_ENTRY(80081C84, ceil_float)
static f32 nearest_float(Guest& g, f32 x) { return g.call(fn::nearest_float_inner, x); }
GAME_ENTRY(80081D08, nearest_float)
static f32 trunc_float_outer(Guest& g, f32 x) { return g.call(fn::trunc_float, x); }
GAME_ENTRY(80081D28, trunc_float_outer)
static f32 round_float(Guest& g, f32 x) { return g.call(fn::round_float_inner, x); }
GAME_ENTRY(80081D48, round_float)

}  // namespace game::gfx
