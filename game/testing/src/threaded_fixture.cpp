#include "game/testing/threaded_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "game/os_bridges.h"
#include "platform/clock.h"
#include "platform/semaphore.h"
#include "tidewright/events.h"
#include "tidewright/run_queue.h"
#include "tidewright/threads.h"

namespace game::testing {

namespace {

constexpr std::int64_t kParkTimeoutMicros = 120'000'000;
constexpr std::uint64_t kEndTimeoutNs = 120'000'000'000ull;
constexpr u32 kBoundEvents[] = {tidewright::kEventSp, tidewright::kEventSi, tidewright::kEventAi, tidewright::kEventDp};

}  // namespace

ThreadedFixture::ThreadedFixture() {
    enter_os_bridges();
    // Every thread the game creates is remembered, so the test can end it.
    fake_raw(tidewright::kOsCreateThreadVram, [this](Guest& g) {
        threads_.push_back(static_cast<GuestAddr>(g.ctx->r[kestro::kA0]));
        tidewright::os_create_thread_bridge(g.rdram, g.ctx);
    });
    tidewright::start_thread_cleaner();
}

ThreadedFixture::~ThreadedFixture() {
    if (ended_ || threads_.empty()) return;
    if (!is_parked_.load()) {
        // Its threads still run game code against this fixture: nothing safe is left to do.
        std::fprintf(stderr, "threaded fixture left while the game still runs: the scenario never parked\n");
        std::abort();
    }
    EXPECT_TRUE(end()) << "the test did not end the game, and ending it left threads behind";
}

void ThreadedFixture::start_thread(GuestAddr record, s32 id, GuestAddr entry, u32 argument, GuestAddr stack_pointer,
                                   s32 priority) {
    threads_.push_back(record);
    tidewright::create_thread(rdram(), record, id, entry, argument, stack_pointer, priority);
    tidewright::start_thread(rdram(), record);
}

void ThreadedFixture::start_idle_and_main(const IdleAndMain& t) {
    fake_raw(t.idle_entry, [t](Guest& c) {
        c.call(os::fn::create_thread, t.main, 3, t.main_entry, 0u, t.main_stack, 10);
        c.call(os::fn::start_thread, t.main);
        c.call(os::fn::set_thread_priority, 0u, 0);
        os::run_idle_loop(c);
    });
    start_thread(t.idle, 1, t.idle_entry, 0, t.idle_stack, 10);
}

void ThreadedFixture::park() {
    const GuestAddr self = tidewright::get_current_game_thread();
    tidewright::TideThreadContext* own = tidewright::thread_context(rdram(), self);
    parked_ = self;
    is_parked_.store(true);
    parked_signal_->signal();
    tidewright::wait_for_turn(*own);
}

void ThreadedFixture::park_at(u32 vram) {
    fake_raw(vram, [this](Guest&) { park(); });
}

bool ThreadedFixture::wait_parked() { return parked_signal_->wait(kParkTimeoutMicros); }

void ThreadedFixture::resume() {
    is_parked_.store(false);
    tidewright::thread_context(rdram(), parked_)->run->signal();
}

bool ThreadedFixture::end() {
    ended_ = true;
    for (GuestAddr thread : threads_) tidewright::destroy_thread(rdram(), thread);
    const std::uint64_t deadline = platform::monotonic_ns() + kEndTimeoutNs;
    while (tidewright::native_game_thread_count() != 0 && platform::monotonic_ns() < deadline) platform::sleep_ms(1);
    for (u32 event : kBoundEvents) tidewright::set_event_message(event, 0, 0);
    return tidewright::thread_queue_empty(rdram(), tidewright::kRunQueue) && tidewright::native_game_thread_count() == 0;
}

}  // namespace game::testing
