// What a call from one game function to another costs: through the callee's
// cached slot (the way game code calls), against a direct call of the same
// native entry and a lookup on every call.
#include <benchmark/benchmark.h>

#include "game/entry.h"

namespace bench {

using namespace game;

#define BENCH_FUNCTIONS(X) X(80002000, 0x10, add_one, u32(u32))
BENCH_FUNCTIONS(GAME_DECLARE_FUNCTION)

static u32 add_one(Guest&, u32 x) { return x + 1; }
GAME_ENTRY(80002000, add_one)

}  // namespace bench

namespace {

using namespace game;

struct World {
    kestro::GuestCpuContext ctx;
    Guest g{nullptr, &ctx};
    World() {
        kestro::init_context(ctx);
        kestro::set_function_at_vram(0x80002000, bench::func_80002000);
    }
};

void BM_CallThroughCachedSlot(benchmark::State& state) {
    World w;
    u32 x = 0;
    for (auto _ : state) {
        x = w.g.call(bench::fn::add_one, x);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_CallThroughCachedSlot);

void BM_DirectCallOfTheEntry(benchmark::State& state) {
    World w;
    u32 x = 0;
    for (auto _ : state) {
        x = abi::call_function<u32, u32>(bench::func_80002000, nullptr, &w.ctx, x);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_DirectCallOfTheEntry);

void BM_CallWithLookupEachTime(benchmark::State& state) {
    World w;
    u32 x = 0;
    for (auto _ : state) {
        x = abi::call_function<u32, u32>(kestro::get_function(0x80002000), nullptr, &w.ctx, x);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_CallWithLookupEachTime);

}  // namespace
