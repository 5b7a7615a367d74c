// Angle and trigonometry maths. Angles in degrees are single-precision floats;
// the sine, cosine and arctangent go through 16-bit binary angles (65536 per
// turn) and the game's tables, so their results are quantised to the tables'
// resolution. Every operation keeps the game's order and precision: hundreds of
// callers move and turn objects with these results.
#include "game/core/angles.h"

#include <cmath>

#include "game/arith.h"
#include "game/core/memory.h"
#include "game/gfx/matrix.h"
#include "game/gfx/trig.h"

namespace game::core {

namespace {

// The game's normalisation loops add or subtract one turn at a time; from a
// magnitude of 2^33 on that no longer changes the float and the loops would run
// for ever, as they would for an infinity. Those angles are reduced first by
// the exact remainder (an infinity becomes NaN); every smaller angle goes
// through the loops exactly as the game runs them.
f32 reduce_huge_angle(f32 x) {
    if (std::fabs(x) >= 8589934592.0f) return std::fmod(x, 360.0f);
    return x;
}

[[gnu::cold, gnu::noinline]] f32 into_one_turn_by_loops(f32 x) {
    x = reduce_huge_angle(x);
    while (x <= 0.0f) x = x + 360.0f;
    while (x > 360.0f) x = x - 360.0f;
    return x;
}

// Brings an angle into (0, 360]: 0 is read as 360 and NaN passes unchanged.
// Within a turn either way the loops add 360 at most once: chosen without a
// branch, since callers pass angles of either sign in no order a predictor
// could follow. Adding +0 leaves a positive angle as it is.
[[gnu::always_inline]] inline f32 into_one_turn(f32 x) {
    if (x > -360.0f && x <= 360.0f) [[likely]]
        return x + (x <= 0.0f ? 360.0f : 0.0f);
    return into_one_turn_by_loops(x);
}

// The binary angle of a degree angle already in one turn, in the low 16 bits.
u32 to_binary_angle(f32 x, f32 to_binary) { return static_cast<u32>(trunc_to_s32(x * to_binary)) & 0xFFFFu; }

// The binary sine and cosine of the degree functions, called through the
// lookup. When it finds the game's own functions, their table read runs here
// and leaves a0 and v0 as the calls would: a degree sine then costs one native
// call instead of two (the cosine, three). A replaced function (a mod, a test
// fake) is called as usual.
[[gnu::always_inline]] inline s16 binary_sine(Guest& g, u32 angle) {
    kestro::TranslatedFunc* const f = decltype(gfx::fn::sin_binary)::resolve();
    if (f != &gfx::func_800828F0) [[unlikely]]
        return abi::CallAs<decltype(gfx::fn::sin_binary)::Signature>::run(f, g.rdram, g.ctx, angle);
    const s16 v = gfx::sine_table_value(g, angle);
    kestro::set_reg_u32(*g.ctx, kestro::kA0, angle);
    kestro::set_reg_s32(*g.ctx, kestro::kV0, v);
    return v;
}

[[gnu::always_inline]] inline s16 binary_cosine(Guest& g, u32 angle) {
    kestro::TranslatedFunc* const f = decltype(gfx::fn::cos_binary)::resolve();
    if (f != &gfx::func_8008D3C0) [[unlikely]]
        return abi::CallAs<decltype(gfx::fn::cos_binary)::Signature>::run(f, g.rdram, g.ctx, angle);
    // cos_binary's own result write: a replaced sin_binary may leave v0's high
    // bits otherwise.
    const s16 v = binary_sine(g, (angle + 0x4000u) & 0xFFFFu);
    kestro::set_reg_s32(*g.ctx, kestro::kV0, v);
    return v;
}

// The y part of the integer box tests: half extent minus the centres' distance.
s32 box_margin(Guest& g, s32 extent, s32 a, s32 b) { return extent - g.call(fn::abs_int, a - b); }
f32 box_margin_f(Guest& g, f32 extent, f32 a, f32 b) { return extent - g.call(fn::abs_f, a - b); }

// mtx_scale_xy by -1 for each set flag and 1 for each clear one.
void mirror(Guest& g, GuestAddr m, u32 flip_x, u32 flip_y) {
    g.call(gfx::fn::mtx_scale_xy, m, flip_x != 0 ? -1.0f : 1.0f, flip_y != 0 ? -1.0f : 1.0f);
}

// The rotations about x, y and z of the composition routines, each angle scaled
// by its factor from the game's data.
void rotate_xyz(Guest& g, GuestAddr m, f32 rx, f32 ry, f32 rz, Global<f32> kx, Global<f32> ky, Global<f32> kz) {
    g.call(gfx::fn::mtx_rotate_x, m, rx * g.get(kx));
    g.call(gfx::fn::mtx_rotate_y, m, ry * g.get(ky));
    g.call(gfx::fn::mtx_rotate_z, m, rz * g.get(kz));
}

// Translation with the game's z pointing away from the viewer.
void translate_z_flipped(Guest& g, GuestAddr m, f32 tx, f32 ty, f32 tz) { g.call(gfx::fn::mtx_translate, m, tx, ty, -tz); }

}  // namespace

// --- absolute value, normalisation, clamping --------------------------------------

// -0 stays -0 and NaN stays NaN.
static f32 abs_f(Guest& g, f32 x) { return x < 0.0f ? -x : x; }
GAME_ENTRY(80065954, abs_f)

// Into [-180, 180). Every finite angle goes through at least one addition or
// subtraction, so an angle already in range comes back rounded to the
// precision of numbers near 360.
static f32 normalize_deg_180(Guest& g, f32 x) {
    x = reduce_huge_angle(x);
    while (x < 180.0f) x = x + 360.0f;
    while (x >= 180.0f) x = x - 360.0f;
    // The result also stays in f12, where the game's code leaves it.
    kestro::set_fpr_single(*g.ctx, 12, x);
    return x;
}
GAME_ENTRY(800659EC, normalize_deg_180)

// min(a + b, limit): the limit unless it is greater than the sum, so it wins
// ties and every comparison with NaN.
static f32 add_clamp_max_f(Guest& g, f32 a, f32 b, f32 limit) {
    const f32 sum = a + b;
    return !(limit > sum) ? limit : sum;
}
GAME_ENTRY(80065ABC, add_clamp_max_f)

// --- points on circles ---------------------------------------------------------------

static void ellipse_point_deg(Guest& g, GuestAddr out_x, GuestAddr out_y, f32 cx, f32 cy, f32 rx, f32 ry, f32 angle) {
    g.write_f32(out_x, cx + rx * g.call(fn::cos_deg, angle));
    g.write_f32(out_y, cy + ry * g.call(fn::sin_deg, angle));
}
GAME_ENTRY(80065984, ellipse_point_deg)

static void circle_point_deg(Guest& g, GuestAddr out_x, GuestAddr out_y, f32 cx, f32 cy, f32 r, f32 angle) {
    g.write_f32(out_x, cx + r * g.call(fn::cos_deg, angle));
    g.write_f32(out_y, cy + r * g.call(fn::sin_deg, angle));
}
GAME_ENTRY(80065A54, circle_point_deg)

// --- box tests: a centre with half extents, height first ------------------------------

static u32 point_in_box_i(Guest& g, s32 x1, s32 y1, s32 x2, s32 y2, s32 half_height, s32 half_width) {
    if (box_margin(g, half_width, x1, x2) < 0) return 0;
    return box_margin(g, half_height, y1, y2) >= 0 ? 1 : 0;
}
GAME_ENTRY(80065AEC, point_in_box_i)

// Both margins are stored before the result is decided.
static u32 point_in_box_depth_i(Guest& g, s32 x1, s32 y1, s32 x2, s32 y2, s32 half_height, s32 half_width, GuestAddr out_dx,
                                GuestAddr out_dy) {
    const s32 dx = box_margin(g, half_width, x1, x2);
    const s32 dy = box_margin(g, half_height, y1, y2);
    g.write_u32(out_dx, static_cast<u32>(dx));
    g.write_u32(out_dy, static_cast<u32>(dy));
    return dx >= 0 && dy >= 0 ? 1 : 0;
}
GAME_ENTRY(80065B50, point_in_box_depth_i)

// Touching edges overlap; the heights are only looked at when the widths overlap.
static u32 boxes_overlap(Guest& g, s32 x1, s32 y1, s32 h1, s32 w1, s32 x2, s32 y2, s32 h2, s32 w2) {
    if (box_margin(g, w1 + w2, x1, x2) < 0) return 0;
    return box_margin(g, h1 + h2, y1, y2) >= 0 ? 1 : 0;
}
GAME_ENTRY(80065BC8, boxes_overlap)

// The answer is read back through the output pointers.
static u32 boxes_overlap_depth(Guest& g, s32 x1, s32 y1, s32 h1, s32 w1, s32 x2, s32 y2, s32 h2, s32 w2, GuestAddr out_dx,
                               GuestAddr out_dy) {
    g.write_u32(out_dx, static_cast<u32>(box_margin(g, w1 + w2, x1, x2)));
    g.write_u32(out_dy, static_cast<u32>(box_margin(g, h1 + h2, y1, y2)));
    return g.read_s32(out_dx) >= 0 && g.read_s32(out_dy) >= 0 ? 1 : 0;
}
GAME_ENTRY(80065C44, boxes_overlap_depth)

// Three float margins read back through the pointers; a NaN fails.
static u32 boxes_overlap_depth_3f(Guest& g, f32 x1, f32 y1, f32 z1, f32 hy1, f32 hx1, f32 hz1, f32 x2, f32 y2, f32 z2,
                                  f32 hy2, f32 hx2, f32 hz2, GuestAddr out_dx, GuestAddr out_dy, GuestAddr out_dz) {
    g.write_f32(out_dx, box_margin_f(g, hx1 + hx2, x1, x2));
    g.write_f32(out_dy, box_margin_f(g, hy1 + hy2, y1, y2));
    g.write_f32(out_dz, box_margin_f(g, hz1 + hz2, z1, z2));
    return g.read_f32(out_dx) >= 0.0f && g.read_f32(out_dy) >= 0.0f && g.read_f32(out_dz) >= 0.0f ? 1 : 0;
}
GAME_ENTRY(80065CD4, boxes_overlap_depth_3f)

// --- direction codes: where point 2 lies seen from point 1 -------------------------------

static u32 direction_code_i(Guest& g, s32 x1, s32 y1, s32 x2, s32 y2) {
    if (x1 == x2 && y1 == y2) return 15;
    u32 code = 0;
    if (x2 < x1) code |= 1;
    if (x1 < x2) code |= 2;
    if (y2 < y1) code |= 8;
    if (y1 < y2) code |= 4;
    return code;
}
GAME_ENTRY(80065DE4, direction_code_i)

// A comparison with NaN sets no bit, and a NaN coordinate is never equal.
static u32 direction_code_3f(Guest& g, f32 x1, f32 y1, f32 z1, f32 x2, f32 y2, f32 z2) {
    if (x1 == x2 && y1 == y2 && z1 == z2) return 63;
    u32 code = 0;
    if (x1 > x2) code |= 0x01;
    if (x2 > x1) code |= 0x02;
    if (y1 > y2) code |= 0x08;
    if (y2 > y1) code |= 0x04;
    if (z1 > z2) code |= 0x10;
    if (z2 > z1) code |= 0x20;
    return code;
}
GAME_ENTRY(80065E4C, direction_code_3f)

// --- fixed-point matrix composition, in place ------------------------------------------

static void mtx_rotate_xyz_translate(Guest& g, GuestAddr m, f32 rx, f32 ry, f32 rz, f32 tx, f32 ty, f32 tz) {
    rotate_xyz(g, m, rx, ry, rz, kXyzRotateXFactor, kXyzRotateYFactor, kXyzRotateZFactor);
    translate_z_flipped(g, m, tx, ty, tz);
}
GAME_ENTRY(80065F30, mtx_rotate_xyz_translate)

static void mtx_translate_mirror_scale(Guest& g, GuestAddr m, f32 tx, f32 ty, f32 tz, u32 flip_x, u32 flip_y, f32 sx,
                                       f32 sy) {
    translate_z_flipped(g, m, tx, ty, tz);
    mirror(g, m, flip_x, flip_y);
    g.call(gfx::fn::mtx_scale_xy, m, sx, sy);
}
GAME_ENTRY(80065FD0, mtx_translate_mirror_scale)

static void mtx_translate_mirror_rotate_scale(Guest& g, GuestAddr m, f32 tx, f32 ty, f32 tz, u32 flip_x, u32 flip_y, f32 rx,
                                              f32 ry, f32 rz, f32 sx, f32 sy) {
    translate_z_flipped(g, m, tx, ty, tz);
    mirror(g, m, flip_x, flip_y);
    rotate_xyz(g, m, rx, ry, rz, kMirrorRotateXFactor, kMirrorRotateYFactor, kMirrorRotateZFactor);
    g.call(gfx::fn::mtx_scale_xy, m, sx, sy);
}
GAME_ENTRY(8006607C, mtx_translate_mirror_rotate_scale)

// As above, then a translation by the pivot (its z not flipped).
static void mtx_compose_pivot(Guest& g, GuestAddr m, f32 tx, f32 ty, f32 tz, f32 px, f32 py, f32 pz, u32 flip_x, u32 flip_y,
                              f32 rx, f32 ry, f32 rz, f32 sx, f32 sy) {
    translate_z_flipped(g, m, tx, ty, tz);
    mirror(g, m, flip_x, flip_y);
    rotate_xyz(g, m, rx, ry, rz, kPivotRotateXFactor, kPivotRotateYFactor, kPivotRotateZFactor);
    g.call(gfx::fn::mtx_scale_xy, m, sx, sy);
    g.call(gfx::fn::mtx_translate, m, px, py, pz);
}
GAME_ENTRY(80066190, mtx_compose_pivot)

// --- sine and cosine in degrees ---------------------------------------------------------

static f32 sin_deg(Guest& g, f32 x) {
    x = into_one_turn(x);
    const s16 s = binary_sine(g, to_binary_angle(x, g.get(kSinDegToBinary)));
    return static_cast<f32>(s) * g.get(kSinDegScale);
}
GAME_ENTRY(80066DE4, sin_deg)

static f32 cos_deg(Guest& g, f32 x) {
    x = into_one_turn(x);
    const s16 c = binary_cosine(g, to_binary_angle(x, g.get(kCosDegToBinary)));
    return static_cast<f32>(c) * g.get(kCosDegScale);
}
GAME_ENTRY(80066E88, cos_deg)

// --- arctangent ------------------------------------------------------------------------

// The binary angle of atan(n / d) for 0 <= n <= d. A zero denominator, a ratio
// above 1 and (where the game would read before the table) a negative ratio
// answer entry 0.
static u16 atan_ratio_lookup(Guest& g, f32 n, f32 d) {
    if (d == 0.0f) return g.read_u16(kAtanTable);
    const s32 i = trunc_to_s32(n / d * 1024.0f + 0.5f);
    if (i < 0 || i > 1024) return g.read_u16(kAtanTable);
    return g.read_u16(kAtanTable + 2 * static_cast<u32>(i));
}
GAME_ENTRY(80066F2C, atan_ratio_lookup)

// Counter-clockwise from +x toward +y, reduced to one octant.
static s16 binary_atan2(Guest& g, f32 x, f32 y) {
    const auto t = [&g](f32 n, f32 d) -> u32 { return g.call(fn::atan_ratio_lookup, n, d); };
    u32 a;
    if (y >= 0.0f) {
        if (x >= 0.0f) a = x >= y ? t(y, x) : 0x4000u - t(x, y);
        else a = y > -x ? 0x4000u + t(-x, y) : 0x8000u - t(y, -x);
    } else {
        if (x < 0.0f) a = x <= y ? t(y, x) ^ 0x8000u : 0xC000u - t(x, y);
        else a = x < -y ? 0xC000u + t(x, -y) : 0u - t(-y, x);
    }
    return static_cast<s16>(a);
}
GAME_ENTRY(80066FA0, binary_atan2)

// a * 360 / 65536, exactly, in [-180, 180).
static f32 atan2_deg(Guest& g, f32 x, f32 y) {
    const s32 a = g.call(fn::binary_atan2, x, y);
    const s32 hi = a >> 8;
    const s32 lo = a & 0xFF;
    return (static_cast<f32>(hi) + static_cast<f32>(lo) * 0.00390625f) * 1.40625f;
}
GAME_ENTRY(80067114, atan2_deg)

// One step of the angle at p toward the target. The long way round across
// 0/360 is never clamped to the target in the step that wraps; a later call
// clamps once the difference is back inside (-180, 180).
static void approach_angle_deg(Guest& g, GuestAddr p, f32 target, f32 step) {
    const f32 c = g.read_f32(p);
    const f32 d = target - c;
    f32 v;
    if (d < g.get(kApproachDownThreshold)) {
        if (d < -180.0f) {
            v = c + step;
            if (v >= 360.0f) v = v - 360.0f;
        } else {
            v = c - step;
            if (target > v) v = target;
        }
    } else if (d < 180.0f) {
        v = c + step;
        if (v > target) v = target;
    } else {
        v = c - step;
        if (v < 0.0f) v = v + 360.0f;
    }
    g.write_f32(p, v);
}
GAME_ENTRY(80067170, approach_angle_deg)

}  // namespace game::core
