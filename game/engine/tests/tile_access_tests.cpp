// Tile access over a planted grid: world positions to tiles, the point
// readers and writers, sampling for an object with its terrain layer and
// object markers, and the probe fetch of a whole body in one rectangle read.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "game/arith.h"
#include "game/engine/collision_bodies.h"
#include "game/engine/tile_access.h"
#include "game/objects/frame_queries.h"
#include "terrain_fixture.h"

namespace {

using namespace engine_test;
namespace fn = game::engine::fn;
using engine::CollisionBody;
using engine::ProbeEntry;

inline constexpr GuestAddr kBody = 0x80350000;
inline constexpr GuestAddr kSurface = 0x80350100;
inline constexpr GuestAddr kEntries = 0x80351000;  // up to 40 probe entries
inline constexpr GuestAddr kXs = 0x80352000, kYs = 0x80352100, kPos = 0x80352200;
inline constexpr GuestAddr kColumn = 0x80352300;

struct TileAccessTest : ::testing::Test, TerrainFixture {
    std::vector<GuestAddr> collected;  // objects handed to tabobj_set_state_b_1_3
    std::vector<GuestAddr> mirrored;

    TileAccessTest() {
        fx.fake(core::fn::tabobj_set_state_b_1_3).will([this](Guest&, GuestAddr obj) { collected.push_back(obj); });
        fx.fake(objects::fn::object_frame_is_mirrored).will([this](Guest&, GuestAddr obj) -> u32 {
            return std::find(mirrored.begin(), mirrored.end(), obj) != mirrored.end() ? 1 : 0;
        });
        g.set(engine::kFetchMirroredFactor, -1.0f);
        g.set(engine::kFetchPlainFactor, 1.0f);
        plant_grid(16, 8);
        for (s32 y = 0; y < 8; ++y)
            for (s32 x = 0; x < 16; ++x) set_cell(x, y, static_cast<u16>(0x0100 * y + x));
    }
    // An object with a body on the given terrain layer.
    GameObject sampler(u32 i, u32 id, u8 layer = 0, u8 status = 0) {
        const GameObject o = object(i, id);
        const CollisionBody b = g.view<CollisionBody>(kBody + 32 * i);
        b.set_terrain_layer(layer);
        o.set_body(b.addr());
        o.set_status(status);
        return o;
    }
    // The object a marker with this instance names, listed so that searches find it.
    GameObject marked(u32 instance) {
        const GameObject o = object(20 + instance, engine::kMarkedObjectIdBase | instance);
        list_active(o, 10 + instance);
        return o;
    }
    u16 sample(f32 x, f32 y, const GameObject& o) { return fx.call(fn::terrain_sample_tile, x, y, 0u, o.addr(), kSurface); }
    ProbeEntry entry(u32 i) { return g.view<ProbeEntry>(kEntries, i); }
    void plant_points(const std::vector<std::pair<f32, f32>>& offsets) {
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            g.write_f32(kXs + 4 * static_cast<u32>(i), offsets[i].first);
            g.write_f32(kYs + 4 * static_cast<u32>(i), offsets[i].second);
        }
    }
    u32 fetch(s32 count, const GameObject& o, f32 x, f32 y) {
        g.write_f32(kPos, x);
        g.write_f32(kPos + 4, y);
        return fx.call(fn::terrain_probes_read_tiles, kEntries, count, kXs, kYs, o.addr(), kPos);
    }
    // Entries that look used, so that the reset is seen.
    void dirty_entries(u32 n) {
        for (u32 i = 0; i < n; ++i) {
            entry(i).set_tile(0x1234);
            entry(i).set_hit(static_cast<u8>(i & 1));
            entry(i).set_hit_before(7);
            entry(i).set_push_x(1.0f);
            entry(i).set_push_y(2.0f);
        }
    }
};

