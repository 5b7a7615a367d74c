// The hook record's set-up from the stage's light flags, its object slots and
// vectors, and the stage light effect's two phases over a player whose model
// buffer holds the ring of light vertices.
#include <gtest/gtest.h>

#include <vector>

#include "engine_fixture.h"
#include "game/core/stages.h"
#include "game/engine/hook_record.h"
#include "game/engine/stage_light.h"
#include "game/engine/view.h"
#include "game/objects/manager.h"
#include "game/objects/object.h"
#include "game/objects/render_records.h"
#include "game/objects/walks.h"

namespace {

using namespace engine_test;
namespace fn = game::engine::fn;
using engine::HookRecord;
using objects::GameObject;

constexpr GuestAddr kHooks = 0x800F925C;  // player slot 0's record
constexpr GuestAddr kStage = 0x80330000;
constexpr GuestAddr kRender = 0x80331000, kFrames = 0x80331100, kBuffer = 0x80332000;

struct HookLightTest : ::testing::Test, EngineFixture {
    GuestAddr player = 0;
    HookLightTest() {
        g.set(objects::var::hook_record, kHooks);
        g.set(engine::var::stage_record, kStage);
        fx.fake(objects::fn::object_get_player).will([this](Guest&) { return player; });
        fx.fake(objects::fn::object_get_player_cached).will([this](Guest&) { return player; });
    }
    HookRecord hooks() { return g.view<HookRecord>(kHooks); }
    void stage_flags(u32 flags) { g.view<core::StageRecord>(kStage).set_light_flags(flags); }
    GameObject object(u32 i, u16 type) {
        const GameObject o = g.view<GameObject>(objects::kStaticBlocks + GameObject::kSize * i);
        o.set_magic(objects::kObjectMagic);
        o.set_id(u32{type} << 16 | i);
        return o;
    }
    // The player with its model buffer: vertex i at (10 + i, 3 - i), colours 1, 2, 3, alpha 200.
    GameObject make_player(bool mirrored) {
        const GameObject p = object(0, objects::kPlayerType);
        p.set_render_kind(0);
        p.set_render(kRender);
        g.view<objects::RenderRecord>(kRender).set_frames(kFrames);
        g.write_u32(kFrames, mirrored ? 0x21u : 0x20u);
        g.write_u32(kRender + engine::kRenderListBuffer, kBuffer);
        p.set_scale(0, 2.0f);
        p.set_scale(1, 0.5f);
        for (u32 i = 0; i < 24; ++i) {
            const GuestAddr v = kBuffer + 512 + 16 * i;
            g.write_u16(v, static_cast<u16>(10 + i));
            g.write_u16(v + 2, static_cast<u16>(3 - static_cast<s32>(i)));
            for (u32 k = 0; k < 4; ++k) g.write_u8(v + 12 + k, static_cast<u8>(k == 3 ? 200 : k + 1));
        }
        player = p.addr();
        return p;
    }
};

TEST_F(HookLightTest, TheStageFlagsSetTheLightAndItsLevel) {
    struct Case {
        u32 flags;
        u8 on, level;
        GuestAddr hook;
    };
    const Case cases[] = {
        {0x20000000, 1, 255, fn::light_effect_hook.vram},
        {0x28000000, 1, 50, fn::light_effect_hook.vram},
        {0x30000000, 1, 70, fn::light_effect_hook.vram},
        {0x38000000, 1, 99, fn::light_effect_hook.vram},
        {0x18000000, 0, 99, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        hooks().set_light_level(99);
        hooks().set_light_hook(0x80999999);
        hooks().set_hook_block(0x80555555);
        hooks().set_frame_hook(0x80666666);
        hooks().set_list_hook(0x80777777);
        hooks().set_move_add(1, 4.0f);
        hooks().set_move_scale(2, 3.0f);
        hooks().set_slots(1, 0x80888888);
        stage_flags(c.flags);
        fx.call(fn::hook_record_init);
        EXPECT_EQ(hooks().light_on(), c.on);
        EXPECT_EQ(fx.call(fn::hook_record_flag_5c), u32{c.on});
        EXPECT_EQ(hooks().light_level(), c.level);
        EXPECT_EQ(hooks().light_hook(), c.hook);
        EXPECT_EQ(hooks().list_hook(), 0u);
        EXPECT_EQ(hooks().move_add(1), 0.0f);
        EXPECT_EQ(hooks().move_scale(2), 1.0f);
        EXPECT_EQ(hooks().slots(1), 0u);
        EXPECT_EQ(hooks().hook_block(), 0x80555555u);  // left as they were
        EXPECT_EQ(hooks().frame_hook(), 0x80666666u);
    }
}

TEST_F(HookLightTest, TheSlotsHoldOneObjectPerType) {
    const GameObject a = object(1, 0x4005), b = object(2, 0x4005), c = object(3, 0x4006), d = object(4, 0x4007),
                     e = object(5, 0x4008);
    EXPECT_EQ(fx.call(fn::hook_slots_add, a.addr()), 1u);
    EXPECT_EQ(fx.call(fn::hook_slots_add, b.addr()), 0u);  // its type is taken
    EXPECT_EQ(fx.call(fn::hook_slots_add, c.addr()), 1u);
    EXPECT_EQ(fx.call(fn::hook_slots_add, d.addr()), 1u);
    EXPECT_EQ(fx.call(fn::hook_slots_add, e.addr()), 0u);  // full
    EXPECT_EQ(fx.call(fn::hook_slots_find_type, 0x14005u), a.addr());
    EXPECT_EQ(fx.call(fn::hook_slots_find_type, 0x4008u), 0u);
    EXPECT_EQ(fx.call(fn::hook_slots_remove, e.addr()), 0u);
    EXPECT_EQ(fx.call(fn::hook_slots_remove, b.addr()), 1u);  // removes a, registered for the type
    EXPECT_EQ(hooks().slots(0), 0u);
    EXPECT_EQ(fx.call(fn::hook_slots_add, b.addr()), 1u);
    EXPECT_EQ(hooks().slots(0), b.addr());
}

TEST_F(HookLightTest, TheVectorsGoIntoTheNextMoveOfAListAndItsDescendants) {
    hooks().set_move_add(0, 1.5f);
    hooks().set_move_scale(1, 0.5f);
    const GameObject a = object(1, 0x4005), child = object(2, 0x4005);
    a.set_child_count(1);
    a.set_children(0, child.addr());
    const GuestAddr list = 0x80334000, entries = 0x80334100;
    fx.call(objects::fn::slot_list_init, list, entries, 150);
    g.write_u32(entries, a.addr());
    g.view<objects::SlotList>(list).set_count(1);
    fx.call(fn::objects_apply_hook_vectors, list);
    for (const GameObject& o : {a, child}) {
        EXPECT_EQ(o.motion().move_add(0), 1.5f);
        EXPECT_EQ(o.motion().move_scale(1), 0.5f);
    }
}

TEST_F(HookLightTest, PhaseZeroResetsTheColoursAndReadsTheShape) {
    hooks().set_light_level(50);
    const engine::LightColours c = g.get(engine::var::light_colours);
    for (u32 k = 0; k < 72; ++k) c.set_table(k, static_cast<u8>(k + 7));
    const std::vector<u8> after_table = fx.bytes(0x800DB43B, 4);
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        make_player(mirrored);
        fx.call(fn::light_effect_hook, 0u);
        EXPECT_EQ(hooks().light_shape_x(0), mirrored ? 20.0f : -20.0f);
        EXPECT_EQ(hooks().light_shape_y(0), 1.5f);
        EXPECT_EQ(hooks().light_shape_x(23), mirrored ? 66.0f : -66.0f);
        EXPECT_EQ(hooks().light_shape_y(23), -10.0f);
    }
    EXPECT_EQ(fx.bytes(0x800DB3F0, 72), std::vector<u8>(72, 50));
    EXPECT_EQ(fx.bytes(0x800DB438, 3), (std::vector<u8>{50, 50, 50}));  // the second frame saved the reset table
    EXPECT_EQ(fx.bytes(0x800DB43B, 4), after_table);
    // Without a player nothing changes.
    player = 0;
    c.set_table(0, 1);
    fx.call(fn::light_effect_hook, 0u);
    EXPECT_EQ(c.table(0), 1u);
    EXPECT_EQ(fx.call(fn::light_colour_table), 0x800DB3F0u);
    EXPECT_EQ(fx.call(fn::light_colour_saved), 0x800DB438u);
}

TEST_F(HookLightTest, TheFirstPhaseZeroSavesThePreviousFirstTriple) {
    make_player(false);
    const engine::LightColours c = g.get(engine::var::light_colours);
    for (u32 k = 0; k < 3; ++k) c.set_table(k, static_cast<u8>(30 + k));
    hooks().set_light_level(70);
    fx.call(fn::light_effect_prepare);
    EXPECT_EQ(fx.bytes(0x800DB438, 3), (std::vector<u8>{30, 31, 32}));
}

TEST_F(HookLightTest, PhaseOneWritesTheRenderStateAndTheColoursKeepingAlpha) {
    make_player(false);
    const engine::LightColours c = g.get(engine::var::light_colours);
    for (u32 k = 0; k < 72; ++k) c.set_table(k, static_cast<u8>(100 + k));
    fx.call(fn::light_effect_hook, 1u);
    const std::vector<u32> expected = {0xE7000000, 0x00000000, 0xB6000000, 0x001F3205, 0xBA000018, 0x0008AC00, 0xB9000003,
                                       0x0F0A7008, 0xB900031D, 0x0F0A7008, 0xFC127E24, 0xFFFFF3F9, 0xB7000000, 0x00000204};
    for (u32 i = 0; i < expected.size(); ++i) EXPECT_EQ(g.read_u32(kBuffer + 4 * i), expected[i]) << i;
    for (u32 i = 0; i < 24; ++i) {
        const GuestAddr v = kBuffer + 512 + 16 * i + 12;
        EXPECT_EQ(fx.bytes(v, 4), (std::vector<u8>{static_cast<u8>(100 + 3 * i), static_cast<u8>(101 + 3 * i),
                                                   static_cast<u8>(102 + 3 * i), 200}))
            << i;
    }
}

TEST_F(HookLightTest, SpriteColoursTakeTheLevelOnlyWhileTheLightIsOnWithASelector) {
    const GameObject o = object(1, 0x4005);
    o.set_render(kRender);
    struct Case {
        u8 on;
        u32 flags;
        bool changes;
    };
    for (const Case& c : {Case{1, 0x20000000, false}, Case{1, 0x28000000, true}, Case{0, 0x28000000, false}}) {
        SCOPED_TRACE(c.flags);
        for (u32 k = 0; k < 8; ++k) g.write_u8(kRender + engine::kRenderColours + k, static_cast<u8>(10 + k));
        hooks().set_light_on(c.on);
        hooks().set_light_level(50);
        stage_flags(c.flags);
        fx.call(fn::object_copy_sprite_colours, o.addr());
        EXPECT_EQ(fx.bytes(kRender + engine::kRenderColours, 8), c.changes
                                                                     ? (std::vector<u8>{14, 15, 16, 13, 50, 50, 50, 17})
                                                                     : (std::vector<u8>{10, 11, 12, 13, 14, 15, 16, 17}));
    }
}

TEST(HookLightRows, EveryVramIsRegistered) {
    EXPECT_EQ(game::testing::unregistered(
                  engine::section0_functions(),
                  {0x80057754, 0x800581F0, 0x80058248, 0x80058290, 0x800582CC, 0x800582D8, 0x800582E4, 0x800587A0,
                   0x80058924, 0x80058958, 0x8005896C, 0x80058B18, 0x80058B44, 0x80058B98, 0x80058C10, 0x80058C7C}),
              std::vector<u32>{});
}

}  // namespace
