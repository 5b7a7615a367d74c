#pragma once
#include <cstdint>

namespace platform {

// Monotonic time in nanoseconds since an arbitrary fixed point.
std::uint64_t monotonic_ns();

// Monotonic time in microseconds.
inline std::uint64_t monotonic_us() { return monotonic_ns() / 1000; }

// Processor time used by the whole process so far, in nanoseconds.
std::uint64_t process_cpu_time_ns();

// Sleeps the calling thread for at least `ms` milliseconds.
void sleep_ms(std::uint32_t ms);

// Sleeps the calling thread for at least `us` microseconds.
void sleep_us(std::uint64_t us);

}  // namespace platform
