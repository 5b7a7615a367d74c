// Creating and releasing objects with the real heap and types registered
// through the real registry, and their render records. The render data
// loader, the collision bodies, the frame textures and strip images, the
// screen position, hierarchy and tracking routines are stand-ins at their vrams.
#include <gtest/gtest.h>

#include <bit>

#include "game/core/heap.h"
#include "game/core/stages.h"
#include "game/engine/collision_bodies.h"
#include "game/engine/frame_textures.h"
#include "game/engine/functions.h"
#include "game/engine/view.h"
#include "game/gfx/strips.h"
#include "game/objects/frame_queries.h"
#include "game/objects/tracking.h"
#include "game/testing/test_rom.h"
#include "manager_fixture.h"

namespace {

using namespace objects_test;
namespace fn = game::objects::fn;
using game::testing::AssertCall;
using game::testing::TestRom;

constexpr GuestAddr kStage = 0x80190000u;
constexpr GuestAddr kEntryRecord = 0x80191000u;  // every type's entry: in the main segment
constexpr GuestAddr kMainEntry = 0x80400100u;
constexpr GuestAddr kHandler = 0x80400200u;
constexpr GuestAddr kShared = 0x80192000u;  // the types' shared frame texture
constexpr GuestAddr kSharedStrips = 0x80192100u;
constexpr u32 kStripBytes = 96, kStripHeader = 24;
constexpr GuestAddr kSlotBytes = 0x80193000u;
constexpr f32 kMarker = -12345.0f;
constexpr u32 kAnimDefault = 77;

struct Type {
    u16 id;
    u8 kind = 2;
    u8 update_level = 3;
    u8 group = 5;
    f32 default_z = 9.0f;
    s16 reach_x = 0, reach_y = 0;
    u8 wants_body = 0;
    u32 block_a = 0;  // payload size of an extra block
};

u32 f_bits(f32 v) { return std::bit_cast<u32>(v); }

struct CreationTest : ::testing::Test, ManagerFixture {
    bool entered = [this] {
        fx.enter(engine::section0_functions());
        fx.enter(objects::section0_functions());  // the real release and draw order
        // ... but the collision lists' enable and disable are only watched.
        record(fn::object_collision_enable.vram, "collision_enable");
        record(fn::object_collision_disable.vram, "collision_disable");
        return true;
    }();
    TestRom rom{fx};
    u32 table_entries = 0;
    bool body_fails = false;
    std::vector<std::string> calls;

