// The display thread on console threads. A lower "main" thread feeds it frames
// and retrace messages and watches what it does; the video bridges are
// stand-ins in which a swap takes effect at the next retrace.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/core/display.h"
#include "game/core/events.h"
#include "game/core/fault.h"
#include "game/core/functions.h"
#include "game/core/graphics.h"
#include "game/gfx/debug.h"
#include "game/gfx/time.h"
#include "game/native_hooks.h"
#include "game/os_bridges.h"
#include "game/testing/threaded_fixture.h"
#include "platform/clock.h"
#include "tidewright/testing/manual_clock.h"
#include "tidewright/threads.h"
#include "tidewright/timers.h"

namespace game::core {
namespace {

using testing::hex;
using testing::ThreadedFixture;
using Log = std::vector<std::string>;

constexpr GuestAddr kMain = 0x80300000u, kMainEntry = 0x80380000u, kMainStack = 0x80320000u;

Log* g_log = nullptr;
void ui_hook(std::uint8_t*, kestro::GuestCpuContext* ctx) {
    g_log->push_back("ui callbacks");
    ctx->r[kestro::kA1] = ctx->r[kestro::kA2] = 0xBAD;  // the hooks may use any register
}
void cheat_hook(std::uint8_t*, kestro::GuestCpuContext*) { g_log->push_back("cheats"); }

struct DisplayTest : ::testing::Test {
    ThreadedFixture fx;
    Guest& g = fx.guest();
    Log log;
    GuestAddr pending = 0, shown = 0;  // the video output's framebuffers

    DisplayTest() {
        g_log = &log;
        NativeHooks hooks;
        hooks.run_ui_callbacks = ui_hook;
        hooks.apply_cheats = cheat_hook;
        set_native_hooks(hooks);
        fx.enter(section0_functions());
        fx.fake(gfx::fn::debug_register_queue);
        fx.fake(os::fn::vi_blank).will([&](Guest&, u32 on) { log.push_back(on ? "blank" : "show"); });
        fx.fake(os::fn::vi_swap_buffer).will([&](Guest& c, GuestAddr fb) {
            log.push_back("swap " + hex(fb) + (c.ctx->r[kestro::kA1] == 0xBAD ? " (a1 lost)" : ""));
            pending = fb;
        });
        fx.fake(os::fn::vi_get_current_framebuffer).will([&](Guest&) { return shown; });
        fx.fake(fn::set_crash_framebuffer).will([&](Guest&, GuestAddr fb, u32 width, u32 depth) {
            log.push_back("crash screen " + hex(fb) + " " + std::to_string(width) + " " + std::to_string(depth));
        });
        const EventManager events = g.view<EventManager>(kEventManager);
        events.set_retrace_type(kEventRetrace);
        events.set_prenmi_type(kEventPreNmi);
        events.set_reset_type(kEventReset);
        for (u32 k = 0; k < 3; ++k) {
            const FrameRecord r = g.view<FrameRecord>(kFrameRecords, k);
            r.set_framebuffer(0x80380000 + 0x10000 * k);
            r.set_width(320);
        }
    }
    ~DisplayTest() override {
        set_native_hooks({});
        g_log = nullptr;
    }

