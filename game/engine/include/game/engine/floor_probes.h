#pragma once
// The floor under an object from three floor probes at once: each probe's
// upward push, the strongest one outside a dead band applied, and the
// winning probe reported through a table byte in the object's work area.
#include "game/entry.h"

namespace game::engine {

// Dead bands of the pushes (ROM data): while moving up, and otherwise.
inline constexpr Global<f32> kRisingBandLow{0x800B08E0u};
inline constexpr Global<f32> kRisingBandHigh{0x800B08E4u};
inline constexpr Global<f32> kFallingBandLow{0x800B08E8u};
inline constexpr Global<f32> kFallingBandHigh{0x800B08ECu};
// One byte per winning slot, 3 = none (ROM data); stored at work +0x5C.
inline constexpr GuestAddr kFloorSlotBytes = 0x800A100Cu;
inline constexpr u32 kWorkFloorSlot = 0x5C;
// Work word +0x2C: with any of these bits a rising object takes no push.
inline constexpr u32 kWorkStateWord = 0x2C;
inline constexpr u32 kWorkRisingNoPush = 0x3000;

// a0 = object, a1..a3 = the three probes (visited a2, a1, a3), stack +0x10 =
// what a falling object adds to each push found.
#define GAME_ENGINE_FLOOR_PROBES_FUNCTIONS(X) \
    X(8004D6C8, 0x398, terrain_floor_from_three_probes, void(GuestAddr, s32, s32, s32, f32))
GAME_ENGINE_FLOOR_PROBES_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::engine