    CreationTest() {
        fx.call(core::fn::heap_init);
        fx.call(engine::fn::overlay_manager_init);
        fx.call(engine::fn::type_registry_init, 0x800F84D4u);
        const ObjectManager m = manager();
        fx.call(fn::slot_list_init, m.blocks_addr(), 0x800D8158u, 100);
        m.blocks().set_counter_ptr(var::blocks_in_use.addr);
        for (u32 i = 0; i < kStaticBlockCount; ++i) {
            g.view<GameObject>(block(i)).set_block_state(kBlockFree);
            fx.call(fn::slot_list_set, m.blocks_addr(), static_cast<s16>(i), block(i));
        }
        g.set(kDefaultDepthMarker, kMarker);
        g.set(kClearedWorldZ, 4.5f);
        g.set(engine::var::stage_record, kStage);
        const core::StageRecord stage = g.view<core::StageRecord>(kStage);
        stage.set_object_scale_x(2.0f);
        stage.set_object_scale_y(0.5f);
        // Registration: entry loaders, the main-segment entry, render data and texture set-up.
        g.write_u32(engine::kTypeEntryLoaders + 4, engine::fn::type_entry_loader.vram);
        g.write_u8(kEntryRecord + 4, 0);
        g.write_u32(kEntryRecord + 8, kMainEntry);
        fx.fake_raw(kMainEntry, [](Guest& guest) { kestro::set_reg_u32(*guest.ctx, kestro::kV0, kHandler); });
        fx.fake(fn::render_data_load).will([](Guest& guest, GuestAddr rd, u16) -> u32 {
            const RenderData r = guest.view<RenderData>(rd);
            r.set_kind(1);
            r.set_entry(kEntryRecord);
            r.set_texture(kShared);
            r.set_palette(kAnimDefault);
            return 1;
        });
        fx.fake(fn::texture_setup_by_format).returns(1u);
        g.write_u32(kShared + 0x18, kSharedStrips);
        for (u32 i = 0; i < kStripBytes; ++i) g.write_u8(kSharedStrips + i, static_cast<u8>(i + 1));
        // Render kinds: inline records, plain or texture initialisers, eight slots each.
        for (u32 k = 0; k < 7; ++k) {
            g.write_u32(kRenderRecordAllocators + 4 * k, fn::render_record_alloc_inline.vram);
            g.write_u32(kRenderKindInitialisers + 4 * k,
                        k <= 1 ? fn::render_kind_init_texture.vram : fn::render_kind_init_plain.vram);
            const RenderKindPool e = g.view<RenderKindPool>(kRenderKindPools, k);
            e.set_slot_count(8);
            e.set_slot_used(kSlotBytes + 8 * k);
        }
        // Stand-ins of what later work builds.
        fx.fake(fn::object_get_base_extent).will([](Guest&, GuestAddr, u32 axis) -> s16 { return axis ? 40 : 24; });
        fx.fake(fn::object_screen_position_init);
        fx.fake(fn::object_hierarchy_reset).will([](Guest& guest, GuestAddr obj) {
            const GameObject o = guest.view<GameObject>(obj);
            o.set_parent(0);
            o.set_child_count(0);
        });
        fx.fake(fn::object_detach_child).will([this](Guest& guest, GuestAddr obj) {
            calls.push_back("detach " + game::testing::hex(obj));
            const GameObject o = guest.view<GameObject>(obj), p = guest.view<GameObject>(o.parent());
            p.set_children(static_cast<u32>(o.list_index()), 0);
            p.set_child_count(static_cast<s16>(p.child_count() - 1));
            o.set_parent(0);
            o.set_list_index(static_cast<s16>(kNoIndex));
        });
        // The real collision body, whose heap block can be refused.
        fx.fake(engine::fn::collision_body_alloc).will([this](Guest& guest) -> GuestAddr {
            return body_fails ? 0 : guest.call(core::fn::heap_alloc_low, engine::CollisionBody::kSize);
        });
        fx.fake(engine::fn::frame_texture_alloc).will([](Guest& guest) -> GuestAddr {
            const GuestAddr t = guest.call(core::fn::heap_alloc_high, 32u);
            for (u32 i = 0; i < 32; i += 4) guest.write_u32(t + i, 0);
            return t;
        });
        fx.fake(engine::fn::frame_texture_copy).will([](Guest& guest, GuestAddr dst, GuestAddr src) {
            for (u32 i = 0; i < 32; i += 4) guest.write_u32(dst + i, guest.read_u32(src + i));
        });
        fx.fake(engine::fn::frame_texture_free).will([this](Guest& guest, GuestAddr t) {
            calls.push_back("texture_free");
            guest.call(core::fn::heap_free, t);
        });
        fx.fake(engine::fn::frame_texels_alloc).will([](Guest& guest, u32 a, u32 b) -> GuestAddr {
            return guest.call(core::fn::heap_alloc_high, a + b);
        });
        fx.fake(engine::fn::frame_texels_free).will([](Guest& guest, GuestAddr b) { guest.call(core::fn::heap_free, b); });
        fx.fake(gfx::fn::strip_image_sizes).will([](Guest& guest, GuestAddr, GuestAddr s, GuestAddr h) {
            guest.write_u32(s, kStripBytes);
            guest.write_u32(h, kStripHeader);
        });
        fx.fake(gfx::fn::strip_image_attach);
        fx.fake(fn::object_write_tracking_ids);
        // Each release callback of the object and its descendants, children first.
        fx.fake(fn::object_release_tree).will([this](Guest& guest, GuestAddr obj) { release_tree(guest, obj); });
    }

    void release_tree(Guest& guest, GuestAddr obj) {
        const GameObject o = guest.view<GameObject>(obj);
        for (u32 i = 0; i < 20; ++i)
            if (o.children(i) > 1) release_tree(guest, o.children(i));
        calls.push_back("release " + game::testing::hex(obj));
        guest.call_address<void(GuestAddr)>(o.release(), obj);
    }