TEST_F(TileAccessTest, WorldPositionsBecomeTiles) {
    const struct {
        f32 x;
        u16 tile;
    } cases[] = {
        {-16.99f, 0xFFFF},           {-1.0f, 0xFFFF}, {-0.5f, 0x0100}, {0.0f, 0x0100}, {15.9f, 0x0100}, {16.0f, 0x0101},
        {65536.0f + 40.0f, 0x0102},  // only the low 16 bits count
        {32768.0f + 16.0f, 0xFFFF},  // ... which may be negative
        {-65536.0f + 33.0f, 0x0102},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(fx.call(fn::tilemap_get_tile_at, c.x, 20.0f), c.tile);
        EXPECT_EQ(fx.call(fn::tilemap_get_tile_at, 20.0f, c.x),
                  c.tile == 0xFFFF ? 0xFFFF : static_cast<u16>(((c.tile & 0xFF) << 8) | 1));
    }
    EXPECT_EQ(fx.call(fn::tilemap_get_tile_at, 16.0f * 16, 0.0f), 0xFFFFu);  // past the map's right edge
}

TEST_F(TileAccessTest, EveryMissingLinkOfTheMapIsNoTile) {
    const GameObject o = sampler(0, 0x40050000);
    const struct {
        const char* what;
        GuestAddr addr;
    } links[] = {{"cells", g.view<core::TilemapLayer>(kLayer).strip_addr()},
                 {"layer", g.view<core::TilemapInstance>(kTilemap).layer_addr()},
                 {"tile map", g.view<engine::MapRecord>(kMapRender).map_data_addr()},
                 {"map object", kActiveEntries + 4}};
    for (const auto& l : links) {
        SCOPED_TRACE(l.what);
        g.write_u32(l.addr, 0);
        g.set(engine::var::map_object_cache, 0);
        EXPECT_EQ(fx.call(fn::tilemap_get_tile_at, 20.0f, 20.0f), 0xFFFFu);
        EXPECT_EQ(sample(20.0f, 20.0f, o), 0xFFFFu);
        EXPECT_EQ(fx.call(fn::tilemap_stamp_object_marker, 0u, o.addr()), 0u);
        EXPECT_EQ(fetch(1, o, 20.0f, 20.0f), 0u);
    }
    EXPECT_TRUE(writes.empty());
}

TEST_F(TileAccessTest, TheMapObjectIsFoundOnceAndCached) {
    EXPECT_EQ(fx.call(fn::map_object_find), 1u);
    EXPECT_EQ(g.get(engine::var::map_object_cache), map_object().addr());
    // A cached map object is used without looking again.
    g.write_u32(kActiveEntries + 4, 0);
    EXPECT_EQ(fx.call(fn::tilemap_get_tile_at, 20.0f, 20.0f), 0x0101u);
    // An object in status 0 is not the map; the cache stays as it was.
    g.write_u32(kActiveEntries + 4, map_object().addr());
    map_object().set_status(0);
    g.set(engine::var::map_object_cache, 0x80123450u);
    EXPECT_EQ(fx.call(fn::map_object_find), 0u);
    EXPECT_EQ(g.get(engine::var::map_object_cache), 0x80123450u);
}

TEST_F(TileAccessTest, TheLayerFilterDecidesWhatAnObjectSees) {
    const struct {
        u8 layer;
        u16 cell;
        u16 seen;
    } cases[] = {
        {0, 0x2841, 0x2841}, {0, 0x1041, 0x1041}, {1, 0x2841, 0}, {1, 0x1041, 0x1041},
        {2, 0x2841, 0x2841}, {2, 0x1041, 0},      {3, 0x2841, 0}, {3, 0x1041, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "layer " << int{c.layer} << " cell " << c.cell);
        const GameObject o = sampler(0, 0x40050000, c.layer);
        set_cell(1, 1, c.cell);
        g.write_f32(kSurface, 5.0f);
        g.write_f32(kSurface + 4, 6.0f);
        EXPECT_EQ(sample(20.0f, 20.0f, o), c.seen);
        EXPECT_EQ(g.read_f32(kSurface), 0.0f);
        EXPECT_EQ(g.read_f32(kSurface + 4), 0.0f);
    }
    // Off the map every layer reads no tile.
    EXPECT_EQ(sample(-20.0f, 20.0f, sampler(0, 0x40050000, 3)), 0xFFFFu);
}

