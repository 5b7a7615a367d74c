#include <benchmark/benchmark.h>

#include <chrono>

#include "display_list_harness.h"

namespace {

using Vexa::InterpreterState;
using Vexa::testing::WalkHarness;

constexpr uint32_t kList = 0x4000;
constexpr uint32_t kCommands = 1 << 14;

uint64_t g_sum = 0;
void add(InterpreterState*, const uint32_t*& command) { g_sum += command[1]; }
void endList(InterpreterState* state, const uint32_t*& command) { command = state->popReturnAddress(); }
void family(Vexa::GBI& gbi) {
    for (uint32_t opcode = 0; opcode < 0xB8; ++opcode) gbi.handlers[opcode] = &add;
    gbi.handlers[0xB8] = &endList;
}

// Commands per second of the walk over a long list, and the ratio of its time to
// a plain loop dispatching the same words through the same handler table (the
// goal is at most 1.5).
void BM_DisplayListWalk(benchmark::State& state) {
    WalkHarness harness(kList + (kCommands + 1) * 8, 2, &family);
    for (uint32_t i = 0; i < kCommands; ++i) harness.put(kList + i * 8, {{(i % 0xB8) << 24, i}});
    harness.put(kList + kCommands * 8, {{0xB8000000, 0}});
    harness.task(kList);
    const Vexa::GBI& gbi = *harness.interpreter->currentGBI;
    using Clock = std::chrono::steady_clock;
    Clock::duration walk{}, loop{};
    for (auto _ : state) {
        const auto start = Clock::now();
        harness.interpreter->processDisplayList(harness.memory.data(), kList);
        const auto middle = Clock::now();
        const uint32_t* command = reinterpret_cast<const uint32_t*>(harness.memory.data() + kList);
        while (command != nullptr) {
            gbi.handlers[command[0] >> 24](&harness.state, command);
            if (command != nullptr) command += 2;
        }
        const auto end = Clock::now();
        walk += middle - start;
        loop += end - middle;
        benchmark::DoNotOptimize(g_sum);
    }
    state.SetItemsProcessed(state.iterations() * (kCommands + 1));
    state.counters["walk/loop"] = static_cast<double>(walk.count()) / static_cast<double>(loop.count());
}
BENCHMARK(BM_DisplayListWalk);

}  // namespace
