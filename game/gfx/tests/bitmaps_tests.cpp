// Bitmap records as circular drawing targets: scrolling, the target set-up,
// render and fill modes, and painting wrapped around the image.
#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

#include "display_list.h"
#include "game/gfx/functions.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::gfx;
using namespace game::gfx::testing;

constexpr GuestAddr kRecord = 0x80330000;
constexpr GuestAddr kPair = 0x80330100;
constexpr GuestAddr kTexture = 0x80400000;

struct BitmapTest : DrawingTest {
    BitmapRecord r = g.view<BitmapRecord>(kRecord);
    BitmapTest() {
        r.set_image(0x80500000);
        r.set_format(2);
        r.set_size(1);
        r.set_width(320);
        r.set_height(240);
    }
    std::pair<s32, s32> wrap(s32 x, s32 y) {
        g.write_u32(kPair, static_cast<u32>(x));
        g.write_u32(kPair + 4, static_cast<u32>(y));
        fx.call(fn::wrap_scroll_pair, kRecord, kPair, kPair + 4);
        return {g.read_s32(kPair), g.read_s32(kPair + 4)};
    }
    std::vector<Command> list() const { return commands_between(g, kList, cursor()); }
    // A texture rectangle in whole pixels, with s and t in texels.
    static std::vector<Command> rect(u32 ulx, u32 uly, u32 lrx, u32 lry, u32 s, u32 t, u32 step) {
        return {{0xE4000000 | lrx << 14 | lry << 2, ulx << 14 | uly << 2},
                {0xB4000000, s * 32 << 16 | t * 32},
                {0xB3000000, step}};
    }
};

// The game's loops, one round per wrap.
std::pair<s32, s32> wrap_by_loops(s32 x, s32 y, s32 W, s32 H) {
    while (x < 0) x += W, y -= 1;
    while (x >= W) x -= W, y += 1;
    while (y < 0) y += H;
    while (y >= H) y -= H;
    return {x, y};
}

TEST_F(BitmapTest, ScrollPositionsWrapRowByRow) {
    EXPECT_EQ(wrap(-5, -15), std::make_pair(315, 224));
    EXPECT_EQ(wrap(330, 239), std::make_pair(10, 0));
    EXPECT_EQ(wrap(320 * 1000 + 7, 3), std::make_pair(7, (3 + 1000) % 240));
    std::mt19937 random(7);
    std::uniform_int_distribution<s32> coordinate(-5000, 5000);
    for (int i = 0; i < 500; ++i) {
        const s32 W = 1 + static_cast<s32>(random() % 400), H = 1 + static_cast<s32>(random() % 300);
        r.set_width(static_cast<u16>(W));
        r.set_height(static_cast<u16>(H));
        const s32 x = coordinate(random), y = coordinate(random);
        ASSERT_EQ(wrap(x, y), wrap_by_loops(x, y, W, H)) << x << " " << y << " in " << W << " x " << H;
    }
    // A limit of 0 leaves its coordinate alone.
    r.set_width(0);
    r.set_height(240);
    EXPECT_EQ(wrap(-5, -15), std::make_pair(-5, 225));
    r.set_width(320);
    r.set_height(0);
    EXPECT_EQ(wrap(-5, -15), std::make_pair(315, -16));
}