TEST_F(TileAccessTest, MarkersAreCollectedOnlyByThePlayerTypes) {
    const GameObject target = marked(5);
    const struct {
        u32 id;
        bool collects;
    } cases[] = {{0x40010000, true}, {0x40020003, true}, {0x40030000, false}, {0x806F2005, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        set_cell(2, 3, 0x28C5);
        collected.clear();
        writes.clear();
        g.set(engine::var::markers_collected, 7);
        EXPECT_EQ(sample(40.0f, 50.0f, sampler(0, c.id)), 0u);
        EXPECT_EQ(collected, c.collects ? std::vector<GuestAddr>{target.addr()} : std::vector<GuestAddr>{});
        EXPECT_EQ(cell(2, 3), c.collects ? 0x2800 : 0x28C5);
        EXPECT_EQ(g.get(engine::var::markers_collected), c.collects ? 8u : 7u);
    }
    // A marker whose object is gone stays in the map and reads 0.
    set_cell(2, 3, 0x28C6);
    EXPECT_EQ(sample(40.0f, 50.0f, sampler(0, 0x40010000)), 0u);
    EXPECT_EQ(cell(2, 3), 0x28C6);
}

TEST_F(TileAccessTest, StampingWritesTheInstanceOfObjectsBelow64) {
    const struct {
        u32 id;
        f32 x;
        u32 result;
        u16 cell;
    } cases[] = {
        {0x406F2005, 40.0f, 1, 0x00C5},  // tile (2, 3) held 0x0302: flags and shape go
        {0x406F203F, 40.0f, 1, 0x00FF},
        {0x406F2040, 40.0f, 0, 0x0302},  // instance 64
        {0x406F2005, -8.0f, 0, 0x0302},  // no tile
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        set_cell(2, 3, 0x0302);
        const GameObject o = object(0, c.id);
        o.set_pos(0, c.x);
        o.set_pos(1, 50.0f);
        EXPECT_EQ(fx.call(fn::tilemap_stamp_object_marker, 0u, o.addr()), c.result);
        EXPECT_EQ(cell(2, 3), c.cell);
    }
    set_cell(2, 3, 0xF8A7);
    const GameObject o = object(0, 0x406F2009);
    o.set_pos(0, 40.0f);
    fx.call(fn::tilemap_stamp_object_marker, 0u, o.addr());
    EXPECT_EQ(cell(2, 3), 0xF8C9);  // the class stays
}

TEST_F(TileAccessTest, PointWritesAndColumnReads) {
    EXPECT_EQ(fx.call(fn::tilemap_set_tile_at, 33.0f, 17.0f, u16{0xBEEF}), 1u);
    EXPECT_EQ(cell(2, 1), 0xBEEF);
    EXPECT_EQ(fx.call(fn::tilemap_set_tile_at, 16.0f * 16, 17.0f, u16{1}), 0u);

    const struct {
        s32 count;
        std::vector<u16> column;  // with the word after it
    } cases[] = {
        {3, {0x0105, 0x0205, 0x0305, 0xAAAA}},
        {0, {0xAAAA}},
        {-2, {0xAAAA}},
        {8, {0x0105, 0x0205, 0x0305, 0x0405, 0x0505, 0x0605, 0x0705, 0, 0xAAAA}},  // the last row is off the map
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        for (u32 i = 0; i < 12; ++i) g.write_u16(kColumn + 2 * i, 0xAAAA);
        fx.call(fn::tilemap_read_column_at, 80.0f, 16.0f, kColumn, c.count);
        std::vector<u16> got;
        for (u32 i = 0; i < c.column.size(); ++i) got.push_back(g.read_u16(kColumn + 2 * i));
        EXPECT_EQ(got, c.column);
    }
    // Without the map the buffer is only cleared.
    g.view<core::TilemapLayer>(kLayer).set_strip(0);
    fx.call(fn::tilemap_read_column_at, 80.0f, 16.0f, kColumn, 2);
    EXPECT_EQ(g.read_u32(kColumn), 0u);
}

// --- the probe fetch -------------------------------------------------------------

TEST_F(TileAccessTest, TheFetchResetsEveryEntryAndFillsAtMostNineteen) {
    const GameObject o = sampler(0, 0x40050000);
    std::vector<std::pair<f32, f32>> points;
    for (s32 i = 0; i < 25; ++i) points.emplace_back(static_cast<f32>(16 * (i % 8)), static_cast<f32>(16 * (i / 8)));
    plant_points(points);
    dirty_entries(26);
    ASSERT_EQ(fetch(25, o, 4.0f, 4.0f), 1u);
    for (u32 i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entry(i).tile(), i < 19 ? cell(static_cast<s32>(i % 8), static_cast<s32>(i / 8)) : 0xFFFF);
        EXPECT_EQ(entry(i).hit_before(), i & 1);
        EXPECT_EQ(entry(i).hit(), 0u);
        EXPECT_EQ(entry(i).push_x(), 0.0f);
        EXPECT_EQ(entry(i).push_y(), 0.0f);
    }
    EXPECT_EQ(entry(25).tile(), 0x1234u);  // beyond the count nothing is touched

    // No entries: point 0's tile is still read, and answers.
    dirty_entries(1);
    EXPECT_EQ(fetch(0, o, 4.0f, 4.0f), 1u);
    EXPECT_EQ(fetch(0, o, -40.0f, 4.0f), 0u);
    EXPECT_EQ(entry(0).tile(), 0x1234u);
}

