// Scaled texture drawing: clipped rectangles, placement, the single load and
// the two band loops, checked on the commands they append.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "display_list.h"
#include "game/gfx/buffers.h"
#include "game/gfx/functions.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::gfx;
using game::gfx::testing::Command;
using game::gfx::testing::commands_are;
using game::gfx::testing::commands_between;
using namespace game::gfx::testing;

constexpr GuestAddr kDesc = 0x80250000;

using LoadArgs = std::tuple<GuestAddr, GuestAddr, u32, u32, s32, s32>;

struct ScaledTest : DrawingTest {
    ScaledTest() {
        g.set(var::frame_desc, kDesc);
        set_scissor(0, 0, 320, 240);
    }
    void set_scissor(u16 l, u16 t, u16 r, u16 b) {
        const FrameDesc desc = g.view<FrameDesc>(kDesc);
        desc.set_scissor(0, l);
        desc.set_scissor(1, t);
        desc.set_scissor(2, r);
        desc.set_scissor(3, b);
    }
};

// --- clipped rectangles --------------------------------------------------------------

TEST_F(ScaledTest, ClippedRectanglesAreTrimmedToTheScissorWithTheirTextureCoordinates) {
    set_scissor(10, 20, 100, 200);  // L 40, T 80, R 400, B 800
    // x0 two pixels left of the scissor moves s by two texels; x1 and y1 past it are cut.
    fx.call(fn::texrect_clipped, kCursor, 32, 80, 420, 900, 1u, 0x20, 0x40, 1024, 1024);
    EXPECT_TRUE(commands_are(
        g, kList, cursor(),
        {{0xE4000000 | 400 << 12 | 800, 0x01000000 | 40 << 12 | 80}, {0xB4000000, 0x00600040}, {0xB3000000, 0x04000400}}));
    // The copy form writes the step times four; trimming the top uses dtdy as given.
    g.write_u32(kCursor, kList);
    fx.call(fn::texrect_clipped_copy, kCursor, 40, 72, 60, 90, 0u, 0, 0, 1024, 512);
    EXPECT_TRUE(
        commands_are(g, kList, cursor(),
                     {{0xE4000000 | 60 << 12 | 90, 40 << 12 | 80}, {0xB4000000, 0x00000020}, {0xB3000000, 0x10000200}}));
}

TEST_F(ScaledTest, ClippedRectanglesOutsideTheScissorAppendNothing) {
    set_scissor(10, 20, 100, 200);
    const struct {
        s32 x0, y0, x1, y1;
        bool drawn;
    } cases[] = {
        {0, 100, 40, 120, true},                                 // x1 = L still touches
        {0, 100, 39, 120, false},                                // x1 = L - 1
        {399, 100, 500, 120, true},                              // x0 = R - 1
        {400, 100, 500, 120, false},                             // x0 = R
        {50, 0, 60, 80, true},                                   // y1 = T
        {50, 0, 60, 79, false},      {50, 800, 60, 900, false},  // y0 = B
    };
    for (const auto& c : cases) {
        g.write_u32(kCursor, kList);
        fx.call(fn::texrect_clipped, kCursor, c.x0, c.y0, c.x1, c.y1, 0u, 0, 0, 1024, 1024);
        EXPECT_EQ(cursor(), c.drawn ? kList + 24 : kList) << c.x0 << " " << c.y0 << " " << c.x1 << " " << c.y1;
    }
}

// --- the single load ------------------------------------------------------------------

TEST_F(ScaledTest, ARectangleLeftOfTheScreenStartsItsTextureFurtherIn) {
    // An 8 x 8 16-bit image from x -2.0: x0 is written as 0 and s moves two texels.
    fx.call(fn::texture_draw_rect, kCursor, kImage, 0u, 2u, 8, 8, -2.0f, 10.0f, 5.0f, 17.0f, 0u);
    EXPECT_TRUE(commands_are(g, kList, cursor(),
                             {{0xFD100000, kImage},
                              {0xF5100000, 0x07000000},
                              {0xE6000000, 0},
                              {0xF3000000, 0x0703F400},
                              {0xF5100400, 0x00080200},
                              {0xF2000000, 0x0001C01C},
                              {0xE4014044, 0x00000028},
                              {0xB4000000, 0x00400000},
                              {0xB3000000, 0x04000400}}));
    // Drawn again, the cached image costs only the rectangle; mirrored in both
    // directions the steps are negated and start at the last texel.
    const GuestAddr second = cursor();
    fx.call(fn::texture_draw_rect, kCursor, kImage, 0u, 2u, 8, 8, 0.0f, 0.0f, 14.0f, 14.0f, 3u);
    EXPECT_TRUE(commands_are(g, second, cursor(), {{0xE4038038, 0}, {0xB4000000, 0x00E000E0}, {0xB3000000, 0xFE00FE00}}));
}

