// Matching a game frame must grow with its draws, not with their square: a
// frame of 2000 draws against one of 200 in the same run.
#include <memory>

#include "../tests/frame_builder.h"
#include "game_frame.h"
#include "velmoran_bench/goal.h"

namespace {

using Vexa::test::FrameBuilder;

// One camera; `draws` draws, each with its own world transform of ten
// vertices (automatic and explicit in turn), a scrolling tile, and every
// other one a lookat. `step` moves everything a little.
void syntheticFrame(Vexa::Workload& workload, uint32_t draws, float step) {
    FrameBuilder b(workload);
    const uint32_t camera =
        b.camera(Vexa::test::translated(step, 0, -10), Vexa::test::perspectiveProjection(), b.group(Vexa::TransformGroup()));
    b.pair(0x100000);
    b.project(camera);
    Vexa::TransformGroup automatic;
    automatic.tile = 1;
    automatic.vertex = 1;
    const uint32_t automaticGroup = b.group(automatic);
    std::vector<std::array<float, 3>> vertices(10);
    for (uint32_t i = 0; i < draws; ++i) {
        uint32_t groupIndex = automaticGroup;
        if (i % 2 == 1) {
            Vexa::TransformGroup explicitId = Vexa::test::groupWithId(1000 + i);
            explicitId.vertex = 1;
            explicitId.tile = 1;
            groupIndex = b.group(explicitId);
        }
        for (uint32_t v = 0; v < 10; ++v) vertices[v] = {float(v), float(i), 0.0f};
        const uint32_t t = b.world(Vexa::test::translated(float(i) + step, 0, 0), groupIndex, vertices);
        Vexa::GpuTile tile;
        tile.masks = tile.maskt = 32;
        tile.uls = step * 4.0f;
        const uint32_t tileIndex = b.tile(tile, i);
        const int32_t lookAt = i % 2 == 0 ? int32_t(b.lookAt(step, 1.0f)) : -1;
        b.draw({uint16_t(t), uint16_t(t), i, tileIndex, 1, 0, lookAt});
    }
}

struct MatchedPair {
    std::unique_ptr<Vexa::WorkloadSlots> workloads = std::make_unique<Vexa::WorkloadSlots>();
    Vexa::GameFrame previous, current;

    explicit MatchedPair(uint32_t draws) {
        syntheticFrame((*workloads)[0], draws, 0.0f);
        syntheticFrame((*workloads)[1], draws, 0.5f);
        const uint32_t first = 0, second = 1;
        previous.setWorkloads(*workloads, &first, 1);
        current.setWorkloads(*workloads, &second, 1);
        (*workloads)[0].buildTransformIdMap();
    }
    // Positions do not change, so nothing is uploaded.
    bool match() { return current.match(nullptr, *workloads, previous, nullptr).tileOffsets; }
};

void MatchTwoThousandDrawsAgainstTwoHundred(benchmark::State& state) {
    MatchedPair large(2000), small(200);
    bool sink = false;
    velmoran_bench::measure_against(
        state, 15.0, [&] { sink ^= large.match(); }, [&] { sink ^= small.match(); }, 4);
    benchmark::DoNotOptimize(sink);
}
VELMORAN_GOAL_BENCHMARK(MatchTwoThousandDrawsAgainstTwoHundred);

}  // namespace
