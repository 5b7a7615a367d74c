#pragma once
// The developers' performance meter: four coloured bars drawn in fill mode
// across the frame while it is switched on (C-up held and Start pressed on the
// second controller), four counter values scaled by the retrace period, and
// the per-frame roll-over of a table of timing slots.
#include "game/entry.h"
#include "game/record.h"

namespace game::gfx {

// A timing slot: this frame's value and the last frame's.
#define GAME_GFX_PERF_SLOT_FIELDS(FIELD, ARRAY) \
    FIELD(current, u64, 0x18)                   \
    FIELD(previous, u64, 0x20)
KESTRO_RECORD(PerfSlot, 56, GAME_GFX_PERF_SLOT_FIELDS);
inline constexpr GuestAddr kPerfSlots = 0x8010E448u;
inline constexpr u32 kPerfSlotCount = 18;

// The counters' scale (game data).
inline constexpr Global<f64> kPerfScale{0x800B2A90u};
// What the meter's table pointer steps from, 32 bytes a step.
inline constexpr GuestAddr kPerfTableBase = 0x800A9640u;
inline constexpr u32 kPerfTableSteps = 30;

namespace var {
inline constexpr Global<s32> perf_meter_shown{0x800A9A00u};
// The sum of the slots' previous values.
inline constexpr Global<u64> perf_slots_sum{0x8010E3C0u};
}  // namespace var

#define GAME_GFX_PERF_FUNCTIONS(X)                                  \
    X(8007C030, 0x144, perf_sample_counters, void())                \
    X(8007C174, 0xC, perf_meter_set_row, void(GuestAddr, s32))      \
    X(8007C180, 0x20, perf_meter_set_row_10, void(GuestAddr))       \
    X(8007C1A0, 0x150, perf_meter_update, void())                   \
    X(8007C2F0, 0x250, perf_meter_draw, void(GuestAddr, GuestAddr)) \
    X(8007CBC0, 0x1E0, perf_slots_roll_over, void())
GAME_GFX_PERF_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
