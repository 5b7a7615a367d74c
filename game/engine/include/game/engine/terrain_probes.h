#pragma once
// Terrain probes of a collision body: points relative to the object whose
// tile codes are sampled from the map every step. Their offsets come from the
// type's third per-type block as s16 triples (followed by one terrain-mode
// halfword) and are kept scaled by the object's scale in three float arrays;
// the terrain mode picks the step that resolves them.
#include "game/entry.h"

namespace game::engine {

// One terrain step per terrain_mode & 0xF, each taking a0 = object (ROM data).
inline constexpr GuestAddr kTerrainStepTable = 0x800A05C4u;
inline constexpr u32 kTerrainStepIndexMask = 0xF;
// Objects more than this far in depth from the reference object (entry 1 of
// the active list) have their probes reset instead of sampled.
inline constexpr f32 kProbeDepthBand = 10.0f;
// The status byte in which the probe set-up asks the object (setup_flags).
inline constexpr u8 kStatusProbeSetup = 103;
inline constexpr u16 kSetupCallsObject = 0x200;
inline constexpr u16 kSetupNoTerrainStep = 0x100;
// Probe model: three s16 per probe, then the terrain mode.
inline constexpr u32 kProbeModelElementSize = 6;

#define GAME_ENGINE_TERRAIN_PROBES_FUNCTIONS(X)                                            \
    X(80049864, 0x70, probe_offset_x, f32(GuestAddr, s32, GuestAddr, f32))                 \
    X(800498D4, 0x380, collision_probes_scale_from_shorts, void(GuestAddr))                \
    X(80049C54, 0x1C, probe_entry_clear, void(GuestAddr))                                  \
    X(80049C70, 0xC8, terrain_probe_update, void(GuestAddr, GuestAddr, s32, GuestAddr))    \
    X(80049D38, 0x3C, terrain_probe_reset, void(GuestAddr, s32))                           \
    X(80049D74, 0x108, object_update_terrain_probes, void(GuestAddr, GuestAddr))           \
    X(80049E7C, 0xEC, object_probe_tiles_at, void(GuestAddr, GuestAddr, GuestAddr))        \
    X(80049F68, 0x3C, object_probe_at_world_position, void(GuestAddr, GuestAddr))          \
    X(80049FA4, 0x2C, collision_step_floor_probes, void(GuestAddr))                        \
    X(80049FD0, 0x2C, collision_step_probes, void(GuestAddr))                              \
    X(80049FFC, 0x2C, collision_step_probes_reflect, void(GuestAddr))                      \
    X(8004A028, 0x3C, object_collision_callback, void(GuestAddr))                          \
    X(8004A064, 0x2C, probe_entries_alloc, GuestAddr(s32))                                 \
    X(8004A090, 0x2C, probe_entries_free, void(GuestAddr, GuestAddr))                      \
    X(8004A0BC, 0x20, probe_floats_alloc, GuestAddr(s32))                                  \
    X(8004A0DC, 0x48, probe_floats_free, void(GuestAddr, s32))                             \
    X(8004A124, 0x374, collision_probes_scale_from_model, void(GuestAddr, GuestAddr, s32)) \
    X(8004A498, 0x214, collision_probes_rescale, void(GuestAddr))                          \
    X(8004A6AC, 0x90, collision_probes_free, void(GuestAddr))                              \
    X(8004A73C, 0x44, collision_record_select_terrain_step, void(GuestAddr))               \
    X(8004A780, 0x1A4, collision_probes_setup, u32(GuestAddr, GuestAddr, s32))
GAME_ENGINE_TERRAIN_PROBES_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::engine
