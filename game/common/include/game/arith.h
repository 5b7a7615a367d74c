#pragma once
// The two arithmetic operations whose console results C++ leaves undefined:
// float-to-integer conversion and integer division. Game code uses these
// helpers for every such operation, never a plain cast or `/`.
#include <cstdint>

#include "game/types.h"
#include "kestro/errors.h"

namespace game {

// trunc.w.s and trunc.w.d: conversion toward zero. The console's FPU traps on
// NaN and on values outside the s32 range; here NaN gives 0 and other values
// out of range give the nearest s32 (INT32_MIN or INT32_MAX).
// The host's conversion answers INT32_MIN for NaN and every value out of
// range, so only that answer needs a second look: the common case is one
// instruction.
inline s32 trunc_to_s32(f32 x) {
    typedef float Lanes __attribute__((vector_size(16)));
    const s32 r = __builtin_ia32_cvttss2si(Lanes{x, 0.0f, 0.0f, 0.0f});
    if (r != INT32_MIN) [[likely]]
        return r;
    if (x != x) return 0;
    return x < 0.0f ? INT32_MIN : INT32_MAX;
}

inline s32 trunc_to_s32(f64 x) {
    typedef double Lanes __attribute__((vector_size(16)));
    const s32 r = __builtin_ia32_cvttsd2si(Lanes{x, 0.0});
    if (r != INT32_MIN) [[likely]]
        return r;
    if (x != x) return 0;
    return x < 0.0 ? INT32_MIN : INT32_MAX;
}

// floor.w, ceil.w, round.w and trunc.w where the game keeps the FPU's default
// result for an invalid operation: a value already rounded to an integer
// converts exactly; NaN and every value outside the s32 range give INT32_MIN.
// Use it for the SDK's rounding routines, whose callers may see that value;
// elsewhere `trunc_to_s32` stands in for a conversion the console would trap.
inline s32 rounded_to_s32_or_min(f64 integral) {
    if (integral >= -2147483648.0 && integral <= 2147483647.0) return static_cast<s32>(integral);
    return INT32_MIN;
}

// Division where the game does not check the divisor: the values the console's
// divider leaves in LO (quotient) and HI (remainder), never a host trap.
// x / 0 gives -1 for x >= 0 and 1 for x < 0 (0xFFFFFFFF unsigned) with remainder
// x; INT32_MIN / -1 gives INT32_MIN with remainder 0.
inline s32 div_s32(s32 a, s32 b) {
    if (b == 0) return a < 0 ? 1 : -1;
    if (b == -1) return static_cast<s32>(0u - static_cast<u32>(a));
    return a / b;
}
inline s32 rem_s32(s32 a, s32 b) {
    if (b == 0) return a;
    if (b == -1) return 0;
    return a % b;
}
inline u32 div_u32(u32 a, u32 b) { return b == 0 ? 0xFFFFFFFFu : a / b; }
inline u32 rem_u32(u32 a, u32 b) { return b == 0 ? a : a % b; }

// Division where the game's compiler checked the divisor: a zero divisor (and,
// for signed division, INT32_MIN / -1) reaches the `break` that follows the
// check, which ends the program through do_break with that break's vram.
inline s32 div_s32_checked(s32 a, s32 b, u32 break_vram) {
    if (b == 0 || (b == -1 && a == INT32_MIN)) kestro::do_break(break_vram);
    return a / b;
}
inline s32 rem_s32_checked(s32 a, s32 b, u32 break_vram) {
    if (b == 0 || (b == -1 && a == INT32_MIN)) kestro::do_break(break_vram);
    return a % b;
}
inline u32 div_u32_checked(u32 a, u32 b, u32 break_vram) {
    if (b == 0) kestro::do_break(break_vram);
    return a / b;
}
inline u32 rem_u32_checked(u32 a, u32 b, u32 break_vram) {
    if (b == 0) kestro::do_break(break_vram);
    return a % b;
}

}  // namespace game
