// The draw side of the object system: depth sort and draw order, the draw
// list with its culling, the render kinds' frame slots, draw banks and pool
// set-up, and work areas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "game/core/boot.h"
#include "game/core/heap.h"
#include "game/core/main_loop.h"
#include "game/engine/visibility.h"
#include "game/gfx/buffers.h"
#include "game/gfx/draw_records.h"
#include "game/gfx/kind8.h"
#include "game/gfx/matrix.h"
#include "manager_fixture.h"

namespace {

using namespace objects_test;
namespace fn = game::objects::fn;
using game::testing::AssertCall;

constexpr GuestAddr kOrderEntries = 0x800D95A8u;

// z values and draw_late bytes of objects in static blocks, entered into the draw order as given.
struct DrawTest : ::testing::Test, ManagerFixture {
    DrawTest() {
        // The real draw order in place of the manager tests' recording stand-in.
        fx.enter(objects::section0_functions());
        fx.call(fn::slot_list_init, manager().draw_order_addr(), kOrderEntries, 150);
    }
    GameObject at_depth(u32 block_index, f32 z, u8 late = 0) {
        const GameObject o = object(block_index, 0x40050000u);
        o.set_world_pos(2, z);
        o.set_draw_late(late);
        return o;
    }
    void sort(const std::vector<GameObject>& objects) {
        for (u32 i = 0; i < objects.size(); ++i) g.write_u32(kOrderEntries + 4 * i, objects[i].addr());
        fx.call(fn::objects_depth_sort, kOrderEntries, static_cast<s32>(objects.size()));
    }
    std::vector<GuestAddr> order(u32 n) {
        std::vector<GuestAddr> out;
        for (u32 i = 0; i < n; ++i) out.push_back(g.read_u32(kOrderEntries + 4 * i));
        return out;
    }
};

// The comparison the sort promises: draw-late last, far before near, low address first.
bool drawn_before(Guest& g, GuestAddr a, GuestAddr b) {
    const GameObject oa = g.view<GameObject>(a), ob = g.view<GameObject>(b);
    const bool la = oa.draw_late() == 1, lb = ob.draw_late() == 1;
    if (la != lb) return lb;
    if (oa.world_pos(2) != ob.world_pos(2)) return oa.world_pos(2) > ob.world_pos(2);
    return a < b;
}

TEST_F(DrawTest, DepthSortCases) {
    const GameObject a = at_depth(0, 10), b = at_depth(1, 30), c = at_depth(2, 20);
    sort({a, b, c});
    EXPECT_EQ(order(3), (std::vector<GuestAddr>{b.addr(), c.addr(), a.addr()}));

    const GameObject late = at_depth(3, 100, 1), near = at_depth(4, 1);
    sort({late, near});
    EXPECT_EQ(order(2), (std::vector<GuestAddr>{near.addr(), late.addr()}));

    const GameObject e1 = at_depth(5, 7), e2 = at_depth(6, 7);
    sort({e2, e1});
    EXPECT_EQ(order(2), (std::vector<GuestAddr>{e1.addr(), e2.addr()}));

    // A NaN depth makes the later entry move forward.
    const GameObject n = at_depth(7, std::numeric_limits<f32>::quiet_NaN()), m = at_depth(8, 5);
    sort({m, n});
    EXPECT_EQ(order(2), (std::vector<GuestAddr>{n.addr(), m.addr()}));
    sort({n, m});
    EXPECT_EQ(order(2), (std::vector<GuestAddr>{m.addr(), n.addr()}));
}

TEST_F(DrawTest, DepthSortAgreesWithStdSort) {
    std::mt19937 rng(60);
    for (int round = 0; round < 30; ++round) {
        const u32 n = 1 + rng() % 150;
        std::vector<GameObject> objects;
        for (u32 i = 0; i < n; ++i) {
            // Blocks of their own beyond the 100 static ones.
            const GameObject o = g.view<GameObject>(0x80300000u + GameObject::kSize * i);
            o.set_world_pos(2, static_cast<f32>(rng() % 20));
            o.set_draw_late(static_cast<u8>(rng() % 3));
            objects.push_back(o);
        }
        std::shuffle(objects.begin(), objects.end(), rng);
        sort(objects);
        std::vector<GuestAddr> expected;
        for (const GameObject& o : objects) expected.push_back(o.addr());
        std::sort(expected.begin(), expected.end(), [&](GuestAddr x, GuestAddr y) { return drawn_before(g, x, y); });
        ASSERT_EQ(order(static_cast<u32>(objects.size())), expected) << "round " << round;
    }
}

TEST_F(DrawTest, RebuildFlattensActiveTreesInPreOrderOnlyWhenDirty) {
    const GameObject parent = at_depth(0, 1), child = at_depth(1, 50), other = at_depth(2, 20);
    activate(parent);
    activate(other);
    add_child(parent, child);
    g.set(var::draw_order_dirty, 1);
    fx.call(fn::draw_order_rebuild, kManager);
    EXPECT_EQ(manager().draw_order().count(), 3);
    // A child is sorted by its own depth.
    EXPECT_EQ(order(3), (std::vector<GuestAddr>{child.addr(), other.addr(), parent.addr()}));
    EXPECT_EQ(g.get(var::draw_order_dirty), 0);
    // Moving in depth without a list change keeps the order.
    parent.set_world_pos(2, 100);
    fx.call(fn::draw_order_rebuild, kManager);
    EXPECT_EQ(order(3), (std::vector<GuestAddr>{child.addr(), other.addr(), parent.addr()}));
}

TEST_F(DrawTest, FlatteningStopsStoringAtTheDrawOrdersRoom) {
    // 100 objects with two children each would give 300 entries.
    const GuestAddr children = 0x80300000u;
    for (u32 i = 0; i < 100; ++i) {
        const GameObject o = at_depth(i, 1);
        g.write_u32(0x80200000u + 4 * i, o.addr());
        o.set_child_count(2);
        o.set_children(0, children + 0x600 * i);
        o.set_children(1, children + 0x600 * i + 0x300);
    }
    g.write_u32(kOrderEntries + 4 * 150, 0xDEADBEEF);
    fx.call(fn::objects_flatten_into, manager().draw_order_addr(), 0x80200000u, s16{100});
    EXPECT_EQ(manager().draw_order().count(), 150);
    EXPECT_EQ(g.read_u32(kOrderEntries + 4 * 150), 0xDEADBEEFu);
    EXPECT_EQ(g.read_u32(kOrderEntries + 4 * 149), children + 0x600 * 49 + 0x300);
}

struct DrawListTest : DrawTest {
    GuestAddr draw_fn(u8 kind) { return 0x80410000u + 0x10 * kind; }
    std::vector<GuestAddr> drawn;
    game::testing::Fake<u32(s32, s32, s32, s32)>& visible = fx.fake(engine::fn::screen_rect_visible).returns(1u);
    DrawListTest() {
        for (u8 k = 0; k < 8; ++k) {
            g.write_u32(kDrawFunctions + 4 * k, draw_fn(k));
            g.write_u8(kRecordKinds + k, static_cast<u8>(3 + k));
            fx.fake_raw(draw_fn(k), [this, k](Guest& guest) {
                const GuestAddr obj = static_cast<u32>(guest.ctx->r[kestro::kA0]);
                drawn.push_back(obj);
                kestro::set_reg_u32(*guest.ctx, kestro::kV0, 0x80500000u + 0x100 * k);
            });
        }
    }
    GameObject drawable(u32 i, u32 id, u8 kind) {
        const GameObject o = object(i, id);
        o.set_render_kind(kind);
        o.set_render(kind == kRenderKindNone ? 0 : o.addr() + kInlineRenderOffset);
        return o;
    }
    void build(const std::vector<GameObject>& objects) {
        for (u32 i = 0; i < objects.size(); ++i) g.write_u32(kOrderEntries + 4 * i, objects[i].addr());
        manager().draw_order().set_count(static_cast<s16>(objects.size()));
        fx.call(fn::objects_build_draw_list, manager().draw_order_addr());
    }
    gfx::DrawListEntry entry(u32 i) { return g.view<gfx::DrawListEntry>(core::kDrawBuffer, i); }
};

TEST_F(DrawListTest, AnEmptyOrderGivesNoEntries) {
    build({});
    EXPECT_EQ(g.get(gfx::var::draw_list), 0x800FAB28u);
    EXPECT_EQ(g.get(gfx::var::draw_list_count), 0);
}

TEST_F(DrawListTest, EntriesKeepTheDrawOrderAndOnlyOrdinaryTypesAreCulled) {
    const GameObject a = drawable(0, 0x40050000u, 2);  // on screen
    const GameObject b = drawable(1, 0x40060000u, 0);  // off screen: culled
    const GameObject c = drawable(2, 0x80070000u, 4);  // fixed place: never culled
    const GameObject d = drawable(3, 0x40080000u, 7);  // no render record: draw function 7
    a.set_screen_x(10);
    a.set_screen_y(20);
    g.view<RenderRecord>(a.render()).set_reach_x(30);
    g.view<RenderRecord>(a.render()).set_reach_y(-40);
    g.view<RenderRecord>(b.render()).set_culled(0);
    g.view<RenderRecord>(c.render()).set_culled(1);
    visible.will([&](Guest&, s32 x, s32, s32, s32) -> u32 { return x == 10 ? 1 : 0; });
    b.set_screen_x(-500);
    build({a, b, c, d});
    EXPECT_EQ(g.get(gfx::var::draw_list_count), 4);
    EXPECT_EQ(std::make_tuple(entry(0).kind(), entry(0).record()), std::make_tuple(u8{5}, 0x80500200u));
    EXPECT_EQ(std::make_tuple(entry(1).kind(), entry(1).record()), std::make_tuple(u8{0}, 0u));
    EXPECT_EQ(std::make_tuple(entry(2).kind(), entry(2).record()), std::make_tuple(u8{7}, 0x80500400u));
    EXPECT_EQ(std::make_tuple(entry(3).kind(), entry(3).record()), std::make_tuple(u8{10}, 0x80500700u));
    EXPECT_EQ(g.view<RenderRecord>(b.render()).culled(), 1);
    EXPECT_EQ(g.view<RenderRecord>(c.render()).culled(), 0);
    EXPECT_EQ(drawn, (std::vector<GuestAddr>{a.addr(), c.addr(), d.addr()}));
    ASSERT_EQ(visible.call_count(), 2u);
    EXPECT_EQ(visible.calls()[0], std::make_tuple(10, 20, 30, -40));
}

TEST_F(DrawListTest, ABlockWithoutMagicStops) {
    const GameObject a = drawable(0, 0x40050000u, 2);
    a.set_magic(0);
    build({a});
    EXPECT_EQ(fx.take_asserts(), (std::vector<AssertCall>{{kObjectsAssertFile, kBuildMagicLine}}));
    EXPECT_EQ(entry(0).record(), 0u);
}

// The render kinds' pools: slot counts, slot bytes and two banks per kind.
struct FrameSlotTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    static constexpr GuestAddr kSlots = 0x80300000u;
    FrameSlotTest() {
        fx.enter(core::section0_functions());
        fx.enter(objects::section0_functions());
        for (u32 k = 0; k < kDrawnKinds; ++k) {
            const RenderKindPool e = g.view<RenderKindPool>(kRenderKindPools, k);
            e.set_slot_count(static_cast<s32>(4 + k));
            e.set_slot_used(kSlots + 0x10 * k);
            e.set_bank0_pool(0x80310000u + 0x10000 * k);
            e.set_bank1_pool(0x80318000u + 0x10000 * k);
        }
    }
    RenderKindPool pool(u32 k) { return g.view<RenderKindPool>(kRenderKindPools, k); }
};

