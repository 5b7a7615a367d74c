// The tile map's rectangle reader and view copy over a 40 x 30-tile view (a
// screen's worth, crossing block edges both ways) against a host loop that
// copies the same halfwords in the guest's byte order, looking each tile's
// block up in the grid. The background layers copy such a view every frame.
#include <benchmark/benchmark.h>

#include <cstring>

#include "game/core/functions.h"
#include "game/core/tilemaps.h"
#include "game/engine/map_records.h"
#include "game/memory_map.h"
#include "game/objects/manager.h"
#include "game/objects/object.h"
#include "game/objects/slot_list.h"
#include "kestro/guest_memory.h"
#include "velmoran_bench/goal.h"

namespace {

using namespace game;
using namespace game::core;

constexpr GuestAddr kActiveList = 0x80200000u, kEntries = 0x80200040u, kMapObject = 0x80200100u;
constexpr GuestAddr kSprite = 0x80200400u, kInstance = 0x80200600u, kLayer = 0x80200640u;
constexpr GuestAddr kGrid = 0x80200700u, kStrip = 0x80210000u, kDst = 0x80300000u;
constexpr s16 kGridWidth = 4, kGridHeight = 3, kBlocks = 12;
constexpr s16 kStride = 16 * kBlocks;
constexpr s16 kX0 = 7, kY0 = 5, kCols = 40, kRows = 30;

struct World {
    std::uint8_t* rdram = kestro::reserve_guest_memory();
    kestro::GuestCpuContext ctx;
    Guest g{rdram, &ctx};
    u8 grid[kGridWidth * kGridHeight];

    World() {
        kestro::init_context(ctx);
        kestro::set_reg_u32(ctx, kestro::kSp, 0x807FFF00);
        for (const kestro::SectionFunc& row : section0_functions())
            kestro::set_function_at_vram(kMainSegmentVram + row.offset, row.func);
        g.get(objects::var::object_manager).set_active(kActiveList);
        g.view<objects::SlotList>(kActiveList).set_entries(kEntries);
        g.write_u32(kEntries + 4, kMapObject);
        g.view<objects::GameObject>(kMapObject).set_render(kSprite);
        g.view<engine::MapRecord>(kSprite).set_map_data(kInstance);
        g.view<TilemapInstance>(kInstance).set_layer(kLayer);
        const TilemapLayer layer = g.view<TilemapLayer>(kLayer);
        layer.set_grid_width(kGridWidth);
        layer.set_grid_height(kGridHeight);
        layer.set_grid(kGrid);
        layer.set_strip(kStrip);
        layer.set_stride(kStride);
        for (u32 i = 0; i < sizeof grid; ++i) {
            grid[i] = static_cast<u8>((i * 5) % kBlocks);
            g.write_u8(kGrid + i, grid[i]);
        }
        for (u32 i = 0; i < 16u * kStride; ++i) g.write_u16(kStrip + 2 * i, static_cast<u16>(i * 7));
    }
    std::uint8_t* host(GuestAddr a) const { return rdram + kestro::guest_offset(a); }

    // The host's copy: each tile's block from the grid, its halfword moved
    // where the guest keeps halfwords (address ^ 2).
    void reference() {
        GuestAddr d = kDst;
        for (s32 y = kY0; y < kY0 + kRows; ++y) {
            for (s32 x = kX0; x < kX0 + kCols; ++x, d += 2) {
                const u32 block = grid[(y >> 4) * kGridWidth + (x >> 4)];
                const GuestAddr s =
                    kStrip + 2 * static_cast<u32>((y & 15) * kStride + static_cast<s32>(block << 4 | (x & 15)));
                std::memcpy(host(d ^ 2), host(s ^ 2), 2);
            }
        }
        benchmark::ClobberMemory();
    }
};

void set_items(benchmark::State& state) { state.counters["tiles"] = kCols * kRows; }

void BM_TilemapReadRect(benchmark::State& state) {
    World w;
    velmoran_bench::measure_against(
        state, 3.0, [&] { w.g.call(fn::tilemap_read_rect, kDst, kX0, kY0, kCols, kRows); }, [&] { w.reference(); }, 16);
    set_items(state);
}
VELMORAN_GOAL_BENCHMARK(BM_TilemapReadRect);

void BM_TilemapCopyView(benchmark::State& state) {
    World w;
    velmoran_bench::measure_against(
        state, 3.0, [&] { w.g.call(fn::tilemap_copy_view, kInstance, kDst, s32{kCols}, kStrip, kX0, kY0, kCols, kRows); },
        [&] { w.reference(); }, 16);
    set_items(state);
}
VELMORAN_GOAL_BENCHMARK(BM_TilemapCopyView);

}  // namespace
