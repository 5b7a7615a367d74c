#include "platform/semaphore.h"

#include <cassert>
#include <new>

// The semaphore's header relies on macros and includes of the queue's header.
#include <concurrentqueue/concurrentqueue.h>
#include <concurrentqueue/lightweightsemaphore.h>

#include "platform/blocking_queue.h"
#include "platform/semaphore_handle.h"

namespace platform {

namespace {

using Impl = moodycamel::LightweightSemaphore;

Impl& impl(unsigned char* storage) { return *std::launder(reinterpret_cast<Impl*>(storage)); }
const Impl& impl(const unsigned char* storage) { return *std::launder(reinterpret_cast<const Impl*>(storage)); }

}  // namespace

LightweightSemaphore::LightweightSemaphore(ssize_t initial_count, int max_spins) {
    static_assert(sizeof(Impl) <= sizeof(storage_) && alignof(Impl) <= 8, "the semaphore's storage is too small");
    new (storage_) Impl(initial_count, max_spins);
}

LightweightSemaphore::~LightweightSemaphore() { impl(storage_).~Impl(); }

bool LightweightSemaphore::tryWait() { return impl(storage_).tryWait(); }
bool LightweightSemaphore::wait() { return impl(storage_).wait(); }
bool LightweightSemaphore::wait(std::int64_t timeout_micros) { return impl(storage_).wait(timeout_micros); }
LightweightSemaphore::ssize_t LightweightSemaphore::tryWaitMany(ssize_t max) { return impl(storage_).tryWaitMany(max); }
void LightweightSemaphore::signal(ssize_t count) { impl(storage_).signal(count); }
LightweightSemaphore::ssize_t LightweightSemaphore::availableApprox() const {
    return static_cast<ssize_t>(impl(storage_).availableApprox());
}

SemaphoreHandle::SemaphoreHandle(std::ptrdiff_t initial_count)
    : semaphore_(new LightweightSemaphore(initial_count, kSemaphoreSpins)) {}

SemaphoreHandle::~SemaphoreHandle() { delete semaphore_; }

void detail::QueueCount::signal() { semaphore_->signal(); }
bool detail::QueueCount::tryWait() { return semaphore_->tryWait(); }
void detail::QueueCount::wait() { semaphore_->wait(); }
bool detail::QueueCount::wait(std::int64_t timeout_micros) { return semaphore_->wait(timeout_micros); }

}  // namespace platform
