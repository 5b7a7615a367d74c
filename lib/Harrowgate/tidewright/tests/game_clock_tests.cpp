// The VI and Timer Threads as the game meets them: their messages reach a game
// thread through the external message queue and the idle loop.
#include <gtest/gtest.h>

#include <string>

#include "kestro/runtime_state.h"
#include "tidewright/console_time.h"
#include "tidewright/events.h"
#include "tidewright/testing/manual_clock.h"
#include "tidewright/testing/test_game.h"
#include "tidewright/timers.h"
#include "tidewright/video.h"

namespace {

using testgame::Guest;
using testgame::TestGame;
using Log = std::vector<std::string>;

constexpr std::uint32_t kTimerQueue = testgame::kDataBase;
constexpr std::uint32_t kRetraceQueue = testgame::kDataBase + 0x100;
constexpr std::uint32_t kAudioQueue = testgame::kDataBase + 0x200;
constexpr std::uint32_t kTimer = testgame::kDataBase + 0x300;
constexpr std::uint32_t kMode = testgame::kDataBase + 0x400;
constexpr std::uint32_t kSlots = testgame::kDataBase + 0x8000;

std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", v);
    return buf;
}

TEST(GameClock, TimerAndRetraceMessagesWakeAGameThreadThroughTheIdleLoop) {
    testclock::ScopedManualClock manual;
    tidewright::reset_video_state();
    tidewright::set_event_message(tidewright::kEventAi, 0, 0);
    kestro::runtime_state().start_state.store(static_cast<std::int32_t>(kestro::StartState::StartRequested));
    tidewright::start_vi_thread();
    tidewright::start_timer_thread();
    ASSERT_TRUE(manual.clock.wait_until_blocked(2));

    TestGame game;
    // Thread 3 (priority 10) arms a 2 ms timer, binds the retrace and audio
    // messages, and waits for the timer and then for a retrace; the boot
    // thread drops to priority 0 and ends in the idle loop.
    const int waiter = game.body([](Guest& t) {
        tidewright::vi_set_mode(t.rdram(), kMode);
        tidewright::vi_set_event(kRetraceQueue, 0x51, 1);
        tidewright::set_event_message(tidewright::kEventAi, kAudioQueue, 0xA1);
        tidewright::set_timer(t.rdram(), kTimer, 2 * 46'875, 0, kTimerQueue, 0x77);
        t.log("timer " + hex(t.receive_value(kTimerQueue)));
        t.log("retrace " + hex(t.receive_value(kRetraceQueue)));
        t.log("audio " + hex(t.receive_value(kAudioQueue)));
        t.park();
    });
    game.boot(0, 1, 10, game.body([=](Guest& t) {
        t.create_queue(kTimerQueue, kSlots, 4);
        t.create_queue(kRetraceQueue, kSlots + 0x100, 4);
        t.create_queue(kAudioQueue, kSlots + 0x200, 4);
        t.create(1, 3, 10, waiter);
        t.start(1);
        t.set_priority(0, 0);
        t.enter_idle_loop();
    }));
    ASSERT_TRUE(game.wait_parked());  // the idle loop holds the turn: thread 3 waits for its timer
    ASSERT_TRUE(manual.clock.wait_until_blocked(2));

    ASSERT_TRUE(manual.clock.advance_to_next_deadline());  // 2 ms: the timer
    EXPECT_EQ(manual.clock.now_ns(), 2 * tidewright::kNsPerMs);
    ASSERT_TRUE(manual.clock.wait_until_blocked(2));
    ASSERT_TRUE(manual.clock.advance_to_next_deadline());  // 17 ms: the second retrace
    ASSERT_TRUE(game.wait_parked());
    EXPECT_EQ(game.log, (Log{"timer 77", "retrace 51", "audio a1"}));
    EXPECT_EQ(game.max_inside(), 1);

    manual.clock.run_free();
    tidewright::stop_vi_thread();
    tidewright::stop_timer_thread();
    kestro::reset_start_state();
    EXPECT_TRUE(game.end());
}

}  // namespace
