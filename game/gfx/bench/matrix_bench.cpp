// The matrix routines called by vram through the function lookup, against
// plain host code doing the same arithmetic on host arrays, compiled with the
// same floating-point flags. Goals: the float products within 2x of a plain
// 4x4 product, the fixed-point product within 3x of plain unpack, product and
// pack, the point transform within 3x of the plain expression.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "game/gfx/functions.h"
#include "game/memory_map.h"
#include "kestro/guest_memory.h"
#include "velmoran_bench/goal.h"

namespace {

using namespace game;
using namespace game::gfx;

constexpr GuestAddr kA = 0x80200000;
constexpr GuestAddr kB = 0x80200040;
constexpr GuestAddr kR = 0x80200080;
constexpr GuestAddr kFixedA = 0x80200100;
constexpr GuestAddr kFixedB = 0x80200140;
constexpr GuestAddr kVec = 0x80200200;

struct World {
    std::uint8_t* rdram = kestro::reserve_guest_memory();
    kestro::GuestCpuContext ctx;
    Guest g{rdram, &ctx};
    float a[16], b[16], r[16];
    std::int16_t ai[16], bi[16];
    std::uint16_t af[16], bf[16];
    World() {
        kestro::init_context(ctx);
        kestro::set_reg_u32(ctx, kestro::kSp, 0x807FFF00);
        for (const kestro::SectionFunc& row : section0_functions())
            kestro::set_function_at_vram(kMainSegmentVram + row.offset, row.func);
        // B turns by a small angle about z, so that products applied again and
        // again to the same matrix stay in range.
        const float rotation[16] = {0.995f, 0.0998f, 0, 0, -0.0998f, 0.995f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (u32 i = 0; i < 16; ++i) {
            a[i] = static_cast<float>(i % 5) * 0.25f + 0.5f;
            b[i] = rotation[i];
            g.write_f32(kA + 4 * i, a[i]);
            g.write_f32(kB + 4 * i, b[i]);
        }
        g.call(fn::mtxf_pack_fixed, kA, kFixedA);
        g.call(fn::mtxf_pack_fixed, kB, kFixedB);
        for (u32 i = 0; i < 16; ++i) {
            ai[i] = g.read_s16(kFixedA + 2 * i);
            af[i] = g.read_u16(kFixedA + 32 + 2 * i);
            bi[i] = g.read_s16(kFixedB + 2 * i);
            bf[i] = g.read_u16(kFixedB + 32 + 2 * i);
        }
        for (u32 k = 0; k < 3; ++k) g.write_f32(kVec + 4 * k, 1.5f + static_cast<float>(k));
    }
};

void product(const float* a, const float* b, float* r) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[4 * i + j] =
                ((a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j]) + a[4 * i + 2] * b[8 + j]) + a[4 * i + 3] * b[12 + j];
}

void BM_MtxfMul(benchmark::State& state) {
    World w;
    velmoran_bench::measure_against(
        state, 2.0, [&] { w.g.call(fn::mtxf_mul, kA, kB); },
        [&] {
            product(w.b, w.a, w.r);
            benchmark::DoNotOptimize(w.r);
            benchmark::ClobberMemory();
        });
}
VELMORAN_GOAL_BENCHMARK(BM_MtxfMul);

void BM_MtxfConcat(benchmark::State& state) {
    World w;
    velmoran_bench::measure_against(
        state, 2.0, [&] { w.g.call(fn::mtxf_concat, kA, kB, kR); },
        [&] {
            product(w.a, w.b, w.r);
            benchmark::DoNotOptimize(w.r);
            benchmark::ClobberMemory();
        });
}
VELMORAN_GOAL_BENCHMARK(BM_MtxfConcat);

void BM_MtxMul(benchmark::State& state) {
    World w;
    velmoran_bench::measure_against(
        state, 3.0, [&] { w.g.call(fn::mtx_mul, kFixedA, kFixedB); },
        [&] {
            float fa[16], fb[16], fr[16];
            for (int i = 0; i < 16; ++i) {
                fa[i] = static_cast<float>(static_cast<std::int32_t>(
                            static_cast<std::uint32_t>(static_cast<std::uint16_t>(w.ai[i])) << 16 | w.af[i])) /
                        65536.0f;
                fb[i] = static_cast<float>(static_cast<std::int32_t>(
                            static_cast<std::uint32_t>(static_cast<std::uint16_t>(w.bi[i])) << 16 | w.bf[i])) /
                        65536.0f;
            }
            product(fb, fa, fr);
            std::int16_t ri[16];
            std::uint16_t rf[16];
            for (int i = 0; i < 16; ++i) {
                const auto v = static_cast<std::int32_t>(fr[i] * 65536.0f);
                ri[i] = static_cast<std::int16_t>(v >> 16);
                rf[i] = static_cast<std::uint16_t>(v);
            }
            benchmark::DoNotOptimize(ri);
            benchmark::DoNotOptimize(rf);
            benchmark::ClobberMemory();
        });
}
VELMORAN_GOAL_BENCHMARK(BM_MtxMul);

void BM_MtxfTransformPoint(benchmark::State& state) {
    World w;
    float in[3] = {1.5f, 2.5f, 3.5f}, out[3];
    velmoran_bench::measure_against(
        state, 3.0, [&] { w.g.call(fn::mtxf_transform_point, kVec + 16, kVec, kA); },
        [&] {
            benchmark::DoNotOptimize(in);
            const float x = in[0], y = in[1], z = in[2];
            for (int k = 0; k < 3; ++k) out[k] = w.a[12 + k] + ((w.a[k] * x + w.a[4 + k] * y) + w.a[8 + k] * z);
            benchmark::DoNotOptimize(out);
            benchmark::ClobberMemory();
        });
}
VELMORAN_GOAL_BENCHMARK(BM_MtxfTransformPoint);

}  // namespace
