// The performance meter.
#include "game/gfx/perf.h"

#include "game/core/controller.h"
#include "game/core/events.h"
#include "game/core/scheduler.h"
#include "game/core/serial.h"
#include "game/gfx/buffers.h"
#include "game/gfx/video.h"
#include "game/native_hooks.h"
#include "game/os_bridges.h"
#include "tidewright/inert_bridges.h"

namespace game::gfx {

namespace {

constexpr u32 kPipeSync = 0xE7000000u;
// The controller whose buttons switch the meter: the second of the game's pads.
constexpr GuestAddr kMeterPad = core::kGamePads + core::PadState::kSize;
// Only bits 6 to 9: the runtime acts on bits 0 to 5, so nothing changes.
constexpr u32 kFeatureFlagsUnchanged = 0x3C0;

struct Bar {
    u32 left, right, colour;  // RGBA5551, twice
};
constexpr Bar kBars[] = {{32, 96, 0x003F003Fu}, {96, 160, 0x07C107C1u}, {160, 224, 0xF801F801u}, {224, 288, 0xF83FF83Fu}};

}  // namespace

// The counters come through the port's hooks, which give zeros, so the
// values are zero whatever the scale. Without the port the conversion
// answers 0.
static void perf_sample_counters(Guest& g) {
    const f64 scale = g.call(os::fn::u64_to_double, g.get(core::var::retrace_period)) * g.get(kPerfScale);
    GuestFrame frame(g, 0x38);
    const GuestAddr counters = frame.at(0x20);
    const NativeHooks& hooks = native_hooks();
    if (hooks.hook_zero_16_bytes) abi::call_function<void, GuestAddr>(hooks.hook_zero_16_bytes, g.rdram, g.ctx, counters);
    abi::call_function<void, u32>(&tidewright::hook_feature_flag_pairs, g.rdram, g.ctx, kFeatureFlagsUnchanged);
    const core::FrameTiming timing = g.get(core::var::frame_timing);
    for (u32 i = 0; i < 4; ++i) {
        const f64 value = static_cast<f64>(g.read_u32(counters + 4 * i)) * scale;
        const u64 scaled =
            hooks.hook_double_to_u64 ? abi::call_function<u64, f64>(hooks.hook_double_to_u64, g.rdram, g.ctx, value) : 0;
        timing.set_meter_counters(i, scaled);
    }
}
GAME_ENTRY(8007C030, perf_sample_counters)

static void perf_meter_set_row(Guest& g, GuestAddr timing, s32 row) { g.view<core::FrameTiming>(timing).set_meter_row(row); }
GAME_ENTRY(8007C174, perf_meter_set_row)

static void perf_meter_set_row_10(Guest& g, GuestAddr timing) { g.call(fn::perf_meter_set_row, timing, 10); }
GAME_ENTRY(8007C180, perf_meter_set_row_10)

// C-up held and Start pressed show the meter; Start hides it again, and while
// it is shown a held D-pad down puts the bars on line 1.
static void perf_meter_update(Guest& g) {
    namespace button = core::pad_button;
    g.call(fn::perf_slots_roll_over);
    const core::FrameTiming timing = g.get(core::var::frame_timing);
    timing.set_meter_row(0);
    if (g.get(var::perf_meter_shown) != 0) {
        if (g.call(fn::pad_pressed_all, kMeterPad, u32{button::kStart}) != 0) g.set(var::perf_meter_shown, 0);
        if (g.call(fn::pad_held_all, kMeterPad, u32{button::kDown}) != 0) timing.set_meter_row(1);
    } else if (g.call(fn::pad_held_all, kMeterPad, u32{button::kCUp}) != 0 &&
               g.call(fn::pad_pressed_all, kMeterPad, u32{button::kStart}) != 0) {
        g.set(var::perf_meter_shown, 1);
    }
}
GAME_ENTRY(8007C1A0, perf_meter_update)

// Appends through the buffer's cursor word (+8); nothing before the retrace
// period is known or while the row is 0.
static void perf_meter_draw(Guest& g, GuestAddr, GuestAddr buffer) {
    const core::FrameTiming timing = g.get(core::var::frame_timing);
    if (g.get(core::var::retrace_period) == 0 || timing.meter_row() == 0) return;
    g.call(fn::perf_sample_counters);
    const u32 row = static_cast<u32>(timing.meter_row());
    ListWriter list(g, buffer + GfxBuffer::list_start_offset);
    list.add(kPipeSync, 0);
    list.add(0xBA000018u, 0x00300000u);  // fill mode
    list.add(0xB9000003u, 0);
    list.add(0xB900031Du, 0);
    for (const Bar& bar : kBars) {
        list.add(kPipeSync, 0);
        list.add(0xF7000000u, bar.colour);
        list.add(0xF6000000u | (bar.right * 4) << 12 | ((row + 2) * 4 & 0xFFCu), (bar.left * 4) << 12 | (row * 4 & 0xFFCu));
    }
    timing.set_meter_table(kPerfTableBase + kPerfTableSteps * 32);
    list.add(kPipeSync, 0);
    list.close();
}
GAME_ENTRY(8007C2F0, perf_meter_draw)

static void perf_slots_roll_over(Guest& g) {
    u64 sum = 0;
    for (u32 i = 0; i < kPerfSlotCount; ++i) {
        const PerfSlot slot = g.view<PerfSlot>(kPerfSlots, i);
        slot.set_previous(slot.current());
        slot.set_current(0);
        sum += slot.previous();
    }
    g.set(var::perf_slots_sum, sum);
}
GAME_ENTRY(8007CBC0, perf_slots_roll_over)

}  // namespace game::gfx
