// Sprite frame queries and placement. Bit 0 of the current frame word mirrors
// the sprite, and with it every x offset and angle taken from the object.
#include "game/objects/frame_queries.h"

#include "game/arith.h"
#include "game/core/angles.h"
#include "game/core/fault.h"
#include "game/core/main_loop.h"
#include "game/core/memory.h"
#include "game/core/view.h"
#include "game/engine/object_types.h"
#include "game/engine/view.h"
#include "game/gfx/trig.h"
#include "game/objects/object.h"
#include "game/objects/render_data.h"
#include "game/objects/render_records.h"
#include "game/objects/slot_list.h"

namespace game::objects {

namespace {

constexpr f32 kHalfScreenHeight = 120.0f;
// The sprite kinds whose draw takes the sprite parameters.
constexpr u8 kSpriteKindA = 1, kSpriteKindB = 3;

u32 frame_word(const Guest& g, const GameObject& o) {
    return g.read_u32(g.view<RenderRecord>(o.render()).frames() + 4 * o.frame_index());
}
engine::ViewRecord current_view(const Guest& g) { return g.view<engine::ViewRecord>(g.get(engine::var::view_record)); }

// h x s - h, with h half the unscaled extent (rounded toward zero).
f32 anchor_offset(Guest& g, GuestAddr extent, GuestAddr scale) { return g.call(fn::scale_anchor_offset, extent, scale); }

}  // namespace

// Draws the object at (sx, sy) from the screen centre whatever the camera
// depth: the view depth's perspective is undone.
static void object_place_in_view(Guest& g, GuestAddr obj, f32 sx, f32 sy) {
    const engine::ViewRecord v = current_view(g);
    const core::PerspectiveView cam = g.view<core::PerspectiveView>(g.get(core::var::game_state).pview());
    const f32 z = v.centre(2);
    const f32 k = kHalfScreenHeight / cam.tan_half_fov();
    const f32 f = k / ((g.call(gfx::fn::floor_float, z) - cam.eye(2)) + k);
    const f32 u = 1.0f / f;
    const GameObject o = g.view<GameObject>(obj);
    o.set_pos(0, v.centre(0) + sx * u);
    o.set_pos(1, v.centre(1) + sy * u);
    o.set_pos(2, z);
    o.set_draw_late(1);
    const RenderRecord r = g.view<RenderRecord>(o.render());
    r.set_flags(r.flags() & kPlacedFlagsMask);
}
GAME_ENTRY(800485B8, object_place_in_view)

static u32 object_overlaps_view(Guest& g, GuestAddr obj) {
    const engine::ViewRecord v = current_view(g);
    const GameObject o = g.view<GameObject>(obj);
    return g.call(core::fn::boxes_overlap, trunc_to_s32(v.centre(0)), trunc_to_s32(v.centre(1)), v.half_height_i(),
                  v.half_width_i(), trunc_to_s32(o.world_pos(0)), trunc_to_s32(o.world_pos(1)), s32{o.base_height()} >> 1,
                  s32{o.base_width()} >> 1);
}
GAME_ENTRY(80048EFC, object_overlaps_view)

static u32 object_frame_is_mirrored(Guest& g, GuestAddr obj) {
    if (obj == 0) {
        g.call(core::fn::game_assert_fail, kObjectsAssertFile, kMirroredNullLine);
        return 0;
    }
    const GameObject o = g.view<GameObject>(obj);
    if (o.render_kind() == kRenderKindNone || o.render() == 0) return 0;
    if (g.view<RenderRecord>(o.render()).frames() == 0) return 0;
    return frame_word(g, o) & kFrameMirrored;
}
GAME_ENTRY(80049018, object_frame_is_mirrored)

static f32 scale_anchor_offset(Guest& g, GuestAddr extent, GuestAddr scale) {
    const f32 h = static_cast<f32>(g.read_s16(extent) / 2);
    return h * g.read_f32(scale) - h;
}
GAME_ENTRY(800490A8, scale_anchor_offset)

static void pos_add_scale_anchor_x(Guest& g, GuestAddr x, GuestAddr extents, GuestAddr scales) {
    g.write_f32(x, g.read_f32(x) + anchor_offset(g, extents, scales));
}
GAME_ENTRY(800490D8, pos_add_scale_anchor_x)

static void pos_sub_scale_anchor_x(Guest& g, GuestAddr x, GuestAddr extents, GuestAddr scales) {
    g.write_f32(x, g.read_f32(x) - anchor_offset(g, extents, scales));
}
GAME_ENTRY(80049110, pos_sub_scale_anchor_x)

static void pos_add_scale_anchor_y(Guest& g, GuestAddr pos, GuestAddr extents, GuestAddr scales) {
    g.write_f32(pos + 4, g.read_f32(pos + 4) + anchor_offset(g, extents + 2, scales + 4));
}
GAME_ENTRY(80049148, pos_add_scale_anchor_y)

static void pos_sub_scale_anchor_y(Guest& g, GuestAddr pos, GuestAddr extents, GuestAddr scales) {
    g.write_f32(pos + 4, g.read_f32(pos + 4) - anchor_offset(g, extents + 2, scales + 4));
}
GAME_ENTRY(80049180, pos_sub_scale_anchor_y)

static void object_set_sprite_params(Guest& g, GuestAddr obj, u32 word, f32 a, f32 b) {
    const GameObject o = g.view<GameObject>(obj);
    if (o.render_kind() != kSpriteKindA && o.render_kind() != kSpriteKindB) {
        g.call(core::fn::game_assert_fail, kObjectsAssertFile, kSpriteParamsKindLine);
        return;
    }
    const RenderRecord r = g.view<RenderRecord>(o.render());
    r.set_scale_x(a);
    r.set_scale_y(b);
    r.set_offset_callback(word);
}
GAME_ENTRY(800491B8, object_set_sprite_params)

static s16 object_get_base_extent(Guest& g, GuestAddr obj, u32 axis) {
    const GameObject o = g.view<GameObject>(obj);
    const engine::TypeDescriptor d = g.view<engine::TypeDescriptor>(o.descriptor());
    return g.call(fn::render_kind_extent, d.render_data_addr(), o.render_kind(), axis);
}
GAME_ENTRY(8004921C, object_get_base_extent)

static void object_update_extent(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    const s16 w = g.call(fn::object_get_base_extent, obj, 0u);
    o.set_base_width(static_cast<s16>(trunc_to_s32(static_cast<f32>(w) * o.scale(0))));
    const s16 h = g.call(fn::object_get_base_extent, obj, 1u);
    o.set_base_height(static_cast<s16>(trunc_to_s32(static_cast<f32>(h) * o.scale(1))));
}
GAME_ENTRY(8004924C, object_update_extent)

static u8 object_facing_code(Guest& g, GuestAddr obj) {
    return g.read_u8(kFacingCodes + (frame_word(g, g.view<GameObject>(obj)) & kFrameMirrored));
}
GAME_ENTRY(80049830, object_facing_code)

}  // namespace game::objects