TEST_F(FrameSlotTest, TheLowestFreeSlotIsTakenAndABadReleaseChangesNothing) {
    g.write_u8(kSlots + 0x20 + 0, 1);
    g.write_u8(kSlots + 0x20 + 2, 1);
    EXPECT_EQ(fx.call(fn::render_kind_frame_acquire, u8{2}), 1);
    EXPECT_EQ(fx.call(fn::render_kind_frame_acquire, u8{2}), 3);
    EXPECT_EQ(g.read_u8(kSlots + 0x21), 1);
    const std::vector<u8> before = fx.bytes(kSlots, 0x80);
    fx.call(fn::render_kind_frame_release_index, u8{2}, -1);
    fx.call(fn::render_kind_frame_release_index, u8{2}, 6);
    fx.call(fn::render_kind_frame_release_index, u8{7}, 0);
    EXPECT_EQ(fx.bytes(kSlots, 0x80), before);
    fx.call(fn::render_kind_frame_release_index, u8{2}, 2);
    EXPECT_EQ(g.read_u8(kSlots + 0x22), 0);
    // Every slot of kind 0 taken: the next request stops the game.
    for (s32 i = 0; i < 4; ++i) EXPECT_EQ(fx.call(fn::render_kind_frame_acquire, u8{0}), i);
    fx.call(fn::render_kind_frame_acquire, u8{0});
    EXPECT_EQ(fx.take_asserts(), (std::vector<AssertCall>{{kObjectsAssertFile, kFrameSlotLine}}));
    fx.call(fn::render_kind_frames_reset);
    EXPECT_EQ(fx.bytes(kSlots, 0x80), std::vector<u8>(0x80, 0));
}