TEST_F(TileAccessTest, OnePointOffTheMapFailsTheWholeFetch) {
    const GameObject o = sampler(0, 0x40050000);
    plant_points({{0, 0}, {16, 0}, {0, 200}});
    dirty_entries(3);
    EXPECT_EQ(fetch(3, o, 20.0f, 20.0f), 0u);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(entry(i).tile(), 0xFFFFu);
}

TEST_F(TileAccessTest, ARectangleBeyondTheBufferIsRefused) {
    plant_grid(2000, 40, 0x0042);
    const GameObject o = sampler(0, 0x40050000);
    const struct {
        f32 dx, dy;
        u32 result;
    } cases[] = {{16.0f * 31, 16.0f * 31, 1},  // 32 x 32 = 1024 tiles
                 {16.0f * 32, 16.0f * 31, 0},  // 33 x 32
                 {16.0f * 1500, 0.0f, 0}};     // a single row, far wider
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        plant_points({{0, 0}, {c.dx, c.dy}});
        dirty_entries(2);
        EXPECT_EQ(fetch(2, o, 8.0f, 8.0f), c.result);
        EXPECT_EQ(entry(1).tile(), c.result ? 0x0042u : 0xFFFFu);
    }
}

TEST_F(TileAccessTest, OrdinaryObjectsReadMarkersAsTheirClass) {
    marked(4);
    set_cell(1, 1, 0x2AC4);
    const GameObject o = sampler(0, 0x40010000, 2);  // the layer filter is not applied here
    plant_points({{0, 0}, {16, 0}});
    ASSERT_EQ(fetch(2, o, 20.0f, 20.0f), 1u);
    EXPECT_EQ(entry(0).tile(), 0x2800u);
    EXPECT_EQ(entry(1).tile(), cell(2, 1));
    EXPECT_TRUE(collected.empty());
    EXPECT_EQ(cell(1, 1), 0x2AC4);
}

