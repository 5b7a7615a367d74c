#pragma once
// A clock that moves only when the test says so, for the runtime threads that
// pace themselves on time. Threads that sleep or wait through it block for
// real until the test advances the time past their deadline (or signals what
// they wait on), so a test can step them one wake-up at a time.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "tidewright/console_time.h"

namespace testclock {

class ManualClock final : public tidewright::Clock {
public:
    std::uint64_t now_ns() override;
    void sleep_ms(std::uint32_t ms) override;
    bool wait_ms(platform::LightweightSemaphore& signal, std::uint32_t ms) override;
    void wait(platform::LightweightSemaphore& signal) override;
    void signal(platform::LightweightSemaphore& signal) override;

    void advance(std::uint64_t ns);
    void set_now(std::uint64_t ns);
    // Moves the time to the earliest deadline of a blocked thread; false when
    // no thread waits with a deadline.
    bool advance_to_next_deadline();
    // Waits (for real, up to a generous time-out) until exactly `threads`
    // threads are blocked in the clock with nothing to wake them. False on time-out.
    bool wait_until_blocked(std::size_t threads);
    // While on, sleeps and time-outs end at once (the time jumps to their
    // deadline), so threads can be stopped.
    void run_free(bool on = true);

    // Every sleep asked for, in milliseconds, in order.
    std::vector<std::uint32_t> sleeps();

private:
    struct Waiter {
        std::uint64_t deadline;  // UINT64_MAX: none
        platform::LightweightSemaphore* signal;
    };
    bool blocked(const Waiter& w) const;
    bool wait_for(platform::LightweightSemaphore* signal, std::uint64_t deadline);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t now_ = 0;
    bool free_ = false;
    std::vector<Waiter*> waiters_;
    std::vector<std::uint32_t> sleeps_;
};

// Installs a manual clock for the lifetime of the object.
class ScopedManualClock {
public:
    ScopedManualClock() { tidewright::set_clock(&clock); }
    ~ScopedManualClock() { tidewright::set_clock(nullptr); }
    ManualClock clock;
};

}  // namespace testclock
