// The controller manager on console threads: the runtime's controller and
// rumble bridges answer from the shared fake input layer, and retraces come
// from the game's own event manager. A "main" thread below them all drives
// the scenario and looks at the result between retraces.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "game/core/controller.h"
#include "game/core/events.h"
#include "game/core/fault.h"
#include "game/core/functions.h"
#include "game/core/input.h"
#include "game/core/main_loop.h"
#include "game/core/serial.h"
#include "game/gfx/debug.h"
#include "game/gfx/functions.h"
#include "game/os_bridges.h"
#include "game/testing/threaded_fixture.h"
#include "tidewright/controllers.h"
#include "tidewright/testing/fake_input.h"

namespace game::core {
namespace {

using testing::ThreadedFixture;
using Rumble = std::vector<std::pair<std::uint32_t, bool>>;

constexpr GuestAddr kMain = 0x80300000u, kMainEntry = 0x80380000u, kMainStack = 0x80320000u;
constexpr std::uint64_t kController = 1, kRumblePak = std::uint64_t{1} << 32;

struct ControllerTest : ::testing::Test {
    ThreadedFixture fx;
    Guest& g = fx.guest();
    ControllerManager m = g.view<ControllerManager>(kControllerManager);

    ControllerTest() {
        fakeinput::reset();
        tidewright::set_input_callbacks(fakeinput::callbacks());
        fx.enter(gfx::section0_functions());
        fx.enter(section0_functions());
        fx.fake(os::fn::vi_set_event);
        fx.fake(os::fn::set_timer);
    }
    ~ControllerTest() override { tidewright::set_input_callbacks({}); }

    static fakeinput::State& input() { return fakeinput::state(); }

    // One retrace through the event manager; the controller thread has read
    // the pads by the time it returns.
    void retrace(Guest& c) {
        c.call(os::fn::send_message, c.view<EventManager>(kEventManager).queue_addr(), kRetraceMessage, os::kBlock);
    }
    void retraces(Guest& c, int n) {
        for (int i = 0; i < n; ++i) retrace(c);
    }
    Rumble take_rumble() { return std::exchange(input().rumble, {}); }

