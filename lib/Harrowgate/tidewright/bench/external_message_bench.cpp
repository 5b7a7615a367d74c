// Latency from a native thread posting a console message to the game thread
// it wakes running, with every game thread waiting and the idle loop asleep,
// as when the VI Thread posts a retrace. For scale, the same run measures the
// wake-up of one native thread blocked on a bare semaphore.
#include <benchmark/benchmark.h>
#include <semaphore.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tidewright/testing/test_game.h"
#include "platform/clock.h"
#include "tidewright/external_messages.h"

namespace {

constexpr std::uint32_t kWakeQueue = testgame::kDataBase;
constexpr std::uint32_t kSlots = testgame::kDataBase + 0x8000;
constexpr std::uint32_t kStop = 0xFFFFFFFF;
// Pause between posts, long enough for the idle thread to block in the kernel.
constexpr std::uint64_t kSettleMicros = 200;

// One post-and-wake of a native thread sleeping in sem_wait, in nanoseconds.
struct RawWake {
    sem_t go, done;
    std::atomic<std::uint64_t> woke_at{0};
    std::atomic<bool> stop{false};
    std::thread sleeper;

    RawWake() {
        sem_init(&go, 0, 0);
        sem_init(&done, 0, 0);
        sleeper = std::thread([this] {
            for (;;) {
                sem_wait(&go);
                if (stop.load()) return;
                woke_at.store(platform::monotonic_ns());
                sem_post(&done);
            }
        });
    }
    ~RawWake() {
        stop.store(true);
        sem_post(&go);
        sleeper.join();
        sem_destroy(&go);
        sem_destroy(&done);
    }
    double once() {
        platform::sleep_us(kSettleMicros);
        const std::uint64_t t0 = platform::monotonic_ns();
        sem_post(&go);
        sem_wait(&done);
        return static_cast<double>(woke_at.load() - t0);
    }
};

void BM_NativePostToGameThreadRunning(benchmark::State& state) {
    using testgame::Guest;
    testgame::TestGame game;
    game.widen_windows = false;
    std::atomic<std::uint64_t> woke_at{0};
    platform::LightweightSemaphore woke{0, platform::kSemaphoreSpins};

    const int waiter = game.body([&](Guest& t) {
        for (;;) {
            const std::uint32_t m = t.receive_value(kWakeQueue);
            if (m == kStop) t.park();
            woke_at.store(platform::monotonic_ns());
            woke.signal();
        }
    });
    game.boot(0, 1, 10, game.body([&](Guest& t) {
        t.create_queue(kWakeQueue, kSlots, 8);
        t.create(1, 2, 10, waiter);
        t.start(1);
        t.set_priority(0, 0);
        t.enter_idle_loop();
    }));
    if (!game.wait_parked()) std::abort();

    RawWake raw;
    double total_ns = 0, raw_ns = 0;
    std::uint32_t n = 0;
    for (auto _ : state) {
        platform::sleep_us(kSettleMicros);
        const std::uint64_t t0 = platform::monotonic_ns();
        tidewright::post_external_message(kWakeQueue, n++, false, tidewright::MessageKind::VI);
        woke.wait();
        const double ns = static_cast<double>(woke_at.load() - t0);
        total_ns += ns;
        state.SetIterationTime(ns / 1e9);
        raw_ns += raw.once();
    }
    tidewright::post_external_message(kWakeQueue, kStop, false, tidewright::MessageKind::VI);
    if (!game.wait_parked()) std::abort();
    game.end();
    const double iterations = static_cast<double>(state.iterations());
    state.counters["latency_us"] = total_ns / 1e3 / iterations;
    state.counters["raw_wake_us"] = raw_ns / 1e3 / iterations;
}
BENCHMARK(BM_NativePostToGameThreadRunning)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
