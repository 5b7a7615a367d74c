// The background layer object types: their entries and handlers, the common
// start of a layer and the per-frame refreshes.
#include "game/core/layers.h"

#include "game/arith.h"
#include "game/core/controller.h"
#include "game/core/main_loop.h"
#include "game/core/stages.h"
#include "game/core/view.h"
#include "game/engine/map_records.h"
#include "game/engine/view.h"
#include "game/gfx/trig.h"
#include "game/objects/object.h"
#include "game/objects/render_records.h"

namespace game::core {

namespace {

objects::GameObject object_at(const Guest& g, GuestAddr object) { return g.view<objects::GameObject>(object); }
engine::ViewRecord current_view(const Guest& g) { return g.view<engine::ViewRecord>(g.get(engine::var::view_record)); }

// The factor that makes a layer at depth z move as the view would see it
// move: 1.0 at the eye's depth, smaller deeper down.
f32 depth_factor(Guest& g, f32 z) {
    const PerspectiveView pview = g.view<PerspectiveView>(g.get(var::game_state).pview());
    const f32 d = kHalfScreenHeight / pview.tan_half_fov();
    return d / (g.call(gfx::fn::floor_float, z) - pview.eye(2) + d);
}

// An entry keeps the address of the type id in its home slot and answers the
// type's handler.
GuestAddr type_entry(Guest& g, GuestAddr type_id, GuestAddr handler) {
    g.write_u32(abi::slot_address(g.sp(), 0), type_id);
    return handler;
}

void set_scroll_mode(Guest& g, GuestAddr object) {
    g.view<objects::RenderRecord>(object_at(g, object).render()).set_flags(kScrollModeOwnFactors);
}

}  // namespace

// --- the common steps ----------------------------------------------------------------------

static u32 actor_set_next_step(Guest& g, GuestAddr object, GuestAddr handler) {
    const objects::GameObject o = object_at(g, object);
    o.set_init_mark(0);
    o.set_status(1);
    o.set_update(handler);
    g.set(objects::var::draw_order_dirty, u8{1});
    return 1;
}
GAME_ENTRY(8006E138, actor_set_next_step)

// Builds the layer at the stage's start position and the object's depth.
static void layer_object_start(Guest& g, GuestAddr object, GuestAddr handler, f32 factor_x, f32 factor_y) {
    const objects::GameObject o = object_at(g, object);
    const StageRecord stage = g.view<StageRecord>(g.get(engine::var::stage_record));
    g.call(engine::fn::map_layer_set_and_refresh, o.render(), stage.start(0), stage.start(1), o.world_pos(2), factor_x,
           factor_y);
    g.call(fn::actor_set_next_step, object, handler);
}
GAME_ENTRY(8006E154, layer_object_start)

static void layer_start_depth(Guest& g, GuestAddr object, GuestAddr handler) {
    const f32 k = depth_factor(g, object_at(g, object).world_pos(2));
    g.call(fn::layer_object_start, object, handler, k, k);
    set_scroll_mode(g, object);
}
GAME_ENTRY(8006E1B0, layer_start_depth)

// The object's own depth scales it back, so it keeps its size on screen.
static void layer_start_depth_scaled(Guest& g, GuestAddr object, GuestAddr handler) {
    g.call(fn::layer_start_depth, object, handler);
    const objects::GameObject o = object_at(g, object);
    const f32 k = depth_factor(g, o.pos(2));
    o.set_scale(0, o.scale(0) / k);
    o.set_scale(1, o.scale(0));
}
GAME_ENTRY(8006E248, layer_start_depth_scaled)

static void layer_refresh_at_view(Guest& g, GuestAddr object) {
    const engine::ViewRecord view = current_view(g);
    g.call(engine::fn::map_layers_refresh, object_at(g, object).render(), view.velocity(0), view.velocity(1));
}
GAME_ENTRY(8006E2B0, layer_refresh_at_view)

// --- the update handlers ---------------------------------------------------------------------

static void layer_update_view(Guest& g, GuestAddr object) {
    object_at(g, object).set_init_mark(0);
    g.call(fn::layer_refresh_at_view, object);
}
GAME_ENTRY(8006E2E0, layer_update_view)

// Skips a frame in which the view's step sums to nothing.
static void layer_update_view_if_moved(Guest& g, GuestAddr object) {
    object_at(g, object).set_init_mark(0);
    const engine::ViewRecord view = current_view(g);
    if (view.scroll_kind() == 1) {
        g.call(fn::layer_refresh_at_view, object);
    } else if (view.velocity(0) + view.velocity(1) != 0.0f) {
        g.call(engine::fn::map_layers_refresh, object_at(g, object).render(), view.velocity(0), view.velocity(1));
    }
}
GAME_ENTRY(8006E344, layer_update_view_if_moved)

static void layer_update_follow_view(Guest& g, GuestAddr object) {
    object_at(g, object).set_init_mark(0);
    const engine::ViewRecord view = current_view(g);
    if (view.scroll_kind() == 1) {
        g.call(fn::layer_refresh_at_view, object);
    } else {
        g.call(engine::fn::map_layers_refresh, object_at(g, object).render(), view.velocity(0), view.velocity(1));
    }
}
GAME_ENTRY(8006E444, layer_update_follow_view)

// Stays where it started unless the view scrolls plainly.
static void layer_update_view_or_origin(Guest& g, GuestAddr object) {
    object_at(g, object).set_init_mark(0);
    if (current_view(g).scroll_kind() == 1) {
        g.call(fn::layer_refresh_at_view, object);
    } else {
        g.call(engine::fn::map_layers_refresh, object_at(g, object).render(), 0.0f, 0.0f);
    }
}
GAME_ENTRY(8006E57C, layer_update_view_or_origin)

// Stamps 2 x 2 tiles at the next place, nine to a row 32 apart, and waits again.
static void layer_update_stamp(Guest& g, GuestAddr object) {
    object_at(g, object).set_init_mark(0);
    g.call(fn::layer_refresh_at_view, object);
    g.call(engine::fn::map_patch_queue, object_at(g, object).render(), s32{g.get(var::stamp_x)}, s32{g.get(var::stamp_y)}, 2,
           2, kStampTiles);
    g.set(var::stamp_x, static_cast<s16>(g.get(var::stamp_x) + 32));
    if (g.get(var::stamp_x) / 32 == 9) {
        g.set(var::stamp_y, static_cast<s16>(g.get(var::stamp_y) + 32));
        g.set(var::stamp_x, s16{16});
    }
    object_at(g, object).set_update(fn::layer_update_stamp_wait.vram);
}
GAME_ENTRY(8006E654, layer_update_stamp)

static void layer_update_stamp_wait(Guest& g, GuestAddr object) {
    const objects::GameObject o = object_at(g, object);
    o.set_init_mark(0);
    g.call(fn::layer_refresh_at_view, object);
    const u16 buttons = g.view<PadState>(g.get(var::game_state).player1_pad()).pressed();
    if ((buttons & pad_button::kA) != 0 && static_cast<s32>(o.type_word()) < kStampLimit)
        o.set_update(fn::layer_update_stamp.vram);
}
GAME_ENTRY(8006E718, layer_update_stamp_wait)

// --- the eight types -------------------------------------------------------------------------

static GuestAddr layer_entry_flat(Guest& g, GuestAddr type_id) {
    return type_entry(g, type_id, fn::layer_handler_flat.vram);
}
GAME_ENTRY(8006E300, layer_entry_flat)

static void layer_handler_flat(Guest& g, GuestAddr object) {
    g.call(fn::layer_object_start, object, fn::layer_update_view.vram, 1.0f, 1.0f);
}
GAME_ENTRY(8006E310, layer_handler_flat)

static GuestAddr layer_entry_velocity(Guest& g, GuestAddr type_id) {
    return type_entry(g, type_id, fn::layer_handler_velocity.vram);
}
GAME_ENTRY(8006E3D0, layer_entry_velocity)

// The factors are the object's velocity.
static void layer_handler_velocity(Guest& g, GuestAddr object) {
    const objects::GameObject o = object_at(g, object);
    g.call(fn::layer_object_start, object, fn::layer_update_view_if_moved.vram, o.motion().vel(0), o.motion().vel(1));
    set_scroll_mode(g, object);
}
GAME_ENTRY(8006E3E0, layer_handler_velocity)

static GuestAddr layer_entry_depth(Guest& g, GuestAddr type_id) {
    return type_entry(g, type_id, fn::layer_handler_depth.vram);
}
GAME_ENTRY(8006E49C, layer_entry_depth)

static void layer_handler_depth(Guest& g, GuestAddr object) {
    const f32 k = depth_factor(g, object_at(g, object).world_pos(2));
    g.call(fn::layer_object_start, object, fn::layer_update_follow_view.vram, k, k);
}
GAME_ENTRY(8006E4AC, layer_handler_depth)

static GuestAddr layer_entry_depth_scaled(Guest& g, GuestAddr type_id) {
    return type_entry(g, type_id, fn::layer_handler_depth_scaled.vram);
}
GAME_ENTRY(8006E514, layer_entry_depth_scaled)

static void layer_handler_depth_scaled(Guest& g, GuestAddr object) {
    g.call(fn::layer_start_depth_scaled, object, fn::layer_update_follow_view.vram);
}
GAME_ENTRY(8006E524, layer_handler_depth_scaled)

static GuestAddr layer_entry_depth_scaled_2(Guest& g, GuestAddr type_id) {
    return type_entry(g, type_id, fn::layer_handler_depth_scaled_2.vram);
}
GAME_ENTRY(8006E548, layer_entry_depth_scaled_2)

static void layer_handler_depth_scaled_2(Guest& g, GuestAddr object) {
    g.call(fn::layer_start_depth_scaled, object, fn::layer_update_follow_view.vram);
}
GAME_ENTRY(8006E558, layer_handler_depth_scaled_2)

static GuestAddr layer_entry_flat_fixed(Guest& g, GuestAddr type_id) {
    return type_entry(g, type_id, fn::layer_handler_flat_fixed.vram);
}
GAME_ENTRY(8006E5DC, layer_entry_flat_fixed)

static void layer_handler_flat_fixed(Guest& g, GuestAddr object) {
    g.call(fn::layer_object_start, object, fn::layer_update_view_or_origin.vram, 1.0f, 1.0f);
}
GAME_ENTRY(8006E5EC, layer_handler_flat_fixed)

static GuestAddr layer_entry_depth_scaled_fixed(Guest& g, GuestAddr type_id) {
    return type_entry(g, type_id, fn::layer_handler_depth_scaled_fixed.vram);
}
GAME_ENTRY(8006E620, layer_entry_depth_scaled_fixed)

static void layer_handler_depth_scaled_fixed(Guest& g, GuestAddr object) {
    g.call(fn::layer_start_depth_scaled, object, fn::layer_update_view_or_origin.vram);
}
GAME_ENTRY(8006E630, layer_handler_depth_scaled_fixed)

static GuestAddr layer_entry_stamp(Guest& g, GuestAddr type_id) {
    return type_entry(g, type_id, fn::layer_handler_stamp.vram);
}
GAME_ENTRY(8006E778, layer_entry_stamp)

static void layer_handler_stamp(Guest& g, GuestAddr object) {
    g.call(fn::layer_object_start, object, fn::layer_update_stamp_wait.vram, 1.0f, 1.0f);
    object_at(g, object).set_type_word(0);
}
GAME_ENTRY(8006E788, layer_handler_stamp)

}  // namespace game::core
