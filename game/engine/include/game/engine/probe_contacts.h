#pragma once
// Probe contact responses: each resolves one probe of a terrain step through
// a probe handler, records the contact in the body's contact_flags and, for
// the responses, acts on the object's motion as the record's terrain_mode
// asks: bounce, stop, turn around, or undo a step that left a ledge.
#include "game/entry.h"

namespace game::engine {

// contact_flags (the wall bits, kContactPushedRight/Left, are in collision_bodies.h).
inline constexpr u32 kContactCeiling = 0xF000;
inline constexpr u32 kContactFloor = 0x0F00;

// terrain_mode's response bits.
inline constexpr u16 kModeCeilingBounce = 0x0010;
inline constexpr u16 kModeFloorBounce = 0x0040;
inline constexpr u16 kModeFloorStop = 0x0080;
inline constexpr u16 kModeWallReverse = 0x0100;
inline constexpr u16 kModeWallStop = 0x0200;
inline constexpr u16 kModeLedgeReverse = 0x0400;
inline constexpr u16 kModeLedgeStop = 0x0800;
// Without a floor bounce or stop a landing object gets this vertical velocity;
// one in the probe set-up status always lands with the other.
inline constexpr f32 kFloorDefaultVelocity = 4.0f;
inline constexpr f32 kFloorSetupStatusVelocity = -2.0f;
inline constexpr u8 kStatusAlwaysTurns = 103;

// a0 = object, a1 = its body, a2 = probe index, a3 = address of the world position.
#define GAME_ENGINE_PROBE_CONTACTS_FUNCTIONS(X)                                              \
    X(8004DA60, 0x40, object_reverse_direction, void(GuestAddr))                             \
    X(8004DAA0, 0xD0, probe_ceiling_response, void(GuestAddr, GuestAddr, s32, GuestAddr))    \
    X(8004DB70, 0x98, probe_ceiling_contact, void(GuestAddr, GuestAddr, s32, GuestAddr))     \
    X(8004DC08, 0x1CC, probe_floor_response, void(GuestAddr, GuestAddr, s32, GuestAddr))     \
    X(8004DDD4, 0x98, probe_floor_contact, void(GuestAddr, GuestAddr, s32, GuestAddr))       \
    X(8004DE6C, 0xEC, probe_wall_response_right, void(GuestAddr, GuestAddr, s32, GuestAddr)) \
    X(8004DF58, 0x70, probe_wall_push_right, void(GuestAddr, GuestAddr, s32, GuestAddr))     \
    X(8004DFC8, 0xEC, probe_wall_response_left, void(GuestAddr, GuestAddr, s32, GuestAddr))  \
    X(8004E0B4, 0x70, probe_wall_push_left, void(GuestAddr, GuestAddr, s32, GuestAddr))      \
    X(8004E124, 0xC4, probe_ceiling_check, void(GuestAddr, GuestAddr, s32, GuestAddr))       \
    X(8004E1E8, 0xC4, probe_floor_check, void(GuestAddr, GuestAddr, s32, GuestAddr))         \
    X(8004E2AC, 0x98, probe_wall_check_right, void(GuestAddr, GuestAddr, s32, GuestAddr))    \
    X(8004E344, 0x74, probe_wall_store_right, void(GuestAddr, GuestAddr, s32, GuestAddr))    \
    X(8004E3B8, 0x98, probe_wall_check_left, void(GuestAddr, GuestAddr, s32, GuestAddr))     \
    X(8004E450, 0x74, probe_wall_store_left, void(GuestAddr, GuestAddr, s32, GuestAddr))
GAME_ENGINE_PROBE_CONTACTS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::engine
