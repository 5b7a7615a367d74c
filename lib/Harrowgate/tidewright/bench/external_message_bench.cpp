// Latency from a native thread posting a console message to the game thread
// it wakes running, with every game thread waiting and the idle loop asleep,
// as when the VI Thread posts a retrace.
//
// The message takes two thread hops by design: native threads never touch
// guest queues or thread lists, so the post wakes the idle thread, which holds
// the turn, stores the message and hands the turn to the woken game thread.
// The reference is therefore a bare two-hop chain of native threads blocked on
// semaphores (poster -> relay -> sleeper); the single wake is reported beside
// it to show what the second hop costs on this machine.
#include <benchmark/benchmark.h>
#include <semaphore.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/clock.h"
#include "platform/semaphore.h"
#include "raw_semaphores.h"
#include "tidewright/external_messages.h"
#include "tidewright/testing/test_game.h"

namespace {

constexpr std::uint32_t kWakeQueue = testgame::kDataBase;
constexpr std::uint32_t kSlots = testgame::kDataBase + 0x8000;
constexpr std::uint32_t kStop = 0xFFFFFFFF;
// Pause between posts, long enough for the idle thread to block in the kernel.
constexpr std::uint64_t kSettleMicros = 200;

// One post through a chain of native threads each sleeping in sem_wait: the
// first wakes the next, the last notes the time. Measured in nanoseconds.
struct RawWake {
    static constexpr int kMaxHops = 2;
    int hops;
    sem_t go[kMaxHops], done;
    std::atomic<std::uint64_t> woke_at{0};
    std::atomic<bool> stop{false};
    std::thread sleepers[kMaxHops];

    explicit RawWake(int hop_count) : hops(hop_count) {
        sem_init(&done, 0, 0);
        for (int i = 0; i < hops; ++i) sem_init(&go[i], 0, 0);
        for (int i = 0; i < hops; ++i) {
            sleepers[i] = std::thread([this, i] {
                for (;;) {
                    sem_wait(&go[i]);
                    if (stop.load()) return;
                    if (i + 1 < hops) {
                        sem_post(&go[i + 1]);
                        continue;
                    }
                    woke_at.store(platform::monotonic_ns());
                    sem_post(&done);
                }
            });
        }
    }
    ~RawWake() {
        stop.store(true);
        for (int i = 0; i < hops; ++i) sem_post(&go[i]);
        for (int i = 0; i < hops; ++i) sleepers[i].join();
        for (int i = 0; i < hops; ++i) sem_destroy(&go[i]);
        sem_destroy(&done);
    }
    double once() {
        platform::sleep_us(kSettleMicros);
        const std::uint64_t t0 = platform::monotonic_ns();
        sem_post(&go[0]);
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

    RawWake one_hop(1), two_hops(2);
    double total_ns = 0, one_hop_ns = 0, two_hop_ns = 0;
    std::uint32_t n = 0;
    for (auto _ : state) {
        platform::sleep_us(kSettleMicros);
        const std::uint64_t t0 = platform::monotonic_ns();
        tidewright::post_external_message(kWakeQueue, n++, false, tidewright::MessageKind::VI);
        woke.wait();
        const double ns = static_cast<double>(woke_at.load() - t0);
        total_ns += ns;
        state.SetIterationTime(ns / 1e9);
        one_hop_ns += one_hop.once();
        two_hop_ns += two_hops.once();
    }
    tidewright::post_external_message(kWakeQueue, kStop, false, tidewright::MessageKind::VI);
    if (!game.wait_parked()) std::abort();
    game.end();
    const double iterations = static_cast<double>(state.iterations());
    state.counters["latency_us"] = total_ns / 1e3 / iterations;
    state.counters["raw_wake_us"] = one_hop_ns / 1e3 / iterations;
    state.counters["raw_two_hop_us"] = two_hop_ns / 1e3 / iterations;
    state.counters["ratio"] = total_ns / two_hop_ns;
    state.counters["goal"] = 1.5;
}
BENCHMARK(BM_NativePostToGameThreadRunning)->UseManualTime()->Unit(benchmark::kMicrosecond);

constexpr std::uint32_t kPingQueue = testgame::kDataBase + 0x100;
constexpr std::uint32_t kPongQueue = testgame::kDataBase + 0x200;
constexpr std::uint32_t kPingSlots = testgame::kDataBase + 0x300;
constexpr std::uint32_t kPongSlots = testgame::kDataBase + 0x400;
constexpr int kMessageRounds = 2000;  // each round sends two messages

// Two game threads of one priority send each other a message and block on the
// answer: every message wakes the receiver and hands it the turn, as the
// game's scheduler and its client threads do every frame.
void BM_GameThreadMessagePingPong(benchmark::State& state) {
    using testgame::Guest;
    testgame::TestGame game;
    game.widen_windows = false;
    const int echo = game.body([](Guest& t) {
        for (;;) t.send(kPongQueue, t.receive_value(kPingQueue), true);
    });
    const int driver = game.body([echo](Guest& t) {
        t.create_queue(kPingQueue, kPingSlots, 1);
        t.create_queue(kPongQueue, kPongSlots, 1);
        t.create(1, 2, 10, echo);
        t.start(1);
        for (;;) {
            for (int i = 0; i < kMessageRounds; ++i) {
                t.send(kPingQueue, static_cast<std::uint32_t>(i), true);
                if (t.receive_value(kPongQueue) != static_cast<std::uint32_t>(i)) std::abort();
            }
            t.park();
        }
    });

    double game_ns = 0, raw_ns = 0;
    bool booted = false;
    for (auto _ : state) {
        const std::uint64_t t0 = platform::monotonic_ns();
        if (booted) {
            game.resume(0);
        } else {
            game.boot(0, 1, 10, driver);
            booted = true;
        }
        if (!game.wait_parked()) {
            std::fprintf(stderr, "message benchmark stalled\n");
            std::abort();
        }
        const double elapsed = static_cast<double>(platform::monotonic_ns() - t0);
        state.SetIterationTime(elapsed / 1e9);
        game_ns += elapsed;
        raw_ns += raw_semaphores::raw_ping_pong(kMessageRounds).wall_ns;
    }
    game.end();
    const double messages = 2.0 * kMessageRounds * static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(messages));
    state.counters["game_ns_per_message"] = game_ns / messages;
    state.counters["raw_ns_per_wake"] = raw_ns / messages;
    state.counters["ratio"] = game_ns / raw_ns;
    state.counters["goal"] = 1.5;
}
BENCHMARK(BM_GameThreadMessagePingPong)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
