// Screen positions of objects. The per-frame pass projects every object; the
// floor and the two offsets run only for objects whose depth changed, so
// objects that keep their depth reuse their cached perspective.
#include "game/objects/projection.h"

#include "game/arith.h"
#include "game/core/main_loop.h"
#include "game/core/view.h"
#include "game/engine/perspective.h"
#include "game/engine/view.h"
#include "game/gfx/trig.h"
#include "game/native_hooks.h"
#include "game/objects/object.h"
#include "game/objects/walks.h"

namespace game::objects {

namespace {

constexpr f32 kHalfScreenHeight = 120.0f;
constexpr u32 kAxisX = 0;

core::PerspectiveView camera(const Guest& g) { return g.view<core::PerspectiveView>(g.get(core::var::game_state).pview()); }
engine::ViewRecord current_view(const Guest& g) { return g.view<engine::ViewRecord>(g.get(engine::var::view_record)); }

// The player, objects with a fixed place, a changed depth (or a NaN), a moved
// camera and a scene switch all force a fresh perspective.
bool is_stale(const Guest& g, const GameObject& o) {
    if (id_type(o.id()) == kPlayerType || id_kind(o.id()) == kIdKindFixedPlace) return true;
    if (!(o.world_pos(2) == o.prev_world_pos(2))) return true;
    if (camera(g).moved() != 0) return true;
    return g.get(core::var::game_state).scene_switching() == 1;
}

// The scale of the object's whole depth against the eye depth.
f32 depth_factor(Guest& g, f32 z) {
    const core::PerspectiveView cam = camera(g);
    const f32 f = kHalfScreenHeight / cam.tan_half_fov();
    const f32 zf = g.call(gfx::fn::floor_float, z);
    return f / ((zf - cam.eye(2)) + f);
}

// The port moves the x of a few object types on a wide screen: it reads the
// address of the x result at sp + 0x18 of object_screen_xy's frame.
void adjust_for_wide_screen(Guest& g, GuestAddr obj) {
    const NativeHook hook = native_hooks().widescreen_adjust_object_viewport;
    if (hook == nullptr) return;
    kestro::set_reg_u32(*g.ctx, kestro::kA2, obj);
    hook(g.rdram, g.ctx);
}

// One edge of the object's box on the screen, truncated toward zero.
s32 projected_edge(Guest& g, f32 coordinate, GuestAddr obj, u32 axis) {
    return trunc_to_s32(g.call(fn::object_project_axis, coordinate, obj, axis));
}
f32 half_of(s16 size) { return static_cast<f32>(size >> 1); }

}  // namespace

// The offset of the local position (not the world one) from the view.
static f32 object_view_offset(Guest& g, GuestAddr out, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    const engine::ViewRecord v = current_view(g);
    g.write_f32(out, o.pos(0) - v.pos(0));
    g.write_f32(out + 4, o.pos(1) - v.pos(1));
    return g.read_f32(out + 4);
}
GAME_ENTRY(800470F4, object_view_offset)

static void object_update_perspective(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    const f32 z = o.world_pos(2);
    o.set_persp_factor(depth_factor(g, z));
    o.set_persp_offset_x(g.call(engine::fn::perspective_offset_x, z));
    o.set_persp_offset_y(g.call(engine::fn::perspective_offset_y, z));
}
GAME_ENTRY(80047128, object_update_perspective)

static void object_tree_update_perspective(Guest& g, GuestAddr obj) {
    g.call(fn::object_walk_pre_order, obj, fn::object_update_perspective.vram);
}
GAME_ENTRY(800471A0, object_tree_update_perspective)

// A stale object gets a fresh factor and only the offset of the asked axis
// (0 = x, anything else y).
static f32 object_project_axis(Guest& g, f32 c, GuestAddr obj, u32 axis) {
    const GameObject o = g.view<GameObject>(obj);
    if (is_stale(g, o)) {
        const f32 z = o.world_pos(2);
        o.set_persp_factor(depth_factor(g, z));
        if (axis == kAxisX) o.set_persp_offset_x(g.call(engine::fn::perspective_offset_x, z));
        else o.set_persp_offset_y(g.call(engine::fn::perspective_offset_y, z));
    }
    const engine::ViewRecord v = current_view(g);
    if (axis == kAxisX) return o.persp_factor() * (o.persp_offset_x() + (c - v.pos(0)));
    return o.persp_factor() * (o.persp_offset_y() + (c - v.pos(1)));
}
GAME_ENTRY(800471D8, object_project_axis)

static f32 object_screen_xy(Guest& g, GuestAddr x_out, GuestAddr y_out, GuestAddr obj) {
    // The arguments stay where the wide-screen hook looks for them.
    GuestFrame frame(g, 0x18);
    g.write_u32(frame.at(0x18), x_out);
    g.write_u32(frame.at(0x1C), y_out);
    const GameObject o = g.view<GameObject>(obj);
    if (is_stale(g, o)) g.call(fn::object_update_perspective, obj);
    const engine::ViewRecord v = current_view(g);
    g.write_f32(x_out, o.persp_factor() * (o.persp_offset_x() + (o.world_pos(0) - v.pos(0))));
    g.write_f32(y_out, o.persp_factor() * (o.persp_offset_y() + (o.world_pos(1) - v.pos(1))));
    adjust_for_wide_screen(g, obj);
    return o.persp_factor();
}
GAME_ENTRY(8004733C, object_screen_xy)

static void object_screen_position_int(Guest& g, GuestAddr x_out, GuestAddr y_out, GuestAddr obj) {
    GuestFrame frame(g, 0x28);
    const GuestAddr x = frame.at(0x20), y = frame.at(0x24);
    g.call(fn::object_screen_xy, x, y, obj);
    g.write_u32(x_out, static_cast<u32>(trunc_to_s32(g.read_f32(x))));
    g.write_u32(y_out, static_cast<u32>(trunc_to_s32(g.read_f32(y))));
}
GAME_ENTRY(8004742C, object_screen_position_int)

static void object_screen_position_init(Guest& g, GuestAddr x_out, GuestAddr y_out, GuestAddr obj) {
    g.view<GameObject>(obj).set_prev_world_pos(2, g.get(kFirstProjectionDepth));
    g.call(fn::object_screen_position_int, x_out, y_out, obj);
}
GAME_ENTRY(80047488, object_screen_position_init)

static void object_update_screen_position(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    g.call(fn::object_screen_position_int, o.screen_x_addr(), o.screen_y_addr(), obj);
}
GAME_ENTRY(800474B0, object_update_screen_position)

static u32 object_screen_left_at_most(Guest& g, GuestAddr obj, GuestAddr offset, s32 bound) {
    const GameObject o = g.view<GameObject>(obj);
    const f32 c = (g.read_f32(offset) + o.world_pos(0)) - half_of(o.base_width());
    return bound >= projected_edge(g, c, obj, 0) ? 1 : 0;
}
GAME_ENTRY(800474D8, object_screen_left_at_most)

static u32 object_screen_right_at_least(Guest& g, GuestAddr obj, GuestAddr offset, s32 bound) {
    const GameObject o = g.view<GameObject>(obj);
    const f32 c = (g.read_f32(offset) + o.world_pos(0)) + half_of(o.base_width());
    return projected_edge(g, c, obj, 0) >= bound ? 1 : 0;
}
GAME_ENTRY(80047534, object_screen_right_at_least)

static u32 object_screen_top_at_most(Guest& g, GuestAddr obj, GuestAddr offset, s32 bound) {
    const GameObject o = g.view<GameObject>(obj);
    const f32 c = (g.read_f32(offset + 4) + o.world_pos(1)) - half_of(o.base_height());
    return bound >= projected_edge(g, c, obj, 1) ? 1 : 0;
}
GAME_ENTRY(80047590, object_screen_top_at_most)

static u32 object_screen_bottom_at_least(Guest& g, GuestAddr obj, GuestAddr offset, s32 bound) {
    const GameObject o = g.view<GameObject>(obj);
    const f32 c = (g.read_f32(offset + 4) + o.world_pos(1)) + half_of(o.base_height());
    return projected_edge(g, c, obj, 1) >= bound ? 1 : 0;
}
GAME_ENTRY(800475EC, object_screen_bottom_at_least)

}  // namespace game::objects
