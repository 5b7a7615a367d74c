// The pad accessors, the dead zone, the game's snapshot and the controller
// manager's state updates, on guest-memory fixtures.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "game/core/controller.h"
#include "game/core/fault.h"
#include "game/core/functions.h"
#include "game/core/input.h"
#include "game/core/main_loop.h"
#include "game/core/memory.h"
#include "game/core/serial.h"
#include "game/os_bridges.h"
#include "game/testing/fixture.h"

namespace game::core {
namespace {

using testing::GuestFixture;

constexpr GuestAddr kPad = 0x80300000u;

struct PadTest : ::testing::Test {
    GuestFixture fx;
    Guest& g = fx.guest();
    PadState pad = g.view<PadState>(kPad);
    PadTest() { fx.enter(section0_functions()); }
};

struct DeadZoneCase {
    s8 in;
    s8 out;
};
class DeadZoneTest : public PadTest, public ::testing::WithParamInterface<DeadZoneCase> {};

TEST_P(DeadZoneTest, EachAxisLosesSevenAndStopsAtSixty) {
    const DeadZoneCase c = GetParam();
    pad.set_stick_x(c.in);
    pad.set_stick_y(static_cast<s8>(-c.in == 128 ? 127 : -c.in));
    fx.call(fn::pad_apply_dead_zone, kPad);
    EXPECT_EQ(pad.dead_zone_x(), c.out);
    EXPECT_EQ(fx.call(fn::pad_get_adjusted_x, kPad), c.out);
    EXPECT_EQ(fx.call(fn::pad_get_adjusted_x_call, kPad), c.out);
    if (c.in != -128) {
        EXPECT_EQ(pad.dead_zone_y(), static_cast<s8>(-c.out)) << "y follows the same rule";
        EXPECT_EQ(fx.call(fn::pad_get_adjusted_y_call, kPad), static_cast<s8>(-c.out));
    }
}
INSTANTIATE_TEST_SUITE_P(Table, DeadZoneTest,
                         ::testing::Values(DeadZoneCase{0, 0}, DeadZoneCase{7, 0}, DeadZoneCase{-7, 0}, DeadZoneCase{8, 1},
                                           DeadZoneCase{-8, -1}, DeadZoneCase{66, 59}, DeadZoneCase{-66, -59},
                                           DeadZoneCase{67, 60}, DeadZoneCase{127, 60}, DeadZoneCase{-67, -60},
                                           DeadZoneCase{-128, -60}));

TEST_F(PadTest, AccessorsReadTheirFieldsWithTheirSignAndTheWritersStoreLowBytes) {
    pad.set_buttons(0x9001);
    pad.set_stick_x(-5);
    pad.set_stick_y(100);
    pad.set_pressed(0x8000);
    pad.set_motion_x(-128);
    pad.set_motion_y(3);
    pad.set_released(0x4001);
    EXPECT_EQ(fx.call(fn::pad_get_held, kPad), 0x9001u);
    EXPECT_EQ(fx.call(fn::pad_get_pressed, kPad), 0x8000u);
    EXPECT_EQ(fx.call(fn::pad_get_stick_x, kPad), -5);
    EXPECT_EQ(fx.ctx().r[kestro::kV0], ~u64{4}) << "a signed byte comes back sign-extended";
    EXPECT_EQ(fx.call(fn::pad_get_stick_y, kPad), 100);
    EXPECT_EQ(fx.call(fn::pad_get_motion_x, kPad), -128);
    EXPECT_EQ(fx.call(fn::pad_get_motion_y, kPad), 3);
    fx.call(fn::pad_set_adjusted_stick, kPad, 0x1FF, -2);
    EXPECT_EQ(pad.dead_zone_x(), -1);
    EXPECT_EQ(pad.dead_zone_y(), -2);
    EXPECT_EQ(fx.call(fn::pad_held_equals, kPad, 0x9001u), 1u);
    EXPECT_EQ(fx.call(fn::pad_held_equals, kPad, 0x10009001u), 1u) << "only the low 16 bits count";
    EXPECT_EQ(fx.call(fn::pad_held_equals, kPad, 0x9000u), 0u);
    EXPECT_EQ(fx.call(fn::pad_released_all, kPad, 0u), 1u);
    EXPECT_EQ(fx.call(fn::pad_released_all, kPad, 0x4001u), 1u);
    EXPECT_EQ(fx.call(fn::pad_released_all, kPad, 0x4003u), 0u);
    fx.call(fn::pad_clear_events, kPad);
    EXPECT_EQ(fx.bytes(kPad + 12, 8), (std::vector<u8>{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(pad.buttons(), 0x9001u) << "the held buttons stay";
    fx.call(fn::input_noop);
}

TEST_F(PadTest, InputStartUpClearsThePlayerWordsStartsTheSerialSideAndInstallsTheSnapshot) {
    const GameState state = g.get(var::game_state);
    for (u32 k = 0; k < 16; k += 4) g.write_u32(state.addr() + 8 + k, 0xFFFFFFFF);
    auto& serial = fx.fake(fn::start_serial_interface);
    fx.call(fn::input_startup, state.addr());
    EXPECT_EQ(serial.call_count(), 1u);
    EXPECT_EQ(state.player1_pad(), 0u);
    EXPECT_EQ(state.player2_pad(), 0u);
    EXPECT_EQ(g.read_u32(state.addr() + 0x14), 0u);
    EXPECT_EQ(state.poll_function(), fn::pad_snapshot.vram);

    // The poll runs the installed function with the address of the two pointers.
    auto& snapshot = fx.fake(fn::pad_snapshot);
    fx.call(fn::pad_poll, state.addr());
    EXPECT_EQ(snapshot.calls(), (std::vector<std::tuple<GuestAddr>>{{state.addr() + 8}}));
}

TEST_F(PadTest, TheSnapshotConsumesTheFourStatesAndHandsOutPortsOneAndTwo) {
    auto& read_all = fx.fake(fn::controller_read_all).will([](Guest& c) {
        for (u32 i = 0; i < 4; ++i) c.view<PadState>(kGamePads, i).set_buttons(static_cast<u16>(0x100 + i));
    });
    const GuestAddr pointers = 0x80300100u;
    fx.call(fn::pad_snapshot, pointers);
    EXPECT_EQ(read_all.call_count(), 1u);
    EXPECT_EQ(g.read_u32(pointers), kPlayerPads);
    EXPECT_EQ(g.read_u32(pointers + 4), kPlayerPads + 24);
    EXPECT_EQ(g.view<PadState>(kPlayerPads, 0).buttons(), 0x100u);
    EXPECT_EQ(g.view<PadState>(kPlayerPads, 1).buttons(), 0x101u);
    EXPECT_EQ(g.read_u32(kPlayerPads + 48), 0u) << "ports 3 and 4 are not handed out";
}

// --- the controller manager's states, without its thread -----------------------

struct StatesTest : PadTest {
    ControllerManager m = g.view<ControllerManager>(kControllerManager);
    StatesTest() {
        fx.enter_os_bridges();
        g.call(os::fn::create_message_queue, m.data_token_queue_addr(), m.data_token_slot_addr(), 1);
        g.call(os::fn::send_message, m.data_token_queue_addr(), 0u, os::kNoBlock);
        m.set_channels(4);
    }
    void read(u16 buttons, s8 x, s8 y, u8 error, u32 port = 0) {
        const os::ContPad raw = m.raw(port);
        raw.set_buttons(buttons);
        raw.set_stick_x(x);
        raw.set_stick_y(y);
        raw.set_error(error);
        fx.call(fn::controller_update_states, kControllerManager);
    }
    s32 data_tokens() { return m.data_token_queue().valid_count(); }
};

TEST_F(StatesTest, EdgesAndMotionAccumulateUntilConsumedAndASecondConsumeIsEmpty) {
    read(0x8000, 20, -20, 0);
    read(0x4000, 30, -30, 0);
    const PadState p = m.pad(0);
    EXPECT_EQ(p.buttons(), 0x4000u);
    EXPECT_EQ(p.previous_buttons(), 0x8000u);
    EXPECT_EQ(p.pressed(), 0xC000u);
    EXPECT_EQ(p.released(), 0x8000u);
    EXPECT_EQ(p.motion_x(), 30);
    EXPECT_EQ(p.motion_y(), -30);
    EXPECT_EQ(p.dead_zone_x(), 23);
    EXPECT_EQ(m.seen(0), 1u);

    const GuestAddr out = 0x80300200u;
    const std::vector<u8> whole = fx.bytes(m.pad_addr(0), 24);
    fx.call(fn::controller_get_states, kControllerManager, out, 1u);
    EXPECT_EQ(fx.bytes(out, 24), whole) << "the whole record is handed over";
    const PadState first = g.view<PadState>(out);
    EXPECT_EQ(first.pressed(), 0xC000u);
    EXPECT_EQ(first.released(), 0x8000u);
    EXPECT_EQ(first.motion_x(), 30);
    fx.call(fn::controller_get_states, kControllerManager, out, 1u);
    EXPECT_EQ(first.buttons(), 0x4000u) << "the pad itself stays";
    EXPECT_EQ(first.pressed(), 0u);
    EXPECT_EQ(first.released(), 0u);
    EXPECT_EQ(first.motion_x(), 0);
    EXPECT_EQ(first.motion_y(), 0);
    EXPECT_EQ(data_tokens(), 1);
}

TEST_F(StatesTest, AnOverrunKeepsThePreviousPadAndANoResponseClearsItAndForgetsThePak) {
    read(0x2000, 40, 10, 0);
    m.set_rumble_state(0, kRumbleReady);
    const u16 pressed = m.pad(0).pressed();
    read(0x1000, -40, 0, kPadErrorOverrun);
    EXPECT_EQ(m.pad(0).buttons(), 0x2000u);
    EXPECT_EQ(m.pad(0).stick_x(), 40);
    EXPECT_EQ(m.pad(0).error(), 0u);
    EXPECT_EQ(m.pad(0).pressed(), pressed);
    EXPECT_EQ(m.pad(0).released(), 0u);
    read(0x1000, -40, 0, kPadErrorNoResponse);
    EXPECT_EQ(m.pad(0).buttons(), 0u);
    EXPECT_EQ(m.pad(0).stick_x(), 0);
    EXPECT_EQ(m.pad(0).error(), kPadErrorNoResponse);
    EXPECT_EQ(m.pad(0).released(), 0x2000u);
    EXPECT_EQ(m.seen(0), 0u);
    EXPECT_EQ(m.rumble_state(0), kRumbleUnknown);
    EXPECT_EQ(m.motor_stops(0), kMotorStopsAfterDisconnect);
}

TEST_F(StatesTest, AnUnknownReadErrorStopsTheGame) {
    read(0, 0, 0, 1);
    EXPECT_EQ(fx.take_asserts(), (std::vector<testing::AssertCall>{{kControllerFile, kControllerBadErrorLine}}));
}

TEST_F(StatesTest, TheCrashScreensReadSeesOnlyThisCallsEdgesAndLeavesTheManagerAlone) {
    read(0x8000, 0, 0, 0);
    read(0x8000 | 0x0010, 9, 0, 0);
    const GuestAddr mine = 0x80300400u;
    const PadState own = g.view<PadState>(mine);
    own.set_pressed(0x0001);
    own.set_released(0x0002);
    const std::vector<u8> before = fx.bytes(m.pad_addr(0), 24 * 4);
    fx.call(fn::controller_get_states, kControllerManager, mine, 0u);
    EXPECT_EQ(fx.bytes(m.pad_addr(0), 24 * 4), before);
    EXPECT_EQ(own.buttons(), 0x8010u);
    EXPECT_EQ(own.pressed(), 0x8010u) << "edges of this call alone";
    EXPECT_EQ(own.released(), 0u);
    EXPECT_EQ(own.dead_zone_x(), 2);
    EXPECT_EQ(own.motion_x(), 9);
    fx.call(fn::controller_get_states, kControllerManager, mine, 0u);
    EXPECT_EQ(own.pressed(), 0u);
}

TEST_F(StatesTest, RumbleRequestsAndStopsSetTheirCounters) {
    const GuestAddr requests = 0x80300500u;
    fx.plant_bytes(requests, {1, 0, 2, 0});
    fx.call(fn::rumble_set_all, kControllerManager, requests);
    EXPECT_EQ(fx.bytes(m.rumble_request_addr(0), 4), (std::vector<u8>{1, 0, 2, 0}));
    EXPECT_EQ(m.rumble_hold(), 240u);
    m.set_rumble_hold(3);
    fx.call(fn::rumble_set_port, kControllerManager, 3u, u8{7});
    EXPECT_EQ(m.rumble_request(3), 7u);
    EXPECT_EQ(m.rumble_hold(), 240u);
    fx.call(fn::rumble_stop_request, kControllerManager);
    EXPECT_EQ(m.stop_all(), 3u);
}

}  // namespace
}  // namespace game::core
