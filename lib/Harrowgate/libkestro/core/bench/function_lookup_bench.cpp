// The function lookup sits on every indirect call of the translated code; it is
// measured against the ideal, a flat array indexed by the word offset, with the
// same queries in the same run. Goal: within 2x.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "kestro/sections.h"
#include "velmoran_bench/goal.h"

using namespace kestro;

namespace {

constexpr std::size_t kFunctions = 10000;
constexpr std::uint32_t kBase = 0x80000400u;

void leaf(std::uint8_t*, GuestCpuContext*) {}

struct Fixture {
    std::vector<std::uint32_t> vrams;    // registered, irregular spacing like real code
    std::vector<std::uint32_t> queries;  // random order, as call sites hit them
    std::vector<TranslatedFunc*> flat;   // flat array indexed by (vram - base) / 4

    Fixture() {
        std::mt19937 rng(42);
        std::uint32_t vram = kBase;
        for (std::size_t i = 0; i < kFunctions; ++i) {
            vrams.push_back(vram);
            vram += 4u * (4 + rng() % 60);
        }
        flat.assign((vram - kBase) / 4 + 1, nullptr);
        for (std::uint32_t v : vrams) {
            set_function_at_vram(v, leaf);
            flat[(v - kBase) / 4] = leaf;
        }
        for (int i = 0; i < 4096; ++i) queries.push_back(vrams[rng() % vrams.size()]);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Throughput of lookups in the order call sites hit them.
void BM_GetFunction(benchmark::State& state) {
    Fixture& f = fixture();
    std::size_t i = 0, j = 0;
    velmoran_bench::measure_against(
        state, 2.0, [&] { benchmark::DoNotOptimize(get_function(f.queries[i++ & 4095])); },
        [&] { benchmark::DoNotOptimize(f.flat[(f.queries[j++ & 4095] - kBase) >> 2]); }, 256);
}
VELMORAN_GOAL_BENCHMARK(BM_GetFunction);

}  // namespace
