// The thread cleaner: joins the native threads of ended console threads and
// frees their contexts.

#include <atomic>
#include <thread>

#include "kestro/runtime_state.h"
#include "platform/blocking_queue.h"
#include "thread_internal.h"

namespace tidewright {

namespace {

constexpr std::size_t kInitialCapacity = 192;
constexpr std::int64_t kPollMicros = 10'000;

struct CleanerState {
    platform::BlockingQueue<TideThreadContext*> queue{kInitialCapacity};
    std::thread thread;
    std::atomic<std::size_t> native_threads{0};
};

// Never destroyed: the process may end while game threads still wait for a
// turn, and they may still end and hand over their contexts.
CleanerState& cleaner() {
    static CleanerState* state = new CleanerState();
    return *state;
}

void thread_cleaner_func() {
    CleanerState& c = cleaner();
    while (!kestro::exit_requested()) {
        TideThreadContext* context = nullptr;
        if (!c.queue.wait_dequeue_timed(context, kPollMicros)) continue;
        context->native.join();
        delete context;
        c.native_threads.fetch_sub(1);
    }
}

}  // namespace

namespace detail {
void hand_to_thread_cleaner(TideThreadContext* context) { cleaner().queue.enqueue(context); }
void count_native_game_thread(int delta) {
    if (delta > 0) {
        cleaner().native_threads.fetch_add(static_cast<std::size_t>(delta));
    } else {
        cleaner().native_threads.fetch_sub(static_cast<std::size_t>(-delta));
    }
}
}  // namespace detail

void start_thread_cleaner() {
    CleanerState& c = cleaner();
    if (c.thread.joinable()) return;
    c.thread = std::thread(thread_cleaner_func);
}

std::size_t native_game_thread_count() { return cleaner().native_threads.load(); }

void join_thread_cleaner() {
    CleanerState& c = cleaner();
    if (c.thread.joinable()) c.thread.join();
}

}  // namespace tidewright
