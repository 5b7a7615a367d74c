// Tile maps on planted maps: the current map reached through the active
// object list, tile lookups on wrapping and bounded maps, the line and
// rectangle readers, the view copy against reading tile by tile on random
// maps, the layer's set-up and the composition of tile images.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "game/core/fault.h"
#include "game/core/functions.h"
#include "game/core/heap.h"
#include "game/core/tile_images.h"
#include "game/core/tilemaps.h"
#include "game/engine/functions.h"
#include "game/engine/map_records.h"
#include "game/objects/functions.h"
#include "game/objects/manager.h"
#include "game/objects/object.h"
#include "game/objects/slot_list.h"
#include "game/testing/fixture.h"

namespace game::core {
namespace {

using testing::AssertCall;

constexpr GuestAddr kActiveList = 0x80200000u, kEntries = 0x80200040u;
constexpr GuestAddr kMapObject = 0x80200100u, kSprite = 0x80200400u;
constexpr GuestAddr kInstance = 0x80200600u, kLayer = 0x80200640u;
constexpr GuestAddr kGrid = 0x80200700u, kStrip = 0x80201000u, kAttributes = 0x80208000u;
constexpr GuestAddr kDst = 0x80210000u;
constexpr u16 kUntouched = 0xBEEF;

// The value every tile of a planted map holds: its block and place in it.
u16 tile_value(u32 block, u32 col, u32 row) { return static_cast<u16>(block << 8 | row << 4 | col); }

struct TilemapTest : ::testing::Test {
    testing::GuestFixture fx;
    Guest& g = fx.guest();
    TilemapLayer layer = g.view<TilemapLayer>(kLayer);

    TilemapTest() {
        fx.enter(section0_functions());
        // The current map: entry 1 of the active list, its sprite record, its instance.
        g.get(objects::var::object_manager).set_active(kActiveList);
        g.view<objects::SlotList>(kActiveList).set_entries(kEntries);
        g.write_u32(kEntries + 4, kMapObject);
        g.view<objects::GameObject>(kMapObject).set_render(kSprite);
        g.view<engine::MapRecord>(kSprite).set_map_data(kInstance);
        g.view<TilemapInstance>(kInstance).set_layer(kLayer);
    }