    bool display_waits_for_retrace() const {
        return g.view<os::GuestMessageQueue>(kDisplayRetraceQueue).receive_waiters() == kDisplayThread;
    }
    // Sends retraces while the display waits for one; returns how many it took.
    int run_retraces(Guest& c) {
        int n = 0;
        while (display_waits_for_retrace()) {
            shown = pending;
            c.call(os::fn::send_message, kDisplayRetraceQueue, kEventManager, os::kBlock);
            ++n;
        }
        return n;
    }
    void show(Guest& c, GuestAddr record) {
        c.call(os::fn::send_message, kFramesToShowQueue, record, os::kBlock);
        log.push_back("retraces " + std::to_string(run_retraces(c)));
    }
    std::vector<GuestAddr> free_records() { return fx.queue_messages(kFreeFrameQueue); }
    void run(std::function<void(Guest&)> body) {
        fx.fake_raw(kMainEntry, [this, body](Guest& c) {
            c.call(fn::start_display_thread, kEventManager);
            body(c);
            fx.park();
        });
        fx.start_thread(kMain, 3, kMainEntry, 0, kMainStack, 10);
        ASSERT_TRUE(fx.wait_parked());
    }
};

TEST_F(DisplayTest, EachFrameIsSwappedInOnceAndStaysForItsMinimumOfRetracesThenGoesBack) {
    run([this](Guest& c) {
        const u8 minimums[] = {0, 1, 2, 3};
        for (u32 i = 0; i < 4; ++i) {
            if (i == 3) c.call(fn::take_free_frame);  // the record shown first comes round again
            const FrameRecord r = c.view<FrameRecord>(kFrameRecords, i % 3);
            r.set_min_retraces(minimums[i]);
            show(c, r.addr());
            log.push_back("free " + std::to_string(free_records().size()));
        }
    });
    EXPECT_EQ(
        log,
        (Log{"show", "ui callbacks", "cheats", "swap 80380000", "crash screen 80380000 320 16", "retraces 1", "free 0",
             "show", "ui callbacks", "cheats", "swap 80390000", "crash screen 80390000 320 16", "retraces 1", "free 1",
             "show", "ui callbacks", "cheats", "swap 803A0000", "crash screen 803A0000 320 16", "retraces 2", "free 2",
             "show", "ui callbacks", "cheats", "swap 80380000", "crash screen 80380000 320 16", "retraces 3", "free 2"}));
    EXPECT_EQ(g.view<FrameRecord>(kFrameRecords, 0).retraces(), 3u);
    EXPECT_EQ(free_records(), (std::vector<GuestAddr>{kFrameRecords + 32, kFrameRecords + 64}));
    EXPECT_EQ(g.view<os::GuestThread>(kDisplayThread).priority(), 16);
    EXPECT_EQ(g.view<EventManager>(kEventManager).clients(), kDisplayClientNode);
    EXPECT_TRUE(fx.end());
}

TEST_F(DisplayTest, ANullFrameBlanksForOneRetraceAndGivesTheHeldRecordBack) {
    run([this](Guest& c) {
        show(c, kFrameRecords);
        show(c, 0);
        log.push_back("free " + hex(free_records().at(0)));
    });
    EXPECT_EQ(log, (Log{"show", "ui callbacks", "cheats", "swap 80380000", "crash screen 80380000 320 16", "retraces 1",
                        "blank", "retraces 1", "free 800A6E34"}));
    EXPECT_TRUE(fx.end());
}

TEST_F(DisplayTest, WithTheBlankFlagFramesStillCycleBehindABlackScreen) {
    run([this](Guest& c) {
        c.set(var::screen_blank, 1u);
        show(c, kFrameRecords);
        show(c, kFrameRecords + 32);
    });
    EXPECT_EQ(log, (Log{"blank", "ui callbacks", "cheats", "swap 80380000", "crash screen 80380000 320 16", "retraces 1",
                        "blank", "ui callbacks", "cheats", "swap 80390000", "crash screen 80390000 320 16", "retraces 1"}));
    EXPECT_EQ(free_records(), (std::vector<GuestAddr>{kFrameRecords}));
    EXPECT_TRUE(fx.end());
}

TEST_F(DisplayTest, ResetAndPreNmiMessagesAreDroppedWhileWaitingForARetrace) {
    run([this](Guest& c) {
        c.call(os::fn::send_message, kFramesToShowQueue, kFrameRecords, os::kBlock);
        for (const GuestAddr other : {kEventManager + 0x40, kEventManager + 0x20}) {
            c.call(os::fn::send_message, kDisplayRetraceQueue, other, os::kBlock);
            log.push_back(display_waits_for_retrace() ? "still waits" : "woke");
        }
        log.push_back("retraces " + std::to_string(run_retraces(c)));
    });
    EXPECT_EQ(log, (Log{"show", "ui callbacks", "cheats", "swap 80380000", "crash screen 80380000 320 16", "still waits",
                        "still waits", "retraces 1"}));
    EXPECT_TRUE(fx.end());
}

TEST_F(DisplayTest, DuringAResetFramesAreKeptBackAndTheScreenStaysBlack) {
    run([this](Guest& c) {
        show(c, kFrameRecords);
        c.set(var::reset_state, 1u);
        show(c, kFrameRecords + 32);
        show(c, kFrameRecords + 64);
    });
    EXPECT_EQ(log, (Log{"show", "ui callbacks", "cheats", "swap 80380000", "crash screen 80380000 320 16", "retraces 1",
                        "blank", "retraces 1", "blank", "retraces 1"}));
    EXPECT_EQ(free_records(), (std::vector<GuestAddr>{kFrameRecords, kFrameRecords + 32})) << "released a frame later";
    EXPECT_TRUE(fx.end());
}

// The reset button end to end: the runtime never delivers the pre-NMI event,
// so the game's own thread sends its message; the reset timer runs on the
// runtime's Timer Thread, on a clock that moves only when the test says so.
TEST_F(DisplayTest, AfterTheResetButtonFramesAreKeptBackAndHalfASecondLaterTheManagerEnds) {
    testclock::ScopedManualClock manual;
    tidewright::start_timer_thread();
    ASSERT_TRUE(manual.clock.wait_until_blocked(1));
    constexpr GuestAddr kIdle = 0x80300400u, kIdleEntry = 0x80380010u, kResetQueue = 0x80340000u;
    g.set(gfx::kClockRate, 46875000ull);
    fx.fake(gfx::fn::stack_check);
    fx.fake(os::fn::vi_set_event);
    fx.fake_raw(kIdleEntry, [](Guest& c) {
        c.call(os::fn::create_thread, kMain, 3, kMainEntry, 0u, kMainStack, 10);
        c.call(os::fn::start_thread, kMain);
        c.call(os::fn::set_thread_priority, 0u, 0);
        os::run_idle_loop(c);
    });
    fx.fake_raw(kMainEntry, [this](Guest& c) {
        c.call(os::fn::create_message_queue, kResetQueue, kResetQueue + os::GuestMessageQueue::kSize, 2);
        c.call(fn::start_event_manager, kEventManager, 0x801001D8u, 24, 1u);
        c.call(fn::event_add_client, kEventManager, kResetQueue + 0x40, kResetQueue);
        c.call(fn::start_display_thread, kEventManager);
        c.call(fn::frame_pool_init, 3, kFrameRecords);
        c.call(os::fn::send_message, c.view<EventManager>(kEventManager).queue_addr(), kPreNmiMessage, os::kBlock);
        log.push_back("reset state " + std::to_string(c.get(var::reset_state)));
        c.call(os::fn::send_message, kFramesToShowQueue, c.call(fn::take_free_frame), os::kBlock);
        c.call(fn::wait_event_type, kResetQueue, u32{kEventReset});  // the test lets half a second pass
        log.push_back("reset state " + std::to_string(c.get(var::reset_state)) + ", manager ended " +
                      (tidewright::thread_context(c.rdram, kEventManager + 0x98) == nullptr ? "yes" : "no"));
        fx.park();
    });
    fx.start_thread(kIdle, 1, kIdleEntry, 0, 0x80310000, 10);
    // Once the game has armed its reset timer, the Timer Thread waits for it.
    bool armed = false;
    for (int tries = 0; tries < 10000 && !armed; ++tries) {
        armed = manual.clock.wait_until_blocked(1) && manual.clock.advance_to_next_deadline();
        if (!armed) platform::sleep_ms(1);
    }
    ASSERT_TRUE(armed);
    EXPECT_GE(manual.clock.now_ns(), 500 * tidewright::kNsPerMs);
    ASSERT_TRUE(fx.wait_parked());
    EXPECT_EQ(log, (Log{"reset state 1", "blank", "reset state 2, manager ended yes"}));
    EXPECT_TRUE(fx.end());
    manual.clock.run_free();
    tidewright::stop_timer_thread();
}

}  // namespace
}  // namespace game::core
