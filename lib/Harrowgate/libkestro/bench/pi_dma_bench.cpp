// A cartridge DMA turns big-endian ROM bytes into host-order guest words on the
// way in; the game's loader moves whole data blocks this way. Measured on 1 MiB
// against a plain memcpy of the same size, aligned and at an odd offset.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "kestro/guest_memory.h"
#include "kestro/pi_dma.h"
#include "kestro/rom.h"
#include "tidewright/external_messages.h"
#include "tidewright/message_queue.h"
#include "velmoran_bench/goal.h"

using namespace kestro;

namespace {

constexpr std::uint32_t kSize = 1u << 20;
constexpr std::uint32_t kRam = 0x80400000u;
constexpr std::uint32_t kQueue = 0x80300000u;
constexpr std::uint32_t kSlots = 0x80300100u;

struct Fixture {
    std::uint8_t* rdram = reserve_guest_memory();
    Fixture() {
        std::vector<std::uint8_t> rom(kSize + 16);
        std::mt19937 rng(7);
        for (auto& b : rom) b = static_cast<std::uint8_t>(rng());
        set_rom_image(std::move(rom));
        tidewright::create_message_queue(rdram, kQueue, kSlots, 1);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_DmaFromRom(benchmark::State& state) {
    Fixture& f = fixture();
    const auto offset = static_cast<std::uint32_t>(state.range(0));
    const std::uint8_t* rom = get_rom_image().data();
    velmoran_bench::measure_against(
        state, 1.25,
        [&] {
            do_dma(f.rdram, kQueue, kRam + offset, kPiRomBase + offset, kSize, DmaDirection::CartridgeToRam);
            // Nothing else runs here: take the completion message out again so
            // the external queue does not grow.
            tidewright::drain_external_messages(f.rdram);
            tidewright::message_queue_receive(f.rdram, kQueue, 0, false);
            benchmark::ClobberMemory();
        },
        [&] {
            std::memcpy(f.rdram + guest_offset(kRam) + offset, rom + offset, kSize);
            benchmark::ClobberMemory();
        },
        4);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4 * kSize);
}
VELMORAN_GOAL_BENCHMARK(BM_DmaFromRom)->Arg(0)->Arg(1)->ArgName("offset");

}  // namespace
