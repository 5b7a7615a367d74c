#include <gtest/gtest.h>

#include <cstring>

#include "kestro/guest_memory.h"
#include "posted_messages.h"
#include "tidewright/console_time.h"
#include "tidewright/testing/manual_clock.h"
#include "tidewright/timers.h"

namespace {

using namespace tidewright;

constexpr std::uint32_t kData = 0x80380000;
constexpr std::uint32_t kQueue = kData;  // slots follow at +0x20
constexpr std::uint32_t kScratch = kData + 0x200;
constexpr std::uint32_t kTimerA = kData + 0x400;  // timer records, lowest address first
constexpr std::uint32_t kTimerB = kData + 0x440;
constexpr std::uint32_t kTimerC = kData + 0x480;
constexpr std::uint64_t kTicksPerMs = 46'875;

class TimerThread : public ::testing::Test {
protected:
    void SetUp() override {
        rdram = kestro::reserve_guest_memory();
        ASSERT_NE(rdram, nullptr);
        kestro::fill_guest(rdram, kData, 0, 0x1000);
        testmessages::make_queue(rdram, kQueue, 32);
        testmessages::take_messages(rdram, kQueue, kScratch);  // nothing left from before
    }
    void TearDown() override {
        manual.clock.run_free();
        stop_timer_thread();
    }

    void start() {
        start_timer_thread();
        ASSERT_TRUE(manual.clock.wait_until_blocked(1));
    }
    // Lets the thread run to its next wake-up and settle again.
    void step() {
        ASSERT_TRUE(manual.clock.advance_to_next_deadline());
        ASSERT_TRUE(manual.clock.wait_until_blocked(1));
    }
    void advance(std::uint64_t ns) {
        manual.clock.advance(ns);
        ASSERT_TRUE(manual.clock.wait_until_blocked(1));
    }
    void set(std::uint32_t timer, std::uint64_t countdown, std::uint64_t interval, std::uint32_t message,
             std::uint32_t queue = kQueue) {
        set_timer(rdram, timer, countdown, interval, queue, message);
        ASSERT_TRUE(manual.clock.wait_until_blocked(1));
    }
    std::vector<std::uint32_t> fired() { return testmessages::take_messages(rdram, kQueue, kScratch); }

    testclock::ScopedManualClock manual;
    std::uint8_t* rdram = nullptr;
};

using Messages = std::vector<std::uint32_t>;

TEST_F(TimerThread, OneShotFiresOnceUpToOneMillisecondEarly) {
    struct Case {
        std::uint64_t countdown;
        std::uint64_t fires_at_ns;  // due instant truncated to the millisecond wait
    };
    const Case cases[] = {
        {kTicksPerMs, kNsPerMs},          // 1 ms: due at 1 ms
        {kTicksPerMs * 3 / 2, kNsPerMs},  // due at 1.499 ms, fires after a 1 ms wait
        {kTicksPerMs * 10, 10 * kNsPerMs},
        {1, 0},  // due in under 1 ms: no wait
    };
    start();
    std::uint64_t base = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countdown);
        base += kNsPerSecond;
        manual.clock.set_now(base);
        set(kTimerA, c.countdown, 0, 7);
        if (c.fires_at_ns > 0) {
            EXPECT_EQ(fired(), Messages{});
            advance(c.fires_at_ns - 1);
            EXPECT_EQ(fired(), Messages{}) << "not before its wait ends";
            advance(1);
        }
        EXPECT_EQ(fired(), Messages{7});
        advance(kNsPerSecond / 2);
        EXPECT_EQ(fired(), Messages{}) << "one-shot fires once";
    }
}

TEST_F(TimerThread, ZeroCountdownAndIntervalFireAtOnceAndOnce) {
    start();
    set(kTimerA, 0, 0, 3);
    EXPECT_EQ(fired(), Messages{3});
    advance(kNsPerSecond);
    EXPECT_EQ(fired(), Messages{});
}

TEST_F(TimerThread, EqualExpiriesFireInAddressOrder) {
    start();
    set(kTimerC, 2 * kTicksPerMs, 0, 0xC);
    set(kTimerA, 2 * kTicksPerMs, 0, 0xA);
    set(kTimerB, 2 * kTicksPerMs, 0, 0xB);
    step();
    EXPECT_EQ(fired(), (Messages{0xA, 0xB, 0xC}));
}

TEST_F(TimerThread, EarlierTimerSetDuringAWaitFiresFirst) {
    start();
    set(kTimerA, 10 * kTicksPerMs, 0, 1);
    set(kTimerB, 2 * kTicksPerMs, 0, 2);
    step();
    EXPECT_EQ(manual.clock.now_ns(), 2 * kNsPerMs);
    EXPECT_EQ(fired(), Messages{2});
    step();
    EXPECT_EQ(manual.clock.now_ns(), 10 * kNsPerMs);
    EXPECT_EQ(fired(), Messages{1});
}