TEST_F(ScaledTest, PlacementPicksOneLoadUpToTheBudgetAndBandsBeyond) {
    auto& rect = fx.fake(fn::texture_draw_rect);
    auto& bands = fx.fake(fn::texture_draw_scaled_bands);
    // Colour-indexed 8-bit, 32 wide: 32 row bytes, 64 rows fill the 2048-byte budget.
    fx.call(fn::texture_draw_scaled, kCursor, kImage, 2u, 1u, 32, 64, 100.0f, 100.0f, 2.0f, 1.0f);
    ASSERT_EQ(rect.call_count(), 1u);
    EXPECT_EQ(rect.calls()[0], std::make_tuple(kCursor, kImage, 2u, 1u, 32, 64, 69.0f, 68.5f, 131.0f, 131.5f, 0u));
    fx.call(fn::texture_draw_scaled, kCursor, kImage, 2u, 1u, 32, 65, 100.0f, 100.0f, -2.0f, 1.0f);
    ASSERT_EQ(bands.call_count(), 1u);
    EXPECT_EQ(bands.calls()[0], std::make_tuple(kCursor, kImage, 2u, 1u, 32, 65, 100.0f, 100.0f, -2.0f, 1.0f, 32, 2048));
    // Other formats have 4096 bytes: 16-bit 32 wide loads 64 rows at once.
    fx.call(fn::texture_draw_scaled, kCursor, kImage, 0u, 2u, 32, 64, 100.0f, 100.0f, 1.0f, 1.0f);
    EXPECT_EQ(rect.call_count(), 2u);
    EXPECT_EQ(bands.call_count(), 1u);
}

TEST_F(ScaledTest, NegativeScalesMirrorAndImagesOffTheScissorAreDropped) {
    auto& rect = fx.fake(fn::texture_draw_rect);
    const struct {
        f32 sx, sy;
        u32 flip;
    } flips[] = {{1, 1, 0}, {-1, 1, 1}, {1, -1, 2}, {-1, -1, 3}};
    for (const auto& f : flips) {
        fx.call(fn::texture_draw_scaled, kCursor, kImage, 0u, 2u, 8, 8, 50.0f, 50.0f, f.sx, f.sy);
        ASSERT_FALSE(rect.calls().empty());
        EXPECT_EQ(std::get<10>(rect.calls().back()), f.flip) << f.sx << " " << f.sy;
    }
    const std::size_t drawn = rect.call_count();
    // Half of an 11-texel image at scale 1 is 5 pixels: 325 is still touching, 326 not.
    for (f32 cx : {-6.0f, 326.0f}) fx.call(fn::texture_draw_scaled, kCursor, kImage, 0u, 2u, 11, 11, cx, 50.0f, 1.0f, 1.0f);
    for (f32 cy : {-6.0f, 246.0f}) fx.call(fn::texture_draw_scaled, kCursor, kImage, 0u, 2u, 11, 11, 50.0f, cy, 1.0f, 1.0f);
    EXPECT_EQ(rect.call_count(), drawn);
    fx.call(fn::texture_draw_scaled, kCursor, kImage, 0u, 2u, 11, 11, 325.0f, 245.0f, 1.0f, 1.0f);
    EXPECT_EQ(rect.call_count(), drawn + 1);
}

TEST_F(ScaledTest, SubImagesDrawTheirWindowOfTheStride) {
    auto& rect = fx.fake(fn::texture_draw_rect);
    auto& sub_bands = fx.fake(fn::texture_draw_scaled_sub_bands);
    // Fits: a packed image of the drawn size.
    fx.call(fn::texture_draw_scaled_sub, kCursor, kImage, 0u, 2u, 640, 3, 5, 20, 3, 100.0f, 100.0f, 1.0f, 1.0f);
    ASSERT_EQ(rect.call_count(), 1u);
    EXPECT_EQ(std::get<4>(rect.calls()[0]), 20);
    EXPECT_EQ(std::get<5>(rect.calls()[0]), 3);
    // The row bytes of the 640-texel stride (1280) decide: four rows pass the budget.
    fx.call(fn::texture_draw_scaled_sub, kCursor, kImage, 0u, 2u, 640, 3, 5, 20, 4, 100.0f, 100.0f, 1.0f, 1.0f);
    ASSERT_EQ(sub_bands.call_count(), 1u);
    EXPECT_EQ(sub_bands.calls()[0],
              std::make_tuple(kCursor, kImage, 0u, 2u, 640, 3, 5, 20, 4, 100.0f, 100.0f, 1.0f, 1.0f, 1280, 4096));
}

