// The degree sine and the degree arctangent, called through their vrams as the
// game calls them, against the host's sinf and atan2f on the same arguments in
// the same run. They must stay within twice the host's time: hundreds of
// objects turn and move through them every frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "game/core/functions.h"
#include "game/gfx/functions.h"
#include "game/memory_map.h"
#include "kestro/guest_memory.h"
#include "velmoran_bench/goal.h"

namespace {

using namespace game;
using namespace game::core;

constexpr double kPi = 3.14159265358979323846;
constexpr int kArgs = 64;

struct World {
    std::uint8_t* rdram = kestro::reserve_guest_memory();
    kestro::GuestCpuContext ctx;
    Guest g{rdram, &ctx};
    float angles[kArgs];
    float xs[kArgs];
    float ys[kArgs];

    World() {
        kestro::init_context(ctx);
        kestro::set_reg_u32(ctx, kestro::kSp, 0x807FFF00);
        for (auto rows : {section0_functions(), gfx::section0_functions()})
            for (const kestro::SectionFunc& row : rows)
                kestro::set_function_at_vram(kMainSegmentVram + row.offset, row.func);
        for (u32 q = 0; q < gfx::kSineTableCount; ++q)
            g.write_u16(gfx::kSineTable + 2 * q, static_cast<u16>(std::lround(32767.0 * std::sin(q * kPi / 2048.0))));
        for (u32 i = 0; i < kAtanTableCount; ++i)
            g.write_u16(kAtanTable + 2 * i, static_cast<u16>(std::lround(std::atan(i / 1024.0) * 32768.0 / kPi)));
        g.set(kSinDegToBinary, 65536.0f / 360.0f);
        g.set(kSinDegScale, 1.0f / 32767.0f);
        // Angles within a turn of the range, as the game passes them, and
        // points all round the circle.
        for (int i = 0; i < kArgs; ++i) {
            angles[i] = -350.0f + 11.3f * static_cast<float>(i);
            xs[i] = static_cast<float>(std::cos(i * 0.1)) * 50.0f;
            ys[i] = static_cast<float>(std::sin(i * 0.1)) * 50.0f;
        }
    }
};

void BM_SinDeg(benchmark::State& state) {
    World w;
    int i = 0, j = 0;
    velmoran_bench::measure_against(
        state, 2.0,
        [&] {
            benchmark::DoNotOptimize(w.g.call(fn::sin_deg, w.angles[i]));
            i = (i + 1) % kArgs;
        },
        [&] {
            // A const copy: GCC drops the load of a non-const one handed to
            // DoNotOptimize and would time sinf of a stale stack slot.
            const float a = w.angles[j];
            benchmark::DoNotOptimize(a);
            benchmark::DoNotOptimize(std::sin(a * static_cast<float>(kPi / 180.0)));
            j = (j + 1) % kArgs;
        });
}
VELMORAN_GOAL_BENCHMARK(BM_SinDeg);

void BM_Atan2Deg(benchmark::State& state) {
    World w;
    int i = 0, j = 0;
    velmoran_bench::measure_against(
        state, 2.0,
        [&] {
            benchmark::DoNotOptimize(w.g.call(fn::atan2_deg, w.xs[i], w.ys[i]));
            i = (i + 1) % kArgs;
        },
        [&] {
            const float x = w.xs[j], y = w.ys[j];
            benchmark::DoNotOptimize(x);
            benchmark::DoNotOptimize(y);
            benchmark::DoNotOptimize(std::atan2(y, x) * static_cast<float>(180.0 / kPi));
            j = (j + 1) % kArgs;
        });
}
VELMORAN_GOAL_BENCHMARK(BM_Atan2Deg);

}  // namespace
