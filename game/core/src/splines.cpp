// Splines and float matrices. Weight tables accumulate their parameter step by
// step in single precision, as the game does, so their rows are bit for bit
// the game's; the s16 evaluators round half away from zero.
#include "game/core/splines.h"

#include "game/arith.h"
#include "game/core/angles.h"
#include "game/gfx/matrix.h"

namespace game::core {

namespace {

// A float matrix's element (row, column).
u32 elem(u32 row, u32 column) { return 4 * row + column; }

// Rounds half away from zero and keeps the low 16 bits.
u16 round_to_s16_bits(f32 v) {
    const s32 i = v >= 0.0f ? trunc_to_s32(v + 0.5f) : trunc_to_s32(v - 0.5f);
    return static_cast<u16>(i);
}

f32 weight(const Guest& g, GuestAddr w, u32 i) { return g.read_f32(w + 4 * i); }
f32 s16_component(const Guest& g, GuestAddr p, u32 i) { return static_cast<f32>(g.read_s16(p + 2 * i)); }
f32 f32_component(const Guest& g, GuestAddr p, u32 i) { return g.read_f32(p + 4 * i); }

// out[i] = w0 * p0[i] + w1 * p1[i] + w2 * p2[i] + w3 * p3[i], summed left to right.
void blend4_f32(const Guest& g, GuestAddr w, GuestAddr p0, GuestAddr p1, GuestAddr p2, GuestAddr p3, GuestAddr out,
                u32 components) {
    for (u32 i = 0; i < components; ++i) {
        const f32 v = (((weight(g, w, 0) * f32_component(g, p0, i)) + (weight(g, w, 1) * f32_component(g, p1, i))) +
                       (weight(g, w, 2) * f32_component(g, p2, i))) +
                      (weight(g, w, 3) * f32_component(g, p3, i));
        g.write_f32(out + 4 * i, v);
    }
}

}  // namespace

// --- float matrices -------------------------------------------------------------------

// Rotates rows a and b by the angle in degrees; all four columns turn. An angle
// of 0 (either sign) leaves the matrix untouched, NaNs included.
static void mtxf_rotate_rows_deg(Guest& g, GuestAddr m, f32 angle, u32 a, u32 b) {
    if (angle == 0.0f) return;
    const f32 s = g.call(fn::sin_deg, angle);
    const f32 c = g.call(fn::cos_deg, angle);
    const gfx::GuestFloatMatrix f = g.view<gfx::GuestFloatMatrix>(m);
    for (u32 i = 0; i < 4; ++i) {
        const f32 ea = f.m(elem(a, i));
        const f32 eb = f.m(elem(b, i));
        f.set_m(elem(a, i), eb * s + c * ea);
        f.set_m(elem(b, i), c * eb - ea * s);
    }
}
GAME_ENTRY(800662B8, mtxf_rotate_rows_deg)

// Only the upper-left 3x3.
static void mtxf_identity3(Guest& g, GuestAddr m) {
    const gfx::GuestFloatMatrix f = g.view<gfx::GuestFloatMatrix>(m);
    for (u32 r = 0; r < 3; ++r)
        for (u32 c = 0; c < 3; ++c) f.set_m(elem(r, c), r == c ? 1.0f : 0.0f);
}
GAME_ENTRY(800663F4, mtxf_identity3)

static void mtxf_set_row3_xyz(Guest& g, GuestAddr m, f32 x, f32 y, f32 z) {
    const gfx::GuestFloatMatrix f = g.view<gfx::GuestFloatMatrix>(m);
    f.set_m(elem(3, 0), x);
    f.set_m(elem(3, 1), y);
    f.set_m(elem(3, 2), z);
}
GAME_ENTRY(80066428, mtxf_set_row3_xyz)

// Column 3: (0, 0, 0, 1).
static void mtxf_set_column3(Guest& g, GuestAddr m) {
    const gfx::GuestFloatMatrix f = g.view<gfx::GuestFloatMatrix>(m);
    for (u32 r = 0; r < 3; ++r) f.set_m(elem(r, 3), 0.0f);
    f.set_m(elem(3, 3), 1.0f);
}
GAME_ENTRY(80066448, mtxf_set_column3)

static void mtxf_translation(Guest& g, GuestAddr m, f32 x, f32 y, f32 z) {
    g.call(fn::mtxf_identity3, m);
    g.call(fn::mtxf_set_row3_xyz, m, x, y, z);
    g.call(fn::mtxf_set_column3, m);
}
GAME_ENTRY(80066468, mtxf_translation)

// --- weights ----------------------------------------------------------------------------

// n rows of the uniform quadratic B-spline weights for t = 0, 1/n, ...
static void spline2_weight_table(Guest& g, GuestAddr table, s32 n) {
    if (n < 1) return;
    const f32 step = 1.0f / static_cast<f32>(n);
    f32 t = 0.0f;
    for (s32 i = 0; i < n; ++i) {
        const f32 u = 1.0f - t;
        const GuestAddr row = table + 12 * static_cast<u32>(i);
        g.write_f32(row + 0, (u * u) * 0.5f);
        g.write_f32(row + 4, (u * t) + 0.5f);
        g.write_f32(row + 8, (t * t) * 0.5f);
        t = t + step;
    }
}
GAME_ENTRY(800664B0, spline2_weight_table)

// n rows of the cubic Bernstein (Bézier) weights for t = 0, 1/n, ...
static void spline3_weight_table(Guest& g, GuestAddr table, s32 n) {
    if (n <= 0) return;
    const f32 step = 1.0f / static_cast<f32>(n);
    f32 t = 0.0f;
    for (s32 i = 0; i < n; ++i) {
        const f32 u = 1.0f - t;
        const GuestAddr row = table + 16 * static_cast<u32>(i);
        g.write_f32(row + 0, (u * u) * u);
        g.write_f32(row + 4, (t * 3.0f) * (u * u));
        g.write_f32(row + 8, (3.0f * (t * t)) * u);
        g.write_f32(row + 12, (t * t) * t);
        t = t + step;
    }
}
GAME_ENTRY(80066AD8, spline3_weight_table)

// The uniform cubic B-spline basis at t, clamped to [0, 1] (NaN passes).
static void bspline_weights(Guest& g, f32 t, GuestAddr out) {
    if (t > 1.0f) t = 1.0f;
    else if (t < 0.0f) t = 0.0f;
    const f32 u = 1.0f - t;
    const f32 h = g.get(kBsplineK1) * 0.5f;
    const f32 t2 = t * t;
    const f32 t3 = t2 * t;
    g.write_f32(out + 0, ((u * u) * u) * h);
    g.write_f32(out + 4, ((0.5f * t3) - t2) + (g.get(kBsplineK2) + g.get(kBsplineK3)));
    g.write_f32(out + 8, (((t2 - t3) + t) * 0.5f) + h);
    g.write_f32(out + 12, h * t3);
}
GAME_ENTRY(800667D4, bspline_weights)

// --- evaluators ------------------------------------------------------------------------

static void spline2_eval_s16(Guest& g, GuestAddr w, GuestAddr p0, GuestAddr p1, GuestAddr p2, GuestAddr out) {
    for (u32 i = 0; i < 3; ++i) {
        const f32 v = ((weight(g, w, 0) * s16_component(g, p0, i)) + (weight(g, w, 1) * s16_component(g, p1, i))) +
                      (weight(g, w, 2) * s16_component(g, p2, i));
        g.write_u16(out + 2 * i, round_to_s16_bits(v));
    }
}
GAME_ENTRY(8006671C, spline2_eval_s16)

static void spline3_eval_s16(Guest& g, GuestAddr w, GuestAddr p0, GuestAddr p1, GuestAddr p2, GuestAddr p3, GuestAddr out) {
    for (u32 i = 0; i < 3; ++i) {
        const f32 v = (((weight(g, w, 0) * s16_component(g, p0, i)) + (weight(g, w, 1) * s16_component(g, p1, i))) +
                       (weight(g, w, 2) * s16_component(g, p2, i))) +
                      (weight(g, w, 3) * s16_component(g, p3, i));
        g.write_u16(out + 2 * i, round_to_s16_bits(v));
    }
}
GAME_ENTRY(80066D08, spline3_eval_s16)

static void spline3_blend_vec2(Guest& g, GuestAddr w, GuestAddr p0, GuestAddr p1, GuestAddr p2, GuestAddr p3,
                               GuestAddr out) {
    blend4_f32(g, w, p0, p1, p2, p3, out, 2);
}
GAME_ENTRY(800669C0, spline3_blend_vec2)

static void spline3_blend_vec3(Guest& g, GuestAddr w, GuestAddr p0, GuestAddr p1, GuestAddr p2, GuestAddr p3,
                               GuestAddr out) {
    blend4_f32(g, w, p0, p1, p2, p3, out, 3);
}
GAME_ENTRY(80066A4C, spline3_blend_vec3)

// Moves angle B by one turn toward A when they lie more than half a turn apart.
static void angle_unwrap_pair(Guest& g, GuestAddr pa, GuestAddr pb) {
    const f32 a = g.read_f32(pa);
    if (g.call(fn::abs_f, a - g.read_f32(pb)) > 180.0f) {
        if (a > 0.0f) g.write_f32(pb, g.read_f32(pb) + 360.0f);
        else g.write_f32(pb, g.read_f32(pb) - 360.0f);
    }
}
GAME_ENTRY(80066894, angle_unwrap_pair)

// Unwraps each angle against the one before it (already adjusted), then blends;
// the result is not brought back into any range. The angles are unwrapped in
// their argument slots: a2 and a3 stored to their home slots, the fifth and
// sixth where the caller put them.
static void spline3_blend_angles(Guest& g, GuestAddr w, GuestAddr out, f32 a0, f32 a1, f32 a2, f32 a3) {
    const auto slot = [&](u32 i) { return abi::slot_address(g.sp(), 2 + i); };  // a2's slot and on
    g.write_f32(slot(0), a0);
    g.write_f32(slot(1), a1);
    g.write_f32(slot(2), a2);
    g.write_f32(slot(3), a3);
    for (u32 i = 0; i < 3; ++i) g.call(fn::angle_unwrap_pair, slot(i), slot(i + 1));
    blend4_f32(g, w, slot(0), slot(1), slot(2), slot(3), out, 1);
}
GAME_ENTRY(8006692C, spline3_blend_angles)

}  // namespace game::core