TEST_F(ScaledTest, SubImageBandsLoadTheStrideAndStartAtTheOffsetTexel) {
    auto& load = fx.fake(fn::gfx_load_texture_block);
    const struct {
        f32 sx;
        u32 s0;
    } cases[] = {{1.0f, 3 * 32 + 5 + 16}, {-1.0f, (3 + 20 - 1) * 32 + 5 + 16}};
    for (const auto& c : cases) {
        g.write_u32(kCursor, kList);
        // 16-bit, stride 64 (128 row bytes), 20 x 40 drawn, budget 4096: bands of 32 rows.
        fx.call(fn::texture_draw_scaled_sub_bands, kCursor, kImage, 0u, 2u, 64, 3, 5, 20, 40, 100.0f, 100.0f, c.sx, 1.0f,
                128, 4096);
        const std::vector<Command> list = commands_between(g, kList, cursor());
        ASSERT_EQ(list.size(), 10u) << c.sx;                            // two bands
        EXPECT_EQ(list[0], (Command{0xF5102000, 0x00080200}));          // the stride's line: 16 words
        EXPECT_EQ(list[1], (Command{0xF2000000, 80u << 12 | 31 * 4}));  // lrs = drawn width x 4
        EXPECT_EQ(list[3].w1 >> 16, c.s0) << c.sx;
        EXPECT_EQ(list[4].w1 >> 16, static_cast<u32>(c.sx > 0 ? 1024 : -1024) & 0xFFFF);
        EXPECT_EQ(list[6].w0, 0xF2000000u | 31 * 4);  // the second band starts at the first's last row
    }
    ASSERT_EQ(load.call_count(), 4u);
    EXPECT_EQ(load.calls()[0], (LoadArgs{kCursor, kImage, 0, 2, 64, 32}));
    EXPECT_EQ(load.calls()[1], (LoadArgs{kCursor, kImage + 31 * 128, 0, 2, 64, 9}));
}

// --- the band loops -------------------------------------------------------------------

struct BandRun {
    std::vector<std::pair<s32, s32>> loads;   // first image row, rows
    std::vector<std::pair<s32, s32>> screen;  // y0, y1 in 10.2
    bool operator==(const BandRun&) const = default;
};

struct Image {
    u32 format, size;
    s32 width, row_bytes, budget;
};

struct BandLoopTest : ScaledTest {
    game::testing::Fake<void(GuestAddr, GuestAddr, u32, u32, s32, s32)>& load = fx.fake(fn::gfx_load_texture_block);

    BandRun run(bool sub, const Image& im, s32 height, f32 cy, f32 sy) {
        const std::size_t loads_before = load.call_count();
        g.write_u32(kCursor, kList);
        if (sub)
            fx.call(fn::texture_draw_scaled_sub_bands, kCursor, kImage, im.format, im.size, im.width, 0, 0, im.width, height,
                    160.0f, cy, 1.0f, sy, im.row_bytes, im.budget);
        else
            fx.call(fn::texture_draw_scaled_bands, kCursor, kImage, im.format, im.size, im.width, height, 160.0f, cy, 1.0f,
                    sy, im.row_bytes, im.budget);
        BandRun out;
        for (std::size_t i = loads_before; i < load.call_count(); ++i) {
            const GuestAddr texels = std::get<1>(load.calls()[i]);
            out.loads.emplace_back(static_cast<s32>((texels - kImage) / static_cast<u32>(im.row_bytes)),
                                   std::get<5>(load.calls()[i]));
        }
        const std::vector<Command> list = commands_between(g, kList, cursor());
        EXPECT_EQ(list.size(), 5 * out.loads.size());
        for (std::size_t i = 2; i < list.size(); i += 5)
            out.screen.emplace_back(static_cast<s32>(list[i].w1 & 0xFFF), static_cast<s32>(list[i].w0 & 0xFFF));
        return out;
    }
};

