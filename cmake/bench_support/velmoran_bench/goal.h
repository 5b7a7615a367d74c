#pragma once
// Benchmarks with a speed goal: the path under test and its reference (plain
// host code doing the same work) are timed in turns within one benchmark, so
// both see the same machine at the same moment. The benchmark reports
//   ratio = time of the path / time of the reference
//   goal  = the largest ratio the goal allows
// as counters; `make bench` gathers every benchmark that reports both into one
// table (cmake/bench_table.cmake). A goal "within 2x of X" is goal 2.0.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace velmoran_bench {

// Runs `path()` and `reference()` `batch` times each per iteration, in turns.
// The benchmark's time is the path's for one batch (items per second counts
// single runs); the counters say how it compares.
template <class Path, class Reference>
void measure_against(benchmark::State& state, double goal, Path&& path, Reference&& reference, std::int64_t batch = 64) {
    using Clock = std::chrono::steady_clock;
    double path_seconds = 0, reference_seconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (std::int64_t i = 0; i < batch; ++i) path();
        const auto t1 = Clock::now();
        for (std::int64_t i = 0; i < batch; ++i) reference();
        const auto t2 = Clock::now();
        const double p = std::chrono::duration<double>(t1 - t0).count();
        path_seconds += p;
        reference_seconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(p);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["ratio"] = reference_seconds > 0 ? path_seconds / reference_seconds : 0.0;
    state.counters["goal"] = goal;
}

// Registers a goal benchmark: manual time, as measure_against reports it.
#define VELMORAN_GOAL_BENCHMARK(fn) BENCHMARK(fn)->UseManualTime()

}  // namespace velmoran_bench
