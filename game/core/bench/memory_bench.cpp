// The game's fill and copy routines over 64 KiB against host memset and
// memmove on the same memory. The routines must stay within a small factor of
// the host ones: they are called from about a hundred places every frame.
#include <benchmark/benchmark.h>

#include <cstring>

#include "game/core/functions.h"
#include "game/memory_map.h"
#include "kestro/guest_memory.h"

namespace {

using namespace game;
using namespace game::core;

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
        std::memset(rdram + kestro::guest_offset(kSrc), 0x5A, kBytes);
        std::memset(rdram + kestro::guest_offset(kDst), 0, kBytes);
    }
    std::uint8_t* host(GuestAddr a) const { return rdram + kestro::guest_offset(a); }
};

void set_bytes(benchmark::State& state) { state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes); }

void BM_CopyBytes(benchmark::State& state) {
    World w;
    const u32 skew = static_cast<u32>(state.range(0));
    for (auto _ : state) w.g.call(fn::copy_bytes, kDst + skew, kSrc, kBytes);
    set_bytes(state);
}
BENCHMARK(BM_CopyBytes)->Arg(0)->Arg(1)->ArgName("dst_skew");

void BM_CopyU16(benchmark::State& state) {
    World w;
    const u32 skew = static_cast<u32>(state.range(0));
    for (auto _ : state) w.g.call(fn::copy_u16, kDst + skew, kSrc, kBytes);
    set_bytes(state);
}
BENCHMARK(BM_CopyU16)->Arg(0)->Arg(2)->ArgName("dst_skew");

void BM_HostMemmove(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        std::memmove(w.host(kDst), w.host(kSrc), kBytes);
        benchmark::ClobberMemory();
    }
    set_bytes(state);
}
BENCHMARK(BM_HostMemmove);

void BM_FillBytes(benchmark::State& state) {
    World w;
    for (auto _ : state) w.g.call(fn::fill_bytes, kDst, kBytes, 0x33u);
    set_bytes(state);
}
BENCHMARK(BM_FillBytes);

void BM_FillU16(benchmark::State& state) {
    World w;
    for (auto _ : state) w.g.call(fn::fill_u16, kDst, kBytes, 0x1234u);
    set_bytes(state);
}
BENCHMARK(BM_FillU16);

void BM_HostMemset(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        std::memset(w.host(kDst), 0x33, kBytes);
        benchmark::ClobberMemory();
    }
    set_bytes(state);
}
BENCHMARK(BM_HostMemset);

} // namespace
