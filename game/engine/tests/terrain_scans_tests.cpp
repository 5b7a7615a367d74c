// Terrain pixel scans over a planted grid with planted tile shapes: the run
// to a tile's edge, the conditions for entering the next tile, the class-5
// reduction, the depth cut, the up-limited scan's rules after its recursion,
// and agreement with a host scan of the expanded pixel map.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game/engine/tile_access.h"
#include "probe_fixture.h"

namespace {

using namespace engine_test;
namespace fn = game::engine::fn;
using engine::SidewaysScan;
using engine::VerticalScan;

constexpr GuestAddr kScan = 0x80360600;  // the scan record

enum class Dir { kDown, kUp, kUpLimited, kRight, kLeft, kRightFlagged, kLeftFlagged };

bool vertical(Dir d) { return d == Dir::kDown || d == Dir::kUp || d == Dir::kUpLimited; }
bool backwards(Dir d) { return d == Dir::kUp || d == Dir::kUpLimited || d == Dir::kLeft || d == Dir::kLeftFlagged; }

u16 reduced(u16 code) { return (code & 0xF800) == 0x2800 ? static_cast<u16>(code & 0x07FF) : code; }

struct ScanTest : ::testing::Test, ProbeFixture {
    // Builds the record for the pixel (px, py) of the map, as the push-outs
    // do, with the tile code `code`.
    void start_at(Dir d, s32 px, s32 py, u16 code) {
        const s32 column = px & 15, row = py & 15;
        const VerticalScan v = g.view<VerticalScan>(kScan);
        v.set_code(code);
        v.set_x(static_cast<f32>(px) + 0.5f);
        v.set_y(static_cast<f32>(py) + 0.5f);
        v.set_out(probe(0).surface_addr(0));
        if (vertical(d)) {
            v.set_mask(static_cast<u16>(0x8000u >> column));
            v.set_start(static_cast<s16>(row));
            v.set_count(static_cast<s16>(backwards(d) ? row + 1 : 16 - row));
            return;
        }
        const SidewaysScan s = g.view<SidewaysScan>(kScan);
        s.set_row(static_cast<s16>(row));
        s.set_row_bits(g.read_u16(kShapes + 32u * (code & 0xFFu) + 2u * static_cast<u32>(row)));
        s.set_start(static_cast<s16>(backwards(d) ? column ^ 15 : column));
        s.set_count(static_cast<s16>(backwards(d) ? column + 1 : 16 - column));
    }
    s16 run(Dir d, s32 depth = 1) {
        const GuestAddr o = obj.addr();
        switch (d) {
        case Dir::kDown: return fx.call(fn::terrain_scan_down, o, 0, kScan, depth);
        case Dir::kUp: return fx.call(fn::terrain_scan_up, o, 0, kScan, depth);
        case Dir::kUpLimited: return fx.call(fn::terrain_scan_up_limited, o, 0, kScan, depth);
        case Dir::kRight: return fx.call(fn::terrain_scan_right, o, 0, kScan, depth);
        case Dir::kLeft: return fx.call(fn::terrain_scan_left, o, 0, kScan, depth);
        case Dir::kRightFlagged: return fx.call(fn::terrain_scan_right_flagged, o, 0, kScan, depth);
        case Dir::kLeftFlagged: return fx.call(fn::terrain_scan_left_flagged, o, 0, kScan, depth);
        }
        return -1;
    }
    u16 code() { return g.view<VerticalScan>(kScan).code(); }
    u16 tile() { return probe(0).tile(); }
};

TEST_F(ScanTest, DownCountsToTheTileEdgeAndStopsOverAFreeRow) {
    plant_grid(1, 2);
    set_cell(0, 0, 0x0101);
    set_cell(0, 1, 0x0102);
    set_shape(1, column_shape(3, 4, 15));
    set_shape(2, column_shape(3, 1, 15));  // row 0 free in column 3
    probe(0).set_tile(0x0101);
    start_at(Dir::kDown, 3, 6, 0x0101);
    EXPECT_EQ(run(Dir::kDown), 10);
    EXPECT_EQ(code(), 0x0102u);  // sampled, not entered
    EXPECT_EQ(tile(), 0x0101u);
    EXPECT_EQ(g.view<VerticalScan>(kScan).y(), 22.5f);
}

TEST_F(ScanTest, DownCountsNothingInATileWithoutFlag0100) {
    plant_grid(1, 2, 0x0101);
    set_cell(0, 0, 0x0201);
    set_shape(1, solid_shape());
    start_at(Dir::kDown, 3, 6, 0x0201);
    EXPECT_EQ(run(Dir::kDown), 0);
    EXPECT_EQ(code(), 0x0201u);
}

TEST_F(ScanTest, ARunThroughMoreThan17TilesIsCutAtDepth17) {
    plant_grid(1, 20);
    for (s32 t = 0; t < 20; ++t) {
        set_cell(0, t, static_cast<u16>(0x0100 | t));
        set_shape(static_cast<u32>(t), solid_shape());
    }
    u32 samples = 0;
    fx.fake_raw(fn::terrain_sample_tile.vram, [&](Guest& guest) {
        ++samples;
        engine::func_800534C0(guest.rdram, guest.ctx);
    });
    start_at(Dir::kDown, 7, 0, 0x0100);
    EXPECT_EQ(run(Dir::kDown), 17 * 16);
    EXPECT_EQ(samples, 16u);
    EXPECT_EQ(tile(), 0x0110u);  // the 17th tile
    EXPECT_EQ(g.view<VerticalScan>(kScan).y(), 0.5f + 16 * 16.0f);
}

TEST_F(ScanTest, AnInertNeighbourEndsTheScanWithItsCodeInTheRecord) {
    set_shape(1, solid_shape());
    for (const u16 neighbour : {u16{0x4101}, u16{0x3901}, u16{0x0000}, u16{0xFFFF}}) {
        SCOPED_TRACE(neighbour);
        plant_grid(1, neighbour == 0xFFFF ? 1 : 2, neighbour);
        set_cell(0, 0, 0x0101);
        probe(0).set_tile(0x0101);
        start_at(Dir::kDown, 0, 12, 0x0101);
        EXPECT_EQ(run(Dir::kDown), 4);
        EXPECT_EQ(code(), neighbour);
        EXPECT_EQ(tile(), 0x0101u);
    }
}

TEST_F(ScanTest, AClass5TileIsScannedWithoutItsClass) {
    plant_grid(1, 3);
    set_cell(0, 0, 0x0101);
    set_cell(0, 1, 0x2B05);
    set_cell(0, 2, 0x0106);
    set_shape(1, solid_shape());
    set_shape(5, solid_shape());
    start_at(Dir::kDown, 0, 12, 0x0101);
    EXPECT_EQ(run(Dir::kDown), 4 + 16);  // shape 6 is free in row 0
    EXPECT_EQ(tile(), 0x0305u);
    EXPECT_EQ(code(), 0x0106u);
}

// The upward scan enters only tiles with flag 0x0200; the limited one stops
// a deep run (19 pixels or more) at the tile it left when it went from a tile
// with 0x0200 into one with 0x0100, and counts nothing from a tile with only 0x0400.
TEST_F(ScanTest, TheUpLimitedScanStopsDeepRunsByTheFlagsOfBothTiles) {
    struct Case {
        u16 lower, upper;
        s32 upper_pixels;
        s16 limited;
        u16 limited_tile, limited_code;
    };
    const Case cases[] = {
        {0x0201, 0x0302, 8, 18, 0x0302, 0x0302},  // total 18: no rule
        {0x0201, 0x0302, 9, 10, 0x0201, 0x0201},  // total 19: back to the tile left
        {0x0201, 0x0202, 9, 19, 0x0202, 0x0202},  // the upper tile lacks 0x0100
        {0x0401, 0x0202, 9, 0, 0x0000, 0x0202},   // only 0x0400 below: nothing
        {0x0501, 0x0202, 9, 19, 0x0202, 0x0202},  // 0x0400 with 0x0100 below
        {0x0401, 0x0202, 8, 18, 0x0202, 0x0202},  // only 0x0400, total 18
    };
    set_shape(1, column_shape(2, 0, 15));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.lower << " " << c.upper << std::dec << " " << c.upper_pixels);
        set_shape(2, column_shape(2, 16 - c.upper_pixels, 15));
        plant_grid(1, 2);
        set_cell(0, 0, c.upper);
        set_cell(0, 1, c.lower);
        // 10 pixels in the lower tile; the plain scan has no rules.
        probe(0).set_tile(c.lower);
        start_at(Dir::kUp, 2, 16 + 9, c.lower);
        EXPECT_EQ(run(Dir::kUp), 10 + c.upper_pixels);
        EXPECT_EQ(tile(), c.upper);
        probe(0).set_tile(c.lower);
        start_at(Dir::kUpLimited, 2, 16 + 9, c.lower);
        EXPECT_EQ(run(Dir::kUpLimited), c.limited);
        EXPECT_EQ(tile(), c.limited_tile);
        EXPECT_EQ(code(), c.limited_code);
    }
}

