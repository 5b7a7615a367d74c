// Probe contact responses, the terrain steps and the floor from three
// probes, with the probe handlers replaced where a case needs a given push:
// the velocity the terrain mode asks for, the contact flags, the pushes
// applied, the reflection off a surface, and the class-2 transition with its
// sounds and effects.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/core/main_loop.h"
#include "game/engine/floor_probes.h"
#include "game/engine/probe_calls.h"
#include "game/engine/probe_contacts.h"
#include "game/engine/terrain_steps.h"
#include "game/engine/tile_dispatch.h"
#include "game/gfx/trig.h"
#include "game/objects/manager.h"
#include "game/objects/render_records.h"
#include "game/sound/events.h"
#include "game/sound/requests.h"
#include "probe_fixture.h"

namespace {

using namespace engine_test;
namespace fn = game::engine::fn;
using engine::CollisionBody;
using objects::MotionBlock;

constexpr GuestAddr kWorld = 0x80360800;  // a world position handed in
constexpr GuestAddr kMove = 0x80370100;   // a move callback

struct Push {
    u8 hit;
    f32 x, y;
};

struct StepTest : ::testing::Test, ProbeFixture {
    std::vector<std::string> log;
    std::map<s32, Push> pushes;  // what the replaced handlers find, by probe

    StepTest() {
        // The handlers as the terrain would answer them: the planted push of the probe, if any.
        const auto store = [this](Guest& guest, GuestAddr entry, s32 i, bool to_v, GuestAddr v) {
            const auto p = pushes.find(i);
            const engine::ProbeEntry e = guest.view<engine::ProbeEntry>(entry);
            if (p == pushes.end()) return;
            if (p->second.hit != 0) e.set_hit(1);
            const GuestAddr at = to_v ? v : entry;
            guest.write_f32(at + 4, p->second.x);
            guest.write_f32(at + 8, p->second.y);
        };
        const auto arg_handler = [this, store](const char* name) {
            return [this, store, name](Guest& guest, GuestAddr, s32 i, f32, GuestAddr) {
                log.push_back(std::string(name) + " " + std::to_string(i));
                store(guest, probe(i).addr(), i, false, 0);
            };
        };
        const auto to_handler = [this, store](const char* name) {
            return [this, store, name](Guest& guest, GuestAddr, s32 i, GuestAddr v, GuestAddr) {
                log.push_back(std::string(name) + " " + std::to_string(i));
                store(guest, probe(i).addr(), i, true, v);
            };
        };
        fx.fake(fn::probe_handler_push_down).will(arg_handler("down"));
        fx.fake(fn::probe_handler_push_up_sloped).will(arg_handler("up_sloped"));
        fx.fake(fn::probe_handler_push_right_flagged).will(arg_handler("right"));
        fx.fake(fn::probe_handler_push_left_flagged).will(arg_handler("left"));
        fx.fake(fn::probe_handler_push_down_to).will(to_handler("down_to"));
        fx.fake(fn::probe_handler_push_up_to).will(to_handler("up_to"));
        fx.fake(fn::probe_handler_push_right_to).will(to_handler("right_to"));
        fx.fake(fn::probe_handler_push_left_to).will(to_handler("left_to"));
        const auto push_out = [this](const char* name) {
            return [this, name](Guest& guest, GuestAddr, s32 i, GuestAddr) -> f32 {
                log.push_back(std::string(name) + " " + std::to_string(i));
                const auto p = pushes.find(i);
                if (p != pushes.end() && p->second.hit != 0) guest.view<engine::ProbeEntry>(probe(i).addr()).set_hit(1);
                return 0.0f;
            };
        };
        fx.fake(fn::probe_push_down).will(push_out("push_down"));
        fx.fake(fn::probe_push_up_sloped).will(push_out("push_up_sloped"));
        fx.fake(gfx::fn::atan2_rad).will([](Guest&, f32 y, f32 x) { return std::atan2(y, x); });
        for (u32 w = 0; w < 16; ++w) g.write_u32(engine::kTileHandlerTable + 4 * w, fn::tile_angle_zero.vram);
        g.set(engine::kRadiansPerHalfTurn, 3.14159265f);
        g.set(engine::kWallAngleLow, 70.0f);
        g.set(engine::kWallAngleHigh, 110.0f);
        g.write_f32(engine::kFacingSigns, 1.0f);
        g.write_f32(engine::kFacingSigns + 4, -1.0f);
        fx.fake_raw(kMove, [this](Guest& guest) {
            const GameObject o = guest.view<GameObject>(static_cast<u32>(guest.ctx->r[kestro::kA0]));
            log.push_back("move vx " + std::to_string(static_cast<int>(o.motion().vel(0))));
        });
        for (s32 i = 0; i < kProbeSlots; ++i) set_probe(i, 0.0f, 0.0f, 0x0101);
    }

