// The table-driven object types against planted tables and stand-ins of the
// object system, the terrain code and the sound requests: set-state, contact,
// activation by the flag words, the tile registration of 0x406F, the spawner,
// the replacement by type 0x4008 and the empty kind-table slots.
#include <gtest/gtest.h>

#include <bit>
#include <tuple>
#include <vector>

#include "game/core/functions.h"
#include "game/core/main_loop.h"
#include "game/core/table_objects.h"
#include "game/engine/collision_bodies.h"
#include "game/engine/probe_calls.h"
#include "game/engine/terrain_probes.h"
#include "game/engine/tile_access.h"
#include "game/objects/collision.h"
#include "game/objects/creation.h"
#include "game/objects/membership.h"
#include "game/objects/motion.h"
#include "game/objects/object.h"
#include "game/objects/slot_list.h"
#include "game/objects/transforms.h"
#include "game/objects/walks.h"
#include "game/sound/requests.h"
#include "game/testing/fixture.h"

namespace game::core {
namespace {

using testing::Fake;

constexpr GuestAddr kObject = 0x80200000u, kOther = 0x80200400u, kSprite = 0x80200800u;
constexpr GuestAddr kBody = 0x80200900u, kRecord = 0x80200A00u, kGround = 0x80200B00u;
constexpr GuestAddr kTables = 0x80210000u;  // motion and state-entry arrays
constexpr GuestAddr kKindList = 0x80220000u, kKindEntries = 0x80220100u;
constexpr GuestAddr kEffect = 0x80230000u, kReplace = 0x80230100u, kOnEnter = 0x80230200u;
constexpr GuestAddr kParams = 0x800F95B0u;
// The handler every state of the planted tables installs: 0x80240000 + 0x100 set + 4 state.
constexpr GuestAddr handler_for(u32 set, u32 state) { return 0x80240000u + 0x100u * set + 4 * state; }

struct TableObjectTest : ::testing::Test {
    testing::GuestFixture fx;
    Guest& g = fx.guest();
    objects::GameObject object = g.view<objects::GameObject>(kObject);
    GameState game = g.get(var::game_state);
    Fake<void(GuestAddr, GuestAddr)>* motion = nullptr;
    std::vector<GuestAddr> entered;  // objects given to a state entry's function
    Fake<void(GuestAddr)>* effect = nullptr;
    Fake<void(GuestAddr)>* destroy = nullptr;
    std::vector<std::vector<f32>> effect_requests;
    std::vector<std::tuple<u32, GuestAddr, u32>> replacements;