TEST_F(ScanTest, OnlyTheFlaggedSidewaysScansRefuseTilesOfNumber4Or3) {
    set_shape(1, solid_shape());
    set_shape(3, solid_shape());
    set_shape(4, solid_shape());
    struct Case {
        Dir dir;
        u16 neighbour;
        s16 count;
    };
    const Case cases[] = {
        {Dir::kRightFlagged, 0x0104, 6}, {Dir::kRight, 0x0104, 22},        {Dir::kRightFlagged, 0x0004, 6},
        {Dir::kRight, 0x0004, 22},       {Dir::kRightFlagged, 0x0103, 22}, {Dir::kLeftFlagged, 0x0103, 11},
        {Dir::kLeft, 0x0103, 27},        {Dir::kLeftFlagged, 0x0104, 27},  {Dir::kLeftFlagged, 0x0204, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.dir) << " " << std::hex << c.neighbour);
        plant_grid(3, 1);
        set_cell(1, 0, 0x0101);
        set_cell(backwards(c.dir) ? 0 : 2, 0, c.neighbour);
        start_at(c.dir, 16 + 10, 5, 0x0101);  // 6 pixels to the right edge, 11 to the left
        EXPECT_EQ(run(c.dir), c.count);
    }
}

// --- the host scan ---------------------------------------------------------

