#include "tidewright/timers.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "kestro/abi.h"
#include "platform/blocking_queue.h"
#include "platform/semaphore.h"
#include "tidewright/console_time.h"
#include "tidewright/external_messages.h"
#include "tidewright/threads.h"

namespace tidewright {

namespace {

constexpr std::size_t kInitialCapacity = 192;

// The Timer Thread's own copy of an armed timer.
struct ArmedTimer {
    std::uint32_t timer;
    std::uint64_t expiry;
    std::uint64_t interval;
    std::uint32_t queue;
    std::uint32_t message;
};

// The pending timers, earliest expiry first and, among equal expiries, lowest
// record address first; each timer at most once.
class PendingTimers {
public:
    bool empty() const { return by_expiry_.empty(); }

    // Adds the timer, replacing its earlier entry if it has one.
    void insert(const ArmedTimer& t) {
        if (auto it = expiry_of_.find(t.timer); it != expiry_of_.end()) by_expiry_.erase({it->second, t.timer});
        by_expiry_[{t.expiry, t.timer}] = t;
        expiry_of_[t.timer] = t.expiry;
    }

    ArmedTimer take_first() {
        auto first = by_expiry_.begin();
        ArmedTimer t = first->second;
        by_expiry_.erase(first);
        expiry_of_.erase(t.timer);
        return t;
    }

private:
    std::map<std::pair<std::uint64_t, std::uint32_t>, ArmedTimer> by_expiry_;
    std::unordered_map<std::uint32_t, std::uint64_t> expiry_of_;
};

struct TimerService {
    // Timers set by game threads, one semaphore count each.
    platform::BlockingQueue<ArmedTimer> added{kInitialCapacity};
    platform::LightweightSemaphore signal{0, platform::kSemaphoreSpins};
    std::atomic<bool> stop{false};
    std::mutex control;  // guards starting and joining
    std::thread thread;
};

// Never destroyed: game threads may set timers while the process ends.
TimerService& service() {
    static TimerService* s = new TimerService();
    return *s;
}

// Takes the timer whose semaphore count the caller has just taken. A count
// without a timer is the stop request's; then nothing is taken.
bool take_added(TimerService& s, PendingTimers& pending) {
    if (s.stop.load(std::memory_order_acquire)) return false;
    ArmedTimer t;
    // The count is signalled after the enqueue, so the timer is there; the
    // queue may only need a moment to show it to this consumer.
    while (!s.added.try_dequeue(t)) {
    }
    pending.insert(t);
    return true;
}

void fire(const ArmedTimer& t) {
    // A timer bound to no queue only runs out, as on the console.
    if (t.queue != 0) post_external_message(t.queue, t.message, false, MessageKind::Timer);
}

void timer_thread_func() {
    set_native_thread_name("Timer Thread");
    check_thread_priority(3);
    TimerService& s = service();
    PendingTimers pending;
    for (;;) {
        while (s.signal.tryWait()) {
            if (!take_added(s, pending)) return;
        }
        while (pending.empty()) {
            clock().wait(s.signal);
            if (!take_added(s, pending)) return;
        }
        ArmedTimer next = pending.take_first();
        const std::int64_t remaining =
            static_cast<std::int64_t>(instant_of_console_count(next.expiry) - elapsed_since_start());
        if (remaining >= 0) {
            // Whole milliseconds, truncated: a timer fires up to 1 ms early, never late.
            const auto ms = static_cast<std::uint64_t>(remaining) / kNsPerMs;
            if (clock().wait_ms(s.signal, ms > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(ms))) {
                pending.insert(next);
                if (!take_added(s, pending)) return;
                continue;
            }
        }
        fire(next);
        if (next.interval != 0) {
            // The period runs from the firing, so late firings are not made up.
            next.expiry = get_console_count() + next.interval;
            pending.insert(next);
        }
    }
}

}  // namespace

std::int32_t set_timer(std::uint8_t* rdram, std::uint32_t timer, std::uint64_t countdown, std::uint64_t interval,
                       std::uint32_t queue, std::uint32_t message) {
    const std::uint64_t now = get_console_count();
    const std::uint64_t expiry = now + (countdown != 0 ? countdown : interval);
    const GuestTimer record(rdram, timer);
    record.set_interval(kestro::HostU64{interval});
    record.set_expiry(kestro::HostU64{expiry});
    record.set_queue(queue);
    record.set_message(message);
    TimerService& s = service();
    s.added.enqueue({timer, expiry, interval, queue, message});
    clock().signal(s.signal);
    return 0;
}

void start_timer_thread() {
    TimerService& s = service();
    std::lock_guard lock(s.control);
    if (s.thread.joinable()) return;
    s.stop.store(false);
    s.thread = std::thread(timer_thread_func);
}

void stop_timer_thread() {
    TimerService& s = service();
    std::lock_guard lock(s.control);
    if (!s.thread.joinable()) return;
    s.stop.store(true, std::memory_order_release);
    clock().signal(s.signal);
    s.thread.join();
    // Start the next run empty: no stale counts, no timers of this one.
    while (s.signal.tryWait()) {
    }
    ArmedTimer dropped;
    while (s.added.try_dequeue(dropped)) {
    }
}

void os_set_timer_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) { kestro::abi::bridge<&set_timer>(rdram, ctx); }

}  // namespace tidewright