    MotionBlock motion() { return obj.motion(); }
    CollisionBody body() { return g.view<CollisionBody>(kBody); }
    void velocity(f32 x, f32 y) {
        motion().set_vel(0, x);
        motion().set_vel(1, y);
    }
    template <class F>
    void respond(F& f, s32 i) {
        fx.call(f, obj.addr(), kBody, i, kWorld);
    }
    void mirror(bool mirrored) {
        constexpr GuestAddr kRender = 0x80361000, kFrames = 0x80361100;
        obj.set_render_kind(0);
        obj.set_render(kRender);
        g.view<objects::RenderRecord>(kRender).set_frames(kFrames);
        g.write_u32(kFrames, mirrored ? 0x21u : 0x20u);
        obj.set_frame_index(0);
    }
};

// --- contact responses --------------------------------------------------------

TEST_F(StepTest, ALandingSetsTheVerticalVelocityTheModeAsksFor) {
    struct Case {
        u16 mode;
        u8 status;
        f32 vy;
    };
    for (const Case& c : {Case{0x0000, 0, 4.0f}, Case{0x0040, 0, -6.0f}, Case{0x00C0, 0, -6.0f}, Case{0x0080, 0, 0.0f},
                          Case{0x0040, 103, -2.0f}, Case{0x0000, 103, -2.0f}}) {
        SCOPED_TRACE(::testing::Message() << c.mode << " " << int{c.status});
        record().set_terrain_mode(c.mode);
        obj.set_status(c.status);
        velocity(1.0f, 6.0f);
        body().set_contact_flags(0);
        probe(1).set_hit(0);
        pushes[1] = {1, 0.0f, -2.0f};
        respond(fn::probe_floor_response, 1);
        EXPECT_EQ(motion().vel(1), c.vy);
        EXPECT_EQ(body().contact_flags(), engine::kContactFloor);
    }
}

TEST_F(StepTest, OnlyANewFloorPushCountsALanding) {
    pushes[1] = {1, 0.0f, -1.0f};
    for (const u8 before : {u8{0}, u8{1}}) {
        probe(1).set_hit(0);
        probe(1).set_hit_before(before);
        const u8 count = body().landing_count();
        respond(fn::probe_floor_response, 1);
        EXPECT_EQ(body().landing_count(), before == 0 ? count + 1 : count);
    }
}

TEST_F(StepTest, CeilingAndWallResponsesFollowTheMode) {
    struct Case {
        u16 mode;
        u8 status;
        f32 vy, vx;
        u32 facing;
    };
    // The ceiling: bounce or stop; the wall: turn (always in status 103), stop, or nothing.
    for (const Case& c :
         {Case{0x0000, 0, 0.0f, 3.0f, 0}, Case{0x0010, 0, 5.0f, 3.0f, 0}, Case{0x0100, 0, 0.0f, -3.0f, 1},
          Case{0x0300, 0, 0.0f, -3.0f, 1}, Case{0x0200, 0, 0.0f, 0.0f, 0}, Case{0x0200, 103, 0.0f, -3.0f, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.mode << " " << int{c.status});
        record().set_terrain_mode(c.mode);
        obj.set_status(c.status);
        velocity(3.0f, -5.0f);
        motion().set_facing(0);
        body().set_contact_flags(0);
        for (s32 i = 0; i < 4; ++i) probe(i).set_hit(0);
        pushes = {{0, {1, 0.0f, 2.0f}}, {2, {1, 1.0f, 0.0f}}, {3, {1, -1.0f, 0.0f}}};
        respond(fn::probe_ceiling_response, 0);
        EXPECT_EQ(motion().vel(1), c.vy);
        respond(fn::probe_wall_response_right, 2);
        EXPECT_EQ(motion().vel(0), c.vx);
        EXPECT_EQ(motion().facing(), c.facing);
        EXPECT_EQ(body().contact_flags(), engine::kContactCeiling | engine::kContactPushedRight);
        motion().set_vel(0, 3.0f);
        respond(fn::probe_wall_response_left, 3);
        EXPECT_EQ(body().contact_flags(),
                  engine::kContactCeiling | engine::kContactPushedRight | engine::kContactPushedLeft);
    }
}

TEST_F(StepTest, TurningAroundFlipsVelocityTargetAndTheFacingWords) {
    velocity(2.0f, 1.0f);
    motion().set_vel_target(0, -4.0f);
    motion().set_facing(6);
    obj.set_frame_index(3);
    obj.set_motion_word(0x10);
    fx.call(fn::object_reverse_direction, obj.addr());
    EXPECT_EQ(motion().vel(0), -2.0f);
    EXPECT_EQ(motion().vel_target(0), 4.0f);
    EXPECT_EQ(motion().facing(), 7u);
    EXPECT_EQ(obj.frame_index(), 2u);
    EXPECT_EQ(obj.motion_word(), 0x11u);
}

TEST_F(StepTest, ALostFloorUndoesTheStepAsTheModeAsks) {
    const GameObject parent = object(1, 0x40200001);
    struct Case {
        u16 mode;
        u32 before;
        bool child, has_move;
        bool moved_back;
        f32 vx;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {0x0C00, 0x0F00, false, false, true, -3.0f, {"up_sloped 1"}},
        {0x0800, 0x0F00, false, false, true, 0.0f, {"up_sloped 1"}},
        {0x0C00, 0x0000, false, false, false, 3.0f, {"up_sloped 1"}},  // no floor before
        {0x0000, 0x0F00, false, false, false, 3.0f, {"up_sloped 1"}},  // no ledge bit
        {0x0400, 0x0F00, true, true, false, -3.0f, {"up_sloped 1", "move vx -3"}},
        {0x0400, 0x0F00, true, false, false, -3.0f, {"up_sloped 1"}},  // a child without move stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << " " << c.before << " " << c.child << c.has_move);
        log.clear();
        pushes.clear();
        record().set_terrain_mode(c.mode);
        body().set_contact_flags_before(c.before);
        velocity(3.0f, 0.0f);
        obj.set_parent(c.child ? parent.addr() : 0);
        motion().set_move(c.has_move ? kMove : 0);
        place(10.0f, 20.0f, 7.0f, 8.0f);
        obj.set_pos(2, 0.0f);
        obj.set_world_pos(2, 9.0f);
        respond(fn::probe_floor_response, 1);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(obj.pos(0), c.moved_back ? 7.0f : 10.0f);
        EXPECT_EQ(obj.pos(2), c.moved_back ? 9.0f : 0.0f);
        EXPECT_EQ(motion().vel(0), c.vx);
    }
    // A tile that takes no part still looks for the lost floor.
    log.clear();
    probe(1).set_tile(0xFFFF);
    obj.set_parent(0);
    record().set_terrain_mode(0x0800);
    respond(fn::probe_floor_response, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(motion().vel(0), 0.0f);
}

TEST_F(StepTest, TheChecksSkipARisingObjectUnderATileWithOnly0200) {
    for (const auto& [tile, vy, calls] : {std::tuple{u16{0x0201}, -3.0f, 0u}, std::tuple{u16{0x0301}, -3.0f, 1u},
                                          std::tuple{u16{0x0201}, 0.0f, 1u}, std::tuple{u16{0x4001}, 0.0f, 0u}}) {
        SCOPED_TRACE(::testing::Message() << tile << " " << vy);
        log.clear();
        body().set_contact_flags(0);
        probe(0).set_tile(tile);
        probe(1).set_tile(tile);
        pushes = {{0, {1, 0.0f, 2.0f}}, {1, {1, 0.0f, -2.0f}}};
        velocity(0.0f, vy);
        respond(fn::probe_ceiling_check, 0);
        respond(fn::probe_floor_check, 1);
        EXPECT_EQ(log.size(), 2 * calls);
        EXPECT_EQ(body().contact_flags(), calls != 0 ? engine::kContactCeiling | engine::kContactFloor : 0u);
        if (calls != 0) {
            EXPECT_EQ(probe(1).push_y(), -2.0f);  // written to the probe's own entry
        }
    }
}

// --- terrain steps --------------------------------------------------------------

TEST_F(StepTest, ThePairsApplyTheLargerPushFirstProbeOnATie) {
    struct Case {
        f32 p2, p3, p0, p1;
        f32 dx, dy;
    };
    for (const Case& c : {Case{-3.0f, 2.0f, 0.0f, 0.0f, -3.0f, 0.0f}, Case{2.0f, -2.0f, 1.0f, -1.5f, 2.0f, -1.5f},
                          Case{0.0f, 0.5f, -1.0f, 1.0f, 0.5f, -1.0f}}) {
        place(10.0f, 20.0f, 0.0f, 0.0f);
        probe(2).set_push_x(c.p2);
        probe(3).set_push_x(c.p3);
        probe(0).set_push_y(c.p0);
        probe(1).set_push_y(c.p1);
        fx.call(fn::probe_pairs_apply_pushes, obj.addr(), kBody);
        EXPECT_EQ(obj.pos(0), 10.0f + c.dx);
        EXPECT_EQ(obj.pos(1), 20.0f + c.dy);
    }
}

TEST_F(StepTest, TheFloorStepOfProbe0ResolvesNothingWhileRisingButRollsTheFlags) {
    body().set_contact_flags(0x0F00);
    pushes[0] = {1, 0.0f, -2.5f};
    place(0.0f, 10.0f, 0.0f, 0.0f);
    velocity(0.0f, -1.0f);
    fx.call(fn::terrain_step_floor_probe0, obj.addr());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(body().contact_flags_before(), 0x0F00u);
    EXPECT_EQ(body().contact_flags(), 0u);
    velocity(0.0f, 1.0f);
    fx.call(fn::terrain_step_floor_probe0, obj.addr());
    EXPECT_EQ(log, (std::vector<std::string>{"up_sloped 0"}));
    EXPECT_EQ(obj.pos(1), 7.5f);
    EXPECT_EQ(body().contact_flags(), 0x0F00u);
}

TEST_F(StepTest, TheFrontWallIsCopiedIntoTheTopBitsInBothMirrorForms) {
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        mirror(mirrored);
        log.clear();
        pushes = {{2, {1, mirrored ? -1.0f : 1.0f, 0.0f}}, {3, {1, mirrored ? 1.0f : -1.0f, 0.0f}}};
        for (s32 i = 0; i < 4; ++i) probe(i).set_hit(0);
        velocity(0.0f, 1.0f);
        fx.call(fn::terrain_resolve_probes_with_responses, obj.addr(), kBody);
        const u32 front = mirrored ? engine::kContactPushedLeft : engine::kContactPushedRight;
        EXPECT_EQ(body().contact_flags(), front | 0xF0000000u);
        EXPECT_EQ(log, mirrored ? (std::vector<std::string>{"push_down 0", "up_sloped 1", "right 3", "left 2"})
                                : (std::vector<std::string>{"push_down 0", "up_sloped 1", "right 2", "left 3"}));
        // The reflection step's forms do the same.
        for (s32 i = 0; i < 4; ++i) probe(i).set_hit(0);
        fx.call(fn::terrain_step_with_reflection, obj.addr());
        EXPECT_EQ(body().contact_flags() & 0xF00000FFu, front | 0xF0000000u);
    }
}

TEST_F(StepTest, ReflectionMirrorsTheMotionAboutTheSurfaceTouched) {
    g.write_u32(engine::kTileHandlerTable, fn::tile_angle_from_table.vram);
    g.write_f32(engine::kTileAngleTable + 4 * 1, 0.0f);   // tile 0x0101: flat
    g.write_f32(engine::kTileAngleTable + 4 * 2, 80.0f);  // tile 0x0102: a wall within the bounds
    g.write_f32(engine::kTileAngleTable + 4 * 3, 30.0f);  // tile 0x0103
    probe(2).set_tile(0x0102);
    struct Case {
        u32 flags;
        f32 vx, vy;
        f32 rx, ry;
        u32 facing;
    };
    const Case cases[] = {
        {0x0F00, 3.0f, 4.0f, 3.0f, -4.0f, 0},       // a floor at 0 degrees
        {0xF0000000u, 3.0f, 4.0f, -3.0f, 4.0f, 1},  // the wall, reflected as at 90
        {0xF0000F00u, 3.0f, 4.0f, 3.0f, -4.0f, 0},  // steep: the floor
        {0xF0000F00u, 4.0f, 3.0f, -4.0f, 3.0f, 1},  // flat: the wall
        {0xF000, 3.0f, -4.0f, 3.0f, 4.0f, 0},       // a ceiling
        {0x00F0, 3.0f, 4.0f, 3.0f, 4.0f, 0},        // no surface: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.flags << std::dec << " " << c.vx << "," << c.vy);
        body().set_contact_flags(c.flags);
        velocity(c.vx, c.vy);
        motion().set_facing(0);
        fx.call(fn::object_reflect_velocity, obj.addr(), kBody);
        EXPECT_NEAR(motion().vel(0), c.rx, 1e-4f);
        EXPECT_NEAR(motion().vel(1), c.ry, 1e-4f);
        EXPECT_EQ(motion().facing(), c.facing);
    }
}

// --- the class-2 transition ---------------------------------------------------------

struct ClassTwoTest : StepTest {
    static constexpr GuestAddr kKindTable = 0x80362000, kEffects = 0x80362100;
    static constexpr GuestAddr kHookBlock = 0x80362200, kHookWork = 0x80363000;
    static constexpr GuestAddr kEnterEffect = 0x80370200, kTrailEffect = 0x80370300, kSplash = 0x80370400;
    const GameObject hook_owner = object(2, 0x40300002);
    std::vector<std::tuple<u32, GuestAddr>> sounds;

    ClassTwoTest() {
        fx.fake(sound::fn::sound_params_at_screen_pos).returns(0x800F95B0u);
        fx.fake(sound::fn::sound_event_dispatch).will([this](Guest&, s32 id, GuestAddr p) {
            sounds.emplace_back(static_cast<u32>(id), p);
        });
        fx.fake_raw(kEnterEffect, [this](Guest& guest) {
            log.push_back("enter effect " + game::testing::hex(static_cast<u32>(guest.ctx->r[kestro::kA1])) + " " +
                          std::to_string(guest.ctx->r[kestro::kA2]));
        });
        fx.fake_raw(kTrailEffect, [this](Guest& guest) {
            log.push_back("trail " + std::to_string(static_cast<int>(kestro::fpr_single(*guest.ctx, 14))));
        });
        fx.fake_raw(kSplash, [this](Guest& guest) {
            log.push_back("splash " + std::to_string(std::bit_cast<f32>(static_cast<u32>(guest.ctx->r[kestro::kA3]))));
        });
        g.get(core::var::game_state).set_kind_table(kKindTable);
        g.write_u32(kKindTable + engine::kKindSlot4Offset, kEffects);
        g.write_u32(kEffects + engine::kEffectEnterHandler, kEnterEffect);
        g.write_u32(kEffects + engine::kEffectTrailHandler, kTrailEffect);
        g.set(objects::var::hook_record, 0x80362300);
        g.write_u32(0x80362300, kHookBlock);
        g.write_u32(kHookBlock, hook_owner.addr());
        hook_owner.set_work(kHookWork);
        g.write_u32(kHookWork + engine::kHookSplashHandler, kSplash);
        obj.set_base_width(40);
    }
    void transition(u16 code) { fx.call(fn::body_class2_tile_transition, kBody, obj.addr(), u32{code}); }
};

TEST_F(ClassTwoTest, EnteringAndLeavingPlayTheirSoundsOncePerChange) {
    velocity(0.0f, 3.0f);
    transition(0x1005);
    transition(0x1106);  // still class 2
    EXPECT_EQ(sounds, (std::vector<std::tuple<u32, GuestAddr>>{{45, 0x800F95B0}}));
    EXPECT_EQ(body().effect_countdown(), 5u);
    EXPECT_EQ(log,
              (std::vector<std::string>{"splash 7.500000", "enter effect " + game::testing::hex(obj.scale_addr(0)) + " 2"}));
    transition(0x0101);
    obj.set_base_width(48);
    transition(0x1005);
    transition(0xFFFF);
    EXPECT_EQ(sounds, (std::vector<std::tuple<u32, GuestAddr>>{
                          {45, 0x800F95B0}, {46, 0x800F95B0}, {47, 0x800F95B0}, {48, 0x800F95B0}}));
    EXPECT_EQ(body().in_class2(), 0u);
    EXPECT_EQ(body().in_class2_before(), 1u);
}

TEST_F(ClassTwoTest, AFloorContactOrThePlayerPlaysNothing) {
    body().set_contact_flags(0x0100);
    transition(0x1005);
    EXPECT_EQ(body().in_class2(), 1u);
    transition(0x1005);
    EXPECT_TRUE(sounds.empty());
    EXPECT_TRUE(log.empty());
    body().set_contact_flags(0);
    obj.set_id(0x40010000);  // the player: the splash alone
    transition(0x0000);
    velocity(0.0f, -20.0f);
    transition(0x1005);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(log, (std::vector<std::string>{"splash 5.000000", "splash 20.000000"}));
    EXPECT_EQ(body().effect_countdown(), 0u);
}

TEST_F(ClassTwoTest, MissingRecordsLeaveOutTheirEffectsButNotTheSoundsAndCountdown) {
    g.set(objects::var::hook_record, 0);
    g.get(core::var::game_state).set_kind_table(0);
    transition(0x1005);
    EXPECT_EQ(sounds.size(), 1u);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(body().effect_countdown(), 5u);
    fx.call(fn::body_effect_countdown_step, obj.addr(), kBody);
    EXPECT_EQ(body().effect_countdown(), 5u);
    // A hook record whose block or handler is missing, an effects record without its handlers.
    g.set(objects::var::hook_record, 0x80362300);
    g.write_u32(kHookWork + engine::kHookSplashHandler, 0);
    g.get(core::var::game_state).set_kind_table(kKindTable);
    g.write_u32(kEffects + engine::kEffectEnterHandler, 0);
    transition(0x0000);
    transition(0x1005);
    EXPECT_EQ(sounds.size(), 3u);
    EXPECT_TRUE(log.empty());
}

TEST_F(ClassTwoTest, TheCountdownRunsOnOddFramesOnly) {
    body().set_effect_countdown(2);
    obj.set_world_pos(1, 33.0f);
    for (u32 frame = 10; frame < 16; ++frame) {
        g.get(core::var::game_state).set_frame_counter(frame);
        fx.call(fn::body_effect_countdown_step, obj.addr(), kBody);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"trail 33", "trail 33"}));
    EXPECT_EQ(body().effect_countdown(), 0u);
}

