// The game's fill and copy routines over 64 KiB against host memset and
// memmove of the same bytes at the same skew, timed in turns in one run. The
// routines must stay within a small factor of the host ones: they are called
// from about a hundred places every frame. Source and destination sit 1 MiB
// plus 2 KiB apart, so neither side pays for 4 KiB aliasing.
#include <benchmark/benchmark.h>

#include <cstring>

#include "game/core/functions.h"
#include "game/memory_map.h"
#include "kestro/guest_memory.h"
#include "velmoran_bench/goal.h"

namespace {

using namespace game;
using namespace game::core;

constexpr u32 kBytes = 64 * 1024;
constexpr GuestAddr kSrc = 0x80200000;
constexpr GuestAddr kDst = 0x80300800;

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

void set_bytes(benchmark::State& state) { state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes); }

// A copy routine to a destination `dst_skew` bytes into its word (skews 1-3
// move every byte to another place within its word) against memmove of the
// same bytes to the same place.
template <class Routine>
void copy_against_memmove(benchmark::State& state, Routine& routine) {
    World w;
    const u32 skew = static_cast<u32>(state.range(0));
    velmoran_bench::measure_against(
        state, 1.5, [&] { w.g.call(routine, kDst + skew, kSrc, kBytes); },
        [&] {
            std::memmove(w.host(kDst) + skew, w.host(kSrc), kBytes);
            benchmark::ClobberMemory();
        },
        4);
    set_bytes(state);
}

void BM_CopyBytes(benchmark::State& state) { copy_against_memmove(state, fn::copy_bytes); }
VELMORAN_GOAL_BENCHMARK(BM_CopyBytes)->DenseRange(0, 3)->ArgName("dst_skew");

// Halfword copies, at even and odd destinations.
void BM_CopyU16(benchmark::State& state) { copy_against_memmove(state, fn::copy_u16); }
VELMORAN_GOAL_BENCHMARK(BM_CopyU16)->Arg(0)->Arg(1)->Arg(2)->ArgName("dst_skew");

void BM_FillBytes(benchmark::State& state) {
    World w;
    velmoran_bench::measure_against(
        state, 1.5, [&] { w.g.call(fn::fill_bytes, kDst, kBytes, 0x33u); },
        [&] {
            std::memset(w.host(kDst), 0x33, kBytes);
            benchmark::ClobberMemory();
        },
        4);
    set_bytes(state);
}
VELMORAN_GOAL_BENCHMARK(BM_FillBytes);

// Halfword fills, at an even and at an odd destination.
void BM_FillU16(benchmark::State& state) {
    World w;
    const u32 skew = static_cast<u32>(state.range(0));
    velmoran_bench::measure_against(
        state, 2.0, [&] { w.g.call(fn::fill_u16, kDst + skew, kBytes, 0x1234u); },
        [&] {
            std::memset(w.host(kDst) + skew, 0x12, kBytes);
            benchmark::ClobberMemory();
        },
        4);
    set_bytes(state);
}
VELMORAN_GOAL_BENCHMARK(BM_FillU16)->Arg(0)->Arg(1)->ArgName("dst_skew");

}  // namespace
