// The performance meter: its switch, its bars, its counters and the slot
// roll-over, with the port's hooks and the runtime's bridges in place.
#include <gtest/gtest.h>

#include <vector>

#include "display_list.h"
#include "game/core/events.h"
#include "game/core/scheduler.h"
#include "game/gfx/functions.h"
#include "game/native_hooks.h"
#include "game/os_bridges.h"
#include "game/testing/fixture.h"
#include "game_hooks.h"
#include "tidewright/arith_bridges.h"

namespace {

using namespace game;
using namespace game::gfx;
using namespace game::gfx::testing;

constexpr GuestAddr kPad = 0x8010DEF8;  // the second of the game's pads
constexpr GuestAddr kBuffer = kGfxBuffers;
constexpr u16 kStart = 0x1000, kDown = 0x0400, kCUp = 0x0008;

struct PerfTest : DrawingTest {
    core::FrameTiming timing = g.get(core::var::frame_timing);
    PerfTest() {
        NativeHooks hooks;
        hooks.hook_double_to_u64 = &velmoran::hook_double_to_u64;
        hooks.hook_zero_16_bytes = &velmoran::hook_zero_16_bytes;
        set_native_hooks(hooks);
        fx.fake_raw(os::fn::u64_to_double.vram, [](Guest& c) { tidewright::os_u64_to_double_bridge(c.rdram, c.ctx); });
        g.set(kPerfScale, 2.5);
        g.write_u32(kBuffer + GfxBuffer::list_start_offset, kList);
    }
    ~PerfTest() override { set_native_hooks({}); }
    std::vector<Command> drawn() const {
        return commands_between(g, kList, g.read_u32(kBuffer + GfxBuffer::list_start_offset));
    }
};

TEST_F(PerfTest, TheMeterIsSwitchedOnTheSecondPad) {
    struct Case {
        s32 shown;
        u16 held, pressed;
        s32 shown_after, row_after;
    };
    const Case cases[] = {
        {0, kCUp, kStart, 1, 0},
        {0, kCUp | kDown, kStart, 1, 0},
        {0, 0, kStart, 0, 0},
        {0, kCUp, 0, 0, 0},
        {1, kCUp, kStart, 0, 0},          // Start hides it whatever is held
        {1, kDown | kCUp, kStart, 0, 1},  // and a held D-pad down still sets the row
        {1, kDown, 0, 1, 1},
        {1, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        g.set(var::perf_meter_shown, c.shown);
        timing.set_meter_row(10);
        g.write_u16(kPad, c.held);
        g.write_u16(kPad + 0x0C, c.pressed);
        g.view<PerfSlot>(kPerfSlots, 3).set_current(7);
        fx.call(fn::perf_meter_update);
        EXPECT_EQ(std::make_pair(g.get(var::perf_meter_shown), timing.meter_row()),
                  std::make_pair(c.shown_after, c.row_after))
            << c.shown << " " << c.held << " " << c.pressed;
        EXPECT_EQ(g.view<PerfSlot>(kPerfSlots, 3).previous(), 7u) << "the slots roll over first";
    }
    fx.call(fn::perf_meter_set_row_10, core::var::frame_timing.addr);
    EXPECT_EQ(timing.meter_row(), 10);
    fx.call(fn::perf_meter_set_row, core::var::frame_timing.addr, 3);
    EXPECT_EQ(timing.meter_row(), 3);
}

TEST_F(PerfTest, BarsAreDrawnOnlyWithARowAndAKnownRetracePeriod) {
    timing.set_meter_row(1);
    fx.call(fn::perf_meter_draw, 0u, kBuffer);
    EXPECT_TRUE(drawn().empty()) << "no retrace period yet";
    g.set(core::var::retrace_period, 0x123456789ull);
    timing.set_meter_row(0);
    fx.call(fn::perf_meter_draw, 0u, kBuffer);
    EXPECT_TRUE(drawn().empty()) << "row 0";

    timing.set_meter_row(1);
    for (u32 i = 0; i < 4; ++i) timing.set_meter_counters(i, 0xABCDEF0123ull);
    fx.call(fn::perf_meter_draw, 0u, kBuffer);
    const Command sync{0xE7000000, 0};
    EXPECT_EQ(drawn(), (std::vector<Command>{sync,
                                             {0xBA000018, 0x00300000},
                                             {0xB9000003, 0},
                                             {0xB900031D, 0},
                                             sync,
                                             {0xF7000000, 0x003F003F},
                                             {0xF618000C, 0x00080004},
                                             sync,
                                             {0xF7000000, 0x07C107C1},
                                             {0xF628000C, 0x00180004},
                                             sync,
                                             {0xF7000000, 0xF801F801},
                                             {0xF638000C, 0x00280004},
                                             sync,
                                             {0xF7000000, 0xF83FF83F},
                                             {0xF648000C, 0x00380004},
                                             sync}));
    EXPECT_EQ(timing.meter_table(), 0x800A9A00u);
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(timing.meter_counters(i), 0u) << "the port's counters are zeros";
}

TEST_F(PerfTest, TheSlotsRollOverWithTheirSumCarried) {
    const u64 values[] = {0xFFFFFFFFull, 2, 0x100000000ull};
    for (u32 i = 0; i < kPerfSlotCount; ++i) {
        g.view<PerfSlot>(kPerfSlots, i).set_current(i < 3 ? values[i] : 0);
        g.view<PerfSlot>(kPerfSlots, i).set_previous(99);
    }
    fx.call(fn::perf_slots_roll_over);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(g.view<PerfSlot>(kPerfSlots, i).previous(), values[i]);
        EXPECT_EQ(g.view<PerfSlot>(kPerfSlots, i).current(), 0u);
    }
    EXPECT_EQ(g.get(var::perf_slots_sum), 0x200000001ull);
    EXPECT_EQ(g.read_u32(0x8010E3C0), 2u) << "high word first";
}

}  // namespace
