#pragma once
// Console time: one time base for the whole process, host time turned into
// ticks of the console's 46.875 MHz counter, and the clock every runtime
// thread reads and sleeps on.
//
// The clock is replaceable so that the VI and Timer Threads can be driven by a
// test without real sleeping. Every wait of those threads, and every wake-up of
// a thread waiting through the clock, goes through it.
#include <cstdint>

#include "kestro/cpu_context.h"

namespace platform {
class LightweightSemaphore;
}

namespace tidewright {

inline constexpr std::uint64_t kConsoleCountHz = 46'875'000;
inline constexpr std::uint64_t kNsPerMs = 1'000'000;
inline constexpr std::uint64_t kNsPerSecond = 1'000'000'000;

class Clock {
public:
    virtual ~Clock() = default;
    // Nanoseconds since the runtime's time base.
    virtual std::uint64_t now_ns() = 0;
    // Sleeps the calling thread for `ms` milliseconds.
    virtual void sleep_ms(std::uint32_t ms) = 0;
    // Waits until `signal` has a count and takes it (true), or until `ms`
    // milliseconds have passed (false). With 0 it only tries.
    virtual bool wait_ms(platform::LightweightSemaphore& signal, std::uint32_t ms) = 0;
    // Waits without time-out until `signal` has a count and takes it.
    virtual void wait(platform::LightweightSemaphore& signal) = 0;
    // Adds one count to `signal`, waking a thread that waits on it above.
    // Whoever wakes a thread waiting through the clock does it here.
    virtual void signal(platform::LightweightSemaphore& signal) = 0;
};

// The clock in use: the system's monotonic clock, whose time base is taken
// while the program starts (static initialisation), unless one was installed.
Clock& clock();
// Installs a clock; nullptr puts the system clock back. Only while no runtime
// thread runs.
void set_clock(Clock* replacement);

// Nanoseconds since the time base.
std::uint64_t elapsed_since_start();
// Ticks of the console counter since the time base. It advances in whole
// microseconds (46 or 47 ticks each).
std::uint64_t get_console_count();
// Sleeps until `instant_ns` (since the time base): when now is before it, one
// sleep of the difference rounded up to whole milliseconds; else returns at once.
void sleep_until(std::uint64_t instant_ns);

// Conversions between nanoseconds since the time base and console ticks.
constexpr std::uint64_t console_count_at(std::uint64_t elapsed_ns) { return (elapsed_ns / 1000) * 46875 / 1000; }
constexpr std::uint64_t instant_of_console_count(std::uint64_t count) { return count * 1000 / 46875 * 1000; }

// --- bridges ---

inline constexpr std::uint32_t kOsGetCountVram = 0x800883C0;
inline constexpr std::uint32_t kOsGetTimeVram = 0x8008B920;

// v0 = low 32 bits of the console count, zero-extended.
void os_get_count_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// The 64-bit console count: v0 = high word, v1 = low word, each sign-extended.
void os_get_time_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);

}  // namespace tidewright