TEST_F(BandLoopTest, BandsCoverEveryRowInOrderWithinTheBudgetAndWithoutScreenGaps) {
    const Image images[] = {{2, 1, 32, 32, 2048}, {0, 2, 64, 128, 4096}, {4, 0, 100, 50, 4096}};
    const f32 scales[] = {1.0f, 2.0f, 0.5f, 0.75f, 3.3f, -1.0f, -2.0f, -0.6f, -1.7f};
    for (bool sub : {false, true})
        for (const Image& im : images)
            for (s32 height : {65, 100, 130, 257})
                for (f32 sy : scales) {
                    const f32 cy = 30.0f + static_cast<f32>(height - 1) * (sy < 0 ? -sy : sy) * 0.5f;  // top at 30
                    set_scissor(0, 0, 320, 1000);
                    const BandRun full = run(sub, im, height, cy, sy);
                    SCOPED_TRACE(::testing::Message()
                                 << (sub ? "sub " : "") << "width " << im.width << " height " << height << " scale " << sy);
                    ASSERT_FALSE(full.loads.empty());
                    // Rows: the loads tile the image, each starting at or before the end
                    // of the one before, from the top down or from the bottom up.
                    s32 covered_top = height, covered_bottom = 0;
                    for (std::size_t i = 0; i < full.loads.size(); ++i) {
                        const auto [first, rows] = full.loads[i];
                        EXPECT_GE(rows, 1);
                        EXPECT_LE(rows * im.row_bytes, im.budget);
                        EXPECT_GE(first, 0);
                        EXPECT_LE(first + rows, height);
                        if (i > 0) {
                            const auto [prev_first, prev_rows] = full.loads[i - 1];
                            if (sy > 0) {
                                EXPECT_GE(first, prev_first);
                                EXPECT_LE(first, prev_first + prev_rows);
                            } else {
                                EXPECT_LE(first + rows, prev_first + prev_rows);
                                EXPECT_GE(first + rows, prev_first);
                            }
                        }
                        covered_top = std::min(covered_top, first);
                        covered_bottom = std::max(covered_bottom, first + rows);
                    }
                    EXPECT_EQ(covered_top, 0);
                    EXPECT_EQ(covered_bottom, height);
                    EXPECT_EQ(sy > 0 ? full.loads.back().first + full.loads.back().second : full.loads.back().first,
                              sy > 0 ? height : 0);
                    // Screen: each band starts where the one before ended.
                    for (std::size_t i = 1; i < full.screen.size(); ++i)
                        EXPECT_EQ(full.screen[i].first, full.screen[i - 1].second) << "band " << i;

                    // A scissor band: only bands reaching into it are drawn, and the
                    // loop still gets to the last row.
                    const s32 mid = (full.screen.front().first + full.screen.back().second) / 8;
                    for (auto [t, b] : {std::pair{0, mid}, std::pair{mid, 1000}, std::pair{mid - 5, mid + 5}}) {
                        set_scissor(0, static_cast<u16>(t), 320, static_cast<u16>(b));
                        BandRun expected;
                        for (std::size_t i = 0; i < full.loads.size(); ++i)
                            if (full.screen[i].second >= t * 4 && full.screen[i].first <= b * 4) {
                                expected.loads.push_back(full.loads[i]);
                                expected.screen.push_back(full.screen[i]);
                            }
                        EXPECT_EQ(run(sub, im, height, cy, sy), expected) << "scissor " << t << " to " << b;
                    }
                }
}

TEST_F(BandLoopTest, BandsThatCannotAdvanceOrAZeroScaleDrawNothing) {
    const struct {
        const char* what;
        s32 row_bytes, budget;
        f32 sy;
    } cases[] = {
        {"scale y 0", 128, 4096, 0.0f},
        {"a row longer than half the budget", 1500, 2048, 1.0f},
        {"a row longer than the budget", 5000, 4096, -1.0f},
        {"scale y above 1024", 128, 4096, 2000.0f},
    };
    for (const auto& c : cases) {
        for (bool sub : {false, true}) {
            BandRun r = run(sub, Image{0, 2, 64, c.row_bytes, c.budget}, 100, 120.0f, c.sy);
            EXPECT_TRUE(r.loads.empty()) << c.what;
            EXPECT_EQ(cursor(), kList) << c.what;
        }
    }
}

TEST_F(BandLoopTest, TheWorkedBandBoundary) {
    // Colour-indexed 8-bit, 32 wide, 65 rows at scale 1: bands of 64 rows, the
    // second starting at the first one's last row.
    const BandRun r = run(false, Image{2, 1, 32, 32, 2048}, 65, 62.0f, 1.0f);
    EXPECT_EQ(r.loads, (std::vector<std::pair<s32, s32>>{{0, 64}, {63, 2}}));
    EXPECT_EQ(r.screen, (std::vector<std::pair<s32, s32>>{{120, 372}, {372, 376}}));
}

}  // namespace