TEST_F(ClassTwoTest, TheStepsRunTheTransitionAndTheFloorReaction) {
    probe(4).set_tile(0x1005);
    probe(1).set_tile(0x0812);
    auto& react = fx.fake(fn::object_react_to_tile);
    velocity(0.0f, -1.0f);
    fx.call(fn::terrain_step_with_responses, obj.addr());
    EXPECT_EQ(body().in_class2(), 1u);
    EXPECT_EQ(react.calls(), (std::vector<std::tuple<GuestAddr, GuestAddr, u32, s32>>{{obj.addr(), kBody, 0x0812, 0}}));
}

// --- the floor from three probes ---------------------------------------------------

struct ThreeProbeTest : StepTest {
    static constexpr GuestAddr kWork = 0x80364000;
    ThreeProbeTest() {
        obj.set_work(kWork);
        for (u32 i = 0; i < 4; ++i) g.write_u8(engine::kFloorSlotBytes + i, static_cast<u8>(0x10 + i));
        g.set(engine::kFallingBandLow, -3.0f);
        g.set(engine::kFallingBandHigh, -1.0f);
        g.set(engine::kRisingBandLow, -0.5f);
        g.set(engine::kRisingBandHigh, 0.5f);
        place(0.0f, 100.0f, 0.0f, 100.0f);
    }
    void run(f32 e = 0.0f) { fx.call(fn::terrain_floor_from_three_probes, obj.addr(), 3, 4, 5, e); }
    u8 slot() { return g.read_u8(kWork + engine::kWorkFloorSlot); }
};

