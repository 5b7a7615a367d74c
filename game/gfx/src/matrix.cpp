// The matrix library: conversions, products, in-place operations and point
// transforms, all in single precision in the game's order of operations.
#include "game/gfx/matrix.h"

#include "game/arith.h"
#include "game/block_ops.h"
#include "game/gfx/system.h"
#include "game/gfx/trig.h"

namespace game::gfx {

namespace {

// A float matrix in guest memory, element (r, c) by row and column.
struct FloatMatrix {
    GuestFloatMatrix m;
    FloatMatrix(const Guest& g, GuestAddr at) : m(g.view<GuestFloatMatrix>(at)) {}
    f32 get(u32 r, u32 c) const { return m.m(4 * r + c); }
    void set(u32 r, u32 c, f32 v) const { m.set_m(4 * r + c, v); }
};

void load_row(const Guest& g, GuestAddr m, u32 r, f32* out) {
    const FloatMatrix f(g, m);
    for (u32 c = 0; c < 4; ++c) out[c] = f.get(r, c);
}
void load(const Guest& g, GuestAddr m, f32* out) {
    const GuestFloatMatrix f = g.view<GuestFloatMatrix>(m);
    for (u32 i = 0; i < 16; ++i) out[i] = f.m(i);
}

// The signed 16.16 form of a float element.
s32 to_fixed(f32 v) { return trunc_to_s32(v * 65536.0f); }

// Float to fixed point a pair of elements at a time, as the game does: both
// are read, then their integer halves and their fraction halves stored.
void pack_fixed(const Guest& g, GuestAddr floats, GuestAddr fixed) {
    const GuestFloatMatrix from = g.view<GuestFloatMatrix>(floats);
    const GuestFixedMatrix to = g.view<GuestFixedMatrix>(fixed);
    for (u32 i = 0; i < 16; i += 2) {
        const u32 e[2] = {static_cast<u32>(to_fixed(from.m(i))), static_cast<u32>(to_fixed(from.m(i + 1)))};
        for (u32 k = 0; k < 2; ++k) to.set_integer(i + k, static_cast<s16>(e[k] >> 16));
        for (u32 k = 0; k < 2; ++k) to.set_fraction(i + k, static_cast<u16>(e[k]));
    }
}

// Sixteen words, first to last.
void copy_words(const Guest& g, GuestAddr dst, GuestAddr src) { guest_copy_ascending(g.rdram, dst, src, 64); }

// A float copy of a matrix on the calling routine's guest frame.
class FloatTemp {
public:
    explicit FloatTemp(const Guest& g) : frame_(g, 0x58), at_(frame_.at(0x18)) {}
    GuestAddr addr() const { return at_; }

private:
    GuestFrame frame_;
    GuestAddr at_;
};

// Runs a float pre operation on a float copy of the fixed matrix and converts
// the result back into it.
template <typename Op>
void through_float(Guest& g, GuestAddr fixed, Op op) {
    const FloatTemp temp(g);
    g.call(fn::mtx_to_float, temp.addr(), fixed);
    op(temp.addr());
    g.call(fn::mtxf_to_fixed, fixed, temp.addr());
}

struct SinCos {
    f32 s, c;
};
SinCos sin_cos(Guest& g, f32 angle) { return {g.call(fn::sin_float, angle), g.call(fn::cos_float, angle)}; }

void scale_row(const FloatMatrix& m, u32 r, f32 f) {
    if (f == 1.0f) return;
    for (u32 c = 0; c < 4; ++c) m.set(r, c, m.get(r, c) * f);
}

void scale_column(const FloatMatrix& m, u32 c, f32 f) {
    if (f == 1.0f) return;
    for (u32 r = 0; r < 4; ++r) m.set(r, c, m.get(r, c) * f);
}

// Pre rotation mixing rows a and b: a' = s·b + c·a, b' = c·b − s·a.
void rotate_rows(const FloatMatrix& m, u32 a, u32 b, SinCos sc) {
    for (u32 j = 0; j < 4; ++j) {
        const f32 va = m.get(a, j);
        const f32 vb = m.get(b, j);
        m.set(a, j, sc.s * vb + sc.c * va);
        m.set(b, j, sc.c * vb - sc.s * va);
    }
}

// Post rotation mixing columns a and b: a' = c·a − s·b, b' = a·s + b·c.
void rotate_columns(const FloatMatrix& m, u32 a, u32 b, SinCos sc) {
    for (u32 i = 0; i < 4; ++i) {
        const f32 va = m.get(i, a);
        const f32 vb = m.get(i, b);
        m.set(i, a, sc.c * va - sc.s * vb);
        m.set(i, b, va * sc.s + vb * sc.c);
    }
}

// Post translation: each row with a non-zero homogeneous term moves by
// t·w; row 3's w of exactly 1.0 adds t itself.
void post_translate(const FloatMatrix& m, const f32* t, u32 n) {
    for (u32 i = 0; i < 4; ++i) {
        const f32 w = m.get(i, 3);
        if (w == 0.0f) continue;
        for (u32 k = 0; k < n; ++k) m.set(i, k, m.get(i, k) + (i == 3 && w == 1.0f ? t[k] : t[k] * w));
    }
}

// (x, y, z, 1)·M, component k.
f32 transform_component(const FloatMatrix& m, u32 k, f32 x, f32 y, f32 z) {
    return m.get(3, k) + ((m.get(0, k) * x + m.get(1, k) * y) + m.get(2, k) * z);
}

}  // namespace

static void mtx_identity(Guest& g, GuestAddr m) { copy_words(g, m, kFixedIdentity); }
GAME_ENTRY(8007FCF0, mtx_identity)

static void mtx_copy(Guest& g, GuestAddr dst, GuestAddr src) { copy_words(g, dst, src); }
GAME_ENTRY(8007FD30, mtx_copy)

static void mtx_mul(Guest& g, GuestAddr a, GuestAddr b) {
    GuestFrame frame(g, 0x98);
    const GuestAddr fa = frame.at(0x18);
    const GuestAddr fb = frame.at(0x58);
    g.call(fn::mtx_to_float, fa, a);
    g.call(fn::mtx_to_float, fb, b);
    g.call(fn::mtxf_mul, fa, fb);
    g.call(fn::mtxf_to_fixed, a, fa);
}
GAME_ENTRY(8007FD6C, mtx_mul)

static void math_noop_a(Guest&) {}
GAME_ENTRY(8007FDBC, math_noop_a)

static void mtx_rotate_axis(Guest& g, GuestAddr m, f32 angle, f32 x, f32 y, f32 z) {
    through_float(g, m, [&](GuestAddr f) { g.call(fn::mtxf_rotate_axis, f, angle, x, y, z); });
}
GAME_ENTRY(8007FDC4, mtx_rotate_axis)

static void mtx_scale(Guest& g, GuestAddr m, f32 sx, f32 sy, f32 sz) {
    through_float(g, m, [&](GuestAddr f) { g.call(fn::mtxf_scale, f, sx, sy, sz); });
}
GAME_ENTRY(8007FE20, mtx_scale)

static void mtx_scale_xy(Guest& g, GuestAddr m, f32 sx, f32 sy) {
    through_float(g, m, [&](GuestAddr f) { g.call(fn::mtxf_scale_xy, f, sx, sy); });
}
GAME_ENTRY(8007FE74, mtx_scale_xy)

static void math_noop_b(Guest&) {}
GAME_ENTRY(8007FEC0, math_noop_b)

static void mtx_rotate_z(Guest& g, GuestAddr m, f32 angle) {
    through_float(g, m, [&](GuestAddr f) { g.call(fn::mtxf_rotate_z, f, angle); });
}
GAME_ENTRY(8007FEC8, mtx_rotate_z)

static void mtx_rotate_y(Guest& g, GuestAddr m, f32 angle) {
    through_float(g, m, [&](GuestAddr f) { g.call(fn::mtxf_rotate_y, f, angle); });
}
GAME_ENTRY(8007FF0C, mtx_rotate_y)

static void math_noop_c(Guest&) {}
GAME_ENTRY(8007FF50, math_noop_c)

static void mtx_rotate_x(Guest& g, GuestAddr m, f32 angle) {
    through_float(g, m, [&](GuestAddr f) { g.call(fn::mtxf_rotate_x, f, angle); });
}
GAME_ENTRY(8007FF58, mtx_rotate_x)

static void math_noop_d(Guest&) {}
GAME_ENTRY(8007FF9C, math_noop_d)

static void mtx_translate_xy(Guest& g, GuestAddr m, f32 tx, f32 ty) {
    through_float(g, m, [&](GuestAddr f) { g.call(fn::mtxf_translate_xy, f, tx, ty); });
}
GAME_ENTRY(8007FFA4, mtx_translate_xy)

static void mtx_translate(Guest& g, GuestAddr m, f32 tx, f32 ty, f32 tz) {
    through_float(g, m, [&](GuestAddr f) { g.call(fn::mtxf_translate, f, tx, ty, tz); });
}
GAME_ENTRY(8007FFF0, mtx_translate)

static void math_noop_e(Guest&) {}
GAME_ENTRY(80080044, math_noop_e)

static void mtxf_identity(Guest& g, GuestAddr m) { copy_words(g, m, kFloatIdentity); }
GAME_ENTRY(80080050, mtxf_identity)

static void mtxf_copy(Guest& g, GuestAddr dst, GuestAddr src) { copy_words(g, dst, src); }
GAME_ENTRY(80080090, mtxf_copy)

// A := B·A, a column of A at a time: the column is read whole before any of
// it is stored, so the product forms in place. B is read as it stands, so a B
// that shares bytes with A sees the columns already written.
static void mtxf_mul(Guest& g, GuestAddr a, GuestAddr b) {
    const FloatMatrix ma(g, a);
    f32 mb[16];
    const bool apart = b + 64 <= a || a + 64 <= b;
    if (apart) load(g, b, mb);
    for (u32 c = 0; c < 4; ++c) {
        const f32 a0 = ma.get(0, c), a1 = ma.get(1, c), a2 = ma.get(2, c), a3 = ma.get(3, c);
        for (u32 r = 0; r < 4; ++r) {
            if (!apart) load_row(g, b, r, &mb[4 * r]);
            ma.set(r, c, ((mb[4 * r] * a0 + mb[4 * r + 1] * a1) + mb[4 * r + 2] * a2) + mb[4 * r + 3] * a3);
        }
    }
}
GAME_ENTRY(800800CC, mtxf_mul)

static void mtxf_scale_xy(Guest& g, GuestAddr m, f32 sx, f32 sy) {
    const FloatMatrix f{g, m};
    scale_row(f, 0, sx);
    scale_row(f, 1, sy);
}
GAME_ENTRY(80080440, mtxf_scale_xy)

static void mtxf_rotate_z(Guest& g, GuestAddr m, f32 angle) { rotate_rows(FloatMatrix(g, m), 0, 1, sin_cos(g, angle)); }
GAME_ENTRY(800804E0, mtxf_rotate_z)

static void mtxf_rotate_y(Guest& g, GuestAddr m, f32 angle) { rotate_rows(FloatMatrix(g, m), 2, 0, sin_cos(g, angle)); }
GAME_ENTRY(800805C8, mtxf_rotate_y)

static void mtxf_rotate_x(Guest& g, GuestAddr m, f32 angle) { rotate_rows(FloatMatrix(g, m), 1, 2, sin_cos(g, angle)); }
GAME_ENTRY(800806B0, mtxf_rotate_x)

static void mtxf_translate_xy(Guest& g, GuestAddr m, f32 tx, f32 ty) {
    const FloatMatrix f{g, m};
    for (u32 j = 0; j < 4; ++j) f.set(3, j, f.get(3, j) + (tx * f.get(0, j) + ty * f.get(1, j)));
}
GAME_ENTRY(80080798, mtxf_translate_xy)

static void mtxf_scale(Guest& g, GuestAddr m, f32 sx, f32 sy, f32 sz) {
    const FloatMatrix f{g, m};
    scale_row(f, 0, sx);
    scale_row(f, 1, sy);
    scale_row(f, 2, sz);
}
GAME_ENTRY(80080824, mtxf_scale)

// The axis is normalised in place on the frame (a zero axis gives non-finite
// elements, as on the console); rows 0 to 2 become R·(rows 0 to 2).
static void mtxf_rotate_axis(Guest& g, GuestAddr m, f32 angle, f32 x, f32 y, f32 z) {
    const SinCos sc = sin_cos(g, angle * g.get(kAxisAngleToRadians));
    const f32 s = sc.s;
    const f32 c = sc.c;
    GuestFrame frame(g, 0x60);
    const GuestAddr axis = frame.at(0x54);
    g.write_f32(axis, x);
    g.write_f32(axis + 4, y);
    g.write_f32(axis + 8, z);
    g.call(fn::vec3f_normalize, axis, axis + 4, axis + 8);
    x = g.read_f32(axis);
    y = g.read_f32(axis + 4);
    z = g.read_f32(axis + 8);
    const f32 t = 1.0f - c;
    const f32 ab = t * (y * x);
    const f32 bc = (z * y) * t;
    const f32 ca = (z * x) * t;
    const f32 r[3][3] = {{(x * x + c) - x * x * c, ab + z * s, ca - y * s},
                         {ab - z * s, (y * y + c) - y * y * c, bc + x * s},
                         {ca + y * s, bc - x * s, (z * z + c) - z * z * c}};
    const FloatMatrix f{g, m};
    for (u32 j = 0; j < 4; ++j) {
        const f32 m0 = f.get(0, j), m1 = f.get(1, j), m2 = f.get(2, j);
        for (u32 row = 0; row < 3; ++row) f.set(row, j, (r[row][0] * m0 + r[row][1] * m1) + r[row][2] * m2);
    }
}
GAME_ENTRY(80080914, mtxf_rotate_axis)

static void mtxf_translate(Guest& g, GuestAddr m, f32 tx, f32 ty, f32 tz) {
    const FloatMatrix f{g, m};
    for (u32 j = 0; j < 4; ++j) {
        f.set(3, j, f.get(3, j) + ((tx * f.get(0, j) + ty * f.get(1, j)) + tz * f.get(2, j)));
    }
}
GAME_ENTRY(80080C84, mtxf_translate)

static void mtxf_post_scale_xy(Guest& g, GuestAddr m, f32 sx, f32 sy) {
    const FloatMatrix f{g, m};
    scale_column(f, 0, sx);
    scale_column(f, 1, sy);
}
GAME_ENTRY(80080D54, mtxf_post_scale_xy)

static void mtxf_post_rotate_x(Guest& g, GuestAddr m, f32 angle) {
    rotate_columns(FloatMatrix(g, m), 1, 2, sin_cos(g, angle));
}
GAME_ENTRY(80080DF4, mtxf_post_rotate_x)

static void mtxf_post_rotate_y(Guest& g, GuestAddr m, f32 angle) {
    rotate_columns(FloatMatrix(g, m), 2, 0, sin_cos(g, angle));
}
GAME_ENTRY(80080EE0, mtxf_post_rotate_y)

static void mtxf_post_rotate_z(Guest& g, GuestAddr m, f32 angle) {
    rotate_columns(FloatMatrix(g, m), 0, 1, sin_cos(g, angle));
}
GAME_ENTRY(80080FCC, mtxf_post_rotate_z)

static void mtxf_post_translate_xy(Guest& g, GuestAddr m, f32 tx, f32 ty) {
    const f32 t[2] = {tx, ty};
    post_translate(FloatMatrix(g, m), t, 2);
}
GAME_ENTRY(800810B8, mtxf_post_translate_xy)

static void mtxf_post_translate(Guest& g, GuestAddr m, f32 tx, f32 ty, f32 tz) {
    const f32 t[3] = {tx, ty, tz};
    post_translate(FloatMatrix(g, m), t, 3);
}
GAME_ENTRY(800811D0, mtxf_post_translate)

// In and out may be the same vector: the point is read before any write.
static void mtxf_transform_point(Guest& g, GuestAddr out, GuestAddr in, GuestAddr m) {
    const FloatMatrix f{g, m};
    const f32 x = g.read_f32(in), y = g.read_f32(in + 4), z = g.read_f32(in + 8);
    for (u32 k = 0; k < 3; ++k) g.write_f32(out + 4 * k, transform_component(f, k, x, y, z));
}
GAME_ENTRY(80081344, mtxf_transform_point)

static void mtxf_transform_point_xy(Guest& g, GuestAddr out, GuestAddr in, GuestAddr m) {
    const FloatMatrix f{g, m};
    const f32 x = g.read_f32(in), y = g.read_f32(in + 4);
    g.write_f32(out, f.get(3, 0) + (f.get(1, 0) * y + f.get(0, 0) * x));
    g.write_f32(out + 4, f.get(3, 1) + (f.get(1, 1) * y + f.get(0, 1) * x));
}
GAME_ENTRY(800813E0, mtxf_transform_point_xy)

static void mtxf_to_fixed(Guest& g, GuestAddr fixed, GuestAddr floats) { pack_fixed(g, floats, fixed); }
GAME_ENTRY(800817A0, mtxf_to_fixed)

static void mtx_to_float(Guest& g, GuestAddr floats, GuestAddr fixed) { g.call(fn::mtx_unpack_float, floats, fixed); }
GAME_ENTRY(800818E8, mtx_to_float)

// The same conversion as `mtxf_to_fixed`, with the operands the other way round.
static void mtxf_pack_fixed(Guest& g, GuestAddr floats, GuestAddr fixed) { pack_fixed(g, floats, fixed); }
GAME_ENTRY(80086DA0, mtxf_pack_fixed)

// Each element's signed 16.16 value, rounded to float once and scaled.
static void mtx_unpack_float(Guest& g, GuestAddr floats, GuestAddr fixed) {
    const GuestFixedMatrix from = g.view<GuestFixedMatrix>(fixed);
    const GuestFloatMatrix to = g.view<GuestFloatMatrix>(floats);
    const auto element = [&](u32 i) {
        return static_cast<s32>(static_cast<u32>(static_cast<u16>(from.integer(i))) << 16 | from.fraction(i));
    };
    for (u32 i = 0; i < 16; i += 2) {
        const s32 e[2] = {element(i), element(i + 1)};  // a pair is read before it is stored
        for (u32 k = 0; k < 2; ++k) to.set_m(i + k, static_cast<f32>(e[k]) / 65536.0f);
    }
}
GAME_ENTRY(80086F58, mtx_unpack_float)

static void mtx_transform_xyz(Guest& g, GuestAddr fixed, f32 x, f32 y, f32 z, GuestAddr out_x, GuestAddr out_y,
                              GuestAddr out_z) {
    const FloatTemp temp(g);
    g.call(fn::mtx_unpack_float, temp.addr(), fixed);
    g.call(fn::mtxf_transform_xyz, temp.addr(), x, y, z, out_x, out_y, out_z);
}
GAME_ENTRY(8008B280, mtx_transform_xyz)

static void mtx_concat(Guest& g, GuestAddr a, GuestAddr b, GuestAddr r) {
    GuestFrame frame(g, 0xD8);
    const GuestAddr fa = frame.at(0x18);
    const GuestAddr fb = frame.at(0x58);
    const GuestAddr fr = frame.at(0x98);
    g.call(fn::mtx_unpack_float, fa, a);
    g.call(fn::mtx_unpack_float, fb, b);
    g.call(fn::mtxf_concat, fa, fb, fr);
    g.call(fn::mtxf_pack_fixed, fr, r);
}
GAME_ENTRY(8008B2E0, mtx_concat)

static void mtxf_transform_xyz(Guest& g, GuestAddr m, f32 x, f32 y, f32 z, GuestAddr out_x, GuestAddr out_y,
                               GuestAddr out_z) {
    const FloatMatrix f{g, m};
    g.write_f32(out_x, transform_component(f, 0, x, y, z));
    g.write_f32(out_y, transform_component(f, 1, x, y, z));
    g.write_f32(out_z, transform_component(f, 2, x, y, z));
}
GAME_ENTRY(8008B340, mtxf_transform_xyz)

// R := A·B through a temporary, so R may be A or B.
static void mtxf_concat(Guest& g, GuestAddr a, GuestAddr b, GuestAddr r) {
    f32 ma[16], mb[16], t[16];
    load(g, a, ma);
    load(g, b, mb);
    for (u32 row = 0; row < 4; ++row) {
        for (u32 c = 0; c < 4; ++c) {
            f32 sum = 0.0f;
            for (u32 k = 0; k < 4; ++k) sum = sum + ma[4 * row + k] * mb[4 * k + c];
            t[4 * row + c] = sum;
        }
    }
    const GuestFloatMatrix result = g.view<GuestFloatMatrix>(r);
    for (u32 i = 0; i < 16; ++i) result.set_m(i, t[i]);
}
GAME_ENTRY(8008B3E0, mtxf_concat)

}  // namespace game::gfx
