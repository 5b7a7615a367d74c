// Every texture load of every frame is hashed: each shape should cost at most
// half again as much as XXH3-64 over as many contiguous bytes as it feeds.
#include <xxhash.h>

#include <vector>

#include "tmem_hasher.h"
#include "velmoran_bench/goal.h"

namespace {

std::vector<uint8_t> tmemImage() {
    std::vector<uint8_t> tmem(Vexa::TMEMHasher::kTMEMBytes);
    uint32_t state = 12345;
    for (uint8_t& byte : tmem) {
        state = state * 1103515245 + 12345;
        byte = static_cast<uint8_t>(state >> 16);
    }
    return tmem;
}

void measure(benchmark::State& state, const Vexa::LoadTile& tile, uint16_t width, uint16_t height, uint32_t tlut,
             size_t fedBytes) {
    const std::vector<uint8_t> tmem = tmemImage();
    uint64_t sink = 0;
    velmoran_bench::measure_against(
        state, 1.5, [&] { sink += Vexa::TMEMHasher::hash(tmem.data(), tile, width, height, tlut, 5); },
        [&] { sink += XXH3_64bits(tmem.data(), fedBytes); });
    benchmark::DoNotOptimize(sink);
}

Vexa::LoadTile tileOf(uint8_t fmt, uint8_t siz, uint16_t line) {
    Vexa::LoadTile tile;
    tile.fmt = fmt;
    tile.siz = siz;
    tile.line = line;
    return tile;
}

void HashSixteenBitTile32x32(benchmark::State& state) { measure(state, tileOf(0, 2, 8), 32, 32, 0, 2048 + 12); }
VELMORAN_GOAL_BENCHMARK(HashSixteenBitTile32x32);

// Random texels use every index, so the whole 128-byte palette is fed.
void HashCI4Tile64x64WithItsPalette(benchmark::State& state) {
    measure(state, tileOf(2, 0, 4), 64, 64, 0x8000, 2048 + 128 + 12);
}
VELMORAN_GOAL_BENCHMARK(HashCI4Tile64x64WithItsPalette);

// Rows of 32 bytes every 64: fed row by row.
void HashTileWithRowsNarrowerThanTheStride(benchmark::State& state) {
    measure(state, tileOf(0, 2, 8), 16, 32, 0, 32 * 32 + 12);
}
VELMORAN_GOAL_BENCHMARK(HashTileWithRowsNarrowerThanTheStride);

}  // namespace
