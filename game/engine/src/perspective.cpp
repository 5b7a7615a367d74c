// Perspective of the flat play field. Every expression keeps the game's order
// in single precision: regrouped, the same formula rounds differently and
// objects would land a unit off where the game puts them.
#include "game/engine/perspective.h"

#include "game/arith.h"
#include "game/core/main_loop.h"
#include "game/core/view.h"
#include "game/engine/view.h"
#include "game/gfx/trig.h"

namespace game::engine {

namespace {

// The picture plane lies where 120 units fill half the screen height.
constexpr f32 kHalfScreenHeight = 120.0f;
constexpr f32 kScreenWidth = 320.0f;
constexpr f32 kScreenHeight = 240.0f;

core::PerspectiveView camera(const Guest& g) { return g.view<core::PerspectiveView>(g.get(core::var::game_state).pview()); }
ViewRecord current_view(const Guest& g) { return g.view<ViewRecord>(g.get(var::view_record)); }

// Half the visible height at depth z, before the doubling and halving.
f32 depth_span(Guest& g, f32 z) {
    const core::PerspectiveView cam = camera(g);
    const f32 zf = g.call(gfx::fn::floor_float, z);
    return ((zf - cam.eye(2)) + kHalfScreenHeight / cam.tan_half_fov()) * cam.tan_half_fov();
}

// The scale of a whole depth against the eye depth: 1 at the eye depth.
f32 depth_scale(Guest& g, f32 z) {
    const f32 zf = g.call(gfx::fn::floor_float, z);
    const core::PerspectiveView cam = camera(g);
    const f32 f = kHalfScreenHeight / cam.tan_half_fov();
    return f / ((zf - cam.eye(2)) + f);
}

}  // namespace

static f32 perspective_offset_x(Guest& g, f32 z) {
    const f32 b = g.get(kOffsetWidthFactor) * depth_span(g, z);
    const f32 c = b + b;
    return ((c - kScreenWidth) * 0.5f) - camera(g).focus(0);
}
GAME_ENTRY(80058D94, perspective_offset_x)

static f32 perspective_offset_y(Guest& g, f32 z) {
    const f32 a = depth_span(g, z);
    const f32 c = a + a;
    return ((c - kScreenHeight) * 0.5f) - camera(g).focus(1);
}
GAME_ENTRY(80058E08, perspective_offset_y)

static f32 screen_x_at_depth(Guest& g, f32 x, f32 z) {
    const f32 o = g.call(fn::perspective_offset_x, z);
    const f32 k = depth_scale(g, z);
    return k * (o + (x - current_view(g).pos(0)));
}
GAME_ENTRY(80058E70, screen_x_at_depth)

static f32 screen_y_at_depth(Guest& g, f32 y, f32 z) {
    const f32 o = g.call(fn::perspective_offset_y, z);
    const f32 k = depth_scale(g, z);
    return k * (o + (y - current_view(g).pos(1)));
}
GAME_ENTRY(80058EEC, screen_y_at_depth)

static void project_point(Guest& g, GuestAddr out_x, GuestAddr out_y, f32 x, f32 y, f32 z) {
    const f32 k = depth_scale(g, z);
    const ViewRecord v = current_view(g);
    const f32 sx = k * ((x - v.pos(0)) + g.call(fn::perspective_offset_x, z));
    g.write_u32(out_x, static_cast<u32>(trunc_to_s32(sx)));
    const f32 sy = k * ((y - v.pos(1)) + g.call(fn::perspective_offset_y, z));
    g.write_u32(out_y, static_cast<u32>(trunc_to_s32(sy)));
}
GAME_ENTRY(80058F68, project_point)

// Projects against the view's own depth in place of the eye depth.
static void project_to_screen(Guest& g, GuestAddr out_x, GuestAddr out_y, f32 x, f32 y, f32 z) {
    const core::PerspectiveView cam = camera(g);
    const u32 eye_z = g.read_u32(cam.eye_addr(2));
    cam.set_eye(2, current_view(g).centre(2));
    g.call(fn::project_point, out_x, out_y, x, y, z);
    g.write_u32(cam.eye_addr(2), eye_z);
}
GAME_ENTRY(80059040, project_to_screen)

static void view_visible_rect_at_depth(Guest& g, GuestAddr left, GuestAddr top, GuestAddr right, GuestAddr bottom, f32 z) {
    const f32 hw = ((g.get(kRectWidthFactor) * depth_span(g, z)) * 2.0f) * 0.5f;
    const f32 hh = (depth_span(g, z) * 2.0f) * 0.5f;
    const ViewRecord v = current_view(g);
    g.write_f32(left, v.centre(0) - hw);
    g.write_f32(top, v.centre(1) - hh);
    g.write_f32(right, v.centre(0) + hw);
    g.write_f32(bottom, v.centre(1) + hh);
}
GAME_ENTRY(800590A4, view_visible_rect_at_depth)

}  // namespace game::engine