    // Plants the types and registers them as a scene's.
    void register_types(const std::vector<Type>& types) {
        u32 extra = TestRom::base + 0x6000;
        for (u32 i = 0; i < types.size(); ++i) {
            const Type& t = types[i];
            const engine::ObjectTypeEntry e = g.view<engine::ObjectTypeEntry>(engine::kObjectTypeTable, table_entries++);
            const u32 d = TestRom::base + 0x1000 + 0x40 * i;
            e.set_id(t.id);
            e.set_render_data_rom(TestRom::base + 0x4000);
            e.set_descriptor_rom(d);
            rom.put_u8(d + 0x00, t.kind);
            rom.put_u8(d + 0x01, t.update_level);
            rom.put_u8(d + 0x02, t.group);
            rom.put_u32(d + 0x04, f_bits(t.default_z));
            for (u32 a = 0; a < 3; ++a) {
                rom.put_u32(d + 0x08 + 4 * a, f_bits(10.0f * static_cast<f32>(a + 1)));
                rom.put_u32(d + 0x14 + 4 * a, f_bits(1.5f + static_cast<f32>(a)));
            }
            rom.put_u8(d + 0x20, 2);
            for (u32 c = 0; c < 8; ++c) rom.put_u8(d + 0x21 + c, static_cast<u8>(0x30 + c));
            rom.put_u16(d + 0x2A, static_cast<u16>(t.reach_x));
            rom.put_u16(d + 0x2C, static_cast<u16>(t.reach_y));
            rom.put_u8(d + 0x2E, t.wants_body);
            rom.put_u32(d + 0x30, t.block_a ? extra : 0);
            if (t.block_a) {
                rom.put_u32(extra, t.block_a);
                extra += 8 + t.block_a + 8;
            }
            g.write_u16(0x801A0000u + 16 * i, t.id);
        }
        g.write_u32(kStage + 4 + 0x5C, 0x80190F00u);
        g.write_u32(0x80190F00u, 0x80190F10u);
        g.write_u16(0x80190F10u, static_cast<u16>(types.size()));
        g.write_u32(0x80190F14u, 0x801A0000u);
        g.write_u16(kStage + 0x64, 0xFFFF);
        fx.call(engine::fn::object_types_register, 0x800F84D4u, kStage, 0x80195000u);
    }

