#pragma once
// The lightweight semaphore: an atomic count that spins briefly before it
// blocks on an operating-system semaphore. The hand-over primitive between
// threads, beside the blocking queues (platform/blocking_queue.h). Headers
// that only hold one use platform/semaphore_handle.h instead.
#include <cstddef>
#include <cstdint>

namespace platform {

// The runtime's semaphores all spin this long before they block.
inline constexpr int kSemaphoreSpins = 10000;

class LightweightSemaphore {
public:
    using ssize_t = std::ptrdiff_t;

    explicit LightweightSemaphore(ssize_t initial_count = 0, int max_spins = kSemaphoreSpins);
    ~LightweightSemaphore();
    LightweightSemaphore(const LightweightSemaphore&) = delete;
    LightweightSemaphore& operator=(const LightweightSemaphore&) = delete;

    // Takes one count if one is there at once.
    bool tryWait();
    // Takes one count, waiting as long as it takes; always true.
    bool wait();
    // Takes one count, waiting at most `timeout_micros` microseconds.
    bool wait(std::int64_t timeout_micros);
    // Takes up to `max` counts that are there at once; returns how many.
    ssize_t tryWaitMany(ssize_t max);
    void signal(ssize_t count = 1);
    // The count at some moment of the call (negative: that many waiters).
    ssize_t availableApprox() const;

private:
    // The third-party semaphore lives in this storage; its header stays in
    // semaphore.cpp, so including this one costs nothing.
    alignas(8) unsigned char storage_[64];
};

}  // namespace platform
