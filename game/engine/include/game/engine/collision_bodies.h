#pragma once
// Collision bodies: an object that takes part in collision owns a body
// (object +0x174) and a collision record behind it, both from the low end of
// the heap and filled from the object type's per-type data: the first block
// gives the collision box, the second the carrier box, the third the terrain
// probes.
#include "game/entry.h"
#include "game/record.h"

namespace game::engine {

// An object's collision body: its collision record and the terrain contacts
// of the current step.
#define GAME_ENGINE_COLLISION_BODY_FIELDS(FIELD, ARRAY) \
    FIELD(record, GuestAddr, 0x00)                      \
    FIELD(carrier, GuestAddr, 0x04)                     \
    FIELD(contact_flags, u32, 0x08)                     \
    FIELD(contact_flags_before, u32, 0x0C)              \
    FIELD(terrain_layer, u8, 0x10)                      \
    FIELD(landing_count, u8, 0x11)                      \
    FIELD(in_class2, u8, 0x12)                          \
    FIELD(in_class2_before, u8, 0x13)                   \
    FIELD(contact_countdown, s32, 0x14)                 \
    FIELD(ride_cooldown, s32, 0x18)                     \
    FIELD(effect_countdown, u8, 0x1D)
KESTRO_RECORD(CollisionBody, 32, GAME_ENGINE_COLLISION_BODY_FIELDS);

// The collision record: the box, the list requests, the contact handlers and
// the terrain probes. Box values are s16, multiplied by the scale before use.
#define GAME_ENGINE_COLLISION_RECORD_FIELDS(FIELD, ARRAY)              \
    FIELD(contact_count, s32, 0x00)                                    \
    ARRAY(box_offset, s16, 0x04, 3)                                    \
    ARRAY(box_half, s16, 0x0A, 3)                                      \
    FIELD(list0_request, s16, 0x10)                                    \
    FIELD(list1_request, s16, 0x12)                                    \
    FIELD(list3_request, s16, 0x14)                                    \
    FIELD(box_flags, u16, 0x16)                                        \
    FIELD(setup_flags, u16, 0x1C)                                      \
    FIELD(box_source, GuestAddr, 0x20) /* the type's first element */  \
    FIELD(contact_handler, GuestAddr, 0x24)                            \
    FIELD(touched_handler, GuestAddr, 0x28)                            \
    FIELD(probe_count, s32, 0x2C)                                      \
    FIELD(probe_x, GuestAddr, 0x30)                                    \
    FIELD(probe_y, GuestAddr, 0x34)                                    \
    FIELD(probe_z, GuestAddr, 0x38)                                    \
    FIELD(probe_model, GuestAddr, 0x3C)                                \
    FIELD(probes, GuestAddr, 0x40)                                     \
    FIELD(terrain_step, GuestAddr, 0x44)                               \
    FIELD(terrain_step_alt, GuestAddr, 0x48)                           \
    FIELD(terrain_mode, u16, 0x4C)                                     \
    ARRAY(carry_offset, s16, 0x50, 3) /* the carrier box's centre */   \
    ARRAY(carry_half, s16, 0x56, 3)                                    \
    FIELD(carry_flags, u16, 0x5C)                                      \
    FIELD(carry_data, GuestAddr, 0x60) /* the type's second element */ \
    FIELD(carry_land, GuestAddr, 0x64) /* landing handler */           \
    FIELD(carry_keep, GuestAddr, 0x68) /* keep handler */              \
    FIELD(carry_angle, f32, 0x6C)                                      \
    FIELD(scale, GuestAddr, 0x70)                                      \
    FIELD(box_active, u8, 0x74)                                        \
    FIELD(is_carrier, u8, 0x75)                                        \
    ARRAY(in_list, u8, 0x76, 4) /* one per collision list */
KESTRO_RECORD(CollisionRecord, 124, GAME_ENGINE_COLLISION_RECORD_FIELDS);

// A terrain probe's state: the tile code under it and the push-out found.
#define GAME_ENGINE_PROBE_ENTRY_FIELDS(FIELD, ARRAY) \
    FIELD(tile, u16, 0x00)                           \
    FIELD(push_x, f32, 0x04)                         \
    FIELD(push_y, f32, 0x08)                         \
    ARRAY(surface, f32, 0x0C, 2)                     \
    FIELD(hit, u8, 0x14)                             \
    FIELD(hit_before, u8, 0x15)
KESTRO_RECORD(ProbeEntry, 24, GAME_ENGINE_PROBE_ENTRY_FIELDS);

// contact_flags: pushed towards +x by a wall (no step to -x), and towards -x.
inline constexpr u32 kContactPushedRight = 0x00F0;
inline constexpr u32 kContactPushedLeft = 0x000F;

#define GAME_ENGINE_COLLISION_BODIES_FUNCTIONS(X)                                    \
    X(80052840, 0x20, collision_record_alloc, GuestAddr())                           \
    X(80052860, 0x48, collision_record_free, void(GuestAddr))                        \
    X(800528A8, 0x20, collision_body_alloc, GuestAddr())                             \
    X(800528C8, 0x50, object_collision_body_free, void(GuestAddr))                   \
    X(80052918, 0x38, object_collision_record_drop, void(GuestAddr))                 \
    X(80052950, 0x44, collision_record_take_box, void(GuestAddr, GuestAddr))         \
    X(80052994, 0x50, collision_record_take_probes, u32(GuestAddr, GuestAddr))       \
    X(800529E4, 0x44, collision_record_take_carrier_box, void(GuestAddr, GuestAddr)) \
    X(80052A28, 0x7C, collision_record_build, u32(GuestAddr, GuestAddr))             \
    X(80052AA4, 0x40, collision_body_init, u32(GuestAddr))                           \
    X(80052AE4, 0x20, collision_body_rebuild, u32(GuestAddr))                        \
    X(80052B04, 0x58, object_collision_body_create, u32(GuestAddr))                  \
    X(80052B5C, 0x48, object_collision_body_renew, u32(GuestAddr))                   \
    X(80052BA4, 0xEC, object_collision_setup_from_type, void(GuestAddr))
GAME_ENGINE_COLLISION_BODIES_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::engine
