// Sprite backgrounds drawn as object-microcode backgrounds, and textured quads.
#include <gtest/gtest.h>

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

constexpr GuestAddr kRecord = 0x80240000;

struct SpritesTest : DrawingTest {
    BitmapRecord r = g.view<BitmapRecord>(kRecord);

    SpritesTest() {
        r.set_image(kImage);
        r.set_palette(kPalette);
        r.set_format(0);
        r.set_size(2);
        r.set_width(320);
        r.set_height(240);
        r.set_scroll_x(5);
        r.set_scroll_x_fraction(3);
        r.set_scroll_y(2);
        r.set_scroll_y_fraction(0);
        r.set_frame_width(320);
        r.set_frame_height(240);
        r.set_screen_x(-3);
        r.set_screen_y(4);
    }
};

TEST_F(SpritesTest, ACopyDrawWritesItsBackgroundBehindABranch) {
    for (s32 mode : {0, 1}) {
        g.write_u32(kCursor, kList);
        r.set_draw_mode(mode);
        r.set_lookup_bits(0x0C00);
        fx.call(fn::sprite_draw_call, kRecord, kCursor);
        ASSERT_EQ(cursor(), kList + 0x60) << mode;
        EXPECT_EQ(g.read_u32(kList), 0x06010000u);
        EXPECT_EQ(g.read_u32(kList + 4), kList + 0x30);
        const BgBlock b = g.view<BgBlock>(kList + 8);
        EXPECT_EQ(b.image_x(), 0x00A3);  // 5 texels and 3/32
        EXPECT_EQ(b.image_width(), 1280);
        EXPECT_EQ(static_cast<u16>(b.frame_x()), 0xFFF4);  // -3 pixels
        EXPECT_EQ(b.frame_width(), 1280);
        EXPECT_EQ(b.image_y(), 64);
        EXPECT_EQ(b.image_height(), 960);
        EXPECT_EQ(b.frame_y(), 16);
        EXPECT_EQ(b.frame_height(), 960);
        EXPECT_EQ(b.image(), kImage);
        EXPECT_EQ(b.load_method(), 0x0033);
        EXPECT_EQ(b.size(), 2);
        EXPECT_EQ(b.palette(), 0);
        EXPECT_EQ(b.flip(), 0);
        EXPECT_EQ(b.tmem_width(), 80);  // from bg_tmem_init: 320 16-bit texels are 80 TMEM words
        EXPECT_TRUE(commands_are(g, kList + 0x30, cursor(),
                                 {{0xE7000000, 0},
                                  {0xBA000018, 0x00200C00},
                                  {0xB9000003, 1},
                                  {0xB900031D, 1},
                                  {0x02000000, kList + 8},
                                  {0xE7000000, 0}}))
            << mode;
    }
}

TEST_F(SpritesTest, ACopyDrawOfAColourIndexedImageLoadsItsPaletteEveryTime) {
    r.set_format(2);
    r.set_size(1);
    g.set(var::tmem_palette, kPalette);
    for (int round = 0; round < 2; ++round) {
        const GuestAddr start = cursor();
        fx.call(fn::sprite_bg_build, kRecord, kCursor);
        ASSERT_EQ(cursor(), start + 0x90);
        EXPECT_TRUE(commands_are(g, start + 0x50, start + 0x80,
                                 {{0xFD100000, kPalette},
                                  {0xE8000000, 0},
                                  {0xF5000100, 0x07000000},
                                  {0xE6000000, 0},
                                  {0xF0000000, 0x073FC000},
                                  {0xE7000000, 0}}));
    }
}

