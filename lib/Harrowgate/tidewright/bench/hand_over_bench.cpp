// The cost of handing the turn between two game threads, against the floor set
// by a bare semaphore ping-pong between two native threads measured in the
// same run.
#include <benchmark/benchmark.h>
#include <semaphore.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tidewright/testing/test_game.h"
#include "platform/clock.h"

namespace {

constexpr int kRounds = 2000;  // each round hands the turn over twice

double raw_ping_pong_ns() {
    sem_t a, b;
    sem_init(&a, 0, 0);
    sem_init(&b, 0, 0);
    std::thread partner([&] {
        for (int i = 0; i < kRounds; ++i) {
            sem_wait(&b);
            sem_post(&a);
        }
    });
    const std::uint64_t t0 = platform::monotonic_ns();
    for (int i = 0; i < kRounds; ++i) {
        sem_post(&b);
        sem_wait(&a);
    }
    const std::uint64_t t1 = platform::monotonic_ns();
    partner.join();
    sem_destroy(&a);
    sem_destroy(&b);
    return static_cast<double>(t1 - t0);
}

void BM_GameThreadHandOver(benchmark::State& state) {
    using testgame::Guest;
    testgame::TestGame game;
    game.widen_windows = false;
    // B drops below A at once; A lifts B above itself: two hand-overs a round.
    const int partner = game.body([](Guest& t) {
        for (;;) t.set_priority(0, 5);
    });
    const int driver = game.body([partner](Guest& t) {
        t.create(1, 2, 5, partner);
        t.start(1);
        for (;;) {
            for (int i = 0; i < kRounds; ++i) t.set_priority(testgame::thread_record(1), 20);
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
            std::fprintf(stderr, "hand-over benchmark stalled\n");
            std::abort();
        }
        const double elapsed = static_cast<double>(platform::monotonic_ns() - t0);
        state.SetIterationTime(elapsed / 1e9);
        game_ns += elapsed;
        raw_ns += raw_ping_pong_ns();
    }
    game.end();
    const double handovers = 2.0 * kRounds * static_cast<double>(state.iterations());
    state.counters["game_ns_per_handover"] = game_ns / handovers;
    state.counters["raw_ns_per_handover"] = raw_ns / handovers;
    state.counters["ratio_game_to_raw"] = game_ns / raw_ns;
}
BENCHMARK(BM_GameThreadHandOver)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
