// Action requests and the arbitration of control over the hero, against a
// small guest world: the hero object, its work area, its collision body and
// the ROM's two request tables.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "game/gameplay/functions.h"
#include "game/gameplay/movement.h"
#include "game/gameplay/player_work.h"
#include "game/gameplay2/player_update.h"
#include "game/objects/collision.h"
#include "game/objects/object.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::gameplay;

constexpr GuestAddr kPlayer = 0x80200000u;
constexpr GuestAddr kWork = 0x80210000u;
constexpr GuestAddr kBody = 0x80220000u;
constexpr GuestAddr kCollisionRecord = 0x80228000u;
constexpr GuestAddr kDirection = 0x80230000u;
constexpr GuestAddr kRequester = 0x80240000u;
constexpr GuestAddr kReactionHandler0 = 0x8002E000u;
constexpr GuestAddr kReactionHandler1 = 0x8002E040u;

u32 bits(f32 v) { return std::bit_cast<u32>(v); }

struct RequestsTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    objects::GameObject hero = g.view<objects::GameObject>(kPlayer);
    PlayerWork work = g.view<PlayerWork>(kWork);
    game::testing::Fake<void(GuestAddr)>& move = fx.fake(fn::player_move_and_collide_simple);
    game::testing::Fake<void(GuestAddr)>& collision_off = fx.fake(objects::fn::object_collision_disable);

    RequestsTest() {
        fx.enter(section0_functions());
        hero.set_work(kWork);
        hero.set_body(kBody);
        g.write_u32(kBody, kCollisionRecord);
        hero.set_status(kPlayerStatusOrdinary);
        g.write_u32(kReactionHandlers, kReactionHandler0);
        g.write_u32(kReactionHandlers + 4, kReactionHandler1);
        for (u32 i = 0; i < kIndexedActionCount; ++i) g.write_u32(kIndexedActionPriorities + 4 * i, i % 6 + 1);
        g.write_f32(kDirection, 1.0f);
    }

    s32 reaction(GuestAddr requester = kRequester, s32 index = 0) {
        return fx.call(fn::player_request_reaction, kPlayer, requester, kDirection, index);
    }
};

// Spot checks of the transcribed request table: priority, handler, arguments.
TEST_F(RequestsTest, SimpleRequestsClaimTheirPriorityAndLeaveTheirHandler) {
    EXPECT_EQ(fx.call(fn::player_request_action_prio4_a, kPlayer), 1);
    EXPECT_EQ(work.held_priority(), 4);
    EXPECT_EQ(work.pending_action(), 0x8002CB1Cu);

    EXPECT_EQ(fx.call(fn::player_request_action_prio6_d, kPlayer), 1);
    EXPECT_EQ(work.held_priority(), 6);
    EXPECT_EQ(work.pending_action(), 0x8002CD7Cu);
}

TEST_F(RequestsTest, SetVelocityStoresItsThreeWords) {
    EXPECT_EQ(fx.call(fn::player_request_set_velocity, kPlayer, bits(1.5f), bits(-2.0f), bits(3.25f)), 1);
    EXPECT_EQ(work.held_priority(), 1);
    EXPECT_EQ(work.pending_action(), 0x8002ECF0u);
    EXPECT_EQ(work.request_a(), bits(1.5f));
    EXPECT_EQ(work.request_b(), bits(-2.0f));
    EXPECT_EQ(work.request_c(), bits(3.25f));
}

TEST_F(RequestsTest, ExitWithVelocityTakesPriorityFiveOverAnythingButSix) {
    for (s32 held = 0; held <= 6; ++held) {
        SCOPED_TRACE(held);
        for (u8 status : {kPlayerStatusOrdinary, kPlayerStatusCharge}) {
            hero.set_status(status);
            work.set_held_priority(held);
            work.set_pending_action(0);
            fx.call(fn::player_request_action_prio5_b, kPlayer, bits(4.0f), bits(-6.0f));
            if (held == 6) {
                EXPECT_EQ(work.held_priority(), 6);
                EXPECT_EQ(work.pending_action(), 0u);
            } else {
                EXPECT_EQ(work.held_priority(), 5);
                EXPECT_EQ(work.pending_action(), 0x8002EB04u);
                EXPECT_EQ(work.request_a(), bits(4.0f));
                EXPECT_EQ(work.request_b(), bits(-6.0f));
            }
        }
    }
}

