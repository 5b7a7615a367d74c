#include "game/objects/draw_list.h"

#include "game/core/boot.h"
#include "game/core/fault.h"
#include "game/core/main_loop.h"
#include "game/engine/visibility.h"
#include "game/gfx/buffers.h"
#include "game/objects/frame_slots.h"
#include "game/objects/object.h"
#include "game/objects/render_records.h"
#include "game/objects/slot_list.h"

namespace game::objects {

namespace {

GuestAddr draw_function(Guest& g, u8 kind) { return g.read_u32(kDrawFunctions + 4u * kind); }

// The set-ups of one bank's pools, in the game's order.
void reset_bank(Guest& g, u32 bank) {
    const auto pool = [&](u32 kind) {
        const RenderKindPool e = g.view<RenderKindPool>(kRenderKindPools, kind);
        return bank == 0 ? e.bank0_pool() : e.bank1_pool();
    };
    g.call(fn::draw_pool_init_polygons, pool(0));
    g.call(fn::draw_pool_init_matrix_records, pool(1));
    g.call(fn::draw_pool_init_matrix8_record, pool(3));
    g.call(fn::draw_pool_init_map, pool(5));
}

}  // namespace

// Only objects of the ordinary types are culled here.
static GuestAddr object_build_display_list(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    if (o.magic() != kObjectMagic) {
        g.call(core::fn::game_assert_fail, kObjectsAssertFile, kBuildMagicLine);
        return 0;
    }
    if (o.render_kind() == kRenderKindNone)
        return g.call_address<GuestAddr(GuestAddr)>(draw_function(g, kRenderKindNone), obj);
    if (o.render() == 0) return 0;
    const RenderRecord r = g.view<RenderRecord>(o.render());
    if (id_kind(o.id()) == kIdKindOrdinary &&
        g.call(engine::fn::screen_rect_visible, o.screen_x(), o.screen_y(), s32{r.reach_x()}, s32{r.reach_y()}) == 0) {
        r.set_culled(1);
        return 0;
    }
    r.set_culled(0);
    return g.call_address<GuestAddr(GuestAddr)>(draw_function(g, o.render_kind()), obj);
}
GAME_ENTRY(8005F700, object_build_display_list)

// Entry i always belongs to draw-order position i, with or without a record.
static void objects_build_draw_list(Guest& g, GuestAddr order) {
    const SlotList list = g.view<SlotList>(order);
    s32 i = 0;
    for (; i < list.count(); ++i) {
        const GuestAddr obj = g.read_u32(list.entries() + 4u * static_cast<u32>(i));
        const GuestAddr record = g.call(fn::object_build_display_list, obj);
        const gfx::DrawListEntry entry = g.view<gfx::DrawListEntry>(core::kDrawBuffer, static_cast<u32>(i));
        entry.set_kind(record != 0 ? g.read_u8(kRecordKinds + g.view<GameObject>(obj).render_kind()) : 0);
        entry.set_record(record);
    }
    g.set(gfx::var::draw_list, core::kDrawBuffer);
    g.set(gfx::var::draw_list_count, i);
}
GAME_ENTRY(8005F7D8, objects_build_draw_list)

static void draw_pools_reset_banks(Guest& g) {
    reset_bank(g, 0);
    reset_bank(g, 1);
}
GAME_ENTRY(8005F8A4, draw_pools_reset_banks)

static void draw_pools_clear_and_select(Guest& g, GuestAddr game_state) {
    g.view<core::GameState>(game_state).set_frame_parity(0);
    g.call(fn::render_kind_frames_reset);
    g.call(fn::draw_banks_select, game_state);
}
GAME_ENTRY(8005F904, draw_pools_clear_and_select)

static void draw_pools_init(Guest& g, GuestAddr game_state) {
    g.view<core::GameState>(game_state).set_frame_parity(0);
    g.call(fn::draw_banks_select, game_state);
    g.call(fn::draw_pools_reset_banks);
    g.set(var::draw_order_dirty, 1);
}
GAME_ENTRY(8005F930, draw_pools_init)

}  // namespace game::objects