TEST_F(TimerThread, PeriodicTimerCountsFromEachFiringWithoutBursts) {
    start();
    set(kTimerA, 0, 16 * kTicksPerMs, 5);  // first expiry one interval ahead
    step();
    EXPECT_EQ(manual.clock.now_ns(), 16 * kNsPerMs);
    EXPECT_EQ(fired(), Messages{5});
    // The thread is held up past two further periods: it fires once, late, and
    // the next period runs from that firing.
    advance(50 * kNsPerMs);
    EXPECT_EQ(fired(), Messages{5});
    step();
    EXPECT_EQ(manual.clock.now_ns(), (16 + 50 + 16) * kNsPerMs);
    EXPECT_EQ(fired(), Messages{5});
}

TEST_F(TimerThread, ReArmingAPendingTimerReplacesIt) {
    start();
    set(kTimerA, 10 * kTicksPerMs, 0, 1);
    set(kTimerA, 3 * kTicksPerMs, 0, 2);
    step();
    EXPECT_EQ(manual.clock.now_ns(), 3 * kNsPerMs);
    EXPECT_EQ(fired(), Messages{2});
    advance(kNsPerSecond);
    EXPECT_EQ(fired(), Messages{}) << "the first arming is gone";

    // Later arming of the same record moves it behind another timer.
    set(kTimerA, 2 * kTicksPerMs, 0, 3);
    set(kTimerB, 4 * kTicksPerMs, 0, 4);
    set(kTimerA, 6 * kTicksPerMs, 0, 5);
    step();
    EXPECT_EQ(fired(), Messages{4});
    step();
    EXPECT_EQ(fired(), Messages{5});
}

TEST_F(TimerThread, RewritingTheRecordDoesNotDisturbAPendingTimer) {
    start();
    set(kTimerA, 5 * kTicksPerMs, 0, 1);
    // The game reuses the record's memory while the timer is pending.
    kestro::fill_guest(rdram, kTimerA, 0xFF, 0x20);
    step();
    EXPECT_EQ(manual.clock.now_ns(), 5 * kNsPerMs);
    EXPECT_EQ(fired(), Messages{1});
}

TEST_F(TimerThread, TimerWithoutQueueOnlyRunsOut) {
    start();
    set(kTimerA, kTicksPerMs, 0, 1, 0);
    set(kTimerB, 2 * kTicksPerMs, 0, 2);
    step();
    step();
    EXPECT_EQ(fired(), Messages{2});
}

TEST_F(TimerThread, TimerSetBeforeTheThreadStartsWaitsForIt) {
    set_timer(rdram, kTimerA, kTicksPerMs, 0, kQueue, 9);
    start();
    step();
    EXPECT_EQ(fired(), Messages{9});
}

TEST_F(TimerThread, BridgeReadsItsArgumentsAndWritesTheRecord) {
    manual.clock.set_now(kNsPerSecond);
    kestro::GuestCpuContext ctx;
    kestro::init_context(ctx);
    const std::uint32_t sp = kData + 0x800;
    const std::uint64_t countdown = 0x0000000100000002ull;
    const std::uint64_t interval = 0x0000000300000004ull;
    kestro::set_reg_u32(ctx, kestro::kSp, sp);
    kestro::set_reg_u32(ctx, kestro::kA0, kTimerA);
    kestro::set_reg_u32(ctx, kestro::kA1, 0xDEAD);  // carries nothing
    kestro::set_reg_u32(ctx, kestro::kA2, static_cast<std::uint32_t>(countdown >> 32));
    kestro::set_reg_u32(ctx, kestro::kA3, static_cast<std::uint32_t>(countdown));
    kestro::write_u64(rdram, sp + 0x10, interval);
    kestro::write_u32(rdram, sp + 0x18, kQueue);
    kestro::write_u32(rdram, sp + 0x1C, 0x1234);
    ctx.r[kestro::kV0] = 0xFFFF;
    os_set_timer_bridge(rdram, &ctx);
    EXPECT_EQ(ctx.r[kestro::kV0], 0u);

    const GuestTimer timer(rdram, kTimerA);
    std::uint64_t stored_interval, stored_expiry;
    std::memcpy(&stored_interval, rdram + kestro::guest_offset(timer.interval_addr()), 8);
    std::memcpy(&stored_expiry, rdram + kestro::guest_offset(timer.expiry_addr()), 8);
    EXPECT_EQ(stored_interval, interval) << "host-order 64-bit word";
    EXPECT_EQ(stored_expiry, 46'875'000u + countdown);
    EXPECT_EQ(timer.queue(), kQueue);
    EXPECT_EQ(timer.message(), 0x1234u);
}

TEST_F(TimerThread, StopEndsAThreadWaitingOnPendingTimers) {
    start();
    set(kTimerA, 1000 * kTicksPerMs, 0, 1);
    stop_timer_thread();  // the clock stands still: the stop itself must wake it
    EXPECT_EQ(fired(), Messages{});
    // A new run starts without the old timers.
    start();
    set(kTimerB, kTicksPerMs, 0, 2);
    step();
    EXPECT_EQ(fired(), Messages{2});
}

}  // namespace