TEST_F(BitmapTest, ScrollingByWholeTexelsFractionsAndFloats) {
    struct Case {
        s32 fraction_before, fraction_dx;
        s32 x_after, fraction_after;
    };
    const Case cases[] = {{20, 20, 11, 8}, {30, 40, 11, 38}, {5, -10, 9, 27}, {0, 0, 10, 0}};
    for (const Case& c : cases) {
        r.set_scroll_x(0);
        r.set_scroll_y(5);
        r.set_scroll_x_fraction(c.fraction_before);
        r.set_scroll_y_fraction(50);
        fx.call(fn::bitmap_scroll_by_sub, kRecord, 10, 1, c.fraction_dx, 20);
        EXPECT_EQ(std::make_tuple(r.scroll_x(), r.scroll_y(), r.scroll_x_fraction(), r.scroll_y_fraction()),
                  std::make_tuple(c.x_after, 6, c.fraction_after, 70))
            << c.fraction_before + c.fraction_dx;
    }
    auto& sub = fx.fake(fn::bitmap_scroll_by_sub);
    fx.call(fn::bitmap_scroll_by_f, kRecord, 2.75f, -0.25f);
    EXPECT_EQ(sub.calls(), (std::vector<std::tuple<GuestAddr, s32, s32, s32, s32>>{{kRecord, 2, -1, 24, 24}}));
}

TEST_F(BitmapTest, TheTargetAndItsModes) {
    g.set(kBitmapScissorLimit, 512.0f);
    fx.call(fn::gfx_target_bitmap, kRecord, kCursor);
    fx.call(fn::gfx_bitmap_render_modes, kRecord, kCursor, 0x1234u);
    fx.call(fn::gfx_call_seg13_lists, kRecord, kCursor);
    EXPECT_EQ(list(), (std::vector<Command>{{0xE7000000, 0},
                                            {0xFF48013F, 0x80500000},
                                            {0xED000000, 0x008003C0},  // min(640, 512) by 240
                                            {0xE7000000, 0},
                                            {0xBA000018, 0x00000CF0},
                                            {0xB9000003, 0x0F0A0000},
                                            {0xB900031D, 0x0F0A0000},
                                            {0xFCFFFFFF, 0xFFFCFC7E},
                                            {0xE7000000, 0},
                                            {0x06000000, 0x0D000150},
                                            {0x06000000, 0x0D000198}}));
    struct Case {
        u8 size;
        std::vector<Command> render, fill;
    };
    const Case cases[] = {
        {2,
         {{0xE7000000, 0}, {0xBA000018, 0x00200000}, {0xB9000003, 0x1234}, {0xB900031D, 0x1234}},
         {{0xE7000000, 0}, {0xF7000000, 0x23452345}, {0xBA000018, 0x00300000}, {0xB9000003, 0}, {0xB900031D, 0}}},
        {1,
         {},
         {{0xE7000000, 0},
          {0xFA000000, 0x45450000},
          {0xFCFFFFFF, 0xFFFDF6FB},
          {0xBA000018, 0x00000CF0},
          {0xB9000003, 0x0F0A0000},
          {0xB900031D, 0x0F0A0000}}},
        {3, {{0xE7000000, 0}, {0xBA000018, 0x00200000}, {0xB9000003, 0x1234}, {0xB900031D, 0x1234}}, {{0xE7000000, 0}}},
    };
    for (const Case& c : cases) {
        r.set_size(c.size);
        if (!c.render.empty()) {
            g.write_u32(kCursor, kList);
            fx.call(fn::gfx_bitmap_render_modes, kRecord, kCursor, 0x1234u);
            EXPECT_EQ(list(), c.render) << int{c.size};
        }
        g.write_u32(kCursor, kList);
        fx.call(fn::gfx_bitmap_fill_modes, kRecord, kCursor, 0x12345u);
        EXPECT_EQ(list(), c.fill) << int{c.size};
    }
}