    // Starts the event manager and the input side as the game does, then runs
    // the body on the main thread, which parks at its end.
    void run(std::function<void(Guest&)> body) {
        fx.fake_raw(kMainEntry, [this, body](Guest& c) {
            c.call(fn::start_event_manager, kEventManager, 0x801001D8u, 24, 1u);
            c.call(fn::input_startup, c.get(var::game_state).addr());
            body(c);
            fx.park();
        });
        fx.start_thread(kMain, 3, kMainEntry, 0, kMainStack, 10);
        ASSERT_TRUE(fx.wait_parked());
        EXPECT_TRUE(fx.end());
    }
};

TEST_F(ControllerTest, PortOneReachesThePlayerAndTheOtherPortsNeverDo) {
    for (auto& pad : input().pads) pad = {true, 0x8000, 1.0f, 0.0f};
    input().pads[0].buttons = 0x9020;
    input().device_info = {kController, kController, kController, kController};
    run([this](Guest& c) {
        retrace(c);
        const GameState state = c.get(var::game_state);
        c.call(fn::pad_poll, state.addr());
        const PadState p1 = c.view<PadState>(state.player1_pad());
        const PadState p2 = c.view<PadState>(state.player2_pad());
        EXPECT_EQ(p1.buttons(), 0x9020u);
        EXPECT_EQ(p1.pressed(), 0x9020u);
        EXPECT_EQ(p1.stick_x(), 82);
        EXPECT_EQ(p1.dead_zone_x(), 60);
        for (u32 port = 1; port < 4; ++port) {
            EXPECT_EQ(m.pad(port).buttons(), 0u) << port;
            EXPECT_EQ(m.pad(port).pressed(), 0u) << port;
            EXPECT_EQ(m.pad(port).error(), 0u) << port;
        }
        EXPECT_EQ(fx.bytes(p2.addr(), 24), std::vector<u8>(24, 0)) << "player 2 holds the empty state of port 2";
        EXPECT_EQ(m.connected(), 0x0Fu);
        EXPECT_EQ(m.channels(), 4u);
        EXPECT_EQ(tidewright::controller_channel_count(), 4u);
        EXPECT_EQ(m.thread().priority(), 15);
        EXPECT_EQ(m.thread().id(), 7);
        EXPECT_EQ(c.view<EventManager>(kEventManager).clients(), m.client_node_addr());
    });
    EXPECT_GE(input().polls, 1);
}

TEST_F(ControllerTest, AfterTheResetButtonHeldButtonsShowReleasedOnceThenNothing) {
    input().pads[0] = {true, 0xC000, 0.0f, 0.0f};
    input().device_info[0] = kController;
    run([this](Guest& c) {
        retrace(c);
        c.call(fn::controller_read_all);
        c.call(os::fn::send_message, c.view<EventManager>(kEventManager).queue_addr(), kPreNmiMessage, os::kBlock);
        EXPECT_EQ(m.input_frozen(), 1u);
        EXPECT_EQ(m.stop_all(), 3u);
        retrace(c);
        c.call(fn::controller_read_all);
        const PadState mine = c.view<PadState>(kGamePads);
        EXPECT_EQ(mine.buttons(), 0u);
        EXPECT_EQ(mine.released(), 0xC000u);
        retrace(c);
        c.call(fn::controller_read_all);
        EXPECT_EQ(mine.released(), 0u);
        EXPECT_EQ(mine.pressed(), 0u);
    });
}

// Port 1 has a rumble pak; the update counter starts where the probe of port 1
// is 48 updates away, so requests wait for it.
TEST_F(ControllerTest, ARequestStartsTheMotorOnlyAfterTheProbeAndEndsWithThreeStops) {
    input().pads[0] = {true, 0, 0.0f, 0.0f};
    input().device_info[0] = kController | kRumblePak;
    run([this](Guest& c) {
        c.set(var::rumble_updates, 16u);
        c.call(fn::rumble_set_port, kControllerManager, 0u, u8{1});
        retraces(c, 48);
        EXPECT_EQ(take_rumble(), Rumble{}) << "no start before the probe";
        EXPECT_EQ(m.rumble_state(0), kRumbleUnknown);
        retrace(c);  // update 64 probes port 1
        EXPECT_EQ(m.rumble_state(0), kRumbleReady);
        EXPECT_EQ(take_rumble(), Rumble{});
        retraces(c, 2);
        EXPECT_EQ(take_rumble(), (Rumble{{0, true}, {0, true}})) << "started on every update while asked";
        c.call(fn::rumble_set_port, kControllerManager, 0u, u8{0});
        retraces(c, 2);
        EXPECT_EQ(take_rumble(), (Rumble{{0, false}, {0, false}}));
        EXPECT_EQ(m.motor_stops(0), 1u);
        c.call(fn::rumble_set_port, kControllerManager, 0u, u8{1});
        retrace(c);
        EXPECT_EQ(take_rumble(), Rumble{}) << "not honoured while the last stop is owed";
        c.call(fn::rumble_set_port, kControllerManager, 0u, u8{0});
        retraces(c, 3);
        EXPECT_EQ(take_rumble(), (Rumble{{0, false}})) << "three stops in all";
        c.call(fn::rumble_set_port, kControllerManager, 0u, u8{1});
        retrace(c);
        EXPECT_EQ(take_rumble(), (Rumble{{0, true}}));
        // The token queue holds the serial queue again after all that.
        EXPECT_EQ(fx.queue_messages(m.serial_token_queue_addr()), (std::vector<u32>{kSerialQueue}));
        const GuestAddr token = c.call(fn::controller_lock);
        EXPECT_EQ(token, kSerialQueue);
        EXPECT_EQ(m.serial_token_queue().valid_count(), 0);
        c.call(fn::controller_unlock, token);
        EXPECT_EQ(fx.queue_messages(m.serial_token_queue_addr()), (std::vector<u32>{kSerialQueue}));
    });
}

TEST_F(ControllerTest, RequestsLapseAfter240RetracesAndAnAssertionStopsEveryMotorOnEachRetrace) {
    input().pads[0] = {true, 0, 0.0f, 0.0f};
    input().device_info[0] = kController | kRumblePak;
    run([this](Guest& c) {
        c.call(fn::rumble_set_all, kControllerManager, var::rumble_motor.addr);  // nothing asked yet
        retrace(c);                                                         // update 0 probes port 1
        EXPECT_EQ(m.rumble_state(0), kRumbleReady);
        c.write_u8(var::rumble_motor.addr, 1);  // port 1's request byte
        c.call(fn::rumble_set_all, kControllerManager, var::rumble_motor.addr);
        retraces(c, 240);
        const Rumble honoured = take_rumble();
        EXPECT_EQ(honoured.size(), 240u);
        EXPECT_EQ(honoured.back(), std::make_pair(0u, true));
        retraces(c, 2);
        EXPECT_EQ(take_rumble(), (Rumble{{0, false}, {0, false}})) << "every motor stopped on each retrace";
        c.call(fn::rumble_set_all, kControllerManager, var::rumble_motor.addr);
        retrace(c);
        EXPECT_EQ(take_rumble(), (Rumble{{0, true}}));
        c.set(var::error_state, kErrorAssertion);
        retraces(c, 2);
        EXPECT_EQ(take_rumble(), (Rumble{{0, false}, {0, false}}));
        EXPECT_EQ(m.rumble_hold(), 239u) << "the hold does not run down meanwhile";
        EXPECT_EQ(fx.queue_messages(m.serial_token_queue_addr()), (std::vector<u32>{kSerialQueue}));
    });
}

TEST_F(ControllerTest, AStopRequestStopsEveryMotorOnTheNextThreeRetraces) {
    input().pads[0] = {true, 0, 0.0f, 0.0f};
    input().device_info[0] = kController | kRumblePak;
    run([this](Guest& c) {
        c.call(fn::rumble_set_port, kControllerManager, 0u, u8{0});
        retrace(c);  // the probe
        c.call(fn::rumble_set_port, kControllerManager, 0u, u8{1});
        c.call(fn::rumble_stop_request, kControllerManager);
        retraces(c, 4);
        EXPECT_EQ(take_rumble(), (Rumble{{0, false}, {0, false}, {0, false}, {0, true}}));
    });
}

}  // namespace
}  // namespace game::core