    GuestAddr create(u32 id, f32 x = 1.0f, f32 y = 2.0f, f32 z = 3.0f) {
        return fx.call(fn::object_create, id, f_bits(x), f_bits(y), f_bits(z));
    }
    s16 in_use() { return g.get(var::blocks_in_use); }
    u32 heap_used() { return fx.call(core::fn::heap_used_bytes); }
};

TEST_F(CreationTest, AnObjectGetsItsCreationValues) {
    register_types({{.id = 0x4005}});
    const GuestAddr obj = create(0x40050000u | 600, 1.0f, 2.0f, kMarker);
    ASSERT_EQ(obj, block(0));
    const GameObject o = g.view<GameObject>(obj);
    EXPECT_EQ(o.magic(), kObjectMagic);
    EXPECT_EQ(o.id(), 0x40050000u | 5u << 10 | 600u);
    EXPECT_EQ(o.update_level(), 3);
    EXPECT_EQ(o.render_kind(), 2);
    EXPECT_EQ(o.status(), 0);
    EXPECT_EQ(o.list_state(), kUnlisted);
    EXPECT_EQ(o.list_index(), kNoIndex);
    EXPECT_EQ(o.link_mode(), 1);
    EXPECT_EQ(o.init_mark(), 1);
    EXPECT_EQ(o.block_state(), kBlockInUse);
    EXPECT_EQ(o.pool_slot(), 0);
    // The default depth for the marker z, in both positions.
    EXPECT_EQ((std::vector<f32>{o.pos(0), o.pos(1), o.pos(2)}), (std::vector<f32>{1.0f, 2.0f, 9.0f}));
    EXPECT_EQ((std::vector<f32>{o.world_pos(0), o.world_pos(1), o.world_pos(2)}), (std::vector<f32>{1.0f, 2.0f, 9.0f}));
    EXPECT_EQ((std::vector<f32>{o.rot(0), o.rot(1), o.rot(2), o.world_rot(2)}),
              (std::vector<f32>{10.0f, 20.0f, 30.0f, 30.0f}));
    // The stage's scale on x and y.
    for (u32 copy = 0; copy < 3; ++copy) {
        const auto v = [&](u32 a) { return copy == 0 ? o.scale(a) : copy == 1 ? o.base_scale(a) : o.world_scale(a); };
        EXPECT_EQ((std::vector<f32>{v(0), v(1), v(2)}), (std::vector<f32>{3.0f, 1.25f, 3.5f})) << copy;
    }
    EXPECT_EQ(o.base_width(), 24);
    EXPECT_EQ(o.base_height(), 40);
    EXPECT_EQ(o.reach_x(), 96);
    EXPECT_EQ(o.reach_y(), 96);
    EXPECT_EQ(o.pause_check(), kDefaultPauseCheck);
    EXPECT_EQ(o.update(), kHandler);
    EXPECT_EQ(o.offscreen_callback(), kDefaultOffscreenCallback);
    EXPECT_EQ(o.release(), fn::object_release.vram);
    EXPECT_EQ(o.world_pos(2), 9.0f);
    EXPECT_EQ(g.get(var::draw_order_dirty), 1);
    EXPECT_EQ(in_use(), 1);
    // A plain render record, inline and prepared.
    ASSERT_EQ(o.render(), obj + kInlineRenderOffset);
    const RenderRecord r = g.view<RenderRecord>(o.render());
    EXPECT_EQ(r.frame_slot(), 0);
    EXPECT_EQ(r.flags(), 0x11);
    EXPECT_EQ(r.anim(), kAnimDefault);
    EXPECT_EQ(r.texture_format(), 2);
    EXPECT_EQ(fx.bytes(r.colours_addr(0), 8), (std::vector<u8>{0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37}));
    EXPECT_EQ(r.reach_x(), 96);
    EXPECT_EQ(g.read_u8(r.texture_addr()), kPlainTextureMark);
    EXPECT_EQ(g.read_u8(kSlotBytes + 16), 1);
}

TEST_F(CreationTest, ReachesScalesAndDefaultsFollowTheType) {
    register_types({{.id = 0x4006, .reach_x = 10},
                    {.id = 0x4007, .reach_x = 0x7FFF, .reach_y = 3},
                    {.id = 0x40C3},
                    {.id = 0x4008, .kind = 5},
                    {.id = 0x4001},
                    {.id = 0x8009, .group = 9}});
    const GameObject a = g.view<GameObject>(create(0x40060000u));
    EXPECT_EQ(std::make_tuple(a.reach_x(), a.reach_y()), std::make_tuple(s16{15}, s16{0}));
    const GameObject b = g.view<GameObject>(create(0x40070000u));
    EXPECT_EQ(std::make_tuple(b.reach_x(), b.reach_y()), std::make_tuple(s16{0x7FFF}, s16{0x7FFF}));
    const GameObject unscaled = g.view<GameObject>(create(0x40C30000u));
    EXPECT_EQ(unscaled.scale(0), 1.5f);
    EXPECT_EQ(unscaled.world_scale(1), 2.5f);
    const GameObject map = g.view<GameObject>(create(0x40080000u));
    EXPECT_EQ(map.base_scale(0), 1.5f);
    const GameObject player = g.view<GameObject>(create(0x40010000u));
    EXPECT_EQ(player.offscreen_callback(), 0u);
    EXPECT_EQ(manager().player(), player.addr());
    // Outside the ordinary types: the group byte is the descriptor's, the update level 2.
    const GameObject fixed = g.view<GameObject>(create(0x800903FFu));
    EXPECT_EQ(fixed.id(), 0x800909FFu);
    EXPECT_EQ(fixed.update_level(), 2);
    EXPECT_EQ(fixed.offscreen_callback(), 0u);
    // A stage whose off-screen pass needs no default callback.
    g.view<core::StageRecord>(kStage).set_offscreen_pass(kOffscreenPassWithoutDefault);
    EXPECT_EQ(g.view<GameObject>(create(0x40060000u)).offscreen_callback(), 0u);
    EXPECT_EQ(in_use(), 7);
    // A type id of 0xFFFF creates nothing, and leaves the type in a0.
    EXPECT_EQ(fx.call(fn::object_type_is_valid, 0xFFFF0001u), 0u);
    EXPECT_EQ(static_cast<u32>(fx.ctx().r[kestro::kA0]), 0xFFFFu);
    EXPECT_EQ(create(0xFFFF0000u), 0u);
    EXPECT_EQ(in_use(), 7);
}

TEST_F(CreationTest, AllBlocksInUseRefuseTheNextCreation) {
    register_types({{.id = 0x4005, .kind = 7}});
    for (u32 i = 0; i < 100; ++i) ASSERT_EQ(create(0x40050000u), block(i));
    EXPECT_EQ(in_use(), 100);
    EXPECT_EQ(create(0x40050000u), 0u);
    EXPECT_EQ(in_use(), 100);
}

TEST_F(CreationTest, AFailedBodyOrRenderRecordReleasesTheBlock) {
    register_types({{.id = 0x4005, .wants_body = 1}, {.id = 0x4006}});
    const u32 used = heap_used();
    body_fails = true;
    EXPECT_EQ(create(0x40050000u), 0u);
    EXPECT_EQ(g.view<GameObject>(block(0)).block_state(), kBlockFree);
    EXPECT_EQ(in_use(), 0);
    body_fails = false;
    const GuestAddr with_body = create(0x40050000u);
    ASSERT_EQ(with_body, block(0));
    EXPECT_GT(heap_used(), used);

    g.write_u32(kRenderRecordAllocators + 8, 0x80420000u);
    fx.fake_raw(0x80420000u, [](Guest& guest) { kestro::set_reg_u32(*guest.ctx, kestro::kV0, 0); });
    EXPECT_EQ(create(0x40060000u), 0u);
    EXPECT_EQ(fx.take_asserts(), (std::vector<AssertCall>{{kObjectsAssertFile, kNoRenderRecordLine}}));
    EXPECT_EQ(g.view<GameObject>(block(1)).block_state(), kBlockFree);
    EXPECT_EQ(in_use(), 1);
    // Releasing the object with a body gives its heap back.
    fx.call(fn::object_release, with_body);
    EXPECT_EQ(heap_used(), used);
    EXPECT_EQ(in_use(), 0);
}

TEST_F(CreationTest, AParentAndTwoChildrenGoTogetherOnTheThirdPass) {
    register_types({{.id = 0x4005}});
    const GameObject parent = g.view<GameObject>(create(0x40050000u));
    const GameObject c1 = g.view<GameObject>(create(0x40050001u));
    const GameObject c2 = g.view<GameObject>(create(0x40050002u));
    activate(parent);
    add_child(parent, c1);
    add_child(parent, c2);
    log.clear();
    fx.call(fn::object_destroy_tree, parent.addr());
    // Children first; the parent leaves the active list (which disables its
    // collisions too) and then is queued.
    const std::string p = "collision_disable(" + game::testing::hex(parent.addr()) + ")";
    EXPECT_EQ(log, (std::vector<std::string>{"collision_disable(" + game::testing::hex(c1.addr()) + ")",
                                             "collision_disable(" + game::testing::hex(c2.addr()) + ")", p, p}));
    EXPECT_EQ(manager().doomed().count(), 3);
    for (const GameObject& o : {parent, c1, c2}) {
        EXPECT_EQ(o.list_state(), kPendingDelete);
        EXPECT_EQ(o.status(), kStatusDoomed);
        EXPECT_EQ(o.delete_countdown(), kDeleteCountdown);
    }
    calls.clear();
    for (int pass = 0; pass < 2; ++pass) fx.call(fn::delete_countdown_pass, kManager);
    EXPECT_EQ(in_use(), 3);
    fx.call(fn::delete_countdown_pass, kManager);
    EXPECT_EQ(in_use(), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"release " + game::testing::hex(c1.addr()),
                                               "release " + game::testing::hex(c2.addr()),
                                               "release " + game::testing::hex(parent.addr())}));
}

