// The view of each player slot. The main loop's engine step runs its camera
// functions once per frame before the off-screen pass; everything that places
// or culls objects afterwards reads the bounds refreshed here.
#include "game/engine/view.h"

#include "game/arith.h"
#include "game/core/main_loop.h"
#include "game/core/memory.h"
#include "game/core/stages.h"
#include "game/core/view.h"
#include "game/objects/manager.h"
#include "game/objects/object.h"
#include "game/objects/transforms.h"

namespace game::engine {

namespace {

// The projection places a view coordinate this far in front of the eye, about
// the screen centre.
constexpr f32 kViewCentreX = 160.0f;
constexpr f32 kViewCentreY = 120.0f;
constexpr f32 kViewDepthOffset = 500.0f;
constexpr f32 kScreenWidth = 320.0f;
constexpr f32 kScreenHeight = 240.0f;

ViewRecord current_view(const Guest& g) { return g.view<ViewRecord>(g.get(var::view_record)); }

void copy_words3(Guest& g, GuestAddr dst, GuestAddr src) {
    for (u32 i = 0; i < 3; ++i) g.write_u32(dst + 4 * i, g.read_u32(src + 4 * i));
}

}  // namespace

static void world_to_view_coords(Guest& g, GuestAddr out, GuestAddr p) {
    const ViewRecord v = current_view(g);
    g.write_f32(out, (g.read_f32(p) - v.pos(0)) - kViewCentreX);
    g.write_f32(out + 4, kViewCentreY - (g.read_f32(p + 4) - v.pos(1)));
    g.write_f32(out + 8, (g.read_f32(p + 8) - v.centre(2)) + kViewDepthOffset);
}
GAME_ENTRY(80058CC0, world_to_view_coords)

static void world_to_view_xy(Guest& g, GuestAddr out, GuestAddr p) {
    const ViewRecord v = current_view(g);
    g.write_f32(out, g.read_f32(p) - v.pos(0));
    g.write_f32(out + 4, g.read_f32(p + 4) - v.pos(1));
}
GAME_ENTRY(80058D2C, world_to_view_xy)

static void vec3_sub(Guest& g, GuestAddr out, GuestAddr a, GuestAddr b) {
    for (u32 i = 0; i < 3; ++i) g.write_f32(out + 4 * i, g.read_f32(a + 4 * i) - g.read_f32(b + 4 * i));
}
GAME_ENTRY(80058D60, vec3_sub)

static void vec3_copy_loop(Guest& g, GuestAddr dst, GuestAddr src) { copy_words3(g, dst, src); }
GAME_ENTRY(800591B4, vec3_copy_loop)

static void vec3_copy_words(Guest& g, GuestAddr dst, GuestAddr src) { copy_words3(g, dst, src); }
GAME_ENTRY(800591D0, vec3_copy_words)

// A NaN in the centre counts as a move.
static u32 view_moved(Guest& g) {
    const ViewRecord v = current_view(g);
    for (u32 i = 0; i < 3; ++i)
        if (!(v.centre(i) == v.centre_before(i))) return 1;
    return 0;
}
GAME_ENTRY(8005A4AC, view_moved)

static void view_update_bounds(Guest& g, GuestAddr view) {
    const ViewRecord v = g.view<ViewRecord>(view);
    const s32 hw = g.call(core::fn::round_to_int, v.width() * 0.5f);
    const s32 hh = g.call(core::fn::round_to_int, v.height() * 0.5f);
    const f32 hwf = static_cast<f32>(hw), hhf = static_cast<f32>(hh);
    for (u32 i = 0; i < 3; ++i) v.set_centre_before(i, v.centre(i));
    v.set_edge_flags(0);
    v.set_half_width_i(trunc_to_s32(hwf));
    v.set_half_height_i(trunc_to_s32(hhf));
    const f32 x = v.pos(0), y = v.pos(1), z = v.pos(2);
    v.set_corner_bl(0, x);
    v.set_corner_bl(1, y + (v.height() - 1.0f));
    v.set_corner_bl(2, z);
    v.set_corner_tr(0, x + (v.width() - 1.0f));
    v.set_corner_tr(1, y);
    v.set_corner_tr(2, z);
    v.set_corner_br(0, x + (v.width() - 1.0f));
    v.set_corner_br(1, y + (v.height() - 1.0f));
    v.set_corner_br(2, z);
    v.set_centre(0, x + hwf);
    v.set_centre(1, y + hhf);
    v.set_centre(2, z);
    v.set_moved_x(v.centre(0) - v.saved(kSavedCentre));
    v.set_moved_y(v.centre(1) - v.saved(kSavedCentre + 1));
    for (u32 i = 0; i < 2; ++i) {
        const f32 vel = v.velocity(i);
        if (vel > g.get(kEdgeVelocityHigh)) {
            v.set_edge_flags(v.edge_flags() | g.read_u8(kEdgeDirectionBits + 2 * i));
        } else if (vel < g.get(kEdgeVelocityLow)) {
            v.set_edge_flags(v.edge_flags() | g.read_u8(kEdgeDirectionBits + 2 * i + 1));
        } else {
            v.set_velocity(i, 0.0f);
        }
    }
}
GAME_ENTRY(8005A52C, view_update_bounds)

static void view_set_position(Guest& g, GuestAddr view, f32 x, f32 y, f32 z) {
    const ViewRecord v = g.view<ViewRecord>(view);
    v.set_pos(0, x);
    v.set_pos(1, y);
    v.set_pos(2, z);
    g.call(fn::view_update_bounds, view);
}
GAME_ENTRY(8005A6E4, view_set_position)

// Steps too small to show leave the view where it is; the others move it in
// whole thousandths, so that rounding never makes it drift.
static u32 view_scroll(Guest& g, GuestAddr view, u8 kind, f32 dx, f32 dy) {
    const ViewRecord v = g.view<ViewRecord>(view);
    v.set_scroll_kind(kind);
    for (u32 i = 0; i < 3; ++i) v.set_velocity(i, 0.0f);
    const f32 high = g.get(kScrollStepHigh), low = g.get(kScrollStepLow);
    if (!(dx > high || dx < low || dy > high || dy < low)) return 0;
    const f32 keep_low = g.get(kScrollKeepLow);
    if (dx > high || dx < keep_low) v.set_velocity(0, dx);
    if (dy > high || dy < keep_low) v.set_velocity(1, dy);
    v.set_pos(0, g.call(core::fn::add_truncated_milli, v.pos(0), v.velocity(0)));
    v.set_pos(1, g.call(core::fn::add_truncated_milli, v.pos(1), v.velocity(1)));
    g.call(fn::view_update_bounds, view);
    return 1;
}
GAME_ENTRY(8005A71C, view_scroll)

static void view_copy_to_saved(Guest& g, GuestAddr view) {
    const ViewRecord v = g.view<ViewRecord>(view);
    for (u32 i = 0; i < 3; ++i) {
        v.set_saved(i, v.pos(i));
        v.set_saved(kSavedCorners + i, v.corner_bl(i));
        v.set_saved(2 * kSavedCorners + i, v.corner_tr(i));
        v.set_saved(3 * kSavedCorners + i, v.corner_br(i));
        v.set_saved(kSavedCentre + i, v.centre(i));
    }
}
GAME_ENTRY(8005A824, view_copy_to_saved)

static void view_save_frame_start(Guest& g, GuestAddr view) { g.call(fn::view_copy_to_saved, view); }
GAME_ENTRY(8005A874, view_save_frame_start)

// Runs only once the active list's first object (the stage's) exists. Any
// move, and any run of the second camera function, re-sorts the draw order.
static u32 view_frame_update(Guest& g, GuestAddr view) {
    const objects::SlotList active = g.view<objects::SlotList>(g.get(objects::var::object_manager).active());
    if (g.read_u32(active.entries() + 4) == 0) return 0;
    const ViewRecord v = g.view<ViewRecord>(view);
    const core::PerspectiveView camera = g.view<core::PerspectiveView>(g.get(core::var::game_state).pview());
    v.set_centre(2, camera.eye(2));
    g.call(fn::view_save_frame_start, view);
    u32 result = 0;
    const u32 moved = g.call_address<u32(GuestAddr)>(v.behaviour(), view);
    if (moved != 0) {
        result = moved;
        g.set(objects::var::draw_order_dirty, u8{1});
    }
    if (v.post_behaviour() != 0) {
        const u32 more = g.call_address<u32(GuestAddr)>(v.post_behaviour(), view);
        g.set(objects::var::draw_order_dirty, u8{1});
        result |= more;
    }
    return result;
}
GAME_ENTRY(8005A894, view_frame_update)

static void view_set_follow_target(Guest& g, GuestAddr obj) {
    const ViewRecord v = current_view(g);
    v.set_target(obj);
    if (obj == 0) return;
    GuestFrame frame(g, 0x28);
    const GuestAddr where = frame.at(0x18);
    g.call(objects::fn::object_get_world_position, where, obj);
    g.call(core::fn::vec3_copy, current_view(g).target_pos_addr(0), where);
}
GAME_ENTRY(8005A938, view_set_follow_target)

// The target always goes to the current view, which is the one given in
// every call the game makes.
static void view_set_behaviour(Guest& g, GuestAddr view, GuestAddr obj, GuestAddr behaviour) {
    if (view == 0) return;
    g.view<ViewRecord>(view).set_behaviour(behaviour);
    g.call(fn::view_set_follow_target, obj);
}
GAME_ENTRY(8005A994, view_set_behaviour)

static void view_configure(Guest& g, GuestAddr view_word, GuestAddr stage_addr) {
    const ViewRecord v = g.view<ViewRecord>(g.read_u32(view_word));
    const core::StageRecord stage = g.view<core::StageRecord>(stage_addr);
    v.set_stage(stage_addr);
    v.set_width(kScreenWidth);
    v.set_height(kScreenHeight);
    for (u32 i = 0; i < 3; ++i) {
        v.set_velocity(i, 0.0f);
        g.write_u32(v.home_addr(i), g.read_u32(stage.start_addr(i)));
        g.write_u32(v.pos_addr(i), g.read_u32(stage.start_addr(i)));
    }
    g.call(fn::view_set_position, v.addr(), stage.start(0), stage.start(1), stage.start(2));
    g.call(fn::view_set_behaviour, v.addr(), GuestAddr{0}, core::fn::return_zero.vram);
    g.call(fn::view_copy_to_saved, v.addr());
}
GAME_ENTRY(8005A9BC, view_configure)

static void view_init(Guest& g, GuestAddr view_word) {
    const u32 slot = g.get(core::var::game_state).selected_player_slot();
    g.write_u32(view_word, kViewRecords + kViewRecordSize * slot);
    const GuestAddr view = g.read_u32(view_word);
    g.call(core::fn::fill_u16, view, kViewRecordSize, 0u);
    g.call(fn::view_set_behaviour, view, GuestAddr{0}, core::fn::return_zero.vram);
    g.call(fn::view_update_bounds, view);
    g.call(fn::view_copy_to_saved, view);
}
GAME_ENTRY(8005AA68, view_init)

}  // namespace game::engine
