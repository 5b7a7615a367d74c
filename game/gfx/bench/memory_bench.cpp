// move_bytes and zero_bytes over 64 KiB against host memmove and memset on the
// same memory, each reference timed in the same benchmark; the counter
// `vs_host` is the game routine's time over the reference's. Goals: within 2x
// when source and destination share their place in a word, within 1.5x of a
// same-skew memmove otherwise.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "game/gfx/functions.h"
#include "game/memory_map.h"
#include "kestro/guest_memory.h"

namespace {

using namespace game;
using namespace game::gfx;
using Clock = std::chrono::steady_clock;

constexpr u32 kBytes = 64 * 1024;
constexpr GuestAddr kSrc = 0x80200000;
constexpr GuestAddr kDst = 0x80300000;

struct World {
    std::uint8_t* rdram = kestro::reserve_guest_memory();
    kestro::GuestCpuContext ctx;
    Guest g{rdram, &ctx};
    World() {
        kestro::init_context(ctx);
        kestro::set_reg_u32(ctx, kestro::kSp, 0x807FFF00);
        for (const kestro::SectionFunc& row : section0_functions())
            kestro::set_function_at_vram(kMainSegmentVram + row.offset, row.func);
        std::memset(rdram + kestro::guest_offset(kSrc), 0x5A, kBytes + 16);
        std::memset(rdram + kestro::guest_offset(kDst), 0, kBytes + 16);
    }
    std::uint8_t* host(GuestAddr a) const { return rdram + kestro::guest_offset(a); }
};

// Times `game` and `reference` alternately; reports the game's time and the ratio.
template <class Game, class Reference>
void compare(benchmark::State& state, Game game, Reference reference) {
    double game_seconds = 0, reference_seconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        game();
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        reference();
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        const double g = std::chrono::duration<double>(t1 - t0).count();
        game_seconds += g;
        reference_seconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(g);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
    state.counters["vs_host"] = reference_seconds > 0 ? game_seconds / reference_seconds : 0;
}

// dst_skew 0: both word-aligned; 1: different places in a word, against a host
// memmove with the same skew.
void BM_MoveBytes(benchmark::State& state) {
    World w;
    const u32 skew = static_cast<u32>(state.range(0));
    compare(
        state, [&] { w.g.call(fn::move_bytes, kSrc, kDst + skew, kBytes); },
        [&] { std::memmove(w.host(kDst + skew), w.host(kSrc), kBytes); });
}
BENCHMARK(BM_MoveBytes)->Arg(0)->Arg(1)->ArgName("dst_skew")->UseManualTime();

void BM_ZeroBytes(benchmark::State& state) {
    World w;
    compare(
        state, [&] { w.g.call(fn::zero_bytes, kDst, static_cast<s32>(kBytes)); },
        [&] { std::memset(w.host(kDst), 0, kBytes); });
}
BENCHMARK(BM_ZeroBytes)->UseManualTime();

}  // namespace
