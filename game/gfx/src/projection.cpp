// Projection, view and transform builders.
#include "game/gfx/projection.h"

#include <cmath>

#include "game/arith.h"
#include "game/gfx/matrix.h"
#include "game/gfx/trig.h"

namespace game::gfx {

namespace {

void set(const Guest& g, GuestAddr m, u32 i, f32 v) { g.write_f32(m + 4 * i, v); }
f32 get(const Guest& g, GuestAddr m, u32 i) { return g.read_f32(m + 4 * i); }

void scale_all(const Guest& g, GuestAddr m, f32 scale) {
    for (u32 i = 0; i < 16; ++i) set(g, m, i, get(g, m, i) * scale);
}

// The float temporary of a fixed-point builder, on its guest frame.
class BuilderTemp {
public:
    explicit BuilderTemp(const Guest& g) : frame_(g, 0x68), at_(frame_.at(0x20)) {}
    GuestAddr addr() const { return at_; }

private:
    GuestFrame frame_;
    GuestAddr at_;
};

// 131072 / (near + far) truncated; a NaN sum converts to the FPU's invalid
// result, which is negative and becomes -1. The factor is never 0.
u16 persp_norm_of(f32 sum) {
    if (static_cast<f64>(sum) <= 2.0) return kPerspNormMax;
    s32 v = rounded_to_s32_or_min(std::trunc(131072.0 / static_cast<f64>(sum)));
    if (v < 0) v = -1;
    const u16 norm = static_cast<u16>(v);
    return norm == 0 ? u16{1} : norm;
}

}  // namespace

static void mtxf_scaling(Guest& g, GuestAddr m, f32 x, f32 y, f32 z) {
    g.call(fn::mtxf_identity_fill, m);
    set(g, m, 0, x);
    set(g, m, 5, y);
    set(g, m, 10, z);
    set(g, m, 15, 1.0f);
}
GAME_ENTRY(80082690, mtxf_scaling)

static void mtx_scaling(Guest& g, GuestAddr m, f32 x, f32 y, f32 z) {
    const BuilderTemp temp(g);
    g.call(fn::mtxf_scaling, temp.addr(), x, y, z);
    g.call(fn::mtxf_pack_fixed, temp.addr(), m);
}
GAME_ENTRY(800826E4, mtx_scaling)

static void mtxf_perspective(Guest& g, GuestAddr m, GuestAddr norm, f32 fovy, f32 aspect, f32 near, f32 far, f32 scale) {
    g.call(fn::mtxf_identity_fill, m);
    const f32 fov = static_cast<f32>(g.get(kDegreesToRadians) * static_cast<f64>(fovy));
    const f32 half = fov * 0.5f;
    const f32 c = g.call(fn::cos_float, half);
    const f32 s = g.call(fn::sin_float, half);
    const f32 cot = c / s;
    set(g, m, 0, cot / aspect);
    set(g, m, 5, cot);
    set(g, m, 10, (near + far) / (near - far));
    set(g, m, 11, -1.0f);
    set(g, m, 14, ((2.0f * near) * far) / (near - far));
    set(g, m, 15, 0.0f);
    scale_all(g, m, scale);
    if (norm != 0) g.write_u16(norm, persp_norm_of(near + far));
}
GAME_ENTRY(800863D0, mtxf_perspective)

static void mtx_perspective(Guest& g, GuestAddr m, GuestAddr norm, f32 fovy, f32 aspect, f32 near, f32 far, f32 scale) {
    const BuilderTemp temp(g);
    g.call(fn::mtxf_perspective, temp.addr(), norm, fovy, aspect, near, far, scale);
    g.call(fn::mtxf_pack_fixed, temp.addr(), m);
}
GAME_ENTRY(80086600, mtx_perspective)

static void mtxf_identity_fill(Guest& g, GuestAddr m) {
    for (u32 r = 0; r < 4; ++r) {
        for (u32 c = 0; c < 4; ++c) set(g, m, 4 * r + c, r == c ? 1.0f : 0.0f);
    }
}
GAME_ENTRY(80086EA0, mtxf_identity_fill)

static void mtx_identity_via_float(Guest& g, GuestAddr m) {
    const BuilderTemp temp(g);
    g.call(fn::mtxf_identity_fill, temp.addr());
    g.call(fn::mtxf_pack_fixed, temp.addr(), m);
}
GAME_ENTRY(80086F28, mtx_identity_via_float)

static void mtxf_look_at(Guest& g, GuestAddr m, f32 eye_x, f32 eye_y, f32 eye_z, f32 at_x, f32 at_y, f32 at_z, f32 up_x,
                         f32 up_y, f32 up_z) {
    g.call(fn::mtxf_identity_fill, m);
    // The unit vector from the target toward the eye.
    f32 lx = at_x - eye_x;
    f32 ly = at_y - eye_y;
    f32 lz = at_z - eye_z;
    f32 k = static_cast<f32>(-1.0 / static_cast<f64>(g.call(fn::sqrt_float, lz * lz + (ly * ly + lx * lx))));
    lx = lx * k;
    ly = ly * k;
    lz = lz * k;
    // Right: up × l.
    f32 rx = lz * up_y - ly * up_z;
    f32 ry = up_z * lx - lz * up_x;
    f32 rz = ly * up_x - lx * up_y;
    k = static_cast<f32>(1.0 / static_cast<f64>(g.call(fn::sqrt_float, rz * rz + (ry * ry + rx * rx))));
    rx = rx * k;
    ry = ry * k;
    rz = rz * k;
    // Up: l × right.
    f32 ux = rz * ly - ry * lz;
    f32 uy = lz * rx - rz * lx;
    f32 uz = ry * lx - rx * ly;
    k = static_cast<f32>(1.0 / static_cast<f64>(g.call(fn::sqrt_float, uz * uz + (ux * ux + uy * uy))));
    ux = ux * k;
    uy = uy * k;
    uz = uz * k;
    const f32 rows[4][4] = {
        {rx, ux, lx, 0.0f},
        {ry, uy, ly, 0.0f},
        {rz, uz, lz, 0.0f},
        {-((eye_x * rx + eye_y * ry) + eye_z * rz), -((eye_x * ux + eye_y * uy) + eye_z * uz),
         -((eye_x * lx + eye_y * ly) + eye_z * lz), 1.0f},
    };
    for (u32 r = 0; r < 4; ++r) {
        for (u32 c = 0; c < 4; ++c) set(g, m, 4 * r + c, rows[r][c]);
    }
}
GAME_ENTRY(80087080, mtxf_look_at)

static void mtx_look_at(Guest& g, GuestAddr m, f32 eye_x, f32 eye_y, f32 eye_z, f32 at_x, f32 at_y, f32 at_z, f32 up_x,
                        f32 up_y, f32 up_z) {
    const BuilderTemp temp(g);
    g.call(fn::mtxf_look_at, temp.addr(), eye_x, eye_y, eye_z, at_x, at_y, at_z, up_x, up_y, up_z);
    g.call(fn::mtxf_pack_fixed, temp.addr(), m);
}
GAME_ENTRY(80087338, mtx_look_at)

static void mtxf_ortho(Guest& g, GuestAddr m, f32 left, f32 right, f32 bottom, f32 top, f32 near, f32 far, f32 scale) {
    g.call(fn::mtxf_identity_fill, m);
    set(g, m, 0, 2.0f / (right - left));
    set(g, m, 10, -2.0f / (far - near));
    set(g, m, 5, 2.0f / (top - bottom));
    set(g, m, 12, -(left + right) / (right - left));
    set(g, m, 13, -(top + bottom) / (top - bottom));
    set(g, m, 14, -(far + near) / (far - near));
    set(g, m, 15, 1.0f);
    scale_all(g, m, scale);
}
GAME_ENTRY(8008CB80, mtxf_ortho)

static void mtx_ortho(Guest& g, GuestAddr m, f32 left, f32 right, f32 bottom, f32 top, f32 near, f32 far, f32 scale) {
    const BuilderTemp temp(g);
    g.call(fn::mtxf_ortho, temp.addr(), left, right, bottom, top, near, far, scale);
    g.call(fn::mtxf_pack_fixed, temp.addr(), m);
}
GAME_ENTRY(8008CCD4, mtx_ortho)

static void mtxf_translation_b(Guest& g, GuestAddr m, f32 x, f32 y, f32 z) {
    g.call(fn::mtxf_identity_fill, m);
    set(g, m, 12, x);
    set(g, m, 13, y);
    set(g, m, 14, z);
}
GAME_ENTRY(8008F140, mtxf_translation_b)

// Fills its temporary itself rather than through `mtxf_translation_b`.
static void mtx_translation(Guest& g, GuestAddr m, f32 x, f32 y, f32 z) {
    const BuilderTemp temp(g);
    g.call(fn::mtxf_identity_fill, temp.addr());
    set(g, temp.addr(), 12, x);
    set(g, temp.addr(), 13, y);
    set(g, temp.addr(), 14, z);
    g.call(fn::mtxf_pack_fixed, temp.addr(), m);
}
GAME_ENTRY(8008F188, mtx_translation)

}  // namespace game::gfx
