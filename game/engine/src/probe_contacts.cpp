// Probe contact responses. Every function leaves a probe whose tile takes no
// part in collision alone; the floor response still looks for a lost floor.
#include "game/engine/probe_contacts.h"

#include "game/core/memory.h"
#include "game/engine/probe_calls.h"
#include "game/engine/probe_pushout.h"
#include "game/engine/tile_access.h"
#include "probe_access.h"

namespace game::engine {

namespace {

using objects::GameObject;
using objects::MotionBlock;

ProbeEntry entry_of(Guest& g, GuestAddr body, s32 index) {
    return g.view<ProbeEntry>(record_of_body(g, body).probes(), static_cast<u32>(index));
}
u16 mode_of(Guest& g, GuestAddr body) { return record_of_body(g, body).terrain_mode(); }

void add_contact(Guest& g, GuestAddr body, u32 flags) {
    const CollisionBody b = g.view<CollisionBody>(body);
    b.set_contact_flags(b.contact_flags() | flags);
}
// Adds the contact when the probe hit.
void note_hit(Guest& g, GuestAddr body, s32 index, u32 flags) {
    if (entry_of(g, body, index).hit() != 0) add_contact(g, body, flags);
}

// A wall push through the flagged handler; on a hit the object turns (always
// in the probe set-up status) or stops as the mode asks.
void wall_response(Guest& g, GuestAddr obj, GuestAddr body, s32 index, GuestAddr world, bool right) {
    if (!tile_takes_part(entry_of(g, body, index).tile())) return;
    if (right) g.call(fn::probe_handler_push_right_flagged, obj, index, 0.0f, world);
    else g.call(fn::probe_handler_push_left_flagged, obj, index, 0.0f, world);
    if (entry_of(g, body, index).hit() == 0) return;
    const u16 mode = mode_of(g, body);
    const GameObject o = g.view<GameObject>(obj);
    if ((mode & kModeWallReverse) != 0 || o.status() == kStatusAlwaysTurns) g.call(fn::object_reverse_direction, obj);
    else if ((mode & kModeWallStop) != 0) o.motion().set_vel(0, 0.0f);
    add_contact(g, body, right ? kContactPushedRight : kContactPushedLeft);
}

// The checks skip a rising object under a tile with flag 0x0200 but not 0x0100.
bool passes_upward(Guest& g, GuestAddr obj, u16 tile) {
    return !(g.view<GameObject>(obj).motion().vel(1) < 0.0f && (tile & (kTileFlagBit0 | kTileFlagBit1)) == kTileFlagBit1);
}

}  // namespace

// Turns the object around: velocity and target x change sign, and the
// facing, motion and frame words flip their bit 0.
static void object_reverse_direction(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    const MotionBlock m = o.motion();
    m.set_vel(0, -m.vel(0));
    m.set_vel_target(0, -m.vel_target(0));
    m.set_facing(m.facing() ^ 1u);
    o.set_frame_index(o.frame_index() ^ 1u);
    o.set_motion_word(o.motion_word() ^ 1u);
}
GAME_ENTRY(8004DA60, object_reverse_direction)

static void probe_ceiling_response(Guest& g, GuestAddr obj, GuestAddr body, s32 index, GuestAddr world) {
    if (!tile_takes_part(entry_of(g, body, index).tile())) return;
    g.call(fn::probe_handler_push_down, obj, index, 0.0f, world);
    if (entry_of(g, body, index).hit() == 0) return;
    const MotionBlock m = g.view<GameObject>(obj).motion();
    m.set_vel(1, (mode_of(g, body) & kModeCeilingBounce) != 0 ? -m.vel(1) : 0.0f);
    add_contact(g, body, kContactCeiling);
}
GAME_ENTRY(8004DAA0, probe_ceiling_response)

static void probe_ceiling_contact(Guest& g, GuestAddr obj, GuestAddr body, s32 index, GuestAddr world) {
    if (!tile_takes_part(entry_of(g, body, index).tile())) return;
    g.call(fn::probe_push_down, obj, index, world);
    note_hit(g, body, index, kContactCeiling);
}
GAME_ENTRY(8004DB70, probe_ceiling_contact)

// A landing sets the vertical velocity by the mode; a floor lost since the
// last step (with a ledge bit in the mode) undoes the step: an object without
// a parent goes back to its stored world position, a child moves back by its
// own move callback run with the x velocity reversed.
static void probe_floor_response(Guest& g, GuestAddr obj, GuestAddr body, s32 index, GuestAddr world) {
    const ProbeEntry e = entry_of(g, body, index);
    const GameObject o = g.view<GameObject>(obj);
    const MotionBlock m = o.motion();
    const CollisionBody b = g.view<CollisionBody>(body);
    const u16 mode = mode_of(g, body);
    if (tile_takes_part(e.tile())) {
        g.call(fn::probe_handler_push_up_sloped, obj, index, 0.0f, world);
        if (e.hit() != 0) {
            if (e.hit_before() == 0) b.set_landing_count(static_cast<u8>(b.landing_count() + 1));
            if (o.status() == kStatusAlwaysTurns) m.set_vel(1, kFloorSetupStatusVelocity);
            else if ((mode & kModeFloorBounce) != 0) m.set_vel(1, -m.vel(1));
            else if ((mode & kModeFloorStop) != 0) m.set_vel(1, 0.0f);
            else m.set_vel(1, kFloorDefaultVelocity);
            add_contact(g, body, kContactFloor);
            return;
        }
    }
    if ((b.contact_flags_before() & kContactFloor) == 0 || (mode & (kModeLedgeReverse | kModeLedgeStop)) == 0) return;
    if (o.parent() == 0) {
        g.call(core::fn::vec3_copy, o.pos_addr(0), o.world_pos_addr(0));
    } else if (m.move() != 0) {
        m.set_vel(0, -m.vel(0));
        g.call_address<void(GuestAddr)>(m.move(), obj);
        m.set_vel(0, -m.vel(0));
    }
    if ((mode & kModeLedgeReverse) != 0) g.call(fn::object_reverse_direction, obj);
    else if ((mode & kModeLedgeStop) != 0) m.set_vel(0, 0.0f);
}
GAME_ENTRY(8004DC08, probe_floor_response)

static void probe_floor_contact(Guest& g, GuestAddr obj, GuestAddr body, s32 index, GuestAddr world) {
    if (!tile_takes_part(entry_of(g, body, index).tile())) return;
    g.call(fn::probe_push_up_sloped, obj, index, world);
    note_hit(g, body, index, kContactFloor);
}
GAME_ENTRY(8004DDD4, probe_floor_contact)

static void probe_wall_response_right(Guest& g, GuestAddr obj, GuestAddr body, s32 index, GuestAddr world) {
    wall_response(g, obj, body, index, world, true);
}
GAME_ENTRY(8004DE6C, probe_wall_response_right)

static void probe_wall_push_right(Guest& g, GuestAddr obj, GuestAddr body, s32 index, GuestAddr world) {
    if (tile_takes_part(entry_of(g, body, index).tile()))
        g.call(fn::probe_handler_push_right_flagged, obj, index, 0.0f, world);
}
GAME_ENTRY(8004DF58, probe_wall_push_right)

static void probe_wall_response_left(Guest& g, GuestAddr obj, GuestAddr body, s32 index, GuestAddr world) {
    wall_response(g, obj, body, index, world, false);
}
GAME_ENTRY(8004DFC8, probe_wall_response_left)

static void probe_wall_push_left(Guest& g, GuestAddr obj, GuestAddr body, s32 index, GuestAddr world) {
    if (tile_takes_part(entry_of(g, body, index).tile()))
        g.call(fn::probe_handler_push_left_flagged, obj, index, 0.0f, world);
}
GAME_ENTRY(8004E0B4, probe_wall_push_left)

static void probe_ceiling_check(Guest& g, GuestAddr obj, GuestAddr body, s32 index, GuestAddr world) {
    const ProbeEntry e = entry_of(g, body, index);
    if (!tile_takes_part(e.tile()) || !passes_upward(g, obj, e.tile())) return;
    g.call(fn::probe_handler_push_down_to, obj, index, e.addr(), world);
    note_hit(g, body, index, kContactCeiling);
}
GAME_ENTRY(8004E124, probe_ceiling_check)

static void probe_floor_check(Guest& g, GuestAddr obj, GuestAddr body, s32 index, GuestAddr world) {
    const ProbeEntry e = entry_of(g, body, index);
    if (!tile_takes_part(e.tile()) || !passes_upward(g, obj, e.tile())) return;
    g.call(fn::probe_handler_push_up_to, obj, index, e.addr(), world);
    note_hit(g, body, index, kContactFloor);
}
GAME_ENTRY(8004E1E8, probe_floor_check)

static void probe_wall_check_right(Guest& g, GuestAddr obj, GuestAddr body, s32 index, GuestAddr world) {
    const ProbeEntry e = entry_of(g, body, index);
    if (!tile_takes_part(e.tile())) return;
    g.call(fn::probe_handler_push_right_to, obj, index, e.addr(), world);
    note_hit(g, body, index, kContactPushedRight);
}
GAME_ENTRY(8004E2AC, probe_wall_check_right)

static void probe_wall_store_right(Guest& g, GuestAddr obj, GuestAddr body, s32 index, GuestAddr world) {
    const ProbeEntry e = entry_of(g, body, index);
    if (tile_takes_part(e.tile())) g.call(fn::probe_handler_push_right_to, obj, index, e.addr(), world);
}
GAME_ENTRY(8004E344, probe_wall_store_right)

static void probe_wall_check_left(Guest& g, GuestAddr obj, GuestAddr body, s32 index, GuestAddr world) {
    const ProbeEntry e = entry_of(g, body, index);
    if (!tile_takes_part(e.tile())) return;
    g.call(fn::probe_handler_push_left_to, obj, index, e.addr(), world);
    note_hit(g, body, index, kContactPushedLeft);
}
GAME_ENTRY(8004E3B8, probe_wall_check_left)

static void probe_wall_store_left(Guest& g, GuestAddr obj, GuestAddr body, s32 index, GuestAddr world) {
    const ProbeEntry e = entry_of(g, body, index);
    if (tile_takes_part(e.tile())) g.call(fn::probe_handler_push_left_to, obj, index, e.addr(), world);
}
GAME_ENTRY(8004E450, probe_wall_store_left)

}  // namespace game::engine