    TableObjectTest() {
        fx.enter(section0_functions());
        // The object system, the terrain code and the sounds answer as stand-ins.
        motion = &fx.fake(objects::fn::object_set_motion_params).will([](Guest& c, GuestAddr o, GuestAddr rec) {
            c.write_u32(o + 0x134, c.read_u32(rec));  // the record's first word selects the state entry
        });
        fx.fake(objects::fn::motion_clear_untargeted_axes);
        fx.fake(objects::fn::approach_value);
        destroy = &fx.fake(objects::fn::object_destroy_tree);
        fx.fake(objects::fn::object_collision_enable);
        fx.fake(objects::fn::object_collision_disable);
        fx.fake(objects::fn::object_collision_list0_add);
        fx.fake(objects::fn::object_collision_list1_add);
        fx.fake(objects::fn::object_collision_lists_restore);
        fx.fake(objects::fn::object_collision_lists_remove);
        fx.fake(sound::fn::sound_params_at_screen_pos).returns(kParams);
        fx.fake(sound::fn::sound_params_at_x).returns(kParams);
        fx.fake(sound::fn::sound_event_play);
        fx.fake_raw(kOnEnter, [this](Guest& c) { entered.push_back(kestro::reg_u32(*c.ctx, kestro::kA0)); });
        fx.fake_raw(kEffect, [this](Guest& c) {
            const GuestAddr r = kestro::reg_u32(*c.ctx, kestro::kA0);
            std::vector<f32> words{static_cast<f32>(c.read_u32(r))};
            for (u32 i = 1; i < 10; ++i) words.push_back(c.read_f32(r + 4 * i));
            effect_requests.push_back(words);
        });
        fx.fake_raw(kReplace, [this](Guest& c) {
            replacements.emplace_back(kestro::reg_u32(*c.ctx, kestro::kA0), kestro::reg_u32(*c.ctx, kestro::kA1),
                                      kestro::reg_u32(*c.ctx, kestro::kA2));
        });

        // Tables of kind 1: each state's handler, one motion array and one
        // state-entry array per state and set; motion record i names entry i.
        for (u32 set = 0; set < 2; ++set) {
            const u32 states = set == 0 ? kTabStatesA : kTabStatesB;
            const GuestAddr handlers = set == 0 ? kTabHandlersA : kTabHandlersB;
            const GuestAddr motions = set == 0 ? kTabMotionsA : kTabMotionsB;
            const GuestAddr entries = set == 0 ? kTabEntriesA : kTabEntriesB;
            for (u32 state = 0; state < states; ++state) {
                g.write_u32(handlers + 4 * (states + state), handler_for(set, state));
                const GuestAddr m = kTables + 0x1000 * set + 0x100 * state, e = m + 0x80;
                g.write_u32(motions + 4 * state, m);
                g.write_u32(entries + 4 * state, e);
                for (u32 i = 0; i < 3; ++i) g.write_u32(m + kMotionRecordSize * i, i);
            }
        }
        g.write_f32(kTabCollectVelocity.addr, 2.0f);
        g.write_f32(kTabSoundCollectVelocity.addr, 3.0f);
        g.write_f32(kTabLandingVelocity.addr, 0.5f);
        g.write_f32(kTabEffectDepth.addr, 10.0f);
        game.set_kind_table(kKindList);
        g.view<objects::SlotList>(kKindList).set_entries(kKindEntries);
        g.write_u32(kKindEntries + 4 * kKindSlotEffect, kEffect);
        g.write_u32(kKindEntries + 4 * kKindSlotReplace, kReplace);

        object.set_render(kSprite);
        object.set_body(kBody);
        g.view<engine::CollisionBody>(kBody).set_record(kRecord);
        g.view<engine::CollisionRecord>(kRecord).set_probes(kGround);
        set_type(kObject, kTypeSpawned);
    }
    void set_type(GuestAddr o, u16 type) { g.write_u16(o + objects::GameObject::id_offset, type); }
    void frame() { fx.call_vram<void(GuestAddr)>(object.update(), kObject); }
};

TEST_F(TableObjectTest, SetStateTakesHandlerMotionAndEntryAndRunsTheEntryFunction) {
    struct Case {
        const char* name;
        bool b;
        u32 state, index;
    };
    for (const Case& c : {Case{"A", false, 5, 2}, Case{"B", true, 3, 1}}) {
        SCOPED_TRACE(c.name);
        const GuestAddr motions = kTables + 0x1000 * (c.b ? 1 : 0) + 0x100 * c.state;
        const GuestAddr entry = motions + 0x80 + StateEntry::kSize * c.index;
        g.view<StateEntry>(entry).set_on_enter(kOnEnter);
        if (c.b) {
            fx.call(fn::tabobj_set_state_b, kObject, 1u, c.state, c.index);
        } else {
            fx.call(fn::tabobj_set_state_a, kObject, 1u, c.state, c.index);
        }
        EXPECT_EQ(object.state_index(), c.state);
        EXPECT_EQ(object.status(), 1);
        EXPECT_EQ(object.update(), handler_for(c.b ? 1 : 0, c.state));
        EXPECT_EQ(object.motion().facing(), c.index);
        EXPECT_EQ(motion->calls().back(), std::make_tuple(kObject, motions + kMotionRecordSize * c.index));
        EXPECT_EQ(object.anim_table(), entry);
        EXPECT_EQ(entered.back(), kObject);
    }
    fx.call(fn::tabobj_set_state_a, kObject, 1u, 0u, 0u);
    EXPECT_EQ(entered.size(), 2u) << "an entry without a function runs nothing";
}

TEST_F(TableObjectTest, ThePlayerStartsItAndThePartnerOnlyWhileStriking) {
    struct Case {
        u16 type;
        u8 status;
        bool starts;
    };
    const std::vector<Case> cases = {{kTypePlayer, 0, true},
                                     {kTypePartner, kPartnerStrikeState, true},
                                     {kTypePartner, 103, false},
                                     {kTypeCarrier, kPartnerStrikeState, false}};
    for (const Case& c : cases) {
        object.set_state_index(2);
        set_type(kOther, c.type);
        g.view<objects::GameObject>(kOther).set_status(c.status);
        fx.call(fn::tabobj_contact, kObject, kOther);
        EXPECT_EQ(object.state_index(), c.starts ? 6 : 2) << std::hex << c.type << " in state " << std::dec << int{c.status};
    }
}

TEST_F(TableObjectTest, AFlaggedTypeWakesOnTheFirstUpdateThatSeesItsFlag) {
    struct Case {
        const char* name;
        u16 type;
        bool countdown_flag;
        GuestAddr move_after;
    };
    const std::vector<Case> cases = {{"0x466B", kTypeSwitched, true, objects::fn::object_apply_velocity.vram},
                                     {"0x473C", kTypeFlagged, false, objects::fn::object_apply_velocity.vram},
                                     {"0x473D", kTypeFlaggedStill, false, 0}};
    auto& enable = fx.fake(objects::fn::object_collision_enable);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_type(kObject, c.type);
        game.set_countdown(0);
        game.set_stage_entry_word(0);
        fx.call(fn::tabobj_handler, kObject);
        EXPECT_EQ(object.state_index(), 1);
        EXPECT_EQ(object.init_mark(), 1) << "inert";
        EXPECT_EQ(object.motion().move(), 0u);
        object.set_update(fn::tabobj_update_wait.vram);
        frame();
        EXPECT_EQ(object.state_index(), 1) << "no flag yet";
        // The other type's flag does not wake it.
        (c.countdown_flag ? game.set_stage_entry_word(1) : game.set_countdown(1));
        frame();
        EXPECT_EQ(object.state_index(), 1);
        (c.countdown_flag ? game.set_countdown(1) : game.set_stage_entry_word(1));
        const std::size_t enabled = enable.call_count(), effects = effect_requests.size();
        frame();
        EXPECT_EQ(object.state_index(), 4);
        EXPECT_EQ(object.init_mark(), 0);
        EXPECT_EQ(object.motion().move(), c.move_after);
        EXPECT_EQ(enable.call_count(), enabled + 1);
        EXPECT_EQ(effect_requests.size(), effects + 1);

        // A flag already up when the object is made wakes it on its first update.
        fx.call(fn::tabobj_handler, kObject);
        object.set_update(fn::tabobj_update_wait.vram);
        frame();
        EXPECT_EQ(object.state_index(), 4);
    }
}

TEST_F(TableObjectTest, TheEffectRequestIsBuiltWhereTheObjectIs) {
    object.set_pos(0, 11.0f);
    object.set_pos(1, 22.0f);
    object.set_pos(2, 33.0f);
    fx.call(fn::tabobj_request_effect, kObject);
    EXPECT_EQ(effect_requests, (std::vector<std::vector<f32>>{{0, 11.0f, 22.0f, 23.0f, 3.0f, 3.0f, 0, 0, 0, 0}}));
}

TEST_F(TableObjectTest, EmptyKindTableSlotsAreSkipped) {
    g.write_u32(kKindEntries + 4 * kKindSlotEffect, 0);
    g.write_u32(kKindEntries + 4 * kKindSlotReplace, 0);
    set_type(kObject, kTypeFlaggedStill);
    game.set_stage_entry_word(0);
    object.set_update(fn::tabobj_update_release.vram);
    frame();
    EXPECT_EQ(destroy->calls(), (std::vector<std::tuple<GuestAddr>>{{kObject}})) << "it still goes";
    object.motion().set_vel(1, 5.0f);
    object.set_update(fn::tabobj_update_rise_collect.vram);
    frame();
    EXPECT_EQ(destroy->call_count(), 2u);
    EXPECT_EQ(game.progress_counters(3), 1u);
    EXPECT_TRUE(effect_requests.empty());
    EXPECT_TRUE(replacements.empty());
}

TEST_F(TableObjectTest, TheMarkerTypeRetriesItsTileUntilItIsWritten) {
    std::vector<u32> answers = {0, 0, 1};
    auto& stamp = fx.fake(engine::fn::tilemap_stamp_object_marker).will([&](Guest&, u32, GuestAddr) {
        const u32 a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
    set_type(kObject, kTypeMarker);
    object.set_type_word(7);
    fx.call(fn::tabobj_handler, kObject);
    EXPECT_EQ(g.read_u32(kSprite), kTabSpriteData);
    EXPECT_EQ(object.type_word(), 0u);
    EXPECT_EQ(object.update(), fn::tabobj_update_406f.vram);
    for (int f = 0; f < 3; ++f) frame();
    EXPECT_EQ(stamp.calls(), (std::vector<std::tuple<u32, GuestAddr>>(3, {0u, kObject})));
    EXPECT_EQ(object.update(), fn::tabobj_update_406f.vram);
    frame();
    EXPECT_EQ(stamp.call_count(), 3u);
    EXPECT_EQ(object.update(), handler_for(1, 1)) << "table B's state 1";
}

TEST_F(TableObjectTest, TheSpawnerCreatesType4070WhileAnInstanceIsFree) {
    auto& find = fx.fake(objects::fn::object_find_free_instance_number).returns(kNoFreeInstance);
    auto& create = fx.fake(objects::fn::object_create).returns(kObject);
    auto& pending = fx.fake(objects::fn::object_list_enter_pending);
    constexpr GuestAddr kPosition = 0x80250000u, kVelocity = 0x80250010u;
    for (u32 i = 0; i < 3; ++i) {
        g.write_f32(kPosition + 4 * i, 10.0f * static_cast<f32>(i + 1));
        g.write_f32(kVelocity + 4 * i, -1.0f * static_cast<f32>(i + 1));
    }
    EXPECT_EQ(fx.call(fn::spawn_type_4070, kPosition, kVelocity), 0u);
    EXPECT_EQ(create.call_count(), 0u);

    find.returns(600u);
    g.view<engine::CollisionRecord>(kRecord).set_list1_request(5);
    EXPECT_EQ(fx.call(fn::spawn_type_4070, kPosition, kVelocity), kObject);
    EXPECT_EQ(find.calls().back(), std::make_tuple(kTypeSpawned));
    EXPECT_EQ(create.calls(),
              (std::vector<std::tuple<u32, u32, u32, u32>>{
                  {0x40702000u | 600, std::bit_cast<u32>(10.0f), std::bit_cast<u32>(20.0f), std::bit_cast<u32>(30.0f)}}));
    EXPECT_EQ(pending.calls(), (std::vector<std::tuple<GuestAddr>>{{kObject}}));
    EXPECT_EQ(object.state_index(), 2);
    EXPECT_EQ(g.view<engine::CollisionRecord>(kRecord).touched_handler(), fn::tabobj_contact.vram);
    EXPECT_EQ(g.view<engine::CollisionRecord>(kRecord).list1_request(), 0);
    EXPECT_EQ(std::make_tuple(object.motion().vel(0), object.motion().vel(1), object.motion().vel(2)),
              std::make_tuple(-1.0f, -2.0f, -3.0f));
}

TEST_F(TableObjectTest, OnlyTheType4070EntrySetsTheSpawnHook) {
    constexpr GuestAddr kId = 0x80250100u;
    for (const u16 type : {kTypeMarker, kTypeSwitched, kTypeSpawned}) {
        g.write_u16(kId, type);
        EXPECT_EQ(fx.call(fn::tabobj_entry, kId), fn::tabobj_handler.vram);
        EXPECT_EQ(g.get(var::object_spawn_hook), type == kTypeSpawned ? fn::spawn_type_4070.vram : 0u) << std::hex << type;
    }
}

TEST_F(TableObjectTest, RisingObjectsAreReplacedOnlyAboveTheirVelocity) {
    struct Case {
        const char* name;
        GuestAddr update;
        f32 velocity;
        bool replaced;
        GuestAddr position;
        u32 counted;
    };
    const std::vector<Case> cases = {
        {"collect at the threshold", fn::tabobj_update_rise_collect.vram, 2.0f, false, 0, 0},
        {"collect above it", fn::tabobj_update_rise_collect.vram, 2.5f, true, kObject + 0x84, 1},
        {"sound collect at the threshold", fn::tabobj_update_sound_collect.vram, 3.0f, false, 0, 0},
        {"sound collect above it", fn::tabobj_update_sound_collect.vram, 3.5f, true, kObject + 0x3C, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replacements.clear();
        const std::size_t destroyed = destroy->call_count();
        game.set_progress_counters(3, 0);
        object.motion().set_vel(1, c.velocity);
        object.set_update(c.update);
        frame();
        EXPECT_EQ(replacements.size(), c.replaced ? 1u : 0u);
        if (c.replaced) {
            EXPECT_EQ(replacements[0], std::make_tuple(u32{kTypeReplacement}, c.position, 0u));
            EXPECT_EQ(destroy->call_count(), destroyed + 1);
        }
        EXPECT_EQ(game.progress_counters(3), c.counted);
    }
}

TEST_F(TableObjectTest, TheProbeStepReportsLandingOnGroundOrACarrier) {
    auto& probe = fx.fake(engine::fn::terrain_probe_call);
    auto& push = fx.fake(engine::fn::terrain_probe_call_then_push);
    auto& update = fx.fake(engine::fn::object_update_terrain_probes);
    struct Case {
        const char* name;
        f32 before_x, velocity;
        u8 ground;
        GuestAddr carrier;
        u32 landed;
    };
    const std::vector<Case> cases = {
        {"falling onto ground", 5.0f, 1.0f, 1, 0, 1},       {"falling onto a carrier", 5.0f, 1.0f, 0, kOther, 1},
        {"falling through", 5.0f, 1.0f, 0, 0, 0},           {"rising over ground", 5.0f, 0.5f, 1, kOther, 0},
        {"moving right onto ground", -5.0f, 1.0f, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto probes_before = static_cast<std::ptrdiff_t>(probe.call_count());
        const auto pushes_before = static_cast<std::ptrdiff_t>(push.call_count());
        object.set_prev_world_pos(0, c.before_x);
        object.motion().set_vel(1, c.velocity);
        g.view<engine::ProbeEntry>(kGround).set_hit(c.ground);
        g.view<engine::CollisionBody>(kBody).set_carrier(c.carrier);
        EXPECT_EQ(fx.call(fn::tabobj_probe_step, kObject), c.landed);
        EXPECT_EQ(update.calls().back(), std::make_tuple(kObject, kBody));
        const bool right = c.before_x < 0.0f;
        EXPECT_EQ(std::vector(probe.calls().begin() + probes_before, probe.calls().end()),
                  (std::vector<std::tuple<GuestAddr, s32, GuestAddr, f32>>{
                      {kObject, right ? 3 : 2, right ? 0x8004D06Cu : 0x8004CF88u, 0.0f}, {kObject, 0, 0x8004CEF8u, 1.0f}}));
        std::vector<std::tuple<GuestAddr, s32, GuestAddr>> pushes = {
            {kObject, right ? 3 : 2, right ? 0x8004D56Cu : 0x8004D4C0u}};
        if (c.ground != 0 && c.velocity > 0.5f) pushes.emplace_back(kObject, 0, 0x80065284u);
        EXPECT_EQ(std::vector(push.calls().begin() + pushes_before, push.calls().end()), pushes);
    }
}

}  // namespace
}  // namespace game::core