TEST_F(FrameSlotTest, TwoFlipsBringThePoolsBack) {
    const core::GameState s = g.get(core::var::game_state);
    fx.call(fn::draw_pools_clear_and_select, s.addr());
    for (u32 k = 0; k < kDrawnKinds; ++k) EXPECT_EQ(s.kind_draw_pools(k), pool(k).bank0_pool());
    fx.call(fn::draw_banks_flip);
    EXPECT_EQ(s.frame_parity(), 1);
    for (u32 k = 0; k < kDrawnKinds; ++k) EXPECT_EQ(s.kind_draw_pools(k), pool(k).bank1_pool());
    fx.call(fn::draw_banks_flip);
    EXPECT_EQ(s.frame_parity(), 0);
    for (u32 k = 0; k < kDrawnKinds; ++k) EXPECT_EQ(s.kind_draw_pools(k), pool(k).bank0_pool());
}

TEST_F(FrameSlotTest, ThePoolSetUpTakesTheWholeMatrixPoolAndNoMore) {
    auto& kind5 = fx.fake(gfx::fn::draw_record_init_kind5);
    auto& kind4 =
        fx.fake(gfx::fn::draw_record_init_kind4).will([](Guest& guest, GuestAddr record, GuestAddr, GuestAddr m, u32, u32) {
            guest.write_u32(record + 0x10, m);
        });
    auto& kind8 = fx.fake(gfx::fn::draw_record_init_kind8).will([](Guest& guest, GuestAddr record, GuestAddr m, GuestAddr) {
        guest.write_u32(record + 0x18, m);
    });
    auto& identity = fx.fake(gfx::fn::mtx_identity);
    g.write_u32(pool(5).bank0_pool() + kMapPoolWordOffset, 7);
    fx.call(fn::draw_pools_init, core::var::game_state.addr);
    EXPECT_EQ(g.get(var::draw_order_dirty), 1);
    EXPECT_EQ(kind5.call_count(), 600u);
    EXPECT_EQ(kind5.calls()[299], std::make_tuple(pool(0).bank0_pool() + 56 * 299, 0u));
    EXPECT_EQ(kind4.call_count(), 150u);
    EXPECT_EQ(kind4.calls()[1], std::make_tuple(pool(1).bank0_pool() + 36, 0u, kMatrixPool + 64, 0u, 1u));
    EXPECT_EQ(kind8.call_count(), 2u);
    EXPECT_EQ(kind8.calls()[1], std::make_tuple(pool(3).bank1_pool(), kMatrixPool + 64 * 151, 0u));
    EXPECT_EQ(identity.call_count(), 152u);
    EXPECT_EQ(std::get<0>(identity.calls()[151]), kMatrixPool + 64 * 151);
    EXPECT_EQ(g.read_u32(pool(5).bank0_pool() + kMapPoolWordOffset), 0u);
    EXPECT_EQ(g.get(var::matrices_used), 152u);
    EXPECT_EQ(fx.call(fn::matrix_pool_alloc), 0u);
    EXPECT_EQ(fx.take_asserts(), (std::vector<AssertCall>{{kObjectsAssertFile, kMatrixPoolLine}}));
}