TEST_F(CreationTest, AFrozenObjectStays) {
    register_types({{.id = 0x4005}});
    const GameObject o = g.view<GameObject>(create(0x40050000u));
    activate(o);
    o.set_frozen(1);
    g.set(var::draw_order_dirty, 0);
    EXPECT_EQ(fx.call(fn::object_queue_destroy, o.addr()), 0u);
    EXPECT_EQ(o.list_state(), kActive);
    fx.call(fn::object_release, o.addr());
    EXPECT_EQ(o.block_state(), kBlockInUse);
    EXPECT_EQ(g.get(var::draw_order_dirty), 0);
    EXPECT_EQ(in_use(), 1);
}

TEST_F(CreationTest, FreeingReleasesAtOnceOnlyAtListIndexZero) {
    register_types({{.id = 0x4005}});
    const GameObject a = g.view<GameObject>(create(0x40050000u));
    const GameObject b = g.view<GameObject>(create(0x40050000u));
    b.set_list_index(0);
    EXPECT_EQ(fx.call(fn::object_free, a.addr()), 1u);
    EXPECT_EQ(a.list_state(), kPendingDelete);
    EXPECT_EQ(fx.call(fn::object_free, b.addr()), 1u);
    EXPECT_EQ(b.block_state(), kBlockFree);
    EXPECT_EQ(in_use(), 1);
    fx.call(fn::object_free, 0u);
    a.set_magic(0);
    fx.call(fn::object_queue_destroy, a.addr());
    EXPECT_EQ(fx.take_asserts(),
              (std::vector<AssertCall>{{kObjectsAssertFile, kFreeNullLine}, {kObjectsAssertFile, kDestroyMagicLine}}));
}

