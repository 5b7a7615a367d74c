#include "tidewright/testing/manual_clock.h"

#include <algorithm>
#include <chrono>

#include "platform/semaphore.h"

namespace testclock {

namespace {
constexpr auto kBlockedTimeout = std::chrono::seconds(60);
constexpr std::uint64_t kNoDeadline = UINT64_MAX;
}  // namespace

std::uint64_t ManualClock::now_ns() {
    std::lock_guard lock(mutex_);
    return now_;
}

bool ManualClock::blocked(const Waiter& w) const {
    if (w.signal != nullptr && w.signal->availableApprox() > 0) return false;
    return now_ < w.deadline;
}

bool ManualClock::wait_for(platform::LightweightSemaphore* signal, std::uint64_t deadline) {
    std::unique_lock lock(mutex_);
    Waiter self{deadline, signal};
    waiters_.push_back(&self);
    changed_.notify_all();
    bool signalled = false;
    for (;;) {
        if (signal != nullptr && signal->tryWait()) {
            signalled = true;
            break;
        }
        if (free_ && deadline != kNoDeadline) now_ = std::max(now_, deadline);
        if (now_ >= deadline) break;
        changed_.wait(lock);
    }
    waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &self));
    changed_.notify_all();
    return signalled;
}

void ManualClock::sleep_ms(std::uint32_t ms) {
    std::uint64_t deadline;
    {
        std::lock_guard lock(mutex_);
        sleeps_.push_back(ms);
        deadline = now_ + ms * tidewright::kNsPerMs;
    }
    wait_for(nullptr, deadline);
}

bool ManualClock::wait_ms(platform::LightweightSemaphore& signal, std::uint32_t ms) {
    if (ms == 0) return signal.tryWait();
    std::uint64_t deadline;
    {
        std::lock_guard lock(mutex_);
        deadline = now_ + ms * tidewright::kNsPerMs;
    }
    return wait_for(&signal, deadline);
}

void ManualClock::wait(platform::LightweightSemaphore& signal) { wait_for(&signal, kNoDeadline); }

void ManualClock::signal(platform::LightweightSemaphore& signal) {
    std::lock_guard lock(mutex_);
    signal.signal();
    changed_.notify_all();
}

void ManualClock::advance(std::uint64_t ns) {
    std::lock_guard lock(mutex_);
    now_ += ns;
    changed_.notify_all();
}

void ManualClock::set_now(std::uint64_t ns) {
    std::lock_guard lock(mutex_);
    now_ = ns;
    changed_.notify_all();
}

bool ManualClock::advance_to_next_deadline() {
    std::lock_guard lock(mutex_);
    std::uint64_t next = kNoDeadline;
    for (const Waiter* w : waiters_) next = std::min(next, w->deadline);
    if (next == kNoDeadline) return false;
    now_ = std::max(now_, next);
    changed_.notify_all();
    return true;
}

bool ManualClock::wait_until_blocked(std::size_t threads) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kBlockedTimeout, [&] {
        return waiters_.size() == threads &&
               std::all_of(waiters_.begin(), waiters_.end(), [&](const Waiter* w) { return blocked(*w); });
    });
}

void ManualClock::run_free(bool on) {
    std::lock_guard lock(mutex_);
    free_ = on;
    changed_.notify_all();
}

std::vector<std::uint32_t> ManualClock::sleeps() {
    std::lock_guard lock(mutex_);
    return sleeps_;
}

}  // namespace testclock