TEST_F(ThreeProbeTest, AllFreeMovesNothingAndStoresTheNoSlotByte) {
    for (s32 i = 3; i <= 5; ++i) probe(i).set_tile(0x0000);
    run();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(obj.pos(1), 100.0f);
    EXPECT_EQ(slot(), 0x13u);
}

TEST_F(ThreeProbeTest, TheStrongestPushOutsideTheBandWinsFirstSlotOnATie) {
    // Slots visit probes 4, 3, 5; e = 1.0 is added to each push found.
    pushes = {{4, {1, 0.5f, -7.0f}}, {3, {1, 0.0f, -3.0f}}, {5, {0, 0.0f, 0.0f}}};
    run(1.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"up_sloped 4", "up_sloped 3", "up_sloped 5"}));
    EXPECT_EQ(obj.pos(1), 94.0f);
    EXPECT_EQ(obj.pos(0), 0.5f);
    EXPECT_EQ(slot(), 0x10u);
    EXPECT_EQ(probe(4).hit(), 1u);
    EXPECT_EQ(probe(3).push_y(), -2.0f);  // inside the band
    for (s32 i = 3; i <= 5; ++i) probe(i).set_hit(0);
    place(0.0f, 100.0f, 0.0f, 100.0f);
    pushes = {{4, {1, 0.0f, -5.0f}}, {3, {1, 0.0f, -5.0f}}, {5, {1, 0.0f, 2.0f}}};
    run();
    EXPECT_EQ(slot(), 0x10u);
    EXPECT_EQ(obj.pos(1), 95.0f);
    EXPECT_EQ(probe(5).hit(), 0u);  // a downward push is dropped
    EXPECT_EQ(probe(5).push_y(), 0.0f);
}