TEST_F(BitmapTest, EightBitBlocksLoadAtMostFourKilobytes) {
    const struct {
        s32 w, h;
        u32 load;
    } cases[] = {{64, 32, 0x073FF100}, {100, 50, 0x077FF0AB}, {4, 2, 0x07003800}};
    for (const auto& c : cases) {
        g.write_u32(kCursor, kList);
        fx.call(fn::gfx_bitmap_draw_block8, kRecord, kCursor, kTexture, 10, 20, c.w, c.h);
        const std::vector<Command> l = list();
        ASSERT_EQ(l.size(), 6u);
        EXPECT_EQ(l[0], (Command{0xFD500000, kTexture}));
        EXPECT_EQ(l[2], (Command{0xF3000000, c.load})) << c.w << " x " << c.h;
        EXPECT_EQ(std::vector<Command>(l.begin() + 3, l.end()),
                  rect(10, 20, static_cast<u32>(10 + c.w), static_cast<u32>(20 + c.h), 0, 0, 0x04000400));
    }
    g.write_u32(kCursor, kList);
    fx.call(fn::gfx_bitmap_set_tiles8, kRecord, kCursor, 0u, 0u, 0u, 64, 32);
    EXPECT_EQ(list(), (std::vector<Command>{
                          {0xF5500000, 0x07000000}, {0xE7000000, 0}, {0xF5480000 | 8u << 9, 0}, {0xF2000000, 0x000FC07C}}));
}

TEST_F(BitmapTest, PaintingWrapsAroundTheTarget) {
    const std::vector<Command> load8 = {{0xFD500000, kTexture},   {0xF5500000, 0x07000000}, {0xE6000000, 0},
                                        {0xF3000000, 0x073FF100}, {0xE7000000, 0},          {0xF5480000 | 8u << 9, 0},
                                        {0xF2000000, 0x000FC07C}};
    struct Case {
        s32 x, y;
        std::vector<Command> rects;  // 8-bit target
    };
    const u32 one = 0x04000400;
    const Case cases[] = {
        {300, 230,
         rect(300, 230, 364, 262, 0, 0, one) + rect(300, 0, 364, 22, 0, 10, one) + rect(300, 239, 320, 240, 0, 9, one) +
             rect(0, 0, 44, 1, 20, 9, one)},
        {10, 20, rect(10, 20, 74, 52, 0, 0, one)},
        {300, 20, rect(300, 20, 364, 52, 0, 0, one)},
    };
    for (const Case& c : cases) {
        r.set_size(1);
        r.set_scroll_x(c.x - 7);
        r.set_scroll_y(c.y + 240);
        g.write_u32(kCursor, kList);
        fx.call(fn::gfx_draw_bitmap_tiled, kRecord, kCursor, kTexture, 7, 0, 64, 32);
        EXPECT_TRUE(commands_are(g, kList, cursor(), load8 + c.rects)) << c.x << ", " << c.y;
    }
    // A 16-bit target copies: every lower-right corner one less, four texels a step.
    r.set_size(2);
    r.set_scroll_x(300);
    r.set_scroll_y(230);
    g.write_u32(kCursor, kList);
    auto& load = fx.fake(fn::gfx_load_texture_if_changed);
    fx.call(fn::gfx_draw_bitmap_tiled, kRecord, kCursor, kTexture, 0, 0, 64, 32);
    const u32 copy = 0x10000400;
    EXPECT_TRUE(commands_are(g, kList, cursor(),
                             rect(300, 230, 363, 261, 0, 0, copy) + rect(300, 0, 363, 21, 0, 10, copy) +
                                 rect(300, 239, 319, 239, 0, 9, copy) + rect(0, 0, 43, 0, 20, 9, copy)));
    EXPECT_EQ(
        load.calls(),
        (std::vector<std::tuple<GuestAddr, GuestAddr, u32, u32, s32, s32, u32>>{{kCursor, kTexture, 2, 2, 64, 32, 0}}));
    // Fills take the same rectangles.
    g.write_u32(kCursor, kList);
    fx.call(fn::gfx_fill_bitmap_tiled, kRecord, kCursor, 0, 0, 64, 32);
    auto fill = [](u32 ulx, u32 uly, u32 lrx, u32 lry) {
        return Command{0xF6000000 | lrx << 14 | lry << 2, ulx << 14 | uly << 2};
    };
    EXPECT_EQ(list(), (std::vector<Command>{fill(300, 230, 363, 261), fill(300, 0, 363, 21), fill(300, 239, 319, 239),
                                            fill(0, 0, 43, 0)}));
}

}  // namespace
