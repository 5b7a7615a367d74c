// The table-driven object types: their entry and handler, the two set-state
// functions, the per-frame steps and the transitions.
#include "game/core/table_objects.h"

#include "game/core/main_loop.h"
#include "game/core/memory.h"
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

namespace game::core {

namespace {

// The terrain code's probe callbacks: ground below, walls to the left and
// right with their push-outs, and the one that does nothing.
constexpr GuestAddr kProbeGround = 0x8004CEF8u;
constexpr GuestAddr kProbeWallLeft = 0x8004CF88u;
constexpr GuestAddr kProbeWallRight = 0x8004D06Cu;
constexpr GuestAddr kPushLeft = 0x8004D4C0u;
constexpr GuestAddr kPushRight = 0x8004D56Cu;
constexpr GuestAddr kProbeNothing = 0x80065284u;
constexpr s32 kProbeBelow = 0, kProbeLeft = 2, kProbeRight = 3;
constexpr u32 kVelocityY = 1;

objects::GameObject object_at(const Guest& g, GuestAddr object) { return g.view<objects::GameObject>(object); }
u16 type_of(const Guest& g, GuestAddr object) { return objects::id_type(object_at(g, object).id()); }
engine::CollisionRecord collision_record(const Guest& g, GuestAddr object) {
    return g.view<engine::CollisionRecord>(g.view<engine::CollisionBody>(object_at(g, object).body()).record());
}

// A function of the current kind table, 0 where no overlay filled the slot.
GuestAddr kind_slot(const Guest& g, u32 slot) {
    const GuestAddr entries = g.view<objects::SlotList>(g.get(var::game_state).kind_table()).entries();
    return g.read_u32(entries + 4 * slot);
}

// The velocity block's y approaches its target.
void approach_y(Guest& g, GuestAddr object) {
    g.call(objects::fn::approach_value, object_at(g, object).motion().vel_addr(0), kVelocityY);
}

void set_default_move(Guest& g, GuestAddr object) {
    object_at(g, object).motion().set_move(objects::fn::object_apply_velocity.vram);
}

// Turns the object into one of type 0x4008 at `position`. The kind table's
// slot may be empty (its overlay not loaded), where the game called address
// 0; then only the object goes.
void replace_by_type_4008(Guest& g, GuestAddr object, GuestAddr position) {
    if (const GuestAddr replace = kind_slot(g, kKindSlotReplace); replace != 0)
        g.call_address<void(u32, GuestAddr, u32)>(replace, kTypeReplacement, position, 0u);
    g.call(objects::fn::object_destroy_tree, object);
}

// Sets a state from one table set: the kind and state bytes, the update
// handler, the motion and the state entry, whose function runs at once.
struct TableSet {
    GuestAddr handlers, motions, entries;
    u32 states;
};
void set_state(Guest& g, const TableSet& t, GuestAddr object, u32 kind, u32 state, u32 index) {
    const objects::GameObject o = object_at(g, object);
    o.set_state_index(static_cast<u8>(state));
    o.set_status(static_cast<u8>(kind));
    o.set_update(g.read_u32(t.handlers + 4 * (t.states * kind + state)));
    o.motion().set_facing(index);
    g.call(objects::fn::object_set_motion_params, object, g.read_u32(t.motions + 4 * state) + kMotionRecordSize * index);
    g.call(objects::fn::motion_clear_untargeted_axes, o.motion().vel_addr(0));
    const GuestAddr entry = g.read_u32(t.entries + 4 * state) + StateEntry::kSize * o.motion_word();
    o.set_anim_table(entry);
    if (const GuestAddr on_enter = g.view<StateEntry>(entry).on_enter(); on_enter != 0)
        g.call_address<void(GuestAddr)>(on_enter, object);
}

// What every one of these types starts with.
void init_common(Guest& g, GuestAddr object) {
    g.write_u32(object_at(g, object).render(), kTabSpriteData);
    object_at(g, object).set_type_word(0);
}

}  // namespace

// --- states ----------------------------------------------------------------------------------

static void tabobj_set_state_a(Guest& g, GuestAddr object, u32 kind, u32 state, u32 index) {
    set_state(g, {kTabHandlersA, kTabMotionsA, kTabEntriesA, kTabStatesA}, object, kind, state, index);
}
GAME_ENTRY(8006F070, tabobj_set_state_a)

static void tabobj_set_state_b(Guest& g, GuestAddr object, u32 kind, u32 state, u32 index) {
    set_state(g, {kTabHandlersB, kTabMotionsB, kTabEntriesB, kTabStatesB}, object, kind, state, index);
}
GAME_ENTRY(8006F49C, tabobj_set_state_b)

static void tabobj_set_state_b_1_3(Guest& g, GuestAddr object) { g.call(fn::tabobj_set_state_b, object, 1u, 3u, 0u); }
GAME_ENTRY(8006F324, tabobj_set_state_b_1_3)

// Steps the frames and takes the new frame's value.
static void tabobj_frame_step(Guest& g, GuestAddr object) {
    const objects::GameObject o = object_at(g, object);
    if (o.anim_stepper() == 0) return;
    g.call_address<void(GuestAddr)>(o.anim_stepper(), object);
    const GuestAddr values = g.view<StateEntry>(o.anim_table()).frame_values();
    o.set_anim_value(g.read_s16(values + 2 * static_cast<u32>(o.anim_frame())));
}
GAME_ENTRY(8006E7F0, tabobj_frame_step)

// Probes the terrain on the side the object moves to and below it; 1 when it
// comes down on ground.
static u32 tabobj_probe_step(Guest& g, GuestAddr object) {
    const objects::GameObject o = object_at(g, object);
    g.call(engine::fn::object_update_terrain_probes, object, o.body());
    if (o.prev_world_pos(0) < o.world_pos(0)) {
        g.call(engine::fn::terrain_probe_call, object, kProbeRight, kProbeWallRight, 0.0f);
        g.call(engine::fn::terrain_probe_call_then_push, object, kProbeRight, kPushRight);
    } else {
        g.call(engine::fn::terrain_probe_call, object, kProbeLeft, kProbeWallLeft, 0.0f);
        g.call(engine::fn::terrain_probe_call_then_push, object, kProbeLeft, kPushLeft);
    }
    g.call(engine::fn::terrain_probe_call, object, kProbeBelow, kProbeGround, 1.0f);
    if (!(g.get(kTabLandingVelocity) < o.motion().vel(kVelocityY))) return 0;
    // The first probe, below the object, has hit ground.
    if (g.view<engine::ProbeEntry>(collision_record(g, object).probes()).hit() != 0) {
        g.call(engine::fn::terrain_probe_call_then_push, object, kProbeBelow, kProbeNothing);
        return 1;
    }
    return g.view<engine::CollisionBody>(o.body()).carrier() != 0 ? 1 : 0;
}
GAME_ENTRY(8006E84C, tabobj_probe_step)

// Leaves a carrier of type 0x4040, keeping where it is in the world.
static void tabobj_detach_from_carrier(Guest& g, GuestAddr object) {
    const GuestAddr parent = object_at(g, object).parent();
    if (parent == 0 || type_of(g, parent) != kTypeCarrier) return;
    g.write_u32(object_at(g, parent).work() + kCarrierRiderOffset, 0);
    GuestFrame frame(g, 0x28);
    const GuestAddr world = frame.at(0x18);
    g.call(objects::fn::object_get_world_position, world, object);
    g.call(fn::vec3_copy, object_at(g, object).pos_addr(0), world);
    g.call(objects::fn::object_detach_to_list, object);
}
GAME_ENTRY(8006E970, tabobj_detach_from_carrier)

static void tabobj_install_contact(Guest& g, GuestAddr object) {
    collision_record(g, object).set_touched_handler(fn::tabobj_contact.vram);
}
GAME_ENTRY(8006E9D4, tabobj_install_contact)

// Touched by the player it drops from its carrier and starts to move; the
// partner starts it only while striking.
static void tabobj_contact(Guest& g, GuestAddr self, GuestAddr other) {
    const u16 type = type_of(g, other);
    if (type == kTypePlayer) {
        g.call(fn::tabobj_set_state_a, self, 1u, 6u, 0u);
        g.call(fn::tabobj_detach_from_carrier, self);
    } else if (type == kTypePartner && object_at(g, other).status() == kPartnerStrikeState) {
        g.call(fn::tabobj_set_state_a, self, 1u, 6u, 0u);
    }
}
GAME_ENTRY(8006EDF4, tabobj_contact)

// An effect where the object is, a little in front. The kind table's slot
// may be empty (its overlay not loaded), where the game called address 0.
static void tabobj_request_effect(Guest& g, GuestAddr object) {
    const objects::GameObject o = object_at(g, object);
    GuestFrame frame(g, 0x48);
    const GuestAddr request = frame.at(0x18);
    const f32 words[10] = {0.0f, o.pos(0), o.pos(1), o.pos(2) - g.get(kTabEffectDepth), 3.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    g.write_u32(request, 0);
    for (u32 i = 1; i < 10; ++i) g.write_f32(request + 4 * i, words[i]);
    if (const GuestAddr effect = kind_slot(g, kKindSlotEffect); effect != 0)
        g.call_address<void(GuestAddr)>(effect, request);
}
GAME_ENTRY(8006EB90, tabobj_request_effect)

static void tabobj_activate(Guest& g, GuestAddr object) {
    set_default_move(g, object);
    object_at(g, object).set_init_mark(0);
    g.call(objects::fn::object_collision_enable, object);
    g.call(fn::tabobj_request_effect, object);
    g.call(fn::tabobj_set_state_a, object, 1u, 4u, 0u);
}
GAME_ENTRY(8006EC10, tabobj_activate)

// --- creation ------------------------------------------------------------------------------

// Type 0x4070 hands its spawner to other code.
static GuestAddr tabobj_entry(Guest& g, GuestAddr type_id) {
    if (g.read_u16(type_id) == kTypeSpawned) g.set(var::object_spawn_hook, fn::spawn_type_4070.vram);
    return fn::tabobj_handler.vram;
}
GAME_ENTRY(8006E7C8, tabobj_entry)

static void tabobj_handler(Guest& g, GuestAddr object) {
    switch (type_of(g, object)) {
    case kTypeMarker: g.call(fn::tabobj_init_406f, object); break;
    case kTypeSpawned: g.call(fn::tabobj_init_4070, object); break;
    case kTypeSwitched:
    case kTypeFlagged:
    case kTypeFlaggedStill: g.call(fn::tabobj_init_466b, object); break;
    default: break;
    }
}
GAME_ENTRY(8006F178, tabobj_handler)

static void tabobj_init_406f(Guest& g, GuestAddr object) {
    init_common(g, object);
    set_default_move(g, object);
    object_at(g, object).set_init_mark(0);
    g.call(fn::tabobj_set_state_b, object, 1u, 1u, 0u);
    object_at(g, object).set_update(fn::tabobj_update_406f.vram);
}
GAME_ENTRY(8006F1F0, tabobj_init_406f)

// Moves at once, touchable, out of the collision lists until it lands.
static void tabobj_init_4070(Guest& g, GuestAddr object) {
    init_common(g, object);
    set_default_move(g, object);
    object_at(g, object).set_init_mark(0);
    g.call(fn::tabobj_set_state_a, object, 1u, 2u, 0u);
    g.call(fn::tabobj_install_contact, object);
    g.call(objects::fn::object_collision_lists_remove, object);
    collision_record(g, object).set_list1_request(0);
}
GAME_ENTRY(8006E9EC, tabobj_init_4070)

// Inert until its flag word is set: no movement, no collision.
static void tabobj_init_466b(Guest& g, GuestAddr object) {
    init_common(g, object);
    const objects::GameObject o = object_at(g, object);
    o.motion().set_move(0);
    o.set_init_mark(1);
    g.call(fn::tabobj_set_state_a, object, 1u, 1u, 0u);
    g.call(fn::tabobj_install_contact, object);
    g.call(objects::fn::object_collision_disable, object);
}
GAME_ENTRY(8006EA60, tabobj_init_466b)

static GuestAddr spawn_type_4070(Guest& g, GuestAddr position, GuestAddr velocity) {
    const u32 n = g.call(objects::fn::object_find_free_instance_number, kTypeSpawned);
    if (n == kNoFreeInstance) return 0;
    const GuestAddr object = g.call(objects::fn::object_create, u32{kTypeSpawned} << 16 | kSpawnGroup | n,
                                    g.read_u32(position), g.read_u32(position + 4), g.read_u32(position + 8));
    if (object == 0) return 0;
    g.call(objects::fn::object_list_enter_pending, object);
    g.call(fn::tabobj_init_4070, object);
    for (u32 i = 0; i < 3; ++i) object_at(g, object).motion().set_vel(i, g.read_f32(velocity + 4 * i));
    return object;
}
GAME_ENTRY(8006F0DC, spawn_type_4070)

// --- update handlers -------------------------------------------------------------------------

static void tabobj_update_wait(Guest& g, GuestAddr object) {
    const GameState game = g.get(var::game_state);
    switch (type_of(g, object)) {
    case kTypeFlagged:
        if (game.stage_entry_word() != 0) g.call(fn::tabobj_activate, object);
        break;
    case kTypeSwitched:
        if (game.countdown() != 0) g.call(fn::tabobj_activate, object);
        break;
    case kTypeFlaggedStill:
        if (game.stage_entry_word() != 0) {
            g.call(fn::tabobj_activate, object);
            object_at(g, object).motion().set_move(0);
        }
        break;
    default: break;
    }
}
GAME_ENTRY(8006EC5C, tabobj_update_wait)

static void tabobj_update_launch(Guest& g, GuestAddr object) {
    g.call(fn::tabobj_frame_step, object);
    set_default_move(g, object);
    g.call(fn::tabobj_set_state_a, object, 1u, 6u, 0u);
    object_at(g, object).motion().set_vel(kVelocityY, kLaunchVelocity);
}
GAME_ENTRY(8006ECF8, tabobj_update_launch)

// Rising fast enough it turns into type 0x4008, with a sound and a count.
static void tabobj_update_rise_collect(Guest& g, GuestAddr object) {
    approach_y(g, object);
    g.call(fn::tabobj_frame_step, object);
    const objects::GameObject o = object_at(g, object);
    if (!(o.motion().vel(kVelocityY) > g.get(kTabCollectVelocity))) return;
    replace_by_type_4008(g, object, o.world_pos_addr(0));
    const GuestAddr params = g.call(sound::fn::sound_params_at_screen_pos, o.screen_x(), o.screen_y());
    g.call(sound::fn::sound_event_play, kCollectSound, params);
    const GameState game = g.get(var::game_state);
    game.set_progress_counters(3, game.progress_counters(3) + 1);
}
GAME_ENTRY(8006ED48, tabobj_update_rise_collect)

// Once down on ground it collides again, with the lists its record asks for
// when it rests on a carrier.
static void tabobj_update_fall_land(Guest& g, GuestAddr object) {
    approach_y(g, object);
    g.call(fn::tabobj_frame_step, object);
    if (g.call(fn::tabobj_probe_step, object) == 0) return;
    const engine::CollisionRecord record = collision_record(g, object);
    record.set_list1_request(1);
    if (g.view<engine::CollisionBody>(object_at(g, object).body()).carrier() != 0) {
        if (record.list0_request() != 0) g.call(objects::fn::object_collision_list0_add, object);
        if (record.list1_request() != 0) g.call(objects::fn::object_collision_list1_add, object);
    } else {
        g.call(objects::fn::object_collision_lists_restore, object);
    }
    g.call(fn::tabobj_set_state_a, object, 1u, 3u, 0u);
}
GAME_ENTRY(8006EE74, tabobj_update_fall_land)

static void tabobj_update_fall(Guest& g, GuestAddr object) {
    approach_y(g, object);
    g.call(fn::tabobj_frame_step, object);
    g.call(fn::tabobj_probe_step, object);
}
GAME_ENTRY(8006EF34, tabobj_update_fall)

// When its flag word is cleared again: 0x473C and 0x473D go with an effect,
// 0x466B turns inert again.
static void tabobj_update_release(Guest& g, GuestAddr object) {
    g.call(fn::tabobj_frame_step, object);
    const GameState game = g.get(var::game_state);
    switch (type_of(g, object)) {
    case kTypeFlagged:
        g.call(fn::tabobj_probe_step, object);
        approach_y(g, object);
        if (game.stage_entry_word() == 0) {
            g.call(fn::tabobj_request_effect, object);
            g.call(objects::fn::object_destroy_tree, object);
        }
        break;
    case kTypeSwitched:
        g.call(fn::tabobj_probe_step, object);
        approach_y(g, object);
        if (game.countdown() == 0) {
            object_at(g, object).set_init_mark(1);
            g.call(objects::fn::object_collision_disable, object);
            g.call(fn::tabobj_request_effect, object);
            object_at(g, object).motion().set_move(0);
            g.call(fn::tabobj_set_state_a, object, 1u, 1u, 0u);
        }
        break;
    case kTypeFlaggedStill:
        if (game.stage_entry_word() == 0) {
            g.call(fn::tabobj_request_effect, object);
            g.call(objects::fn::object_destroy_tree, object);
        }
        break;
    default: break;
    }
}
GAME_ENTRY(8006EF6C, tabobj_update_release)

static void tabobj_update_frames(Guest& g, GuestAddr object) { g.call(fn::tabobj_frame_step, object); }
GAME_ENTRY(8006F34C, tabobj_update_frames)

// Registers its tile in the map, frame after frame until that succeeds.
static void tabobj_update_406f(Guest& g, GuestAddr object) {
    const objects::GameObject o = object_at(g, object);
    if (o.type_word() == 0) {
        o.set_type_word(g.call(engine::fn::tilemap_stamp_object_marker, 0u, object));
    } else {
        g.call(fn::tabobj_set_state_b, object, 1u, 1u, 0u);
    }
}
GAME_ENTRY(8006F36C, tabobj_update_406f)

static void tabobj_update_launch_b(Guest& g, GuestAddr object) {
    g.call(fn::tabobj_frame_step, object);
    set_default_move(g, object);
    object_at(g, object).motion().set_vel(kVelocityY, kLaunchVelocity);
    g.call(fn::tabobj_set_state_b, object, 1u, 3u, 0u);
}
GAME_ENTRY(8006F3BC, tabobj_update_launch_b)

static void tabobj_update_sound_collect(Guest& g, GuestAddr object) {
    const objects::GameObject o = object_at(g, object);
    const GuestAddr params = g.call(sound::fn::sound_params_at_x, o.screen_x());
    g.call(sound::fn::sound_event_play, kCollectSound, params);
    approach_y(g, object);
    g.call(fn::tabobj_frame_step, object);
    if (o.motion().vel(kVelocityY) > g.get(kTabSoundCollectVelocity)) replace_by_type_4008(g, object, o.pos_addr(0));
}
GAME_ENTRY(8006F408, tabobj_update_sound_collect)

}  // namespace game::core