// Rows: held 0..6; columns: requested 1..6.
TEST_F(RequestsTest, ClaimGrantsByTheHeldPriority) {
    const std::string grants[] = {"111111", "011111", "001111", "001111", "000111", "000011", "000001"};
    for (u8 status : {kPlayerStatusOrdinary, kPlayerStatusCharge}) {
        for (s32 held = 0; held <= 6; ++held) {
            for (s32 req = 1; req <= 6; ++req) {
                SCOPED_TRACE(::testing::Message() << "status " << int{status} << " held " << held << " req " << req);
                hero.set_status(status);
                work.set_held_priority(held);
                const bool expected = status != kPlayerStatusCharge && grants[held][req - 1] == '1';
                EXPECT_EQ(fx.call(fn::player_claim_control, kWork, req, kPlayer), expected ? 1 : 0);
                EXPECT_EQ(work.held_priority(), expected ? req : held);
            }
        }
    }
}

TEST_F(RequestsTest, ReactionIsGrantedWithTheRomHandler) {
    EXPECT_EQ(reaction(kRequester, 1), 1);
    EXPECT_EQ(work.pending_action(), kReactionHandler1);
    EXPECT_EQ(work.held_priority(), 2);
    EXPECT_EQ(work.hit_direction(), 1);
    // A second reaction is refused by the held priority 2.
    work.set_pending_action(0);
    EXPECT_EQ(reaction(), 0);
    EXPECT_EQ(work.pending_action(), 0u);
}

TEST_F(RequestsTest, ReactionWaitsForTheCountdown) {
    work.set_request_countdown(1);
    EXPECT_EQ(reaction(), 0);
    EXPECT_EQ(work.pending_action(), 0u);
    EXPECT_EQ(fx.call(fn::player_request_countdown, kPlayer), kWork);
    EXPECT_EQ(work.request_countdown(), 0);
    EXPECT_EQ(reaction(), 1);
    EXPECT_EQ(work.pending_action(), kReactionHandler0);
    fx.call(fn::player_request_countdown, kPlayer);
    EXPECT_EQ(work.request_countdown(), 0);
}

