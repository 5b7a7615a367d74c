// Probe push-out over a planted grid: the scan from a solid probe pixel, the
// accepted push (count less the point's fraction, bit for bit), the refused
// one with the probe's tile put back, the up-sloped rules, and the wall tests.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "game/engine/probe_pushout.h"
#include "game/engine/tile_dispatch.h"
#include "game/objects/render_records.h"
#include "probe_fixture.h"

namespace {

using namespace engine_test;
namespace fn = game::engine::fn;

u32 bits(f32 v) { return std::bit_cast<u32>(v); }

struct PushOutTest : ::testing::Test, ProbeFixture {
    PushOutTest() {
        g.set(engine::kPushDownRefused, 0.25f);
        g.set(engine::kPushUpRefused, 3.0f);
        g.set(engine::kPushRightFlaggedRefused, 5.0f);
        g.set(engine::kPushLeftFlaggedRefused, 6.0f);
        g.set(engine::kPushRightRefused, 7.0f);
        g.set(engine::kPushLeftRefused, 8.0f);
        g.set(engine::kWallRightBandHigh, 3.0f);
        g.set(engine::kWallRightBandLow, -1.0f);
        g.set(engine::kWallLeftBandHigh, 1.0f);
        g.set(engine::kWallLeftBandLow, -3.0f);
        plant_grid(3, 4);
        place(0.0f, 0.0f, 12.0f, 28.0f);
    }
    // Probe 0 at (x, y) of the map, handed the position (px, py).
    GuestAddr probe_at(f32 x, f32 y, u16 tile, f32 px = 16.0f, f32 py = 30.0f) {
        set_probe(0, x - px, y - py, tile);
        return position(px, py);
    }
    static f32 frac(f32 v) { return v - static_cast<f32>(static_cast<s16>(static_cast<s32>(v))); }
};

TEST_F(PushOutTest, DownPushesOutOfASolidColumnByItsDepthLessTheFraction) {
    set_cell(1, 2, 0x0101);
    set_shape(1, column_shape(3, 5, 9));
    const GuestAddr p = probe_at(19.5f, 37.25f, 0x0101);
    const f32 push = fx.call(fn::probe_push_down, obj.addr(), 0, p);
    EXPECT_EQ(bits(push), bits(5.0f - (37.25f - 37.0f)));
    EXPECT_EQ(push, 4.75f);
    EXPECT_EQ(probe(0).hit(), 1u);
    EXPECT_EQ(probe(0).tile(), 0x0101u);
}

TEST_F(PushOutTest, ADeepPushIsRefusedAndTheProbesTileIsPutBack) {
    set_cell(1, 2, 0x0201);
    set_shape(1, column_shape(3, 0, 15));
    set_cell(1, 1, 0x0202);           // entered from below
    for (const s32 above : {6, 5}) {  // 9 and 8 pixels in all
        SCOPED_TRACE(above);
        set_shape(2, column_shape(3, 16 - above, 15));
        probe(0).set_hit(0);
        const GuestAddr p = probe_at(19.5f, 34.5f, 0x0201);
        const f32 push = fx.call(fn::probe_push_up, obj.addr(), 0, p);
        if (above == 6) {
            EXPECT_EQ(bits(push), bits(3.0f - (30.0f - 28.0f)));
            EXPECT_EQ(probe(0).tile(), 0x0201u);
            EXPECT_EQ(probe(0).hit(), 0u);
        } else {
            EXPECT_EQ(bits(push), bits(-8.0f - frac(34.5f)));
            EXPECT_EQ(probe(0).tile(), 0x0202u);
            EXPECT_EQ(probe(0).hit(), 1u);
        }
    }
}

TEST_F(PushOutTest, TheUpSlopedPushOfADeepRunIntoAFlaggedTileGoesOnePixelUp) {
    set_cell(1, 2, 0x0201);
    set_shape(1, column_shape(3, 0, 15));
    set_cell(1, 1, 0x0302);
    set_shape(2, column_shape(3, 10, 15));
    const GuestAddr p = probe_at(19.5f, 34.75f, 0x0201);
    const f32 push = fx.call(fn::probe_push_up_sloped, obj.addr(), 0, p);
    EXPECT_EQ(bits(push), bits(-1.0f - frac(34.75f)));
    EXPECT_EQ(probe(0).hit(), 1u);
    EXPECT_EQ(probe(0).tile(), 0x0201u);
}

// Above the object's stored position, a run ending in a tile with only flag
// 0x0200 follows that tile's slope on the side it leans to; at or below it,
// the starting tile's flags decide.
TEST_F(PushOutTest, TheUpSlopedPushFollowsTheSlopeAboveTheObjectAndTheFlagsBelow) {
    g.write_u32(engine::kTileHandlerTable, fn::tile_angle_from_table.vram);  // group 0, kind 0
    g.write_f32(engine::kTileAngleTable + 4 * 2, 30.0f);
    g.write_f32(engine::kTileAngleTable + 4 * 5, -30.0f);
    set_shape(1, column_shape(3, 0, 15));
    set_shape(2, column_shape(3, 14, 15));
    set_shape(5, column_shape(3, 14, 15));
    set_cell(1, 2, 0x0201);
    struct Case {
        u16 start, upper;
        f32 px, py;  // the position handed in; the object is stored at (12, 28)
        f32 push;
        u8 hit;
    };
    set_shape(8, column_shape(3, 9, 15));
    const f32 n = -5.0f - frac(34.5f);      // 3 pixels below, 2 above
    const f32 deep = -10.0f - frac(34.5f);  // 3 below, 7 above
    const f32 up30 = -4.0f * (host_sin(30.0f) / host_cos(30.0f));
    const f32 down30 = 4.0f * (host_sin(-30.0f) / host_cos(-30.0f));
    const Case cases[] = {
        {0x0201, 0x0202, 16.0f, 20.0f, up30 > n ? up30 : n, 0},     // 30 degrees, dx > 0
        {0x0201, 0x0202, 8.0f, 20.0f, 0.0f, 0},                     // 30 degrees, dx < 0
        {0x0201, 0x0205, 8.0f, 20.0f, down30 > n ? down30 : n, 0},  // -30 degrees, dx < 0
        {0x0201, 0x0202, 16.0f, 30.0f, n, 1},                       // below: 0x0200 in the start
        {0x0201, 0x0208, 16.0f, 30.0f, deep, 1},                    // even deeper than 8
        {0x0401, 0x0202, 16.0f, 30.0f, n, 1},                       // only 0x0400: a new tile
        {0x0401, 0x0208, 16.0f, 30.0f, 0.0f, 0},                    // only 0x0400, deeper than 8
        {0x0501, 0x0208, 16.0f, 30.0f, deep, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.start << " " << c.upper << std::dec << " " << c.px << ","
                                          << c.py);
        set_cell(1, 2, c.start);
        set_cell(1, 1, c.upper);
        probe(0).set_hit(0);
        const GuestAddr p = probe_at(19.5f, 34.5f, c.start, c.px, c.py);
        EXPECT_EQ(bits(fx.call(fn::probe_push_up_sloped, obj.addr(), 0, p)), bits(c.push));
        EXPECT_EQ(probe(0).hit(), c.hit);
    }
}

TEST_F(PushOutTest, TheSidewaysPushOutsRefuseDeepPushesAndThePlainOnesStillNoteTheWall) {
    set_cell(1, 1, 0x0101);
    set_shape(1, solid_shape());
    set_cell(2, 1, 0x0006);  // column 0 free: the run ends at the tile edge
    set_cell(0, 1, 0x0006);
    const GuestAddr right = probe_at(20.5f, 20.0f, 0x0101);  // 12 pixels to the right edge
    EXPECT_EQ(bits(fx.call(fn::probe_push_right, obj.addr(), 0, right)), bits(7.0f - (16.0f - 12.0f)));
    EXPECT_EQ(probe(0).hit(), 1u);
    probe(0).set_hit(0);
    EXPECT_EQ(bits(fx.call(fn::probe_push_right_flagged, obj.addr(), 0, right)), bits(5.0f - (16.0f - 12.0f)));
    EXPECT_EQ(probe(0).hit(), 0u);
    // 5 pixels to the left edge: accepted.
    const GuestAddr left = probe_at(20.5f, 20.0f, 0x0101, 10.0f);
    EXPECT_EQ(bits(fx.call(fn::probe_push_left_flagged, obj.addr(), 0, left)), bits(-5.0f - frac(20.5f)));
    EXPECT_EQ(probe(0).hit(), 1u);
    probe(0).set_hit(0);
    EXPECT_EQ(bits(fx.call(fn::probe_push_left, obj.addr(), 0, left)), bits(-5.0f - frac(20.5f)));
    EXPECT_EQ(probe(0).hit(), 1u);
}

TEST_F(PushOutTest, AFreePixelOrAFailedStartConditionWritesNothing) {
    set_shape(1, solid_shape());
    set_shape(3, solid_shape());
    set_shape(4, solid_shape());
    set_cell(1, 1, 0x0106);  // shape 6 is free everywhere
    struct Case {
        const char* name;
        u32 vram;
        u16 tile;
    };
    const Case cases[] = {
        {"down free", fn::probe_push_down.vram, 0x0106},
        {"down without 0x0100", fn::probe_push_down.vram, 0x0201},
        {"up free", fn::probe_push_up.vram, 0x0206},
        {"up sloped free", fn::probe_push_up_sloped.vram, 0x0206},
        {"right flagged free", fn::probe_push_right_flagged.vram, 0x0106},
        {"right flagged without 0x0100", fn::probe_push_right_flagged.vram, 0x0201},
        {"right flagged number 4", fn::probe_push_right_flagged.vram, 0x0104},
        {"left flagged free", fn::probe_push_left_flagged.vram, 0x0106},
        {"left flagged number 3", fn::probe_push_left_flagged.vram, 0x0103},
        {"right free", fn::probe_push_right.vram, 0x0106},
        {"left free", fn::probe_push_left.vram, 0x0106},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GuestAddr p = probe_at(20.5f, 20.5f, c.tile);
        probe(0).set_push_x(1.5f);
        probe(0).set_push_y(-2.5f);
        probe(0).set_surface(0, 9.0f);
        probe(0).set_hit_before(1);
        const std::vector<u8> before = fx.bytes(kProbes, engine::ProbeEntry::kSize);
        EXPECT_EQ(bits(fx.call_vram<f32(GuestAddr, s32, GuestAddr)>(c.vram, obj.addr(), 0, p)), bits(0.0f));
        EXPECT_EQ(fx.bytes(kProbes, engine::ProbeEntry::kSize), before);
    }
}

// A stuck side probe: hit as soon as its pixel is solid; within the band of
// steps it is in the wall, else the tile one step back decides.
TEST_F(PushOutTest, TheWallTestsLookAtTheTileOneStepBackOutsideTheirBand) {
    set_shape(1, solid_shape());
    set_shape(3, solid_shape());
    set_shape(4, solid_shape());
    set_shape(7, column_shape(0, 0, 15));  // only column 0
    struct Case {
        bool left;
        u16 tile;
        f32 d;
        u16 back;  // the tile at x' - d
        f32 result;
        u8 hit;
    };
    const Case cases[] = {
        {false, 0x0001, 0.0f, 0x0101, 0.0f, 0},  // no flag 0x0100
        {false, 0x0104, 0.0f, 0x0101, 0.0f, 0},  // number 4 on the right
        {true, 0x0103, 0.0f, 0x0101, 0.0f, 0},   // number 3 on the left
        {false, 0x0106, 0.0f, 0x0101, 0.0f, 0},  // a free pixel
        {false, 0x0101, 3.0f, 0x0000, 1.0f, 1},  // the band's ends
        {false, 0x0101, -1.0f, 0x0000, 1.0f, 1}, {true, 0x0104, 1.0f, 0x0000, -1.0f, 1},
        {true, 0x0101, -3.0f, 0x0000, -1.0f, 1}, {false, 0x0101, 16.0f, 0x0101, 1.0f, 1},  // one tile back
        {true, 0x0101, 16.0f, 0x0101, -1.0f, 1}, {false, 0x0101, 16.0f, 0x0000, 0.0f, 1},
        {false, 0x0101, 16.0f, 0x4101, 0.0f, 1}, {false, 0x0101, 16.0f, 0x3901, 0.0f, 1},
        {false, 0x0101, 16.0f, 0x0201, 0.0f, 1}, {false, 0x0101, 16.0f, 0x0104, 0.0f, 1},
        {true, 0x0101, 16.0f, 0x0104, -1.0f, 1}, {true, 0x0101, 16.0f, 0x0103, 0.0f, 1},
        {false, 0x0101, 16.0f, 0x0107, 0.0f, 1},  // that pixel free
        {false, 0x0101, 20.5f, 0x0107, 1.0f, 1},  // column 0 of the tile back
        {false, 0x0101, 40.0f, 0x0101, 0.0f, 1},  // off the map
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.left ? "left " : "right ") << std::hex << c.tile << " " << c.back << std::dec
                                          << " d " << c.d);
        plant_grid(3, 3);
        set_cell(1, 1, c.tile);
        set_cell(0, 1, c.back);
        probe(0).set_hit(0);
        const GuestAddr p = probe_at(20.5f, 20.5f, c.tile);
        const f32 r = c.left ? fx.call(fn::probe_wall_test_left, obj.addr(), 0, c.d, p)
                             : fx.call(fn::probe_wall_test_right, obj.addr(), 0, c.d, p);
        EXPECT_EQ(bits(r), bits(c.result));
        EXPECT_EQ(probe(0).hit(), c.hit);
        EXPECT_EQ(probe(0).tile(), c.tile);
    }
}

TEST_F(PushOutTest, AMirroredObjectProbesOnTheOtherSide) {
    constexpr GuestAddr kRender = 0x80361000, kFrames = 0x80361100;
    obj.set_render_kind(0);
    obj.set_render(kRender);
    g.view<objects::RenderRecord>(kRender).set_frames(kFrames);
    g.write_u32(kFrames, 0x21);  // mirrored
    obj.set_frame_index(0);
    set_cell(0, 2, 0x0101);
    set_shape(1, column_shape(3, 5, 9));
    set_probe(0, 12.5f, 7.25f, 0x0101);  // mirrored: x' = 16 - 12.5
    const f32 push = fx.call(fn::probe_push_down, obj.addr(), 0, position(16.0f, 30.0f));
    EXPECT_EQ(push, 4.75f);
}

}  // namespace