// A map of tiles expanded into pixels: a pixel is solid when the shape of
// the code it is scanned under has it set.
struct PixelMap {
    s32 w = 0, h = 0;  // in tiles
    std::vector<u16> cells;
    std::vector<Shape> shapes;

    u16 cell(s32 tx, s32 ty) const {
        return tx < 0 || ty < 0 || tx >= w || ty >= h ? u16{0xFFFF} : cells[static_cast<std::size_t>(ty * w + tx)];
    }
    // The tile a sample point falls in: its coordinates truncated toward zero, then floor-divided.
    u16 sample(f32 x, f32 y) const {
        return cell(floor_div16(static_cast<s16>(static_cast<s32>(x))), floor_div16(static_cast<s16>(static_cast<s32>(y))));
    }
    bool solid(u16 code, s32 px, s32 py) const {
        return (shapes[code & 0xFFu][static_cast<std::size_t>(py & 15)] & (0x8000u >> (px & 15))) != 0;
    }
};

struct HostScan {
    s32 count;
    u16 code;  // the record's code after the scan
    u16 tile;  // the probe's tile after the scan
};

// Counts solid pixels from (px, py) in the direction. The next tile is
// sampled 16 units on from the last sample point and entered when it takes
// part in collision, passes the direction's flag test and its first pixel on
// the path is solid; at most 17 tiles are scanned.
HostScan host_scan(const PixelMap& m, Dir d, s32 px, s32 py, u16 code, u16 tile) {
    const s32 dx = vertical(d) ? 0 : (backwards(d) ? -1 : 1);
    const s32 dy = vertical(d) ? (backwards(d) ? -1 : 1) : 0;
    f32 sx = static_cast<f32>(px) + 0.5f, sy = static_cast<f32>(py) + 0.5f;
    s32 count = 0;
    for (s32 depth = 1;; ++depth) {
        const s32 tx = px >> 4, ty = py >> 4;
        while ((px >> 4) == tx && (py >> 4) == ty) {
            if (!m.solid(code, px, py)) return {count, code, tile};
            if (d == Dir::kDown && (code & 0x0100) == 0) return {count, code, tile};
            ++count;
            px += dx;
            py += dy;
        }
        if (depth > 16) return {count, code, tile};
        sx += 16.0f * static_cast<f32>(dx);
        sy += 16.0f * static_cast<f32>(dy);
        code = reduced(m.sample(sx, sy));
        if (!engine::tile_takes_part(code)) return {count, code, tile};
        if ((d == Dir::kUp) && (code & 0x0200) == 0) return {count, code, tile};
        if (d == Dir::kRightFlagged && ((code & 0x0100) == 0 || (code & 0x3F) == 4)) return {count, code, tile};
        if (d == Dir::kLeftFlagged && ((code & 0x0100) == 0 || (code & 0x3F) == 3)) return {count, code, tile};
        if (!m.solid(code, px, py)) return {count, code, tile};
        tile = code;
    }
}