TEST_F(RequestsTest, ReactionIsRefusedInBusyStatesFromTheEjectedObjectAndBeyondTheTable) {
    struct Case {
        const char* name;
        u8 status;
        GuestAddr requester;
        s32 index;
    };
    const Case cases[] = {
        {"status 5", 5, kRequester, 0},   {"status 8", 8, kRequester, 0},     {"status 9", 9, kRequester, 0},
        {"status 10", 10, kRequester, 0}, {"status 104", 104, kRequester, 0}, {"ejected", 1, 0x80250000u, 0},
        {"index 2", 1, kRequester, 2},    {"index -1", 1, kRequester, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hero.set_status(c.status);
        work.set_ejected(0x80250000u);
        work.set_held_priority(0);
        work.set_hit_direction(7);
        EXPECT_EQ(reaction(c.requester, c.index), 0);
        EXPECT_EQ(work.pending_action(), 0u);
        EXPECT_EQ(work.held_priority(), 0);
        EXPECT_EQ(work.hit_direction(), 7);
    }
    hero.set_status(4);
    EXPECT_EQ(reaction(kRequester, 0), 1);
}

TEST_F(RequestsTest, ReactionDirectionIsForwardUnlessBelowZero) {
    struct Case {
        f32 direction;
        u8 stored;
    };
    const Case cases[] = {{-0.5f, 0}, {0.0f, 1}, {-0.0f, 1}, {std::numeric_limits<f32>::quiet_NaN(), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        work.set_held_priority(0);
        g.write_f32(kDirection, c.direction);
        ASSERT_EQ(reaction(), 1);
        EXPECT_EQ(work.hit_direction(), c.stored);
    }
}

TEST_F(RequestsTest, PushOrsItsWallBitsEvenWhenRefused) {
    struct Case {
        u32 facing;
        u32 wall;
    };
    for (const Case c : {Case{1, 0x000F0000u}, Case{0, 0x00F00000u}}) {
        hero.set_frame_index(c.facing);
        work.set_external_contacts_acc(0x1u);
        work.set_contacts(0);  // no floor: refused
        EXPECT_EQ(fx.call(fn::player_request_action_prio1_c, kPlayer), 0);
        EXPECT_EQ(work.external_contacts_acc(), 0x1u | c.wall | 0xF0000000u);
        EXPECT_EQ(work.pending_action(), 0u);
    }
    work.set_contacts(0x100);
    hero.set_frame_index(1);
    EXPECT_EQ(fx.call(fn::player_request_action_prio1_c, kPlayer), 1);
    EXPECT_EQ(work.pending_action(), 0x8002ED3Cu);
    EXPECT_EQ(work.request_facing(), 1u);
    // During the push animation, aiming, holding or linked it is not asked again.
    work.set_held_priority(0);
    work.set_pending_action(0);
    hero.set_state_index(20);
    EXPECT_EQ(fx.call(fn::player_request_action_prio1_c, kPlayer), 0);
    hero.set_state_index(0);
    work.set_linked(1);
    EXPECT_EQ(fx.call(fn::player_request_action_prio1_c, kPlayer), 0);
    EXPECT_EQ(work.pending_action(), 0u);
}

TEST_F(RequestsTest, VelocityChangesOnlyWhenGranted) {
    const objects::MotionBlock motion = hero.motion();
    motion.set_vel(0, 5.0f);
    motion.set_vel(1, 6.0f);
    motion.set_vel_step(0, 7.0f);
    work.set_held_priority(6);
    EXPECT_EQ(fx.call(fn::player_request_action_prio1_d, kPlayer, bits(-3.0f)), 0);
    EXPECT_EQ(fx.call(fn::player_request_action_prio4_i, kPlayer), 0);
    EXPECT_EQ(motion.vel(0), 5.0f);
    EXPECT_EQ(motion.vel(1), 6.0f);
    EXPECT_EQ(motion.vel_step(0), 7.0f);

    work.set_held_priority(0);
    EXPECT_EQ(fx.call(fn::player_request_action_prio1_d, kPlayer, bits(-3.0f)), 1);
    EXPECT_EQ(motion.vel(1), -3.0f);
    EXPECT_EQ(work.pending_action(), 0x8002DB78u);
    EXPECT_EQ(fx.call(fn::player_request_action_prio4_i, kPlayer), 1);
    EXPECT_EQ(motion.vel(0), 0.0f);
    EXPECT_EQ(motion.vel_step(0), 0.0f);
    EXPECT_EQ(work.pending_action(), 0x8002CC3Cu);
}

TEST_F(RequestsTest, IndexedActionDisablesCollisionOnlyWhenGranted) {
    for (u32 offset : {0x10u, 0x12u, 0x14u}) g.write_u16(kCollisionRecord + offset, 0x55);
    // Index 5 has priority 6 in this world; index 2 has 3.
    work.set_held_priority(4);
    EXPECT_EQ(fx.call(fn::player_request_indexed_action, kPlayer, kRequester, bits(80.0f), s32{2}), 0);
    EXPECT_EQ(collision_off.call_count(), 0u);
    EXPECT_EQ(g.read_u16(kCollisionRecord + 0x10), 0x55);
    for (s32 bad : {-1, 14}) {
        work.set_held_priority(0);
        EXPECT_EQ(fx.call(fn::player_request_indexed_action, kPlayer, kRequester, bits(80.0f), bad), 0);
        EXPECT_EQ(work.held_priority(), 0);
        EXPECT_EQ(collision_off.call_count(), 0u);
    }
    work.set_held_priority(4);
    EXPECT_EQ(fx.call(fn::player_request_indexed_action, kPlayer, kRequester, bits(80.0f), s32{5}), 1);
    EXPECT_EQ(work.held_priority(), 6);
    EXPECT_EQ(work.pending_action(), 0x8002C3B4u);
    EXPECT_EQ(work.request_a(), bits(80.0f));
    EXPECT_EQ(work.request_b(), bits(5.0f));
    EXPECT_EQ(work.request_object(), kRequester);
    ASSERT_EQ(collision_off.call_count(), 1u);
    EXPECT_EQ(std::get<0>(collision_off.calls()[0]), kPlayer);
    for (u32 offset : {0x10u, 0x12u, 0x14u}) EXPECT_EQ(g.read_u16(kCollisionRecord + offset), 0);
}

TEST_F(RequestsTest, SpecialStateActsOnlyInTheChargeState) {
    fx.call(fn::player_request_special_state, kPlayer);
    EXPECT_EQ(work.pending_action(), 0u);
    EXPECT_EQ(work.request_countdown(), 0);
    hero.set_status(kPlayerStatusCharge);
    work.set_held_priority(0);
    EXPECT_EQ(fx.call(fn::player_request_action_prio1_a, kPlayer), 0);
    fx.call(fn::player_request_special_state, kPlayer);
    EXPECT_EQ(work.pending_action(), 0x8002D76Cu);
    EXPECT_EQ(work.request_countdown(), 64);
    EXPECT_EQ(work.held_priority(), 0);
}

TEST_F(RequestsTest, EnterState7IsRefusedWhenScripted) {
    hero.set_status(kPlayerStatusScripted);
    EXPECT_EQ(fx.call(fn::player_request_action_prio4_h, kPlayer), 0);
    EXPECT_EQ(work.held_priority(), 0);
    hero.set_status(kPlayerStatusOrdinary);
    EXPECT_EQ(fx.call(fn::player_request_action_prio4_h, kPlayer), 1);
    EXPECT_EQ(work.pending_action(), 0x8002BDCCu);
}

// The ordinary update's run rule, standing in at its vram until the update is written.
struct RunRuleTest : RequestsTest {
    int handler_runs = 0;
    RunRuleTest() {
        fx.fake(game::gameplay2::fn::player_run_pending_action).will([](Guest& gg, GuestAddr player, GuestAddr w) {
            const PlayerWork pw = gg.view<PlayerWork>(w);
            if (pw.pending_action() == 0) return s32{1};
            gg.call(fn::player_move_and_collide_simple, player);
            gg.call_address<void(GuestAddr)>(pw.pending_action(), player);
            pw.set_pending_action(0);
            if (pw.held_priority() < 2) pw.set_held_priority(0);
            return s32{0};
        });
        for (GuestAddr h : {GuestAddr{0x8002ECA8u}, GuestAddr{0x8002D3FCu}, GuestAddr{0x8002D208u}})
            fx.fake_raw(h, [this](Guest&) { ++handler_runs; });
    }
    s32 update() { return fx.call(game::gameplay2::fn::player_run_pending_action, kPlayer, kWork); }
};

TEST_F(RunRuleTest, GrantedHandlerRunsOnceOnTheNextUpdate) {
    ASSERT_EQ(fx.call(fn::player_request_action_prio1_a, kPlayer), 1);
    EXPECT_EQ(handler_runs, 0);
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(handler_runs, 1);
    EXPECT_EQ(move.call_count(), 1u);
    EXPECT_EQ(work.held_priority(), 0);
    EXPECT_EQ(update(), 1);
    EXPECT_EQ(handler_runs, 1);

    ASSERT_EQ(fx.call(fn::player_request_action_prio3_a, kPlayer), 1);
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(handler_runs, 2);
    EXPECT_EQ(work.held_priority(), 3);
    EXPECT_EQ(fx.call(fn::player_request_action_prio1_a, kPlayer), 0);
}

TEST_F(RunRuleTest, HurtStateDropsPriorityTwoAndRepeatsPriorityThree) {
    work.set_pending_action(0x8002ECA8u);
    work.set_held_priority(2);
    EXPECT_EQ(fx.call(fn::player_hurt_run_pending, kPlayer, kWork), 1);
    EXPECT_EQ(handler_runs, 0);
    EXPECT_EQ(work.pending_action(), 0u);
    EXPECT_EQ(work.held_priority(), 2);
    EXPECT_EQ(fx.call(fn::player_hurt_run_pending, kPlayer, kWork), 1);

    work.set_pending_action(0x8002D208u);
    work.set_held_priority(3);
    EXPECT_EQ(fx.call(fn::player_hurt_run_pending, kPlayer, kWork), 0);
    EXPECT_EQ(fx.call(fn::player_hurt_run_pending, kPlayer, kWork), 0);
    EXPECT_EQ(handler_runs, 2);
    EXPECT_EQ(move.call_count(), 2u);
    EXPECT_EQ(work.pending_action(), 0x8002D208u);
}

}  // namespace
