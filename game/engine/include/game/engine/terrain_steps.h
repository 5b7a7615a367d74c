#pragma once
// Terrain collision steps: one step resolves every terrain contact of an
// object for a frame. It rolls the body's contact flags, computes the world
// position once, runs the probe contact functions on the probe layout (0 the
// ceiling, 1 the floor, 2 the front side, 3 the back side, 4 the centre),
// then applies the pushes, reflects the velocity, tracks the class-2 tile
// under the centre probe and lets the floor tile react on the next move.
#include "game/entry.h"

namespace game::engine {

// The tile class (high byte & 0xF8 = 0x10) whose entering and leaving the steps track.
inline constexpr u16 kTileClass2 = 0x1000;
// The sounds of entering and leaving it: narrow and wide objects.
inline constexpr u32 kSoundEnterNarrow = 45;
inline constexpr u32 kSoundLeaveNarrow = 46;
inline constexpr u32 kSoundEnterWide = 47;
inline constexpr u32 kSoundLeaveWide = 48;
inline constexpr s16 kWideFrom = 48;  // base_width
inline constexpr u8 kEffectCountdownStart = 5;
// Kind-table slot 4's record: its two effect handlers.
inline constexpr u32 kKindSlot4Offset = 0x10;
inline constexpr u32 kEffectTrailHandler = 0x70;
inline constexpr u32 kEffectEnterHandler = 0x9C;
// The hook object's work area: the splash handler and its first argument.
inline constexpr u32 kHookSplashHandler = 0x1160;
inline constexpr u32 kHookSplashRecords = 0x115C;
inline constexpr f32 kSplashSpeed = 2.0f;
inline constexpr f32 kSplashScale = 2.5f;  // of |vy|, within the two limits
inline constexpr f32 kSplashLow = 5.0f;
inline constexpr f32 kSplashHigh = 20.0f;

// ROM data: the trail effect's depth offset, the divisor of the arctangent
// (after multiplying by 180), the wall angles that reflect as a wall at 90
// degrees, and the sign of each facing.
inline constexpr Global<f32> kTrailDepthOffset{0x800B08F0u};
inline constexpr Global<f32> kRadiansPerHalfTurn{0x800B08F4u};
inline constexpr Global<f32> kWallAngleHigh{0x800B08F8u};
inline constexpr Global<f32> kWallAngleLow{0x800B08FCu};
inline constexpr GuestAddr kFacingSigns = 0x800A1010u;

#define GAME_ENGINE_TERRAIN_STEPS_FUNCTIONS(X)                                                 \
    X(8004AB60, 0x23C, body_class2_tile_transition, void(GuestAddr, GuestAddr, u32))           \
    X(8004E4C4, 0xB8, probe_pair_apply_larger_push, void(GuestAddr, GuestAddr, s32, s32, s32)) \
    X(8004E57C, 0x4C, probe_pairs_apply_pushes, void(GuestAddr, GuestAddr))                    \
    X(8004E5C8, 0x90, terrain_step_floor_probe0, void(GuestAddr))                              \
    X(8004E658, 0xB0, body_effect_countdown_step, void(GuestAddr, GuestAddr))                  \
    X(8004E708, 0x94, terrain_step_four_responses, void(GuestAddr, GuestAddr))                 \
    X(8004E79C, 0x140, terrain_resolve_probes_with_responses, void(GuestAddr, GuestAddr))      \
    X(8004E8DC, 0x80, terrain_step_with_responses, void(GuestAddr))                            \
    X(8004E95C, 0x2B4, object_reflect_velocity, void(GuestAddr, GuestAddr))                    \
    X(8004EC10, 0x160, terrain_step_with_reflection, void(GuestAddr))
GAME_ENGINE_TERRAIN_STEPS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::engine