TEST_F(SpritesTest, AScaledDrawSetsItsModeAndSteps) {
    r.set_draw_mode(2);
    r.set_scale_x(2.0f);
    r.set_scale_y(0.5f);
    r.set_lookup_bits(0x8000);  // no TLUT override after the mode list
    fx.call(fn::sprite_bg_build, kRecord, kCursor);
    const BgBlockScaled b = g.view<BgBlockScaled>(kList + 8);
    EXPECT_EQ(b.frame_width(), 2560);
    EXPECT_EQ(b.frame_height(), 480);
    EXPECT_EQ(b.scale_x_step(), 512);
    EXPECT_EQ(b.scale_y_step(), 2048);
    EXPECT_EQ(b.image_y_start(), 64);
    EXPECT_TRUE(commands_are(g, kList + 0x30, cursor(),
                             {{0xE7000000, 0},
                              {0xFA000000, 0xFFFFFFFF},
                              {0xFB000000, 0x01010101},
                              {0x06000000, 0x800A8638 + 11 * 128},
                              {0xB1000000, 0x0000000C},
                              {0x01000000, kList + 8},
                              {0xE7000000, 0}}));

    // With a list number: its colours and list, a palette through the cache,
    // and the display list called before the draw.
    g.write_u32(kCursor, kList);
    r.set_mode_list(5);
    r.set_prim_color(0x11223344);
    r.set_env_color(0x55667788);
    r.set_lookup_bits(0x0000);
    r.set_format(2);
    r.set_size(0);  // 4-bit: 16 colours
    r.set_pre_list(0x80123400);
    r.set_scale_x(-1.0f);
    r.set_scale_y(0.0f);
    fx.call(fn::sprite_bg_build, kRecord, kCursor);
    EXPECT_EQ(b.scale_x_step(), 0xFFFF);
    EXPECT_EQ(b.scale_y_step(), 0xFFFF);
    EXPECT_TRUE(commands_are(g, kList + 0x30, cursor(),
                             {{0xE7000000, 0},
                              {0xFA000000, 0x11223344},
                              {0xFB000000, 0x55667788},
                              {0x06000000, 0x800A8638 + 5 * 128},
                              {0xBA000E02, 0},
                              {0xFD100000, kPalette},
                              {0xE8000000, 0},
                              {0xF5000100, 0x07000000},
                              {0xE6000000, 0},
                              {0xF0000000, 0x0703C000},
                              {0xE7000000, 0},
                              {0x06000000, 0x80123400},
                              {0xB1000000, 0x0000000C},
                              {0x01000000, kList + 8},
                              {0xE7000000, 0}}));
    // The same palette again is not loaded.
    g.write_u32(kCursor, kList);
    fx.call(fn::sprite_bg_build, kRecord, kCursor);
    EXPECT_EQ(cursor(), kList + 0x30 + 8 * 9);
}

// --- textured quads ----------------------------------------------------------------------

struct QuadTest : SpritesTest {
    const GuestAddr buffer = kGfxBuffers;
    const GuestAddr top = kGfxBuffers + GfxBuffer::kSize;
    QuadTest() {
        g.set(var::buffer_in_use, buffer);
        g.view<GfxBuffer>(buffer).set_data_top(top);
        g.write_u32(kCursor, buffer + kListOffset);
    }
    std::vector<s16> vertices(GuestAddr block) {
        std::vector<s16> out;
        for (u32 i = 0; i < 4; ++i) {
            const Vertex v = g.view<Vertex>(block, i);
            out.insert(out.end(), {v.x(), v.y(), v.z(), v.s(), v.t()});
        }
        return out;
    }
};

TEST_F(QuadTest, QuadsTakeTheirVerticesFromTheTopOfTheBuffer) {
    g.view<Vertex>(top - 64).set_flag(0x1234);
    fx.call(fn::tex_quad_draw, kCursor, 10, 20, 30, 40);
    fx.call(fn::tex_quad_draw_offset, kCursor, -5, 0, 8, 4, 2, 3);
    const GuestAddr list = buffer + kListOffset;
    EXPECT_TRUE(
        commands_are(g, list, cursor(),
                     {{0x0400103F, top - 64}, {0xB1000204, 0x00000406}, {0x0400103F, top - 128}, {0xB1000204, 0x00000406}}));
    EXPECT_EQ(g.view<GfxBuffer>(buffer).data_top(), top - 128);
    EXPECT_EQ(vertices(top - 64),
              (std::vector<s16>{10, 20, 0, 0, 0, 40, 20, 0, 1920, 0, 40, 60, 0, 1920, 2560, 10, 60, 0, 0, 2560}));
    EXPECT_EQ(vertices(top - 128),
              (std::vector<s16>{-5, 0, 0, 128, 192, 3, 0, 0, 640, 192, 3, 4, 0, 640, 448, -5, 4, 0, 128, 448}));
    EXPECT_EQ(g.view<Vertex>(top - 64).flag(), 0x1234);  // flag and colours keep what was there
}

TEST_F(QuadTest, AFullBufferDrawsNoQuad) {
    // The list has grown to within 64 bytes of the data area.
    g.write_u32(kCursor, top - 64 - 8);
    fx.call(fn::tex_quad_draw, kCursor, 10, 20, 30, 40);
    EXPECT_EQ(cursor(), top - 64 - 8);
    EXPECT_EQ(g.view<GfxBuffer>(buffer).data_top(), top);
    g.write_u32(kCursor, top - 64 - 16);  // exactly enough
    fx.call(fn::tex_quad_draw, kCursor, 10, 20, 30, 40);
    EXPECT_EQ(cursor(), top - 64);
    EXPECT_EQ(g.view<GfxBuffer>(buffer).data_top(), top - 64);
}

}  // namespace
