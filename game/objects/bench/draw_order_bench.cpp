// The depth sort of a full draw order (150 objects) against std::sort of the
// same guest addresses with the same comparison reading the same guest
// memory, timed in turns in one run. Both start from the same shuffled order,
// restored before every sort. Goal: within 3x of std::sort.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "game/memory_map.h"
#include "game/objects/functions.h"
#include "game/objects/object.h"
#include "kestro/guest_memory.h"
#include "velmoran_bench/goal.h"

namespace {

using namespace game;
using namespace game::objects;

constexpr u32 kCount = 150;
constexpr GuestAddr kEntries = 0x800D95A8u;
constexpr GuestAddr kObjects = 0x80300000u;

struct World {
    std::uint8_t* rdram = kestro::reserve_guest_memory();
    kestro::GuestCpuContext ctx;
    Guest g{rdram, &ctx};
    std::vector<GuestAddr> shuffled;

    World() {
        kestro::init_context(ctx);
        kestro::set_reg_u32(ctx, kestro::kSp, 0x807FFF00);
        for (const kestro::SectionFunc& row : section0_functions())
            kestro::set_function_at_vram(kMainSegmentVram + row.offset, row.func);
        std::mt19937 rng(150);
        for (u32 i = 0; i < kCount; ++i) {
            const GameObject o = g.view<GameObject>(kObjects + GameObject::kSize * i);
            o.set_world_pos(2, static_cast<f32>(rng() % 40));
            o.set_draw_late(rng() % 8 == 0 ? 1 : 0);
            shuffled.push_back(o.addr());
        }
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
    }
    void restore() {
        for (u32 i = 0; i < kCount; ++i) g.write_u32(kEntries + 4 * i, shuffled[i]);
    }
    // The order the sort promises: draw-late last, far before near, low address first.
    bool drawn_before(GuestAddr a, GuestAddr b) const {
        const GameObject oa = g.view<GameObject>(a), ob = g.view<GameObject>(b);
        const bool la = oa.draw_late() == 1, lb = ob.draw_late() == 1;
        if (la != lb) return lb;
        if (oa.world_pos(2) != ob.world_pos(2)) return oa.world_pos(2) > ob.world_pos(2);
        return a < b;
    }
};

void BM_DepthSort(benchmark::State& state) {
    World w;
    std::vector<GuestAddr> host(kCount);
    velmoran_bench::measure_against(
        state, 3.0,
        [&] {
            w.restore();
            w.g.call(fn::objects_depth_sort, kEntries, static_cast<s32>(kCount));
        },
        [&] {
            w.restore();
            for (u32 i = 0; i < kCount; ++i) host[i] = w.g.read_u32(kEntries + 4 * i);
            std::sort(host.begin(), host.end(), [&](GuestAddr a, GuestAddr b) { return w.drawn_before(a, b); });
            for (u32 i = 0; i < kCount; ++i) w.g.write_u32(kEntries + 4 * i, host[i]);
            benchmark::ClobberMemory();
        },
        16);
}
VELMORAN_GOAL_BENCHMARK(BM_DepthSort);

}  // namespace
