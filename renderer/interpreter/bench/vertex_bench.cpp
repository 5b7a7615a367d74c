// Loading and processing 32-vertex commands, against plain float code reading
// the same console vertices and writing the same per-vertex outputs into
// preallocated arrays (goal: within 2x).
#include <array>
#include <cstring>
#include <vector>

#include "display_list_harness.h"
#include "gbi.h"
#include "rsp.h"
#include "velmoran_bench/goal.h"

namespace {

using namespace Vexa;

constexpr uint32_t kVertices = 0x2000;
constexpr uint32_t kCount = 32;

void BM_VertexLoad(benchmark::State& state) {
    std::vector<uint8_t> memory(0x10000);
    testing::WalkState interpreter;
    interpreter.rdram = RDRAM(memory.data(), memory.size());
    RSP& rsp = *interpreter.rsp;
    GBI gbi;
    gbi.constants = {{1, 4}, {3, 2}, {5, 1}};
    rsp.setGBI(gbi);
    Float4x4 projection = Float4x4::identity();
    projection.m[2][3] = -1.0f;
    projection.m[3][3] = 0.0f;
    projection.m[3][2] = -2.0f;
    testing::putMatrix(memory, 0x1000, projection);
    rsp.loadMatrix(0x1000, 4 | 2);
    testing::putMatrix(memory, 0x1100, Float4x4::identity());
    rsp.loadMatrix(0x1100, 2);
    for (uint32_t i = 0; i < kCount; ++i) {
        const auto v = static_cast<int16_t>(i);
        testing::putVertices(memory, kVertices + i * 16,
                             {{v, int16_t(-v), int16_t(-10 - v), int16_t(v * 32), int16_t(v * 16), 1, 2, 3, 4}});
    }
    rsp.setTexture(0, 0, 1, 0x8000, 0x8000);

    struct Reference {
        std::array<std::array<float, 3>, kCount> positions;
        std::array<std::array<uint8_t, 4>, kCount> colors;
        std::array<std::array<float, 2>, kCount> texcoords;
        std::array<std::array<float, 4>, kCount> transformed;
        std::array<std::array<float, 4>, kCount> screen;
        std::array<uint16_t, kCount> indices;
    } reference{};
    const Float4x4 combined = rsp.modelView() * rsp.viewProjStack[0];
    const auto half = [&](uint32_t address) {
        int16_t value;
        std::memcpy(&value, &memory[address ^ 2], 2);
        return value;
    };
    uint32_t loads = 0;
    velmoran_bench::measure_against(
        state, 2.0,
        [&] {
            rsp.loadVertices(kVertices, kCount, 0);
            if (++loads % 256 == 0) interpreter.workload().drawData.clear();
        },
        [&] {
            for (uint32_t i = 0; i < kCount; ++i) {
                const uint32_t at = kVertices + i * 16;
                const float in[4] = {float(half(at)), float(half(at + 2)), float(half(at + 4)), 1.0f};
                reference.positions[i] = {in[0], in[1], in[2]};
                for (uint32_t c = 0; c < 4; ++c) reference.colors[i][c] = memory[(at + 12 + c) ^ 3];
                reference.texcoords[i] = {float(double(half(at + 8) * 0x8000) / 2097152.0),
                                          float(double(half(at + 10) * 0x8000) / 2097152.0)};
                float out[4];
                transformPoint(combined, in, out);
                reference.transformed[i] = {out[0], out[1], out[2], out[3]};
                reference.screen[i] = {out[0] / out[3] * 160 + 160, out[1] / -out[3] * 120 + 120,
                                       out[2] / out[3] * 0.5f + 0.5f, 0.0f};
                reference.indices[i] = static_cast<uint16_t>(i);
            }
            benchmark::DoNotOptimize(reference);
        });
}
VELMORAN_GOAL_BENCHMARK(BM_VertexLoad);

}  // namespace
