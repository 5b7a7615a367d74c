#include "game/engine/visibility.h"

#include "game/arith.h"
#include "game/core/angles.h"
#include "game/core/main_loop.h"
#include "game/core/view.h"
#include "game/engine/view.h"
#include "game/gfx/trig.h"
#include "game/native_hooks.h"
#include "game/objects/object.h"

namespace game::engine {

namespace {

// The port's wide-screen placement of an x, or the x itself without a port.
s32 pulled_onscreen(Guest& g, s32 x) {
    const NativeHook hook = native_hooks().widescreen_pull_x_onscreen;
    if (hook == nullptr) return x;
    kestro::set_reg_u32(*g.ctx, kestro::kA0, static_cast<u32>(x));
    hook(g.rdram, g.ctx);
    return static_cast<s32>(g.ctx->r[kestro::kV0]);
}

constexpr f32 kHalfScreenHeight = 120.0f;
constexpr f32 kViewDepthOffset = 500.0f;
constexpr s32 kScreenCentreX = 160, kScreenCentreY = 120;
// How far beyond the screen a projected point may lie: the spawn margins, the
// wider ones when the camera is pulled back, and the near-screen margins.
constexpr s32 kSpawnMarginX = 240, kSpawnMarginY = 200;
constexpr s32 kWideSpawnMarginX = 340, kWideSpawnMarginY = 300;
constexpr f32 kPulledBackDepth = 500.0f;
constexpr s32 kNearMarginX = 165, kNearMarginY = 125;

ViewRecord current_view(const Guest& g) { return g.view<ViewRecord>(g.get(var::view_record)); }

// A span: a world position and its s16 width and height, halved toward
// minus infinity, and what is visible at its depth.
struct Span {
    f32 x, y;
    f32 half_w, half_h;
    f32 reach;   // half the visible height at the span's depth, before the doubling and halving
    f32 cx, cy;  // the view's centre
};

Span span_at(Guest& g, GuestAddr pos, GuestAddr size) {
    const core::PerspectiveView cam = g.view<core::PerspectiveView>(g.get(core::var::game_state).pview());
    const f32 zf = g.call(gfx::fn::floor_float, g.read_f32(pos + 8));
    const f32 reach = ((zf - cam.eye(2)) + kHalfScreenHeight / cam.tan_half_fov()) * cam.tan_half_fov();
    const ViewRecord v = current_view(g);
    return {g.read_f32(pos),
            g.read_f32(pos + 4),
            static_cast<f32>(g.read_s16(size) >> 1),
            static_cast<f32>(g.read_s16(size + 2) >> 1),
            reach,
            v.centre(0),
            v.centre(1)};
}
f32 visible_half_width(const Guest& g, const Span& s, Global<f32> factor) {
    return ((g.get(factor) * s.reach) * 2.0f) * 0.5f;
}
f32 visible_half_height(const Span& s) { return (s.reach * 2.0f) * 0.5f; }

f32 depth_in_view(const Guest& g, GuestAddr a, GuestAddr b) {
    return ((g.read_f32(b + 8) + g.read_f32(a + 8)) - current_view(g).centre(2)) + kViewDepthOffset;
}

}  // namespace

// The half extents are taken as signed 16-bit values; every comparison is strict.
static u32 screen_rect_visible(Guest& g, s32 x_in, s32 y, s32 half_width, s32 half_height) {
    const s32 x = pulled_onscreen(g, x_in);
    const s32 hw = static_cast<s16>(half_width), hh = static_cast<s16>(half_height);
    const ViewRecord view = g.view<ViewRecord>(g.get(var::view_record));
    const s32 w = trunc_to_s32(view.width()), h = trunc_to_s32(view.height());
    return -hw < x && x < w + hw && -hh < y && y < h + hh ? 1 : 0;
}
GAME_ENTRY(800591EC, screen_rect_visible)

static u32 object_visible_by_size(Guest& g, GuestAddr obj) {
    const objects::GameObject o = g.view<objects::GameObject>(obj);
    return g.call(fn::screen_rect_visible, o.screen_x(), o.screen_y(), s32{o.base_width()}, s32{o.base_height()});
}
GAME_ENTRY(80059278, object_visible_by_size)

// Objects with a fixed place in the active list always count as on screen.
static u32 object_is_on_screen(Guest& g, GuestAddr obj) {
    const objects::GameObject o = g.view<objects::GameObject>(obj);
    if (objects::id_kind(o.id()) == objects::kIdKindFixedPlace) return 1;
    return g.call(fn::screen_rect_visible, o.screen_x(), o.screen_y(), s32{o.reach_x()}, s32{o.reach_y()});
}
GAME_ENTRY(800592AC, object_is_on_screen)

static u32 view_depth_ge(Guest& g, GuestAddr a, GuestAddr b, f32 d) { return d >= depth_in_view(g, a, b) ? 1 : 0; }
GAME_ENTRY(80059300, view_depth_ge)

static u32 view_depth_le(Guest& g, GuestAddr a, GuestAddr b, f32 d) { return d <= depth_in_view(g, a, b) ? 1 : 0; }
GAME_ENTRY(8005934C, view_depth_le)

// The span tests compare ordered: a NaN anywhere makes every one of them false.
static u32 view_span_left_outside(Guest& g, GuestAddr pos, GuestAddr size) {
    const Span s = span_at(g, pos, size);
    return s.x - s.half_w < s.cx - visible_half_width(g, s, kSpanLeftOutsideFactor) ? 1 : 0;
}
GAME_ENTRY(80059398, view_span_left_outside)

static u32 view_span_left_beyond(Guest& g, GuestAddr pos, GuestAddr size) {
    const Span s = span_at(g, pos, size);
    return s.x + s.half_w < s.cx - visible_half_width(g, s, kSpanLeftBeyondFactor) ? 1 : 0;
}
GAME_ENTRY(80059448, view_span_left_beyond)

static u32 view_span_right_outside(Guest& g, GuestAddr pos, GuestAddr size) {
    const Span s = span_at(g, pos, size);
    return s.cx + visible_half_width(g, s, kSpanRightOutsideFactor) < s.x + s.half_w ? 1 : 0;
}
GAME_ENTRY(800594F8, view_span_right_outside)

static u32 view_span_right_beyond(Guest& g, GuestAddr pos, GuestAddr size) {
    const Span s = span_at(g, pos, size);
    return s.cx + visible_half_width(g, s, kSpanRightBeyondFactor) < s.x - s.half_w ? 1 : 0;
}
GAME_ENTRY(800595A8, view_span_right_beyond)

static u32 view_span_top_outside(Guest& g, GuestAddr pos, GuestAddr size) {
    const Span s = span_at(g, pos, size);
    return s.y - s.half_h < s.cy - visible_half_height(s) ? 1 : 0;
}
GAME_ENTRY(8005965C, view_span_top_outside)

static u32 view_span_top_beyond(Guest& g, GuestAddr pos, GuestAddr size) {
    const Span s = span_at(g, pos, size);
    return s.y + s.half_h < s.cy - visible_half_height(s) ? 1 : 0;
}
GAME_ENTRY(80059700, view_span_top_beyond)

static u32 view_span_bottom_outside(Guest& g, GuestAddr pos, GuestAddr size) {
    const Span s = span_at(g, pos, size);
    return s.cy + visible_half_height(s) < s.y + s.half_h ? 1 : 0;
}
GAME_ENTRY(800597A4, view_span_bottom_outside)

static u32 view_span_bottom_beyond(Guest& g, GuestAddr pos, GuestAddr size) {
    const Span s = span_at(g, pos, size);
    return s.cy + visible_half_height(s) < s.y - s.half_h ? 1 : 0;
}
GAME_ENTRY(80059848, view_span_bottom_beyond)

// Touching an edge counts as inside.
static u32 view_span_inside_x(Guest& g, GuestAddr pos, GuestAddr size) {
    const Span s = span_at(g, pos, size);
    return s.x - s.half_w >= s.cx - visible_half_width(g, s, kSpanInsideLeftFactor) &&
                   s.cx + visible_half_width(g, s, kSpanInsideRightFactor) >= s.x + s.half_w
               ? 1
               : 0;
}
GAME_ENTRY(800598F0, view_span_inside_x)

static u32 view_span_inside_y(Guest& g, GuestAddr pos, GuestAddr size) {
    const Span s = span_at(g, pos, size);
    return s.y - s.half_h >= s.cy - visible_half_height(s) && s.cy + visible_half_height(s) >= s.y + s.half_h ? 1 : 0;
}
GAME_ENTRY(80059A40, view_span_inside_y)

// Whether a projected point lies close enough to the screen to spawn: the
// margins widen while the camera is pulled back.
static u32 screen_point_within_margin(Guest& g, GuestAddr point, GuestAddr extents) {
    const s16 half_w = g.read_s16(extents);
    if (half_w == kAlwaysInside) return 1;
    s32 mx = kSpawnMarginX, my = kSpawnMarginY;
    const core::PerspectiveView cam = g.view<core::PerspectiveView>(g.get(core::var::game_state).pview());
    if (cam.z_target() - g.get(kMarginDepthBase) > kPulledBackDepth) {
        mx = kWideSpawnMarginX;
        my = kWideSpawnMarginY;
    }
    return g.call(core::fn::boxes_overlap, g.read_s32(point), g.read_s32(point + 4), s32{g.read_s16(extents + 2)},
                  s32{half_w}, kScreenCentreX, kScreenCentreY, my, mx);
}
GAME_ENTRY(80059EBC, screen_point_within_margin)

static u32 screen_point_near_screen(Guest& g, GuestAddr point, GuestAddr extents) {
    const s16 half_w = g.read_s16(extents);
    if (half_w == kAlwaysInside) return 1;
    return g.call(core::fn::boxes_overlap, g.read_s32(point), g.read_s32(point + 4), s32{g.read_s16(extents + 2)},
                  s32{half_w}, kScreenCentreX, kScreenCentreY, kNearMarginY, kNearMarginX);
}
GAME_ENTRY(80059F64, screen_point_near_screen)

}  // namespace game::engine
