// One frame's pass of the cheat applier over 1,000 byte codes, against a host
// loop making the same writes; goal: within 2x.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cheats.h"
#include "kestro/guest_memory.h"
#include "kestroui/config/config.h"
#include "velmoran_bench/goal.h"

namespace {

constexpr std::uint32_t kCodes = 1000;
constexpr std::uint32_t kFirst = 0x800F9000u;

void BM_ApplyCheatCodes(benchmark::State& state) {
    std::uint8_t* rdram = kestro::reserve_guest_memory();
    std::string text;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> writes;
    for (std::uint32_t i = 0; i < kCodes; ++i) {
        char code[24];
        std::snprintf(code, sizeof code, "%08X %04X ", kFirst + i, i & 0xFF);
        text += code;
        writes.emplace_back(kFirst + i, static_cast<std::uint8_t>(i));
    }
    velmoran::parse_custom_codes(kestro::config::ConfigValue(text), kestro::config::ConfigValue(std::string()),
                                 kestro::config::OptionChangeContext::Load);
    if (velmoran::active_cheat_codes().size() != kCodes) state.SkipWithError("the codes were not parsed");
    velmoran_bench::measure_against(
        state, 2.0, [&] { velmoran::apply_cheat_codes(rdram, nullptr); },
        [&] {
            for (const auto& [address, value] : writes) kestro::mem_u8_ref(rdram, address) = value;
            benchmark::ClobberMemory();
        });
}
VELMORAN_GOAL_BENCHMARK(BM_ApplyCheatCodes);

}  // namespace