TEST_F(TileAccessTest, CollectingObjectsTakeAMarkerOnceAndFilterLayers) {
    const GameObject target = marked(4);
    set_cell(1, 1, 0x2AC4);
    set_cell(2, 1, 0x2841);
    set_cell(3, 1, 0x1041);
    set_cell(4, 1, 0x10C9);  // a marker whose object is gone
    plant_points({{0, 0}, {4, 4}, {16, 0}, {32, 0}, {48, 0}});
    const struct {
        u8 status, layer;
        std::vector<u16> tiles;
    } cases[] = {
        {103, 0, {0x0000, 0x0000, 0x0041, 0x1041, 0x0000}},
        {104, 2, {0x0000, 0x0000, 0x0041, 0xFFFF, 0xFFFF}},
        {103, 1, {0xFFFF, 0xFFFF, 0xFFFF, 0x1041, 0x0000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int{c.status} << " layer " << int{c.layer});
        set_cell(1, 1, 0x2AC4);
        collected.clear();
        g.set(engine::var::markers_collected, 0);
        const GameObject o = sampler(0, 0x40050000, c.layer, c.status);
        ASSERT_EQ(fetch(5, o, 20.0f, 20.0f), 1u);
        std::vector<u16> tiles;
        for (u32 i = 0; i < 5; ++i) tiles.push_back(entry(i).tile());
        EXPECT_EQ(tiles, c.tiles);
        const bool takes = c.layer != 1;
        EXPECT_EQ(collected, takes ? std::vector<GuestAddr>{target.addr()} : std::vector<GuestAddr>{});
        EXPECT_EQ(g.get(engine::var::markers_collected), takes ? 1u : 0u);
        EXPECT_EQ(cell(1, 1), takes ? 0x2800 : 0x2AC4);
        EXPECT_EQ(cell(4, 1), 0x10C9);
    }
}

// Random maps and probe sets against a host lookup of each point's tile.
TEST_F(TileAccessTest, FetchedCodesMatchAHostLookup) {
    std::mt19937 rng(20261217);
    std::uniform_int_distribution<s32> size(8, 40);
    std::uniform_real_distribution<f32> pos(-50.0f, 400.0f), off(-300.0f, 300.0f);
    u32 successes = 0, failures = 0;
    for (s32 round = 0; round < 600; ++round) {
        plant_grid(size(rng), size(rng));
        for (u16& c : cells) c = static_cast<u16>(rng());
        const bool mirror = (round & 1) != 0;
        mirrored.clear();
        const GameObject o = sampler(0, 0x40050000);
        if (mirror) mirrored.push_back(o.addr());
        const s32 count = std::uniform_int_distribution<s32>(0, 24)(rng);
        std::vector<std::pair<f32, f32>> points;
        for (s32 i = 0; i < std::max(count, 1); ++i)
            points.emplace_back(off(rng) * ((round % 3) == 0 ? 0.1f : 1.0f), off(rng) * 0.1f);
        plant_points(points);
        const f32 px = pos(rng), py = pos(rng);
        dirty_entries(25);

        const auto tile_of = [](f32 v) { return floor_div16(static_cast<s16>(game::trunc_to_s32(v))); };
        bool ok = true;
        std::vector<u16> expected;
        s32 min_x = 0, max_x = 0, min_y = 0, max_y = 0;
        const s32 n = std::min(count, 19);
        for (s32 i = 0; i < std::max(n, 1); ++i) {
            const f32 x = px + (mirror ? -1.0f : 1.0f) * points[static_cast<std::size_t>(i)].first;
            const f32 y = py + points[static_cast<std::size_t>(i)].second;
            const s32 tx = tile_of(x), ty = tile_of(y);
            if (i == 0) min_x = max_x = tx, min_y = max_y = ty;
            min_x = std::min(min_x, tx), max_x = std::max(max_x, tx), min_y = std::min(min_y, ty),
            max_y = std::max(max_y, ty);
            if (i < n) {
                const u16 code = cell(tx, ty);
                expected.push_back((code & 0xC0) == 0xC0 ? static_cast<u16>(code & 0xF800) : code);
            }
        }
        for (s32 y = min_y; y <= max_y && ok; ++y)
            for (s32 x = min_x; x <= max_x; ++x) ok = ok && on_map(x, y);
        ok = ok && (max_x - min_x + 1) * (max_y - min_y + 1) <= 1024;

        SCOPED_TRACE(round);
        ASSERT_EQ(fetch(count, o, px, py), ok ? 1u : 0u);
        for (s32 i = 0; i < count; ++i)
            EXPECT_EQ(entry(static_cast<u32>(i)).tile(), ok && i < n ? expected[static_cast<std::size_t>(i)] : 0xFFFF) << i;
        (ok ? successes : failures) += 1;
    }
    // Both outcomes are exercised.
    EXPECT_GT(successes, 20u);
    EXPECT_GT(failures, 20u);
}

}  // namespace