TEST_F(ThreeProbeTest, RisingResolvesNothingOnACarrierAndClearsTheChosenHit) {
    place(0.0f, 90.0f, 0.0f, 100.0f);  // world y above the stored one: moving up
    body().set_carrier(0x80365000);
    pushes = {{4, {1, 0.0f, -2.0f}}};
    run();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(slot(), 0x13u);
    body().set_carrier(0);
    pushes = {{4, {1, 0.0f, -2.0f}}, {3, {1, 0.0f, -0.25f}}};
    run(5.0f);  // e is not added while rising
    EXPECT_EQ(obj.pos(1), 88.0f);
    EXPECT_EQ(slot(), 0x10u);
    EXPECT_EQ(probe(4).hit(), 0u);
    EXPECT_EQ(probe(3).hit(), 1u);  // inside the band
    // With the work bits 0x3000 every push is dropped.
    g.write_u32(kWork + engine::kWorkStateWord, 0x1000);
    for (s32 i = 3; i <= 5; ++i) probe(i).set_hit(0);
    run();
    EXPECT_EQ(slot(), 0x13u);
    EXPECT_EQ(probe(3).hit(), 0u);
}

TEST(TerrainStepRows, EveryVramIsRegistered) {
    EXPECT_EQ(
        game::testing::unregistered(
            engine::section0_functions(),
            {0x8004AB60, 0x8004D6C8, 0x8004DA60, 0x8004DAA0, 0x8004DB70, 0x8004DC08, 0x8004DDD4, 0x8004DE6C, 0x8004DF58,
             0x8004DFC8, 0x8004E0B4, 0x8004E124, 0x8004E1E8, 0x8004E2AC, 0x8004E344, 0x8004E3B8, 0x8004E450, 0x8004E4C4,
             0x8004E57C, 0x8004E5C8, 0x8004E658, 0x8004E708, 0x8004E79C, 0x8004E8DC, 0x8004E95C, 0x8004EC10}),
        std::vector<u32>{});
}

}  // namespace
