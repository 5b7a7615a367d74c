#include <gtest/gtest.h>

#include <thread>

#include "kestro/cpu_context.h"
#include "platform/semaphore.h"
#include "tidewright/console_time.h"
#include "tidewright/testing/manual_clock.h"

namespace {

using namespace tidewright;

TEST(ConsoleTime, CountAdvancesInWholeMicroseconds) {
    struct Case {
        std::uint64_t elapsed_ns;
        std::uint64_t count;
    };
    const Case cases[] = {
        {0, 0},
        {999, 0},     // under a microsecond: no tick yet
        {1'000, 46},  // 46.875 ticks per microsecond, truncated
        {2'000, 93},
        {1'000'000, 46'875},         // 1 ms
        {kNsPerSecond, 46'875'000},  // 1 s
        {kNsPerSecond + 999, 46'875'000},
    };
    for (const Case& c : cases) EXPECT_EQ(console_count_at(c.elapsed_ns), c.count) << c.elapsed_ns;
}

TEST(ConsoleTime, InstantOfCountRoundsDownToTheMicrosecond) {
    EXPECT_EQ(instant_of_console_count(46'875), 1'000'000u);
    EXPECT_EQ(instant_of_console_count(46'875'000), kNsPerSecond);
    EXPECT_EQ(instant_of_console_count(70'312), 1'499'000u);  // 1499.98 us
    EXPECT_EQ(instant_of_console_count(46), 0u);
}

TEST(ConsoleTime, GetTimeOneSecondAfterStart) {
    testclock::ScopedManualClock manual;
    manual.clock.set_now(kNsPerSecond);
    kestro::GuestCpuContext ctx;
    kestro::init_context(ctx);
    os_get_time_bridge(nullptr, &ctx);
    const std::uint64_t count = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(ctx.r[kestro::kV0])) << 32) |
                                static_cast<std::uint32_t>(ctx.r[kestro::kV1]);
    EXPECT_NEAR(static_cast<double>(count), 46'875'000.0, 47.0);
    EXPECT_EQ(get_console_count(), count);
}

TEST(ConsoleTime, BridgesExtendTheirWordsAsTheConsoleDoes) {
    testclock::ScopedManualClock manual;
    // 100 s: the count is 4,687,500,000 = 0x1_1765_92E0, its low word has bit 31 clear;
    // 50 s: 2,343,750,000 = 0x8BB2_C970, bit 31 set.
    kestro::GuestCpuContext ctx;
    kestro::init_context(ctx);

    manual.clock.set_now(50 * kNsPerSecond);
    os_get_count_bridge(nullptr, &ctx);
    EXPECT_EQ(ctx.r[kestro::kV0], 2'343'750'000ull) << "zero-extended";
    os_get_time_bridge(nullptr, &ctx);
    EXPECT_EQ(ctx.r[kestro::kV0], 0u);
    EXPECT_EQ(ctx.r[kestro::kV1], 0xFFFFFFFF8BB2C970ull) << "sign-extended";

    manual.clock.set_now(100 * kNsPerSecond);
    os_get_time_bridge(nullptr, &ctx);
    EXPECT_EQ(ctx.r[kestro::kV0], 1u);
    EXPECT_EQ(ctx.r[kestro::kV1], 0x176592E0u);
}

TEST(ConsoleTime, SleepUntilRoundsUpToWholeMilliseconds) {
    testclock::ScopedManualClock manual;
    manual.clock.set_now(5 * kNsPerMs);
    std::thread sleeper([] {
        sleep_until(5 * kNsPerMs + 1'500'000);  // 1.5 ms ahead
        sleep_until(1 * kNsPerMs);              // in the past: no sleep
        sleep_until(7 * kNsPerMs);              // exactly now after the first sleep: no sleep
    });
    ASSERT_TRUE(manual.clock.wait_until_blocked(1));
    ASSERT_TRUE(manual.clock.advance_to_next_deadline());
    sleeper.join();
    EXPECT_EQ(manual.clock.sleeps(), std::vector<std::uint32_t>{2});
    EXPECT_EQ(manual.clock.now_ns(), 7 * kNsPerMs);
}

TEST(ConsoleTime, SystemClockWaitsTakeASignalOrTimeOut) {
    // The system clock is in use whenever no other is installed.
    platform::LightweightSemaphore signal(0, platform::kSemaphoreSpins);
    Clock& c = tidewright::clock();
    EXPECT_FALSE(c.wait_ms(signal, 0));
    EXPECT_FALSE(c.wait_ms(signal, 1));
    c.signal(signal);
    EXPECT_TRUE(c.wait_ms(signal, 0));
    c.signal(signal);
    EXPECT_TRUE(c.wait_ms(signal, 60'000));
    c.signal(signal);
    c.wait(signal);
    EXPECT_FALSE(signal.tryWait());
    const std::uint64_t a = elapsed_since_start();
    c.sleep_ms(1);
    EXPECT_GE(elapsed_since_start(), a + kNsPerMs);
}

}  // namespace
