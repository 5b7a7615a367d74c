// Change detection hashes every tracked framebuffer once a frame; it should
// cost no more than hashing the same bytes directly.
#include <xxhash.h>

#include <vector>

#include "framebuffer_manager.h"
#include "velmoran_bench/goal.h"

namespace {

void DetectRDRAMChangesOfEightFramebuffers(benchmark::State& state) {
    constexpr uint32_t kBytes = 320 * 240 * 2;
    std::vector<uint8_t> memory(8 * kBytes + 0x1000);
    for (size_t i = 0; i < memory.size(); i++) memory[i] = static_cast<uint8_t>(i * 13);
    const Vexa::RDRAM rdram(memory.data(), memory.size());
    Vexa::FramebufferManager manager;
    for (uint32_t i = 0; i < 8; i++) manager.get(0x1000 + i * kBytes, 2, 320, 240).maxDrawnBytes = kBytes;
    std::vector<Vexa::Framebuffer*> changed;
    uint64_t sink = 0;
    velmoran_bench::measure_against(
        state, 1.0 / 0.9,
        [&] {
            manager.detectRDRAMChanges(rdram, changed, false);
            sink += changed.size();
        },
        [&] {
            for (uint32_t i = 0; i < 8; i++) sink += XXH3_64bits(memory.data() + 0x1000 + i * kBytes, kBytes);
        },
        8);
    benchmark::DoNotOptimize(sink);
}
VELMORAN_GOAL_BENCHMARK(DetectRDRAMChangesOfEightFramebuffers);

}  // namespace
