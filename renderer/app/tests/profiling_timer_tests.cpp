#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/clock.h"
#include "profiling_timer.h"
#include "thread_utilities.h"

namespace Vexa {
namespace {

TEST(ProfilingTimer, StartsAsZerosAtIndexZero) {
    ProfilingTimer timer(120);
    EXPECT_EQ(timer.size(), 120u);
    EXPECT_EQ(timer.index(), 0u);
    EXPECT_EQ(timer.data(), std::vector<double>(120, 0.0));
    EXPECT_EQ(timer.average(), 0.0);
}

TEST(ProfilingTimer, LogIntervalOnAFreshTimerRecordsZeroThenTheInterval) {
    ProfilingTimer timer(4);
    const uint64_t before = timestampNow();
    timer.logInterval();
    EXPECT_EQ(timer.data()[0], 0.0);
    EXPECT_EQ(timer.index(), 1u);
    platform::sleep_ms(5);
    timer.logInterval();
    const double ceiling = static_cast<double>(timestampNow() - before) / 1e6;
    EXPECT_GE(timer.data()[1], 5.0);
    EXPECT_LE(timer.data()[1], ceiling);
    EXPECT_EQ(timer.index(), 2u);
}

TEST(ProfilingTimer, EndAccumulatesUntilLogAndClear) {
    ProfilingTimer timer(4);
    uint64_t total = 0;
    for (int i = 0; i < 2; ++i) {
        timer.start();
        platform::sleep_ms(2);
        const uint64_t us = timer.end();
        EXPECT_GE(us, 2000u);
        total += us;
    }
    timer.log();
    EXPECT_DOUBLE_EQ(timer.data()[0], static_cast<double>(total) / 1000.0);
    timer.log();  // logging does not clear
    EXPECT_DOUBLE_EQ(timer.data()[1], static_cast<double>(total) / 1000.0);
    timer.clear();
    timer.log();
    EXPECT_EQ(timer.data()[2], 0.0);
}

TEST(ProfilingTimer, RingWrapsAndAverageCoversEveryEntry) {
    ProfilingTimer timer(3);
    for (double v : {1.0, 2.0, 3.0, 10.0}) timer.addValue(v);
    EXPECT_EQ(timer.index(), 1u);
    EXPECT_EQ(timer.data(), (std::vector<double>{10.0, 2.0, 3.0}));
    EXPECT_DOUBLE_EQ(timer.average(), 5.0);
}

// A reader plotting the ring while the owning thread writes it (run under TSan).
TEST(ProfilingTimer, RingCanBeReadWhileWritten) {
    ProfilingTimer timer(8);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) timer.addValue(static_cast<double>(i % 7));
        done = true;
    });
    double seen = 0.0;
    while (!done) {
        for (double v : timer.data()) seen = std::max(seen, v);
        EXPECT_LT(timer.index(), 8u);
    }
    writer.join();
    EXPECT_LE(seen, 6.0);
}

TEST(PreciseSleep, PastTargetReturnsAtOnce) {
    const uint64_t now = timestampNow();
    const uint64_t before = timestampNow();
    preciseSleepUntil(now - 1000000000ull);
    preciseSleepUntil(0);
    // Well under any real sleep.
    EXPECT_LT(timestampNow() - before, 50000000ull);
}

TEST(PreciseSleep, NeverReturnsBeforeAFutureTarget) {
    for (uint64_t ahead : {200000ull, 2000000ull, 16700000ull}) {
        const uint64_t target = timestampNow() + ahead;
        preciseSleepUntil(target);
        EXPECT_GE(timestampNow(), target) << ahead;
    }
}

}  // namespace
}  // namespace Vexa
