// Unpacking a compressed block of about 1 MiB (packing about 2:1) into guest
// memory against zlib's inflate of the same data from host memory to host
// memory, timed in turns in one run. The goal: at least zlib's rate.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <vector>

#include "../tests/cmpr_encoder.h"
#include "game/core/functions.h"
#include "game/memory_map.h"
#include "kestro/guest_memory.h"
#include "velmoran_bench/goal.h"

namespace {

using namespace game;
using namespace game::core;

constexpr GuestAddr kPacked = 0x80100000u, kOut = 0x80300000u;
constexpr std::size_t kBytes = 1 << 20;

void BM_CmprDecompress(benchmark::State& state) {
    std::uint8_t* rdram = kestro::reserve_guest_memory();
    kestro::GuestCpuContext ctx;
    kestro::init_context(ctx);
    kestro::set_reg_u32(ctx, kestro::kSp, 0x807FFF00);
    for (const kestro::SectionFunc& row : section0_functions())
        kestro::set_function_at_vram(kMainSegmentVram + row.offset, row.func);
    Guest g{rdram, &ctx};
    const std::vector<std::uint8_t> data = cmprtest::structured(kBytes, 12);
    const std::vector<std::uint8_t> block = cmprtest::compress(data);
    kestro::copy_to_guest(rdram, kPacked, block.data(), block.size());

    std::vector<std::uint8_t> deflated(compressBound(kBytes));
    uLongf deflated_size = deflated.size();
    compress2(deflated.data(), &deflated_size, data.data(), kBytes, 6);
    std::vector<std::uint8_t> inflated(kBytes);

    velmoran_bench::measure_against(
        state, 1.0, [&] { g.call(fn::cmpr_decompress, kPacked, kOut); },
        [&] {
            uLongf out = kBytes;
            uncompress(inflated.data(), &out, deflated.data(), deflated_size);
            benchmark::DoNotOptimize(inflated.data());
        },
        2);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * static_cast<int64_t>(kBytes));
    state.counters["packed_ratio"] = static_cast<double>(kBytes) / static_cast<double>(block.size());
}
VELMORAN_GOAL_BENCHMARK(BM_CmprDecompress)->Unit(benchmark::kMillisecond);

}  // namespace
