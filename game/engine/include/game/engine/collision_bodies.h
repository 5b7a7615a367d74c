#pragma once
// Collision bodies made from the type's data, as other code calls them.
#include "game/entry.h"
#include "game/record.h"

namespace game::engine {

// An object's collision body (object +0x174): its collision record and the
// terrain contacts of the current step.
#define GAME_ENGINE_COLLISION_BODY_FIELDS(FIELD, ARRAY) \
    FIELD(record, GuestAddr, 0x00)                      \
    FIELD(carrier, GuestAddr, 0x04)                     \
    FIELD(contact_flags, u32, 0x08)                     \
    FIELD(contact_flags_before, u32, 0x0C)
GAME_RECORD(CollisionBody, 32, GAME_ENGINE_COLLISION_BODY_FIELDS);

// contact_flags: pushed towards +x by a wall (no step to -x), and towards -x.
inline constexpr u32 kContactPushedRight = 0x00F0;
inline constexpr u32 kContactPushedLeft = 0x000F;

// Updates or resets the terrain probes of the object (a0) with its collision body (a1).
GAME_CALLEE(80049D74, object_update_terrain_probes, void(GuestAddr, GuestAddr))
// Calls the function a2 with the argument a3 when probe a1 of the object (a0)
// holds a usable tile code.
GAME_CALLEE(8004D150, terrain_probe_call, void(GuestAddr, s32, GuestAddr, f32))
// Calls the function a2 for probe a1 of the object (a0) and applies the probe's push-out.
GAME_CALLEE(8004D618, terrain_probe_call_then_push, void(GuestAddr, s32, GuestAddr))
// Runs the terrain step of the object's (a0) collision record, when it has one.
GAME_CALLEE(8004A028, object_collision_callback, void(GuestAddr))
// Frees the collision body of the object (a0) and what it holds.
GAME_CALLEE(800528C8, object_collision_body_free, void(GuestAddr))
// Makes the object's (a0) collision body from its type's data; 1 when made.
GAME_CALLEE(80052B04, object_collision_body_create, u32(GuestAddr))

} // namespace game::engine