TEST_F(CreationTest, RenderRecordEdgeCases) {
    register_types({{.id = 0x4005, .kind = 0}});
    const GameObject o = g.view<GameObject>(create(0x40050000u));
    const RenderRecord r = g.view<RenderRecord>(o.render());
    EXPECT_EQ(r.texture(), kShared);
    // Setting the current animation again keeps anim_changed; another one sets it.
    r.set_anim_changed(0);
    fx.call(fn::object_set_animation, o.addr(), kAnimDefault);
    EXPECT_EQ(r.anim_changed(), 0);
    fx.call(fn::object_set_animation, o.addr(), 5u);
    EXPECT_EQ(std::make_tuple(r.anim(), r.anim_changed()), std::make_tuple(5u, u8{1}));
    fx.call(fn::object_reset_animation, o.addr());
    EXPECT_EQ(std::make_tuple(r.anim(), r.anim_changed()), std::make_tuple(kAnimDefault, u8{0}));
    // Kind 0 to 2 marks the texture word; back to 0 passes its check.
    fx.call(fn::object_set_render_kind, o.addr(), u8{2});
    EXPECT_EQ(g.read_u8(r.texture_addr()), kPlainTextureMark);
    EXPECT_EQ(g.read_u8(kSlotBytes + 0), 0);
    EXPECT_EQ(g.read_u8(kSlotBytes + 16), 1);
    fx.call(fn::object_set_render_kind, o.addr(), u8{0});
    EXPECT_EQ(g.read_u8(kSlotBytes + 16), 0);
    EXPECT_EQ(g.read_u8(kSlotBytes + 0), 1);
    EXPECT_TRUE(fx.take_asserts().empty());
    fx.call(fn::object_set_render_kind, o.addr(), u8{3});
    EXPECT_EQ(fx.take_asserts(), (std::vector<AssertCall>{{kObjectsAssertFile, kSetKindChangeableLine}}));
    // A shared texture: the release frees the slot and nothing else.
    r.set_texture(kShared);
    calls.clear();
    fx.call(fn::object_render_record_free, o.addr());
    EXPECT_EQ(g.read_u8(kSlotBytes + 0), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(o.render(), 0u);
    EXPECT_EQ(r.texture(), kShared);  // a static object's record keeps its bytes
}

TEST_F(CreationTest, APoolObjectsInlineRecordIsCleared) {
    register_types({{.id = 0x4005}});
    const GameObject o = g.view<GameObject>(create(0x40050000u));
    const GuestAddr record = o.render();
    o.set_pool_slot(1);
    fx.call(fn::object_render_record_free, o.addr());
    EXPECT_EQ(fx.bytes(record, 80), std::vector<u8>(80, 0));
}

TEST_F(CreationTest, ATypeWithAnExtraBlockGetsAPrivateTextureWithTwoStripBuffers) {
    register_types({{.id = 0x4005, .kind = 0, .block_a = 16}});
    const u32 used = heap_used();
    const GameObject o = g.view<GameObject>(create(0x40050000u));
    const RenderRecord r = g.view<RenderRecord>(o.render());
    ASSERT_NE(r.texture(), kShared);
    ASSERT_NE(r.texture(), 0u);
    EXPECT_EQ(r.strips_spare(), r.strips() + kStripBytes);
    EXPECT_EQ(fx.bytes(r.strips(), kStripBytes), fx.bytes(kSharedStrips, kStripBytes));
    EXPECT_EQ(fx.bytes(r.strips_spare(), kStripBytes), fx.bytes(kSharedStrips, kStripBytes));
    EXPECT_EQ(g.read_u32(r.texture() + 0x18), r.strips());
    EXPECT_EQ(g.read_u32(kShared + 0x18), kSharedStrips);
    EXPECT_GT(heap_used(), used);
    fx.call(fn::object_release, o.addr());
    EXPECT_EQ(heap_used(), used);
    EXPECT_EQ(calls, (std::vector<std::string>{"texture_free"}));
}

}  // namespace
