// The cost of handing the turn between two game threads, against the floor set
// by a bare semaphore ping-pong between two native threads measured in the
// same run. Beside the latency it reports the CPU time the whole process burns
// per hand-over, since a wait that spins is cheap in latency only.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "raw_semaphores.h"
#include "tidewright/testing/test_game.h"

namespace {

constexpr int kRounds = 2000;  // each round hands the turn over twice

using raw_semaphores::Cost;
using raw_semaphores::process_cpu_ns;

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

    Cost game_cost, raw_cost;
    bool booted = false;
    for (auto _ : state) {
        const double cpu0 = process_cpu_ns();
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
        game_cost.wall_ns += elapsed;
        game_cost.cpu_ns += process_cpu_ns() - cpu0;
        const Cost raw = raw_semaphores::raw_ping_pong(kRounds);
        raw_cost.wall_ns += raw.wall_ns;
        raw_cost.cpu_ns += raw.cpu_ns;
    }
    game.end();
    const double handovers = 2.0 * kRounds * static_cast<double>(state.iterations());
    state.counters["game_ns_per_handover"] = game_cost.wall_ns / handovers;
    state.counters["raw_ns_per_handover"] = raw_cost.wall_ns / handovers;
    state.counters["game_cpu_ns_per_handover"] = game_cost.cpu_ns / handovers;
    state.counters["raw_cpu_ns_per_handover"] = raw_cost.cpu_ns / handovers;
    state.counters["cpu_ratio"] = game_cost.cpu_ns / raw_cost.cpu_ns;
    // The goal: a hand-over no slower than the bare ping-pong.
    state.counters["ratio"] = game_cost.wall_ns / raw_cost.wall_ns;
    state.counters["goal"] = 1.0;
}
BENCHMARK(BM_GameThreadHandOver)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
