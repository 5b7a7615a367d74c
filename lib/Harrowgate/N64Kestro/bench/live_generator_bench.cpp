// Translated kernels against the same C compiled natively at -O2, in the
// same run. Goal: within 3x.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "N64Kestro/testing/live_run.h"
#include "kernels/kernels.h"
#include "kestro/guest_memory.h"
#include "mips_fixtures/fixtures.h"
#include "velmoran_bench/goal.h"

using namespace N64Kestro::harness;

namespace {

struct Kernels {
    mips_fixtures::ConvertedMod mod;
    LoadedMod loaded;
    bool ok = false;
    Kernels() {
        if (!mips_fixtures::available()) return;
        mod = mips_fixtures::load_fixture("c_O2");
        if (kestro::mods::parse_mod_symbols(mod.symbols, mod.binary, mod.game_sections, loaded.ctx) !=
            kestro::mods::ModSymbolsResult::SymbolsParsed) {
            return;
        }
        ok = load_and_translate(loaded, mod.binary);
    }
    std::size_t index(const std::string& name) const {
        for (std::size_t i = 0; i < mod.function_names.size(); i++) {
            if (mod.function_names[i] == name) return i;
        }
        return 0;
    }
};

Kernels& kernels() {
    static Kernels k;
    return k;
}

constexpr std::uint32_t kArray = 0x80030000u;
constexpr int kCount = 1024;

// Runs `name` with the arguments against `native`.
template <typename Native>
void compare(benchmark::State& state, const char* name, std::vector<std::uint64_t> args, Native native) {
    Kernels& k = kernels();
    if (!k.ok) {
        state.SkipWithError("no MIPS toolchain or the translation failed");
        return;
    }
    const std::size_t fn = k.index(name);
    // One context for every call, as callers pass theirs on: each call sets
    // only its arguments and the stack pointer.
    const kestro::GuestCpuContext fresh = fresh_context();
    kestro::GuestCpuContext c = fresh;
    velmoran_bench::measure_against(
        state, 3.0,
        [&] {
            for (std::size_t i = 0; i < args.size(); i++) c.r[4 + i] = args[i];
            c.r[kestro::kSp] = fresh.r[kestro::kSp];
            call_function(k.loaded, fn, c);
            benchmark::DoNotOptimize(c.r[2]);
        },
        [&] { benchmark::DoNotOptimize(native()); }, 16);
}

std::vector<int> host_values() {
    std::vector<int> v(kCount);
    for (int i = 0; i < kCount; i++) v[i] = i * 7 - 300;
    return v;
}

void BM_TranslatedFib(benchmark::State& state) {
    volatile int n = 18;
    compare(state, "k_fib", {18}, [&] { return k_fib(n); });
}
VELMORAN_GOAL_BENCHMARK(BM_TranslatedFib);

void BM_TranslatedSumArray(benchmark::State& state) {
    static const std::vector<int> values = host_values();
    for (int i = 0; i < kCount; i++)
        kestro::mem_u32_ref(guest_rdram(), kArray + 4 * i) = static_cast<std::uint32_t>(values[i]);
    static const int* data;
    data = values.data();
    compare(state, "k_sum_array", {0xFFFFFFFF80030000ull, kCount}, [] { return k_sum_array(data, kCount); });
}
VELMORAN_GOAL_BENCHMARK(BM_TranslatedSumArray);

void BM_TranslatedSwitch(benchmark::State& state) {
    volatile int op = 5;
    compare(state, "k_switch", {5, 1234, 77}, [&] { return k_switch(op, 1234, 77); });
}
VELMORAN_GOAL_BENCHMARK(BM_TranslatedSwitch);

void BM_TranslatedGcd(benchmark::State& state) {
    volatile unsigned a = 1836311903u, b = 1134903170u;  // neighbouring Fibonacci numbers: the longest walk
    compare(state, "k_gcd", {1836311903u, 1134903170u}, [&] { return k_gcd(a, b); });
}
VELMORAN_GOAL_BENCHMARK(BM_TranslatedGcd);

}  // namespace