    // A map of width x height blocks whose grid holds `grid` (row by row) and
    // whose strip holds `blocks` blocks of tile_value.
    void plant_map(s16 width, s16 height, const std::vector<u8>& grid, u32 blocks, u8 wrap = 0) {
        layer.set_grid_width(width);
        layer.set_grid_height(height);
        layer.set_grid(kGrid);
        layer.set_strip(kStrip);
        layer.set_wrap(wrap);
        layer.set_stride(static_cast<s16>(16 * blocks));
        for (std::size_t i = 0; i < grid.size(); ++i) g.write_u8(kGrid + static_cast<u32>(i), grid[i]);
        for (u32 b = 0; b < blocks; ++b)
            for (u32 row = 0; row < 16; ++row)
                for (u32 col = 0; col < 16; ++col)
                    g.write_u16(kStrip + 2 * (row * 16 * blocks + 16 * b + col), tile_value(b, col, row));
    }
    u16 tile(s32 x, s32 y) { return fx.call(fn::tilemap_get_tile, static_cast<s16>(x), static_cast<s16>(y)); }
    void fill_dst(u32 count, u16 v = kUntouched) {
        for (u32 i = 0; i < count; ++i) g.write_u16(kDst + 2 * i, v);
    }
    std::vector<u16> dst(u32 count) {
        std::vector<u16> out;
        for (u32 i = 0; i < count; ++i) out.push_back(g.read_u16(kDst + 2 * i));
        return out;
    }
};

TEST_F(TilemapTest, FloorDiv16RoundsTowardMinusInfinity) {
    const std::vector<std::pair<s16, s16>> cases = {{0, 0},    {15, 0},   {16, 1},       {-1, -1},       {-16, -1},
                                                    {-17, -2}, {-32, -2}, {32767, 2047}, {-32768, -2048}};
    for (const auto& [v, expected] : cases) EXPECT_EQ(fx.call(fn::floor_div16, v), expected) << v;
}

TEST_F(TilemapTest, SpanSplitCutsAtTheFirstBlockEdge) {
    struct Case {
        s16 start, count;
        u32 split;
        s16 at, rest;
    };
    const std::vector<Case> cases = {
        {5, 20, 1, 16, 9},  {-5, 20, 1, 0, 15}, {0, 16, 0, 0, 0}, {-801, 10, 0, 0, 0},
        {16, 17, 1, 32, 1}, {3, 0, 0, 0, 0},    {3, -2, 0, 0, 0}, {-20, 10, 1, -16, 6},
    };
    constexpr GuestAddr kAt = 0x80200000u, kRest = 0x80200002u;
    for (const Case& c : cases) {
        g.write_u16(kAt, 0x7777);
        g.write_u16(kRest, 0x7777);
        EXPECT_EQ(fx.call(fn::tile_span_split, kAt, kRest, c.start, c.count), c.split) << c.start << " " << c.count;
        EXPECT_EQ(g.read_s16(kAt), c.at) << c.start << " " << c.count;
        EXPECT_EQ(g.read_s16(kRest), c.rest) << c.start << " " << c.count;
    }
}

TEST_F(TilemapTest, TilesAreFoundThroughTheGridAndTheStrip) {
    plant_map(2, 2, {1, 0, 2, kNoBlock}, 3);
    EXPECT_EQ(tile(3, 5), tile_value(1, 3, 5));
    EXPECT_EQ(tile(16 + 15, 15), tile_value(0, 15, 15));
    EXPECT_EQ(tile(2, 16 + 7), tile_value(2, 2, 7));
    EXPECT_EQ(tile(16, 16), kTileNone) << "a grid entry of 255 is no block";
    EXPECT_EQ(tile(32, 0), kTileNone) << "past the grid";
    EXPECT_EQ(tile(0, 32), kTileNone);
    EXPECT_EQ(tile(-1, 0), kTileNone);
}

TEST_F(TilemapTest, AWrappingMapRepeatsButNegativeCoordinatesStayOutside) {
    plant_map(4, 1, {0, 1, 2, 3}, 4, 1);
    EXPECT_EQ(tile(64, 3), tile(0, 3));
    EXPECT_EQ(tile(64 + 21, 3), tile_value(1, 5, 3));
    EXPECT_EQ(tile(5, 16 + 3), tile_value(0, 5, 3)) << "rows wrap as well";
    EXPECT_EQ(tile(-1, 3), kTileNone);
    EXPECT_EQ(tile(3, -16), kTileNone);
}

// Only a wrap byte of exactly 1 wraps: any other value bounds the map.
TEST_F(TilemapTest, OnlyAWrapByteOfOneRepeatsTheMap) {
    for (const u8 wrap : {u8{0}, u8{1}, u8{2}, u8{0x81}, u8{0xFF}}) {
        SCOPED_TRACE(int{wrap});
        plant_map(4, 1, {0, 1, 2, 3}, 4, wrap);
        EXPECT_EQ(tile(16 + 5, 3), tile_value(1, 5, 3)) << "inside the map";
        EXPECT_EQ(tile(64 + 21, 3), wrap == 1 ? tile_value(1, 5, 3) : kTileNone) << "a column past the map";
        EXPECT_EQ(tile(5, 16 + 3), wrap == 1 ? tile_value(0, 5, 3) : kTileNone) << "a row past the map";
    }
}

TEST_F(TilemapTest, BlockCoordinatesAreEightBitsWide) {
    plant_map(1, 1, {0}, 1);
    EXPECT_EQ(tile(4096 + 3, 2), tile_value(0, 3, 2));
    EXPECT_EQ(tile(4096 - 13, 2), kTileNone);
    EXPECT_EQ(fx.call(fn::tilemap_in_bounds, kLayer, s16{4096}, s16{0}), 1u);
    EXPECT_EQ(fx.call(fn::tilemap_in_bounds, kLayer, s16{16}, s16{0}), 0u);
    EXPECT_EQ(fx.call(fn::tilemap_in_bounds, kLayer, s16{-1}, s16{0}), 0u);
}

TEST_F(TilemapTest, SetTileWritesTheStripInsideTheMapOnly) {
    plant_map(2, 1, {1, kNoBlock}, 2);
    EXPECT_EQ(fx.call(fn::tilemap_set_tile, s16{4}, s16{6}, 0x12345u), 1u);
    EXPECT_EQ(tile(4, 6), 0x2345) << "the low 16 bits";
    EXPECT_EQ(g.read_u16(kStrip + 2 * (6 * 32 + 16 + 4)), 0x2345);
    const std::vector<u8> before = fx.bytes(kStrip, 2 * 32 * 16);
    EXPECT_EQ(fx.call(fn::tilemap_set_tile, s16{20}, s16{6}, 1u), 0u);
    EXPECT_EQ(fx.call(fn::tilemap_set_tile, s16{-3}, s16{6}, 1u), 0u);
    EXPECT_EQ(fx.bytes(kStrip, 2 * 32 * 16), before);
}

TEST_F(TilemapTest, WorldPositionsAreFlooredToTiles) {
    plant_map(2, 1, {0, kNoBlock}, 1);
    layer.set_attributes(kAttributes);
    g.write_u8(kAttributes + 2 * 3 + 1, 0x5A);  // row 3, column 1: rows are the grid width long
    EXPECT_EQ(fx.call(fn::tilemap_pos_in_bounds, 10.0f, 10.0f), 1u);
    EXPECT_EQ(fx.call(fn::tilemap_pos_in_bounds, 16.0f * 31 + 15.9f, 0.0f), 1u) << "in the grid though no block";
    EXPECT_EQ(fx.call(fn::tilemap_pos_in_bounds, -0.5f, 10.0f), 1u) << "truncation makes -0.5 tile 0";
    EXPECT_EQ(fx.call(fn::tilemap_pos_in_bounds, -1.0f, 10.0f), 0u);
    EXPECT_EQ(fx.call(fn::tilemap_pos_in_bounds, 512.0f, 10.0f), 0u);
    EXPECT_EQ(fx.call(fn::tilemap_block_at_pos, 300.0f, 10.0f), kNoBlock);
    EXPECT_EQ(fx.call(fn::tilemap_block_at_pos, 100.0f, 10.0f), 0u);
    EXPECT_EQ(fx.call(fn::tilemap_attr_at_pos, 16.0f + 5.0f, 48.0f + 1.0f), 0x5Au);
    EXPECT_EQ(fx.call(fn::tilemap_attr_at_pos, 300.0f, 10.0f), kNoBlock);
}

// Each link of the chain to the current map, missing in turn.
TEST_F(TilemapTest, AMissingLinkToTheCurrentMapReadsAsOutside) {
    plant_map(1, 1, {0}, 1);
    layer.set_attributes(kAttributes);
    const std::vector<std::pair<const char*, GuestAddr>> links = {
        {"active list", objects::var::object_manager.addr + objects::ObjectManager::active_offset},
        {"entries", kActiveList + objects::SlotList::entries_offset},
        {"map object", kEntries + 4},
        {"sprite record", kMapObject + objects::GameObject::render_offset},
        {"map instance", kSprite + engine::MapRecord::map_data_offset},
        {"layer", kInstance + TilemapInstance::layer_offset},
    };
    for (const auto& [name, word] : links) {
        SCOPED_TRACE(name);
        const u32 kept = g.read_u32(word);
        g.write_u32(word, 0);
        EXPECT_EQ(tile(1, 1), kTileNone);
        EXPECT_EQ(fx.call(fn::tilemap_set_tile, s16{1}, s16{1}, 7u), 0u);
        EXPECT_EQ(fx.call(fn::tilemap_read_rect, kDst, s16{0}, s16{0}, s16{2}, s16{2}), 0u);
        EXPECT_EQ(fx.call(fn::tilemap_read_row, kDst, s16{0}, s16{0}, s16{2}, 0u), 0u);
        EXPECT_EQ(fx.call(fn::tilemap_pos_in_bounds, 1.0f, 1.0f), 0u);
        EXPECT_EQ(fx.call(fn::tilemap_block_at_pos, 1.0f, 1.0f), kNoBlock);
        EXPECT_EQ(fx.call(fn::tilemap_attr_at_pos, 1.0f, 1.0f), kNoBlock);
        g.write_u32(word, kept);
    }
    EXPECT_EQ(tile(1, 1), tile_value(0, 1, 1));
}

TEST_F(TilemapTest, TheRectangleReaderStopsAtTheFirstMissingBlock) {
    plant_map(2, 2, {0, 1, 2, kNoBlock}, 3);
    fill_dst(24);
    // Rows 14 and 15 lie in the first band; row 16 enters block (1, 1) at x 16.
    EXPECT_EQ(fx.call(fn::tilemap_read_rect, kDst, s16{10}, s16{14}, s16{8}, s16{3}), 0u);
    std::vector<u16> expected;
    for (s32 y = 14; y < 16; ++y)
        for (s32 x = 10; x < 18; ++x) expected.push_back(tile(x, y));
    for (s32 x = 10; x < 16; ++x) expected.push_back(tile(x, 16));
    expected.resize(24, kUntouched);
    EXPECT_EQ(dst(24), expected);
}

TEST_F(TilemapTest, TheLineReadersEndAtTheStopValueTheCountOrAMissingBlock) {
    plant_map(2, 2, {0, 1, 2, kNoBlock}, 3);
    struct Case {
        const char* name;
        bool column;
        s16 x, y, count;
        u32 stop;
        u32 result;
        u32 written;
    };
    const std::vector<Case> cases = {
        {"row over a block edge", false, 12, 3, 8, 0xFFFFFFFFu, 1, 8},
        {"row to its stop value", false, 12, 3, 8, 0x10000u | tile_value(1, 1, 3), 1, 6},
        {"row into no block", false, 12, 19, 8, 0xFFFFFFFFu, 0, 4},
        {"column over a block edge", true, 5, 12, 8, 0xFFFFFFFFu, 1, 8},
        {"column to its stop value", true, 5, 12, 8, tile_value(0, 5, 13), 1, 2},
        {"column into no block", true, 20, 12, 8, 0xFFFFFFFFu, 0, 4},
        {"no count", false, 0, 0, 0, 0xFFFFFFFFu, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill_dst(8);
        const u32 r = c.column ? fx.call(fn::tilemap_read_column, kDst, c.x, c.y, c.count, c.stop)
                               : fx.call(fn::tilemap_read_row, kDst, c.x, c.y, c.count, c.stop);
        EXPECT_EQ(r, c.result);
        std::vector<u16> expected;
        for (u32 i = 0; i < c.written; ++i)
            expected.push_back(c.column ? tile(c.x, c.y + static_cast<s32>(i)) : tile(c.x + static_cast<s32>(i), c.y));
        expected.resize(8, kUntouched);
        EXPECT_EQ(dst(8), expected);
    }
}

TEST_F(TilemapTest, NullDestinationsStopTheGameWithTheirLines) {
    plant_map(1, 1, {0}, 1);
    fx.call(fn::tilemap_read_row, GuestAddr{0}, s16{0}, s16{0}, s16{4}, 0u);
    fx.call(fn::tilemap_read_column, GuestAddr{0}, s16{0}, s16{0}, s16{4}, 0u);
    fx.call(fn::tilemap_read_rect, GuestAddr{0}, s16{0}, s16{0}, s16{4}, s16{4});
    EXPECT_EQ(fx.take_asserts(),
              (std::vector<AssertCall>{
                  {kReadRowFile, kReadRowLine}, {kReadColumnFile, kReadColumnLine}, {kReadRectFile, kReadRectLine}}));
}

// Random maps with missing blocks, wrapping or not: the rectangle reader and
// the view copy give what reading tile by tile gives.
TEST_F(TilemapTest, RectanglesAndViewCopiesMatchReadingTileByTile) {
    std::mt19937 rng(20261217);
    auto pick = [&](s32 lo, s32 hi) { return std::uniform_int_distribution<s32>(lo, hi)(rng); };
    for (int map = 0; map < 12; ++map) {
        const s16 width = static_cast<s16>(pick(1, 4)), height = static_cast<s16>(pick(1, 3));
        const u32 blocks = static_cast<u32>(pick(1, 5));
        std::vector<u8> grid(static_cast<std::size_t>(width * height));
        for (u8& b : grid) b = pick(0, 5) == 0 ? kNoBlock : static_cast<u8>(pick(0, static_cast<s32>(blocks) - 1));
        plant_map(width, height, grid, blocks, static_cast<u8>(pick(0, 1)));
        for (int rect = 0; rect < 10; ++rect) {
            const s32 shape = pick(0, 2);
            const s16 w = shape == 0 ? 1 : static_cast<s16>(pick(1, 40));
            const s16 h = shape == 1 ? 1 : static_cast<s16>(pick(1, 30));
            const s16 x0 = static_cast<s16>(pick(-20, 16 * width + 8)), y0 = static_cast<s16>(pick(-20, 16 * height + 8));
            SCOPED_TRACE(::testing::Message() << "map " << map << " rect " << x0 << "," << y0 << " " << w << "x" << h);
            std::vector<u16> tiles;
            for (s32 y = y0; y < y0 + h; ++y)
                for (s32 x = x0; x < x0 + w; ++x) tiles.push_back(tile(x, y));
            const u32 n = static_cast<u32>(w * h);

            fill_dst(n);
            std::vector<u16> expected = tiles;
            const auto missing = std::find(expected.begin(), expected.end(), kTileNone);
            const bool complete = missing == expected.end();
            std::fill(missing, expected.end(), kUntouched);
            EXPECT_EQ(fx.call(fn::tilemap_read_rect, kDst, x0, y0, w, h), complete ? 1u : 0u);
            EXPECT_EQ(dst(n), expected);

            fill_dst(n, 0);
            fx.call(fn::tilemap_copy_view, kInstance, kDst, s32{w}, kStrip, x0, y0, w, h);
            expected = tiles;
            std::replace(expected.begin(), expected.end(), kTileNone, u16{0});
            EXPECT_EQ(dst(n), expected);
        }
    }
}

TEST_F(TilemapTest, TheViewCopyWritesRowsAPitchApart) {
    plant_map(2, 1, {0, 1}, 2);
    constexpr s32 kPitch = 20;
    fill_dst(kPitch * 3);
    fx.call(fn::tilemap_copy_view, kInstance, kDst, kPitch, kStrip, s16{14}, s16{3}, s16{4}, s16{3});
    const std::vector<u16> out = dst(kPitch * 3);
    for (s32 r = 0; r < 3; ++r) {
        for (s32 c = 0; c < kPitch; ++c)
            EXPECT_EQ(out[static_cast<std::size_t>(r * kPitch + c)], c < 4 ? tile(14 + c, 3 + r) : kUntouched)
                << r << "," << c;
    }
}

// --- the layer ----------------------------------------------------------------------------

struct LayerSetupTest : ::testing::Test {
    testing::GuestFixture fx;
    Guest& g = fx.guest();
    static constexpr GuestAddr kInst = 0x80200000u, kDescriptor = 0x80200100u, kHeader = 0x80200200u;
    static constexpr GuestAddr kImagesPart = 0x80200220u;
    MapDescriptor d = g.view<MapDescriptor>(kDescriptor);
    TilemapInstance inst = g.view<TilemapInstance>(kInst);

    LayerSetupTest() {
        fx.enter(section0_functions());
        fx.call(fn::heap_init);
        inst.set_descriptor(kDescriptor);
        inst.set_value_count(128);
        d.set_header(kHeader);
        d.set_images(kImagesPart);
        d.set_wrap(1);
        g.view<MapHeader>(kHeader).set_map_width(1024);
        g.view<MapHeader>(kHeader).set_map_height(600);
        g.view<MapPart>(kImagesPart).set_size(1000);
    }
};

TEST_F(LayerSetupTest, TheLayerTakesTheViewTheGridAndTheImageCount) {
    struct Case {
        s16 view_w, view_h;
        s16 w, h, cols, rows;
    };
    const std::vector<Case> cases = {{0, 0, 320, 240, 20, 15}, {0, 100, 0, 100, 0, 6}, {250, 17, 250, 17, 15, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.view_w << "x" << c.view_h);
        d.set_view_width(c.view_w);
        d.set_view_height(c.view_h);
        inst.set_layer(0);
        ASSERT_EQ(fx.call(fn::tilemap_layer_setup, kInst), 1u);
        const TilemapLayer layer = g.view<TilemapLayer>(inst.layer());
        EXPECT_EQ(d.view_width(), c.w);
        EXPECT_EQ(d.view_height(), c.h);
        EXPECT_EQ(std::make_tuple(layer.view_width(), layer.view_height(), layer.view_columns(), layer.view_rows()),
                  std::make_tuple(c.w, c.h, c.cols, c.rows));
        EXPECT_EQ(std::make_tuple(layer.grid_width(), layer.grid_height(), layer.stride(), layer.wrap()),
                  std::make_tuple(s16{4}, s16{2}, s16{8}, u8{1}));
        EXPECT_EQ(layer.image_bytes(), 1000u);
        EXPECT_EQ(layer.image_count(), 3);
        EXPECT_EQ(std::make_tuple(layer.grid(), layer.composition(), layer.strip(), layer.attributes()),
                  std::make_tuple(0u, 0u, 0u, 0u))
            << "absent parts load nothing";
    }
}

TEST_F(LayerSetupTest, NoRoomForTheLayerStopsTheGame) {
    fx.fake(fn::heap_alloc_high).returns(0u);
    inst.set_layer(0x80201234u);
    EXPECT_EQ(fx.call(fn::tilemap_layer_setup, kInst), 0u);
    EXPECT_EQ(inst.layer(), 0u);
    EXPECT_EQ(fx.take_asserts(), (std::vector<AssertCall>{{kLayerAllocFile, kLayerAllocLine}}));
}

// --- tile images --------------------------------------------------------------------------

struct ComposeTest : ::testing::Test {
    testing::GuestFixture fx;
    Guest& g = fx.guest();
    static constexpr GuestAddr kTiles = 0x80200000u, kSize = 0x80201000u, kList = 0x80201010u;
    static constexpr GuestAddr kPalette = 0x80201100u, kOut = 0x80202000u;
    static constexpr u32 kTileBytes = 16;  // 8 x 2

    ComposeTest() {
        fx.enter(section0_functions());
        g.write_u16(kSize, 8);
        g.write_u16(kSize + 2, 2);
        // Image n holds 16 n + i at pixel i; colours with bit 4 set are opaque
        // (odd images' pixels, even images' none) apart from pixel i = 0.
        for (u32 n = 0; n < 10; ++n)
            for (u32 i = 0; i < kTileBytes; ++i) g.write_u8(kTiles + n * kTileBytes + i, static_cast<u8>(16 * n + i));
        for (u32 p = 0; p < 256; ++p) g.write_u16(kPalette + 2 * p, static_cast<u16>((p & 0x10) != 0 && (p & 15) != 0));
        // Pixel 0 is opaque in images 6 and 8 alone.
        g.write_u16(kPalette + 2 * 96, 1);
        g.write_u16(kPalette + 2 * 128, 1);
    }
    void entry(u32 i, std::initializer_list<u16> numbers) {
        u32 k = 0;
        for (u16 n : numbers) g.write_u16(kList + 10 * i + 2 * k++, n);
    }
    u8 out(u32 entry, u32 i) { return g.read_u8(kOut + entry * kTileBytes + i); }
};

TEST_F(ComposeTest, EntriesCopyTheirBaseAndOverlayUntilTheEndMark) {
    entry(0, {3, kCompositionEnd, 5, 5, 5});
    entry(1, {3, 5, 6, 7, 8});
    fx.plant_bytes(kOut + 2 * kTileBytes, {0xAA, 0xAA, 0xAA, 0xAA});
    fx.call(fn::tilemap_compose_tiles, kOut, kTiles, kSize, kList, s32{2}, kPalette);
    for (u32 i = 0; i < kTileBytes; ++i) EXPECT_EQ(out(0, i), 48 + i) << "image 3 only, pixel " << i;
    // Images 5 and 7 cover pixels 1..15 in order (7 last); pixel 0 comes from 8, the last opaque one.
    EXPECT_EQ(out(1, 0), 128);
    for (u32 i = 1; i < kTileBytes; ++i) EXPECT_EQ(out(1, i), 112 + i) << "pixel " << i;
    EXPECT_EQ(fx.bytes(kOut + 2 * kTileBytes, 4), (std::vector<u8>{0xAA, 0xAA, 0xAA, 0xAA})) << "two entries only";
}

TEST_F(ComposeTest, RowsGoIntoAWiderImageAtItsRowLength) {
    // A 16-wide destination keeps the 8-byte source rows 16 bytes apart;
    // a 14-wide one 12 bytes apart (its width cut to whole words).
    for (const s16 width : {s16{16}, s16{14}}) {
        constexpr GuestAddr kDstSize = 0x80201020u;
        g.write_u16(kDstSize, static_cast<u16>(width));
        g.write_u16(kDstSize + 2, 2);
        fx.plant_bytes(kOut, std::vector<u8>(40, 0xEE));
        fx.call(fn::image_copy_rows, kOut, kDstSize, kTiles + 2 * kTileBytes, kSize);
        const u32 row = static_cast<u32>(width / 4 * 4);
        for (u32 i = 0; i < 8; ++i) {
            EXPECT_EQ(g.read_u8(kOut + i), 32 + i);
            EXPECT_EQ(g.read_u8(kOut + row + i), 40 + i);
        }
        EXPECT_EQ(g.read_u8(kOut + 8), 0xEE) << "the rest of the first row untouched";
        EXPECT_EQ(g.read_u8(kOut + row + 8), 0xEE);
    }
}

// --- tile images built from a map of tile numbers -------------------------------------------

struct TileImageTest : ::testing::Test {
    testing::GuestFixture fx;
    Guest& g = fx.guest();
    static constexpr GuestAddr kTiles = 0x80200000u, kSizes = 0x80280000u, kMap = 0x80280010u;
    static constexpr GuestAddr kImage = 0x80290000u;
    static constexpr GuestAddr kSize = kSizes, kTileSize = kSizes + 4;

    TileImageTest() {
        fx.enter(section0_functions());
        g.write_u16(kTileSize, 8);
        g.write_u16(kTileSize + 2, 8);
    }
    void sizes(s16 width, s16 height) {
        g.write_u16(kSize, static_cast<u16>(width));
        g.write_u16(kSize + 2, static_cast<u16>(height));
    }
    void map(std::initializer_list<u16> numbers) {
        u32 i = 0;
        for (u16 n : numbers) g.write_u16(kMap + 2 * i++, n);
    }
};

TEST_F(TileImageTest, TilesGoRowByRowAsTheMapSays) {
    auto& copy = fx.fake(fn::image_copy_rows);
    sizes(32, 16);
    map({4, 3, 2, 1, 9, 8, 7, 6, 55});
    fx.call(fn::compose_tile_image, kImage, kSize, kTileSize, kTiles, kMap);
    std::vector<std::tuple<GuestAddr, GuestAddr, GuestAddr, GuestAddr>> expected;
    const u16 numbers[8] = {4, 3, 2, 1, 9, 8, 7, 6};
    for (u32 i = 0; i < 8; ++i)
        expected.emplace_back(kImage + (i / 4) * 256 + (i % 4) * 8, kSize, kTiles + 64u * numbers[i], kTileSize);
    EXPECT_EQ(copy.calls(), expected);
}

TEST_F(TileImageTest, AWidthThatDoesNotDivideLeavesTheRestOfEachRow) {
    sizes(36, 8);
    map({1, 0, 1, 0});
    for (u32 i = 0; i < 128; ++i) g.write_u8(kTiles + i, static_cast<u8>(i));
    fx.plant_bytes(kImage, std::vector<u8>(36 * 8, 0xEE));
    fx.call(fn::compose_tile_image, kImage, kSize, kTileSize, kTiles, kMap);
    for (u32 row = 0; row < 8; ++row) {
        const std::vector<u8> line = fx.bytes(kImage + 36 * row, 36);
        for (u32 x = 0; x < 32; ++x) EXPECT_EQ(line[x], (x / 8 % 2 == 0 ? 64 : 0) + 8 * row + x % 8) << row << "," << x;
        EXPECT_EQ(std::vector<u8>(line.begin() + 32, line.end()), std::vector<u8>(4, 0xEE)) << "row " << row;
    }
}

TEST_F(TileImageTest, TileNumbersStopAt300) {
    auto& copy = fx.fake(fn::image_copy_rows);
    sizes(8, 8);
    map({299});
    fx.call(fn::compose_tile_image, kImage, kSize, kTileSize, kTiles, kMap);
    ASSERT_EQ(copy.call_count(), 1u);
    EXPECT_EQ(std::get<2>(copy.calls()[0]), kTiles + 64u * 299);
    map({300});
    fx.call(fn::compose_tile_image, kImage, kSize, kTileSize, kTiles, kMap);
    EXPECT_EQ(copy.call_count(), 1u);
    EXPECT_EQ(fx.take_asserts(), (std::vector<AssertCall>{{kTileImageFile, kTileImageLine}}));
}

TEST_F(TileImageTest, TheSmallFunctionsAnswerAsTheDataExpects) {
    constexpr GuestAddr kWord = 0x80280100u;
    fx.call(fn::set_minus_one, kWord);
    EXPECT_EQ(g.read_u32(kWord), 0xFFFFFFFFu);
    EXPECT_EQ(fx.call(fn::store_word, kWord, 0x1234u), 0x1234u);
    EXPECT_EQ(g.read_u32(kWord), 0x1234u);
    EXPECT_EQ(fx.call(fn::sub_8006BF60, 77u), 0u);
    EXPECT_EQ(g.read_u32(testing::GuestFixture::kStackPointer), 77u) << "its argument in its home slot";
    EXPECT_EQ(fx.call(fn::sub_8006BF6C), 0u);
    EXPECT_EQ(fx.call(fn::sub_8006C4C8), 0u);
    fx.call(fn::sub_8006E130, 78u);
    EXPECT_EQ(g.read_u32(testing::GuestFixture::kStackPointer), 78u);
}

}  // namespace
}  // namespace game::core
