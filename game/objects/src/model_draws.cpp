// Draw functions of the model and call-record kinds (2, 4, 6).
#include "game/objects/model_draws.h"

#include "game/core/boot.h"
#include "game/core/fault.h"
#include "game/core/main_loop.h"
#include "game/core/splines.h"
#include "game/engine/view.h"
#include "game/gfx/buffers.h"
#include "game/gfx/draw_records.h"
#include "game/gfx/matrix.h"
#include "game/memory_map.h"
#include "game/objects/object.h"
#include "game/objects/render_records.h"

namespace game::objects {

namespace {

// The record of the object's frame slot in this bank's pool of the kind.
GuestAddr pool_record(Guest& g, u8 kind, u32 size, s32 slot) {
    return g.get(core::var::game_state).kind_draw_pools(kind) + size * static_cast<u32>(slot);
}

// A record of the kind-4 pool must be a cached address inside the memory the console has.
bool cached_guest_address(Guest& g, GuestAddr r) {
    return r >= kRdramStart && r < 0xA0000000u && r < kRdramStart + g.get(core::kMemorySize);
}

GuestAddr fill_call_record(Guest& g, const GameObject& o, u8 kind, u16 mode) {
    const RenderRecord rec = g.view<RenderRecord>(o.render());
    if (rec.frame_slot() == -1) return 0;
    const GuestAddr r = pool_record(g, kind, gfx::CallbackItem::kSize, rec.frame_slot());
    if (r == 0) return 0;
    if (kind == kCallKindChecked && !cached_guest_address(g, r)) {
        g.call(core::fn::game_assert_fail, kCallRecordCheckFile, kCallRecordCheckLine);
        return 0;
    }
    if (o.init_mark() == 1) return 0;
    const gfx::CallbackItem c = g.view<gfx::CallbackItem>(r);
    c.set_kind(gfx::kKindCallback);
    c.set_function(0);
    c.set_list(0);
    c.set_flags(mode);
    c.set_function(rec.texture());
    c.set_list(rec.block());
    return r;
}

}  // namespace

// Loads the model's matrix, then lets the model's routine (render record
// +0x34) append its own commands.
static void model_record_draw(Guest& g, GuestAddr record, GuestAddr state) {
    const GameObject o = g.view<GameObject>(g.view<gfx::CallbackItem>(record).list());
    const RenderRecord rec = g.view<RenderRecord>(o.render());
    const GuestAddr matrix = pool_record(g, kModelKind, kModelRecordSize, rec.frame_slot());
    const gfx::GfxBuffer list = g.view<gfx::GfxBuffer>(state);
    const GuestAddr p = list.list_start();
    g.write_u32(p, kLoadModelViewMatrix);
    g.write_u32(p + 4, matrix & kPhysicalAddressMask);
    list.set_list_start(p + 8);
    g.call_address<void(GuestAddr, GuestAddr)>(rec.block(), state, o.addr());
}
GAME_ENTRY(8005E598, model_record_draw)

// The model-view matrix: placed at the view position, mirrored by the
// frame's bits, turned by the world angles, moved by the pivot and scaled.
static GuestAddr draw_model(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    const RenderRecord rec = g.view<RenderRecord>(o.render());
    if (rec.frame_slot() == -1 || o.init_mark() == 1) return 0;
    const f32 sx = o.world_scale(0), sy = o.world_scale(1), sz = o.world_scale(2);
    const GuestAddr r = pool_record(g, kModelKind, kModelRecordSize, rec.frame_slot());
    GuestFrame frame(g, 0x88);
    const GuestAddr view = frame.at(0x18), m = frame.at(0x28);
    g.call(engine::fn::world_to_view_coords, view, o.world_pos_addr(0));

    const gfx::CallbackItem c = g.view<gfx::CallbackItem>(r + kModelRecordCallOffset);
    c.set_kind(gfx::kKindCallback);
    c.set_function(0);
    c.set_list(0);
    c.set_list(obj);
    c.set_function(fn::model_record_draw.vram);
    c.set_flags(g.read_u8(rec.texture_addr()));

    g.call(core::fn::mtxf_translation, m, g.read_f32(view), g.read_f32(view + 4), -g.read_f32(view + 8));
    const u32 e = g.read_u32(rec.frames() + 4 * o.frame_index());
    g.call(gfx::fn::mtxf_scale_xy, m, (e & 1) != 0 ? -1.0f : 1.0f, (e & 2) != 0 ? -1.0f : 1.0f);
    g.call(core::fn::mtxf_rotate_rows_deg, m, o.world_rot(0), 1u, 2u);
    g.call(core::fn::mtxf_rotate_rows_deg, m, o.world_rot(1), 2u, 0u);
    g.call(core::fn::mtxf_rotate_rows_deg, m, o.world_rot(2), 0u, 1u);
    g.call(gfx::fn::mtxf_translate, m, o.pivot_x(), o.pivot_y(), o.pivot_z());
    g.call(gfx::fn::mtxf_scale, m, sx, sy, sz);
    g.call(gfx::fn::mtxf_to_fixed, r, m);
    return c.addr();
}
GAME_ENTRY(8005E620, draw_model)

// Kind 4 asserts that its record lies in cached memory before anything else.
static GuestAddr draw_call_checked(Guest& g, GuestAddr obj) {
    return fill_call_record(g, g.view<GameObject>(obj), kCallKindChecked, kCallModeChecked);
}
GAME_ENTRY(8005EA4C, draw_call_checked)

static GuestAddr draw_call(Guest& g, GuestAddr obj) {
    return fill_call_record(g, g.view<GameObject>(obj), kCallKind, kCallModePlain);
}
GAME_ENTRY(8005EB38, draw_call)

}  // namespace game::objects
