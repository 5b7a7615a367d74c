#include "tidewright/console_time.h"

#include <atomic>

#include "platform/clock.h"
#include "platform/semaphore.h"

namespace tidewright {

namespace {

class SystemClock final : public Clock {
public:
    SystemClock() : base_(platform::monotonic_ns()) {}

    std::uint64_t now_ns() override { return platform::monotonic_ns() - base_; }
    void sleep_ms(std::uint32_t ms) override { platform::sleep_ms(ms); }
    bool wait_ms(platform::LightweightSemaphore& signal, std::uint32_t ms) override {
        if (ms == 0) return signal.tryWait();
        return signal.wait(static_cast<std::int64_t>(ms) * 1000);
    }
    void wait(platform::LightweightSemaphore& signal) override {
        while (!signal.wait()) {
        }
    }
    void signal(platform::LightweightSemaphore& signal) override { signal.signal(); }

private:
    const std::uint64_t base_;
};

// Never destroyed: late threads may still read it while the process ends.
SystemClock& system_clock() {
    static SystemClock* const c = new SystemClock();
    return *c;
}
// Taken during static initialisation, so the time base is the program's start.
const bool kTimeBaseTaken = (system_clock(), true);

std::atomic<Clock*> g_clock{nullptr};

}  // namespace

Clock& clock() {
    Clock* c = g_clock.load(std::memory_order_acquire);
    (void)kTimeBaseTaken;
    return c != nullptr ? *c : system_clock();
}

void set_clock(Clock* replacement) { g_clock.store(replacement, std::memory_order_release); }

std::uint64_t elapsed_since_start() { return clock().now_ns(); }

std::uint64_t get_console_count() { return console_count_at(elapsed_since_start()); }

void sleep_until(std::uint64_t instant_ns) {
    Clock& c = clock();
    const std::uint64_t now = c.now_ns();
    if (now >= instant_ns) return;
    const std::uint64_t ms = (instant_ns - now + kNsPerMs - 1) / kNsPerMs;
    c.sleep_ms(ms > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(ms));
}

void os_get_count_bridge(std::uint8_t*, kestro::GuestCpuContext* ctx) {
    ctx->r[kestro::kV0] = static_cast<std::uint32_t>(get_console_count());
}

void os_get_time_bridge(std::uint8_t*, kestro::GuestCpuContext* ctx) {
    const std::uint64_t count = get_console_count();
    kestro::set_reg_u32(*ctx, kestro::kV0, static_cast<std::uint32_t>(count >> 32));
    kestro::set_reg_u32(*ctx, kestro::kV1, static_cast<std::uint32_t>(count));
}

}  // namespace tidewright
