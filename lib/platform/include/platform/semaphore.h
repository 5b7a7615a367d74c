#pragma once
// The lightweight semaphore: an atomic count that spins briefly before it
// blocks on an operating-system semaphore. The hand-over primitive between
// threads, beside the blocking concurrent queues.
#include <cassert>

#include <concurrentqueue/concurrentqueue.h>
#include <concurrentqueue/lightweightsemaphore.h>

namespace platform {

using LightweightSemaphore = moodycamel::LightweightSemaphore;

// The runtime's semaphores all spin this long before they block.
inline constexpr int kSemaphoreSpins = 10000;

} // namespace platform