struct WorkAreaTest : ::testing::Test, ManagerFixture {
    WorkAreaTest() { fx.call(core::fn::heap_init); }
};

TEST_F(WorkAreaTest, SmallAreasAreInlineAndLargeOnesComeFromTheHeap) {
    const GameObject a = object(0, 0x40050000u), b = object(1, 0x40050000u);
    for (u32 i = 0; i < 48; ++i) g.write_u8(a.addr() + kInlineWorkOffset + i, 0xEE);
    EXPECT_EQ(fx.call(fn::object_alloc_work_area, a.addr(), 48u), a.addr() + kInlineWorkOffset);
    EXPECT_EQ(a.work(), a.addr() + kInlineWorkOffset);
    EXPECT_EQ(a.work_inline(), 1);
    EXPECT_EQ(fx.bytes(a.addr() + kInlineWorkOffset, 48), std::vector<u8>(48, 0));
    const GuestAddr heap = fx.call(fn::object_alloc_work_area, b.addr(), 49u);
    EXPECT_NE(heap, 0u);
    EXPECT_EQ(b.work(), 0u);
    EXPECT_EQ(b.work_inline(), 0);
    // A second allocation while one is held.
    fx.call(fn::object_alloc_work_area, a.addr(), 8u);
    EXPECT_EQ(fx.take_asserts(), (std::vector<AssertCall>{{kObjectsAssertFile, kAllocWorkTwiceLine}}));

    // Freeing calls the release callback first, then frees a heap area.
    b.set_work(heap);
    const GuestAddr release = 0x80420000u;
    b.set_work_release(release);
    const u32 used = fx.call(core::fn::heap_used_bytes);
    std::vector<u32> seen;
    fx.fake_raw(release, [&](Guest& guest) {
        seen.push_back(static_cast<u32>(guest.ctx->r[kestro::kA0]));
        seen.push_back(guest.call(core::fn::heap_used_bytes));
    });
    fx.call(fn::object_free_work_area, b.addr());
    EXPECT_EQ(seen, (std::vector<u32>{heap, used}));
    const u32 used_after = fx.call(core::fn::heap_used_bytes);
    EXPECT_LT(used_after, used);
    EXPECT_EQ(b.work(), 0u);
    EXPECT_EQ(b.work_release(), release);
    // An inline area goes without the heap.
    fx.call(fn::object_free_work_area, a.addr());
    EXPECT_EQ(a.work(), 0u);
    EXPECT_EQ(fx.call(core::fn::heap_used_bytes), used_after);
}

}  // namespace
