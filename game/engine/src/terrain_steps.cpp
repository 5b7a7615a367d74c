// Terrain collision steps and what they run after the probes: the larger
// push of each probe pair, the reflection of the velocity off the surface
// touched, the class-2 transition of the centre probe with its sounds and
// effects, and the effect countdown.
#include "game/engine/terrain_steps.h"

#include <cmath>

#include "game/core/angles.h"
#include "game/core/main_loop.h"
#include "game/engine/hook_record.h"
#include "game/engine/probe_contacts.h"
#include "game/engine/tile_access.h"
#include "game/engine/tile_dispatch.h"
#include "game/gfx/trig.h"
#include "game/objects/frame_queries.h"
#include "game/objects/manager.h"
#include "game/objects/transforms.h"
#include "game/sound/events.h"
#include "game/sound/requests.h"
#include "probe_access.h"

namespace game::engine {

namespace {

using objects::GameObject;
using objects::MotionBlock;

// W's place in a step's frame.
inline constexpr u32 kStepFrameSize = 0x30;
inline constexpr u32 kStepWorldAt = 0x20;
// The front probe's wall nibble is copied into these bits.
inline constexpr u32 kFrontWallShift = 28;
inline constexpr u32 kPushedRightShift = 24;  // 0x00F0 << 24

enum Probe : s32 { kCeiling = 0, kFloor = 1, kFront = 2, kBack = 3, kCentre = 4 };

ProbeEntry entry_of(Guest& g, GuestAddr body, s32 index) {
    return g.view<ProbeEntry>(record_of_body(g, body).probes(), static_cast<u32>(index));
}

// The opening of every step: the world position on the step's frame, and the
// contact flags rolled into the previous ones.
struct StepOpening {
    GuestFrame frame;
    GuestAddr world;
    GuestAddr body;
    StepOpening(Guest& g, GuestAddr obj, GuestAddr b) : frame(g, kStepFrameSize), world(frame.at(kStepWorldAt)), body(b) {
        g.call(objects::fn::object_get_world_position, world, obj);
        const CollisionBody cb = g.view<CollisionBody>(body);
        cb.set_contact_flags_before(cb.contact_flags());
        cb.set_contact_flags(0);
    }
};

bool mirrored(Guest& g, GuestAddr obj) { return g.call(objects::fn::object_frame_is_mirrored, obj) != 0; }

// The side probes: the front one's wall contact goes into bits 28..31 too.
void sides(Guest& g, GuestAddr obj, const StepOpening& s, bool responses) {
    const CollisionBody b = g.view<CollisionBody>(s.body);
    if (!mirrored(g, obj)) {
        if (responses) g.call(fn::probe_wall_response_right, obj, s.body, s32{kFront}, s.world);
        else g.call(fn::probe_wall_check_right, obj, s.body, s32{kFront}, s.world);
        b.set_contact_flags(b.contact_flags() | (b.contact_flags() & kContactPushedRight) << kPushedRightShift);
        if (responses) g.call(fn::probe_wall_push_left, obj, s.body, s32{kBack}, s.world);
        else g.call(fn::probe_wall_store_left, obj, s.body, s32{kBack}, s.world);
        return;
    }
    if (responses) {
        g.call(fn::probe_wall_push_right, obj, s.body, s32{kBack}, s.world);
        g.call(fn::probe_wall_response_left, obj, s.body, s32{kFront}, s.world);
    } else {
        g.call(fn::probe_wall_store_right, obj, s.body, s32{kBack}, s.world);
        g.call(fn::probe_wall_check_left, obj, s.body, s32{kFront}, s.world);
    }
    b.set_contact_flags(b.contact_flags() | b.contact_flags() << kFrontWallShift);
}

// What follows the probes in the two full steps.
void after_probes(Guest& g, GuestAddr obj, GuestAddr body, bool reflect) {
    g.call(fn::probe_pairs_apply_pushes, obj, body);
    if (reflect) g.call(fn::object_reflect_velocity, obj, body);
    g.call(fn::body_class2_tile_transition, body, obj, u32{entry_of(g, body, kCentre).tile()});
    g.call(fn::body_effect_countdown_step, obj, body);
    g.call(fn::object_react_to_tile, obj, body, u32{entry_of(g, body, kFloor).tile()}, 0);
}

// Kind-table slot 4's record, 0 when the kind table or the record is missing.
GuestAddr kind_slot4_record(Guest& g) {
    const GuestAddr table = g.get(core::var::game_state).kind_table();
    return table == 0 ? 0 : g.read_u32(table + kKindSlot4Offset);
}

// The splash of the hook object (the hook record's first word names a block
// whose first word is the object); skipped when a link or the handler is missing.
void hook_splash(Guest& g, const GameObject& o) {
    const GuestAddr hooks = g.get(objects::var::hook_record);
    if (hooks == 0) return;
    const GuestAddr block = g.view<HookRecord>(hooks).hook_block();
    if (block == 0) return;
    const GuestAddr owner = g.read_u32(block);
    if (owner == 0) return;
    const GuestAddr work = g.view<GameObject>(owner).work();
    if (work == 0) return;
    const GuestAddr handler = g.read_u32(work + kHookSplashHandler);
    if (handler == 0) return;
    f32 amplitude = std::fabs(o.motion().vel(1)) * kSplashScale;
    if (amplitude > kSplashHigh) amplitude = kSplashHigh;
    if (amplitude < kSplashLow) amplitude = kSplashLow;
    g.call_address<void(u32, f32, f32, f32)>(handler, g.read_u32(work + kHookSplashRecords), o.world_pos(0), kSplashSpeed,
                                             amplitude);
}

}  // namespace

// The larger push of the pair by magnitude, probe i's on a tie; hit is not looked at.
static void probe_pair_apply_larger_push(Guest& g, GuestAddr obj, GuestAddr body, s32 i, s32 j, s32 axis) {
    const ProbeEntry a = entry_of(g, body, i), b = entry_of(g, body, j);
    const f32 pa = axis == 0 ? a.push_x() : a.push_y();
    const f32 pb = axis == 0 ? b.push_x() : b.push_y();
    const GameObject o = g.view<GameObject>(obj);
    const u32 k = static_cast<u32>(axis);
    o.set_pos(k, o.pos(k) + (std::fabs(pa) >= std::fabs(pb) ? pa : pb));
}
GAME_ENTRY(8004E4C4, probe_pair_apply_larger_push)

static void probe_pairs_apply_pushes(Guest& g, GuestAddr obj, GuestAddr body) {
    g.call(fn::probe_pair_apply_larger_push, obj, body, s32{kFront}, s32{kBack}, 0);
    g.call(fn::probe_pair_apply_larger_push, obj, body, s32{kCeiling}, s32{kFloor}, 1);
}
GAME_ENTRY(8004E57C, probe_pairs_apply_pushes)

// Probe 0 is the floor here; nothing is resolved while rising.
static void terrain_step_floor_probe0(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    const StepOpening s(g, obj, o.body());
    if (!(o.motion().vel(1) >= 0.0f)) return;
    g.call(fn::probe_floor_response, obj, s.body, s32{kCeiling}, s.world);
    const ProbeEntry e = entry_of(g, s.body, kCeiling);
    if (e.hit() != 0) o.set_pos(1, o.pos(1) + e.push_y());
}
GAME_ENTRY(8004E5C8, terrain_step_floor_probe0)

// On odd frames while the countdown runs, kind-table slot 4's trail handler
// gets the object's position. Without that record nothing happens.
static void body_effect_countdown_step(Guest& g, GuestAddr obj, GuestAddr body) {
    const GuestAddr effects = kind_slot4_record(g);
    if (effects == 0) return;
    const GuestAddr handler = g.read_u32(effects + kEffectTrailHandler);
    const CollisionBody b = g.view<CollisionBody>(body);
    if (handler == 0 || b.effect_countdown() == 0 || (g.get(core::var::game_state).frame_counter() & 1u) == 0) return;
    const GameObject o = g.view<GameObject>(obj);
    const f32 vy = o.motion().vel(1);
    g.call_address<void(f32, f32, f32, f32, u32, GuestAddr)>(
        handler, o.world_pos(0), o.world_pos(1), o.world_pos(2) - g.get(kTrailDepthOffset), vy >= 0.0f ? vy : 0.0f, 1u, obj);
    b.set_effect_countdown(static_cast<u8>(b.effect_countdown() - 1));
}
GAME_ENTRY(8004E658, body_effect_countdown_step)

static void terrain_step_four_responses(Guest& g, GuestAddr obj, GuestAddr body) {
    const StepOpening s(g, obj, body);
    g.call(fn::probe_ceiling_response, obj, body, s32{kCeiling}, s.world);
    g.call(fn::probe_floor_response, obj, body, s32{kFloor}, s.world);
    g.call(fn::probe_wall_response_right, obj, body, s32{kFront}, s.world);
    g.call(fn::probe_wall_response_left, obj, body, s32{kBack}, s.world);
}
GAME_ENTRY(8004E708, terrain_step_four_responses)

// Falling, the floor responds and the ceiling is only noted; rising, the other way round.
static void terrain_resolve_probes_with_responses(Guest& g, GuestAddr obj, GuestAddr body) {
    const StepOpening s(g, obj, body);
    if (g.view<GameObject>(obj).motion().vel(1) >= 0.0f) {
        g.call(fn::probe_ceiling_contact, obj, body, s32{kCeiling}, s.world);
        g.call(fn::probe_floor_response, obj, body, s32{kFloor}, s.world);
    } else {
        g.call(fn::probe_ceiling_response, obj, body, s32{kCeiling}, s.world);
        g.call(fn::probe_floor_contact, obj, body, s32{kFloor}, s.world);
    }
    sides(g, obj, s, true);
}
GAME_ENTRY(8004E79C, terrain_resolve_probes_with_responses)

static void terrain_step_with_responses(Guest& g, GuestAddr obj) {
    const GuestAddr body = g.view<GameObject>(obj).body();
    g.call(fn::terrain_resolve_probes_with_responses, obj, body);
    after_probes(g, obj, body, false);
}
GAME_ENTRY(8004E8DC, terrain_step_with_responses)

// Mirrors the direction of motion about the surface touched, keeping the
// speed: the floor or ceiling, or the front wall when it was hit and the
// motion is more sideways than vertical.
static void object_reflect_velocity(Guest& g, GuestAddr obj, GuestAddr body) {
    const u32 c = g.view<CollisionBody>(body).contact_flags();
    const bool wall = (c >> kFrontWallShift) != 0, floor = (c & kContactFloor) != 0, ceiling = (c & kContactCeiling) != 0;
    const GameObject o = g.view<GameObject>(obj);
    const MotionBlock m = o.motion();
    const bool steep = std::fabs(m.vel(0)) <= std::fabs(m.vel(1));
    s32 probe = -1;  // -1: the wall probe
    if (!wall) {
        if (floor) probe = kFloor;
        else if (ceiling) probe = kCeiling;
        else return;
    } else if (floor && steep) {
        probe = kFloor;
    } else if (!floor && ceiling && steep) {
        probe = kCeiling;
    }
    const bool at_wall = probe < 0;
    if (at_wall) probe = mirrored(g, obj) ? kBack : kFront;
    const f32 vx = m.vel(0), vy = m.vel(1);
    const f32 d = g.call(gfx::fn::atan2_rad, -vy, vx) * 180.0f / g.get(kRadiansPerHalfTurn);
    const f32 s = std::sqrt(vx * vx + vy * vy);
    f32 a = g.call(fn::tile_code_dispatch, u32{entry_of(g, body, probe).tile()}, 0);
    if (at_wall && g.get(kWallAngleLow) <= a && a <= g.get(kWallAngleHigh)) a = 90.0f;
    const f32 t = g.call(core::fn::normalize_deg_180, 2.0f * a - d);
    m.set_vel(0, s * g.call(core::fn::cos_deg, t));
    m.set_vel(1, -s * g.call(core::fn::sin_deg, t));
    if (g.read_f32(kFacingSigns + 4u * m.facing()) * m.vel(0) < 0.0f) {
        m.set_facing(m.facing() ^ 1u);
        o.set_frame_index(o.frame_index() ^ 1u);
        o.set_motion_word(o.motion_word() ^ 1u);
    }
}
GAME_ENTRY(8004E95C, object_reflect_velocity)

static void terrain_step_with_reflection(Guest& g, GuestAddr obj) {
    const GuestAddr body = g.view<GameObject>(obj).body();
    const StepOpening s(g, obj, body);
    g.call(fn::probe_ceiling_check, obj, body, s32{kCeiling}, s.world);
    g.call(fn::probe_floor_check, obj, body, s32{kFloor}, s.world);
    sides(g, obj, s, false);
    after_probes(g, obj, body, true);
}
GAME_ENTRY(8004EC10, terrain_step_with_reflection)

// The centre probe entering or leaving class 2 (not on a floor contact):
// the hook object's splash, and for objects other than the player a sound by
// width and, on entering, the effect countdown and kind-table slot 4's
// entering effect. The kind table and the hook record are followed only as
// far as their links and handler words are set; the sounds and the
// countdown happen regardless.
static void body_class2_tile_transition(Guest& g, GuestAddr body, GuestAddr obj, u32 code) {
    const u16 c = static_cast<u16>(code);
    const u8 inside = tile_takes_part(c) && (c & kTileClassMask) == kTileClass2 ? 1 : 0;
    const CollisionBody b = g.view<CollisionBody>(body);
    const u8 before = b.in_class2();
    b.set_in_class2_before(before);
    b.set_in_class2(inside);
    if (inside == before || (b.contact_flags() & kContactFloor) != 0) return;
    const GameObject o = g.view<GameObject>(obj);
    hook_splash(g, o);
    if (objects::id_type(o.id()) == objects::kPlayerType) return;
    const GuestAddr params = g.call(sound::fn::sound_params_at_screen_pos, o.screen_x(), o.screen_y());
    const bool wide = o.base_width() >= kWideFrom;
    const u32 sound =
        inside != 0 ? (wide ? kSoundEnterWide : kSoundEnterNarrow) : (wide ? kSoundLeaveWide : kSoundLeaveNarrow);
    g.call(sound::fn::sound_event_dispatch, static_cast<s32>(sound), params);
    if (inside == 0) return;
    b.set_effect_countdown(kEffectCountdownStart);
    const GuestAddr effects = kind_slot4_record(g);
    if (effects == 0) return;
    const GuestAddr handler = g.read_u32(effects + kEffectEnterHandler);
    if (handler != 0) g.call_address<void(GuestAddr, GuestAddr, u32)>(handler, o.world_pos_addr(0), o.scale_addr(0), 2u);
}
GAME_ENTRY(8004AB60, body_class2_tile_transition)

}  // namespace game::engine