TEST_F(ScanTest, ScansAgreeWithAHostScanOfThePixelMap) {
    std::mt19937 rng(20261218);
    std::uniform_int_distribution<u32> any(0, 0xFFFF);
    PixelMap m;
    m.shapes.assign(256, Shape{});
    for (u32 n = 0; n < 8; ++n) {
        Shape s{};
        const u32 density = n < 4 ? 16 : (n < 6 ? 14 : 8);  // of 16
        for (auto& row : s)
            for (u32 b = 0; b < 16; ++b)
                if (any(rng) % 16 < density) row |= static_cast<u16>(1u << b);
        m.shapes[n] = s;
        set_shape(n, s);
    }
    // Codes: mostly classes 0..2 with random flags, some class 5, 7 and 8, some 0 and no tile.
    const auto random_code = [&]() -> u16 {
        const u32 r = any(rng) % 100;
        if (r < 4) return 0xFFFF;
        if (r < 7) return 0x0000;
        const u32 cls = r < 12 ? 5 : (r < 15 ? 7 : (r < 18 ? 8 : any(rng) % 3));
        const u32 flags = any(rng) % 8;
        return static_cast<u16>(cls << 11 | flags << 8 | any(rng) % 8);
    };
    const Dir dirs[] = {Dir::kDown, Dir::kUp, Dir::kRight, Dir::kLeft, Dir::kRightFlagged, Dir::kLeftFlagged};
    for (s32 map = 0; map < 40; ++map) {
        const bool tall = map % 2 == 0;
        m.w = tall ? 3 : 22;
        m.h = tall ? 22 : 3;
        m.cells.clear();
        for (s32 i = 0; i < m.w * m.h; ++i) m.cells.push_back(random_code());
        plant_grid(m.w, m.h);
        cells = m.cells;
        for (s32 start = 0; start < 60; ++start) {
            const s32 px = static_cast<s32>(any(rng) % static_cast<u32>(16 * m.w));
            const s32 py = static_cast<s32>(any(rng) % static_cast<u32>(16 * m.h));
            const u16 k = reduced(m.cell(px >> 4, py >> 4));
            if (k == 0xFFFF) continue;  // probes without a tile are never scanned
            for (const Dir d : dirs) {
                if (vertical(d) != tall) continue;
                SCOPED_TRACE(::testing::Message()
                             << "map " << map << " dir " << static_cast<int>(d) << " at " << px << "," << py);
                probe(0).set_tile(k);
                start_at(d, px, py, k);
                const HostScan expected = host_scan(m, d, px, py, k, k);
                ASSERT_EQ(run(d), expected.count);
                ASSERT_EQ(code(), expected.code);
                ASSERT_EQ(tile(), expected.tile);
            }
        }
    }
}

}  // namespace
