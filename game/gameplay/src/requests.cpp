// Action requests and the arbitration of control over the hero.
#include "game/gameplay/requests.h"

#include <bit>

#include "game/engine/collision_bodies.h"
#include "game/gameplay/movement.h"
#include "game/gameplay/player_work.h"
#include "game/objects/collision.h"
#include "game/objects/object.h"

namespace game::gameplay {

namespace {

// The action handlers the requests leave pending.
constexpr GuestAddr kIndexedAction = 0x8002C3B4u;
constexpr GuestAddr kDropA = 0x8002CB1Cu;
constexpr GuestAddr kDropB = 0x8002CB50u;
constexpr GuestAddr kResumeAndFall = 0x8002CBF0u;
constexpr GuestAddr kBounce = 0x8002ECA8u;
constexpr GuestAddr kSetVelocity = 0x8002ECF0u;
constexpr GuestAddr kPush = 0x8002ED3Cu;
constexpr GuestAddr kStopEndAirPhase = 0x8002DB78u;
constexpr GuestAddr kStand = 0x8002E110u;
constexpr GuestAddr kAnimation34 = 0x8002EE98u;
constexpr GuestAddr kLeaveState8 = 0x8002D76Cu;
constexpr GuestAddr kDefeatShrink = 0x8002D3FCu;
constexpr GuestAddr kDefeatSquash = 0x8002D49Cu;
constexpr GuestAddr kDefeat = 0x8002D208u;
constexpr GuestAddr kDefeatFall = 0x8002E8C4u;
constexpr GuestAddr kColourDefeated = 0x8002F5F4u;
constexpr GuestAddr kExitWithVelocity = 0x8002EB04u;
constexpr GuestAddr kDefeatQuiet = 0x8002D53Cu;
constexpr GuestAddr kPlainCamera = 0x8002CCC4u;
constexpr GuestAddr kCameraRelease = 0x8002CCF4u;
constexpr GuestAddr kEnterState5 = 0x8002BC6Cu;
constexpr GuestAddr kResumeNormal = 0x8002CF40u;
constexpr GuestAddr kPhaseB = 0x8002BCA4u;
constexpr GuestAddr kEnd = 0x8002BCE8u;
constexpr GuestAddr kEnterState6 = 0x8002BD4Cu;
constexpr GuestAddr kEnterState7 = 0x8002BDCCu;
constexpr GuestAddr kFrozenAnimation31 = 0x8002CC3Cu;
constexpr GuestAddr kVanish = 0x8002CD7Cu;

// The animation the push handler starts: a push during it is not asked again.
constexpr u8 kPushAnimation = 20;
// Reactions are refused for this many frames after leaving the charge state.
constexpr s32 kLeaveChargeGuard = 64;
// The held priority that even the exit with velocity does not override.
constexpr s32 kTopPriority = 6;
constexpr s32 kExitPriority = 5;
constexpr s32 kReactionPriority = 2;
constexpr s32 kFirstRepeatedPriority = 3;

objects::GameObject object(const Guest& g, GuestAddr player) { return g.view<objects::GameObject>(player); }
PlayerWork work_of(const Guest& g, GuestAddr player) { return g.view<PlayerWork>(object(g, player).work()); }

// Claims `priority` and, when granted, leaves `handler` pending.
s32 request(const Guest& g, GuestAddr player, s32 priority, GuestAddr handler) {
    const PlayerWork work = work_of(g, player);
    if (g.call(fn::player_claim_control, work.addr(), priority, player) == 0) return 0;
    work.set_pending_action(handler);
    return 1;
}

}  // namespace

static s32 player_claim_control(Guest& g, GuestAddr work_addr, s32 priority, GuestAddr player) {
    if (object(g, player).status() == kPlayerStatusCharge) return 0;
    const PlayerWork work = g.view<PlayerWork>(work_addr);
    const s32 held = work.held_priority();
    const bool granted = (held == 1 || held == 2) ? priority > held : priority >= held;
    if (!granted) return 0;
    work.set_held_priority(priority);
    return 1;
}
GAME_ENTRY(8002F678, player_claim_control)

// The handler comes from the ROM's two-word table; an index beyond it would
// take the next table's words as code, so it is refused like any other refusal.
static s32 player_request_reaction(Guest& g, GuestAddr player, GuestAddr requester, GuestAddr direction, s32 index) {
    const PlayerWork work = work_of(g, player);
    if (work.request_countdown() != 0) return 0;
    if (object(g, player).status() >= kPlayerStatusFirstBusy) return 0;
    if (requester == work.ejected()) return 0;
    if (index < 0 || index >= kReactionHandlerCount) return 0;
    if (g.call(fn::player_claim_control, work.addr(), kReactionPriority, player) == 0) return 0;
    work.set_pending_action(g.read_u32(kReactionHandlers + 4 * static_cast<u32>(index)));
    // A NaN counts as forward.
    work.set_hit_direction(g.read_f32(direction) < 0.0f ? 0 : 1);
    work.set_held_priority(kReactionPriority);
    return 1;
}
GAME_ENTRY(8002F6E4, player_request_reaction)

// The priority of each index comes from the ROM; an index beyond its fourteen
// entries is refused before the claim.
static s32 player_request_indexed_action(Guest& g, GuestAddr player, GuestAddr requester, u32 value, s32 index) {
    if (index < 0 || index >= kIndexedActionCount) return 0;
    const s32 priority = g.read_s32(kIndexedActionPriorities + 4 * static_cast<u32>(index));
    if (request(g, player, priority, kIndexedAction) == 0) return 0;
    const PlayerWork work = work_of(g, player);
    work.set_request_a(value);
    work.set_request_b(std::bit_cast<u32>(static_cast<f32>(index)));
    work.set_request_object(requester);
    g.call(objects::fn::object_collision_disable, player);
    // The collision lists' requests of the hero's collision record are dropped too.
    const auto body = g.view<engine::CollisionBody>(object(g, player).body());
    const auto record = g.view<engine::CollisionRecord>(body.record());
    record.set_list0_request(0);
    record.set_list1_request(0);
    record.set_list3_request(0);
    return 1;
}
GAME_ENTRY(8002F7AC, player_request_indexed_action)

static s32 player_request_action_prio4_a(Guest& g, GuestAddr player) { return request(g, player, 4, kDropA); }
GAME_ENTRY(8002F86C, player_request_action_prio4_a)

static s32 player_request_action_prio4_b(Guest& g, GuestAddr player) { return request(g, player, 4, kDropB); }
GAME_ENTRY(8002F8AC, player_request_action_prio4_b)

static s32 player_request_action_prio4_c(Guest& g, GuestAddr player) { return request(g, player, 4, kResumeAndFall); }
GAME_ENTRY(8002F8EC, player_request_action_prio4_c)

static s32 player_request_action_prio1_a(Guest& g, GuestAddr player) { return request(g, player, 1, kBounce); }
GAME_ENTRY(8002F92C, player_request_action_prio1_a)

static s32 player_request_set_velocity(Guest& g, GuestAddr player, u32 x, u32 y, u32 z) {
    if (request(g, player, 1, kSetVelocity) == 0) return 0;
    const PlayerWork work = work_of(g, player);
    work.set_request_a(x);
    work.set_request_b(y);
    work.set_request_c(z);
    return 1;
}
GAME_ENTRY(8002F96C, player_request_set_velocity)

// The wall bits go in whether or not the push is granted.
static s32 player_request_action_prio1_c(Guest& g, GuestAddr player) {
    const objects::GameObject hero = object(g, player);
    const PlayerWork work = work_of(g, player);
    const u32 facing = hero.frame_index();
    const u32 side = facing != 0 ? kContactRightWall : kContactLeftWall;
    work.set_external_contacts_acc(work.external_contacts_acc() | side | kContactWallAhead);
    if (hero.status() != kPlayerStatusOrdinary || hero.state_index() == kPushAnimation) return 0;
    if ((work.contacts() & kContactFloor) == 0) return 0;
    if (work.aiming() != 0 || work.holding_inside() != 0 || work.linked() != 0) return 0;
    if (request(g, player, 1, kPush) == 0) return 0;
    work.set_request_facing(facing);
    return 1;
}
GAME_ENTRY(8002F9D4, player_request_action_prio1_c)

// The new fall speed applies at once, not when the handler runs.
static s32 player_request_action_prio1_d(Guest& g, GuestAddr player, u32 vel_y) {
    if (request(g, player, 1, kStopEndAirPhase) == 0) return 0;
    object(g, player).motion().set_vel(1, std::bit_cast<f32>(vel_y));
    return 1;
}
GAME_ENTRY(8002FABC, player_request_action_prio1_d)

static s32 player_request_action_prio1_e(Guest& g, GuestAddr player) { return request(g, player, 1, kStand); }
GAME_ENTRY(8002FB10, player_request_action_prio1_e)

static s32 player_request_action_prio1_f(Guest& g, GuestAddr player) { return request(g, player, 1, kAnimation34); }
GAME_ENTRY(8002FB50, player_request_action_prio1_f)

// The way out of the charge state, where the claim refuses everything.
static void player_request_special_state(Guest& g, GuestAddr player) {
    if (object(g, player).status() != kPlayerStatusCharge) return;
    const PlayerWork work = work_of(g, player);
    work.set_request_countdown(kLeaveChargeGuard);
    work.set_pending_action(kLeaveState8);
}
GAME_ENTRY(8002FB90, player_request_special_state)

static s32 player_request_action_prio3_a(Guest& g, GuestAddr player) { return request(g, player, 3, kDefeatShrink); }
GAME_ENTRY(8002FBBC, player_request_action_prio3_a)

static s32 player_request_action_prio3_b(Guest& g, GuestAddr player) { return request(g, player, 3, kDefeatSquash); }
GAME_ENTRY(8002FBFC, player_request_action_prio3_b)

static s32 player_request_action_prio3_c(Guest& g, GuestAddr player) { return request(g, player, 3, kDefeat); }
GAME_ENTRY(8002FC3C, player_request_action_prio3_c)

static s32 player_request_action_prio3_d(Guest& g, GuestAddr player) { return request(g, player, 3, kDefeatFall); }
GAME_ENTRY(8002FC7C, player_request_action_prio3_d)

static s32 player_request_action_prio3_e(Guest& g, GuestAddr player) { return request(g, player, 3, kColourDefeated); }
GAME_ENTRY(8002FCBC, player_request_action_prio3_e)

// Takes priority 5 without a claim, so it works in the charge state too; only
// a held 6 stops it.
static void player_request_action_prio5_b(Guest& g, GuestAddr player, u32 vel_x, u32 vel_y) {
    const PlayerWork work = work_of(g, player);
    if (work.held_priority() == kTopPriority) return;
    work.set_request_a(vel_x);
    work.set_request_b(vel_y);
    work.set_held_priority(kExitPriority);
    work.set_pending_action(kExitWithVelocity);
}
GAME_ENTRY(8002FCFC, player_request_action_prio5_b)

static s32 player_request_action_prio5_a(Guest& g, GuestAddr player) { return request(g, player, 5, kDefeatQuiet); }
GAME_ENTRY(8002FD38, player_request_action_prio5_a)

static s32 player_request_action_prio6_a(Guest& g, GuestAddr player) { return request(g, player, 6, kPlainCamera); }
GAME_ENTRY(8002FD78, player_request_action_prio6_a)

static s32 player_request_action_prio6_b(Guest& g, GuestAddr player) { return request(g, player, 6, kCameraRelease); }
GAME_ENTRY(8002FDB8, player_request_action_prio6_b)

static s32 player_request_action_prio4_d(Guest& g, GuestAddr player) { return request(g, player, 4, kEnterState5); }
GAME_ENTRY(8002FDF8, player_request_action_prio4_d)

static s32 player_request_action_prio6_c(Guest& g, GuestAddr player) { return request(g, player, 6, kResumeNormal); }
GAME_ENTRY(8002FE38, player_request_action_prio6_c)

static s32 player_request_action_prio4_e(Guest& g, GuestAddr player) { return request(g, player, 4, kPhaseB); }
GAME_ENTRY(8002FE78, player_request_action_prio4_e)

static s32 player_request_action_prio4_f(Guest& g, GuestAddr player) { return request(g, player, 4, kEnd); }
GAME_ENTRY(8002FEB8, player_request_action_prio4_f)

static s32 player_request_action_prio4_g(Guest& g, GuestAddr player) { return request(g, player, 4, kEnterState6); }
GAME_ENTRY(8002FEF8, player_request_action_prio4_g)

static s32 player_request_action_prio4_h(Guest& g, GuestAddr player) {
    if (object(g, player).status() == kPlayerStatusScripted) return 0;
    return request(g, player, 4, kEnterState7);
}
GAME_ENTRY(8002FF38, player_request_action_prio4_h)

// The hero stops moving sideways at once, not when the handler runs.
static s32 player_request_action_prio4_i(Guest& g, GuestAddr player) {
    if (request(g, player, 4, kFrozenAnimation31) == 0) return 0;
    const objects::MotionBlock motion = object(g, player).motion();
    motion.set_vel(0, 0.0f);
    motion.set_vel_step(0, 0.0f);
    return 1;
}
GAME_ENTRY(8002FF88, player_request_action_prio4_i)

static s32 player_request_action_prio6_d(Guest& g, GuestAddr player) { return request(g, player, 6, kVanish); }
GAME_ENTRY(8002FFDC, player_request_action_prio6_d)

// Counts the reaction guard down by one frame. Returns the work area; the
// game's routine also leaves the value before the decrease in v1, which no
// caller reads.
static GuestAddr player_request_countdown(Guest& g, GuestAddr player) {
    const PlayerWork work = work_of(g, player);
    const s32 left = work.request_countdown();
    if (left != 0) work.set_request_countdown(left - 1);
    return work.addr();
}
GAME_ENTRY(80030104, player_request_countdown)

// The hurt state drops a pending one-shot or reaction handler and runs one of
// priority 3 or more every frame without clearing it, until the handler has
// installed another update.
static s32 player_hurt_run_pending(Guest& g, GuestAddr player, GuestAddr work_addr) {
    const PlayerWork work = g.view<PlayerWork>(work_addr);
    const GuestAddr handler = work.pending_action();
    if (handler == 0) return 1;
    if (work.held_priority() >= kFirstRepeatedPriority) {
        g.call(fn::player_move_and_collide_simple, player);
        g.call_address<void(GuestAddr)>(handler, player);
        return 0;
    }
    work.set_pending_action(0);
    return 1;
}
GAME_ENTRY(80030194, player_hurt_run_pending)

}  // namespace game::gameplay
