#include "game/objects/frame_slots.h"

#include "game/core/fault.h"
#include "game/core/main_loop.h"
#include "game/core/memory.h"
#include "game/gfx/draw_records.h"
#include "game/gfx/kind8.h"
#include "game/gfx/matrix.h"
#include "game/objects/creation.h"
#include "game/objects/object.h"
#include "game/objects/render_records.h"
#include "game/objects/slot_list.h"

namespace game::objects {

namespace {
void fail(Guest& g, s32 line) { g.call(core::fn::game_assert_fail, kObjectsAssertFile, line); }
RenderKindPool pool_entry(Guest& g, u32 kind) { return g.view<RenderKindPool>(kRenderKindPools, kind); }
}  // namespace

static void object_drop_render_record(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    if (o.render() != 0) g.call(fn::object_render_record_free, obj);
    o.set_render_kind(kRenderKindNone);
    o.set_release(fn::object_release.vram);
    g.set(var::draw_order_dirty, 1);
}
GAME_ENTRY(8005C9A8, object_drop_render_record)

static GuestAddr matrix_pool_alloc(Guest& g) {
    const u32 n = g.get(var::matrices_used);
    if (n > kMatrixPoolCount - 1) {
        fail(g, kMatrixPoolLine);
        return 0;
    }
    g.set(var::matrices_used, n + 1);
    return kMatrixPool + kMatrixSize * n;
}
GAME_ENTRY(8005D8C0, matrix_pool_alloc)

static void render_kind_frames_reset(Guest& g) {
    for (u32 k = 0; k < kDrawnKinds; ++k) {
        const RenderKindPool e = pool_entry(g, k);
        g.call(core::fn::fill_bytes, e.slot_used(), static_cast<u32>(e.slot_count()), 0u);
    }
}
GAME_ENTRY(8005D91C, render_kind_frames_reset)

// The lowest free slot wins; a kind without a free slot stops the game.
static s32 render_kind_frame_acquire(Guest& g, u8 kind) {
    const RenderKindPool e = pool_entry(g, kind);
    if (e.slot_count() <= 0) {
        fail(g, kFrameSlotLine);
        return -1;
    }
    for (s32 i = 0; i < e.slot_count(); ++i) {
        const GuestAddr used = e.slot_used() + static_cast<u32>(i);
        if (g.read_u8(used) != 0) continue;
        g.write_u8(used, 1);
        return i;
    }
    fail(g, kFrameSlotLine);
    return -1;
}
GAME_ENTRY(8005D96C, render_kind_frame_acquire)

static void render_kind_frame_release_index(Guest& g, u8 kind, s32 index) {
    // The game trusts both: a record whose preparation never ran passes slot
    // -1 and would clear a byte in front of the kind's slots.
    if (kind >= kDrawnKinds) return;
    const RenderKindPool e = pool_entry(g, kind);
    if (index < 0 || index >= e.slot_count()) return;
    g.write_u8(e.slot_used() + static_cast<u32>(index), 0);
}
GAME_ENTRY(8005DA78, render_kind_frame_release_index)

static void render_kind_frame_release(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    const RenderRecord r = g.view<RenderRecord>(o.render());
    g.call(fn::render_kind_frame_release_index, o.render_kind(), r.frame_slot());
    r.set_frame_slot(-1);
}
GAME_ENTRY(8005DAA4, render_kind_frame_release)

static void draw_banks_select(Guest& g, GuestAddr game_state) {
    const core::GameState s = g.view<core::GameState>(game_state);
    for (u32 k = 0; k < kDrawnKinds; ++k) {
        const RenderKindPool e = pool_entry(g, k);
        s.set_kind_draw_pools(k, s.frame_parity() == 0 ? e.bank0_pool() : e.bank1_pool());
    }
}
GAME_ENTRY(8005DAE4, draw_banks_select)

static void draw_banks_flip(Guest& g) {
    const core::GameState s = g.get(core::var::game_state);
    u8 bank = static_cast<u8>(s.frame_parity() + 1);
    if (bank == 2) bank = 0;
    s.set_frame_parity(bank);
    g.call(fn::draw_banks_select, s.addr());
}
GAME_ENTRY(8005DB34, draw_banks_flip)

static void draw_pool_init_polygons(Guest& g, GuestAddr pool) {
    for (u32 i = 0; i < kPolygonRecords; ++i) g.call(gfx::fn::draw_record_init_kind5, pool + kPolygonRecordSize * i, 0u);
}
GAME_ENTRY(8005DB78, draw_pool_init_polygons)

static void draw_pool_init_matrix_records(Guest& g, GuestAddr pool) {
    for (u32 i = 0; i < kMatrixRecords; ++i) {
        const GuestAddr record = pool + kMatrixRecordSize * i;
        const GuestAddr m = g.call(fn::matrix_pool_alloc);
        g.call(gfx::fn::draw_record_init_kind4, record, 0u, m, 0u, 1u);
        g.call(gfx::fn::mtx_identity, g.read_u32(record + kMatrixRecordMatrixOffset));
    }
}
GAME_ENTRY(8005E278, draw_pool_init_matrix_records)

static void draw_pool_init_matrix8_record(Guest& g, GuestAddr pool) {
    const GuestAddr m = g.call(fn::matrix_pool_alloc);
    g.call(gfx::fn::draw_record_init_kind8, pool, m, 0u);
    g.call(gfx::fn::mtx_identity, g.read_u32(pool + kMatrix8RecordMatrixOffset));
}
GAME_ENTRY(8005E820, draw_pool_init_matrix8_record)

static void draw_pool_init_map(Guest& g, GuestAddr pool) { g.write_u32(pool + kMapPoolWordOffset, 0); }
GAME_ENTRY(8005EFE0, draw_pool_init_map)

}  // namespace game::objects
