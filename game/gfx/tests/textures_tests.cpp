// Texture, palette and render-mode commands against their encodings, with the
// game's dxt table planted as the console computes it.
#include <gtest/gtest.h>

#include "display_list.h"
#include "game/gfx/buffers.h"
#include "game/gfx/functions.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::gfx;
using game::gfx::testing::commands_are;
using namespace game::gfx::testing;

struct TexturesTest : DrawingTest {
    GuestAddr mark = kList;  // where the commands under test start

    // The commands appended since the last look.
    ::testing::AssertionResult appended(const std::vector<game::gfx::testing::Command>& expected) {
        const GuestAddr end = g.read_u32(kCursor);
        auto result = commands_are(g, mark, end, expected);
        mark = end;
        return result;
    }
};

TEST_F(TexturesTest, BlockLoadsGoThroughTile7In16BitUnits) {
    g.set(var::tmem_palette, kPalette);
    // 64 x 32 16-bit: 16 words per row, 2048 units; the dxt comes from the table.
    fx.call(fn::gfx_load_block_at, kCursor, kImage, 2u, 64, 32, 0u);
    EXPECT_TRUE(appended({{0xFD100000, kImage}, {0xF5100000, 0x07000000}, {0xE6000000, 0}, {0xF3000000, 0x077FF080}}));
    EXPECT_EQ(g.get(var::tmem_palette), kPalette);  // exactly 2048 units keep the palette

    // 8-bit, 320 wide: 40 words per row, dxt (40 + 2047) / 40 = 52; one row is 160 units.
    fx.call(fn::gfx_load_block_at, kCursor, kImage, 1u, 320, 1, 0x123u);
    EXPECT_TRUE(appended({{0xFD100000, kImage}, {0xF5100123, 0x07000000}, {0xE6000000, 0}, {0xF3000000, 0x0709F034}}));

    // 4-bit, 80 wide, 150 high: 3000 units are clamped and forget the palette.
    g.write_u16(kDxtTable + 2 * 5, 0x0ABC);
    fx.call(fn::gfx_load_block, kCursor, kImage, 0u, 80, 150);
    EXPECT_TRUE(appended({{0xFD100000, kImage}, {0xF5100000, 0x07000000}, {0xE6000000, 0}, {0xF3000000, 0x077FFABC}}));
    EXPECT_EQ(g.get(var::tmem_palette), 0u);
}

TEST_F(TexturesTest, LoadsPassThroughTheLookup) {
    auto& at = fx.fake(fn::gfx_load_block_at);
    fx.call(fn::gfx_load_texture_block, kCursor, kImage, 2u, 1u, 32, 8);
    EXPECT_EQ(at.calls(),
              (std::vector<std::tuple<GuestAddr, GuestAddr, u32, s32, s32, u32>>{{kCursor, kImage, 1, 32, 8, 0}}));
}

TEST_F(TexturesTest, RenderTilesDescribeTheLoadedImage) {
    // Colour-indexed 8-bit, 32 x 64, palette 3: 32 row bytes make 4 TMEM words per line.
    fx.call(fn::gfx_set_render_tile, kCursor, 2u, 1u, 32, 64, 3u);
    EXPECT_TRUE(appended({{0xF5480800, 0x00380200}, {0xF2000000, 0x0007C0FC}}));
    // Tile 1 as 4-bit intensity at TMEM word 0x80, same width.
    fx.call(fn::gfx_set_render_tile_pair, kCursor, 2u, 1u, 32, 64, 3u, 4u, 0u, 0x80u);
    EXPECT_TRUE(
        appended({{0xF5480800, 0x00380200}, {0xF2000000, 0x0007C0FC}, {0xF5800480, 0x01380200}, {0xF2000000, 0x0107C0FC}}));
}

TEST_F(TexturesTest, ACachedImageAppendsNothingUntilAPaletteLoadForgetsIt) {
    const std::vector<game::gfx::testing::Command> load = {
        {0xFD100000, kImage},     {0xF5100000, 0x07000000}, {0xE6000000, 0}, {0xF3000000, 0x0703F400},
        {0xF5500400, 0x00280200}, {0xF2000000, 0x0001C01C}};  // 8 x 8 colour-indexed 16-bit, palette 2
    fx.call(fn::gfx_load_texture_if_changed, kCursor, kImage, 2u, 2u, 8, 8, 2u);
    EXPECT_TRUE(appended(load));
    EXPECT_EQ(g.get(var::tmem_image), kImage);
    fx.call(fn::gfx_load_texture_if_changed, kCursor, kImage, 2u, 2u, 8, 8, 2u);
    EXPECT_TRUE(appended({}));

    fx.call(fn::load_palette_if_changed, kCursor, 2u, 1u, kPalette);
    EXPECT_TRUE(appended({{0xFD100000, kPalette},
                          {0xE8000000, 0},
                          {0xF5000100, 0x07000000},
                          {0xE6000000, 0},
                          {0xF0000000, 0x073FC000},
                          {0xE7000000, 0}}));
    EXPECT_EQ(g.get(var::tmem_palette), kPalette);
    EXPECT_EQ(g.get(var::tmem_image), 0u);
    fx.call(fn::gfx_load_texture_if_changed, kCursor, kImage, 2u, 2u, 8, 8, 2u);
    EXPECT_TRUE(appended(load));
}

TEST_F(TexturesTest, PaletteLoadsHappenOnlyForANewPaletteOfAColourIndexedImage) {
    g.set(var::tmem_image, kImage);
    fx.call(fn::load_palette_if_changed, kCursor, 0u, 1u, kPalette);  // RGBA has no palette
    EXPECT_TRUE(appended({}));
    EXPECT_EQ(g.get(var::tmem_image), kImage);
    EXPECT_EQ(g.get(var::tmem_palette), 0u);

    fx.call(fn::load_palette_if_changed, kCursor, 2u, 0u, kPalette);  // 16 colours
    EXPECT_TRUE(appended({{0xFD100000, kPalette},
                          {0xE8000000, 0},
                          {0xF5000100, 0x07000000},
                          {0xE6000000, 0},
                          {0xF0000000, 0x0703C000},
                          {0xE7000000, 0}}));
    fx.call(fn::load_palette_if_changed, kCursor, 2u, 0u, kPalette);
    EXPECT_TRUE(appended({}));

    // By colour count; a null palette or the cached one appends nothing.
    fx.call(fn::load_palette_colours_if_changed, kCursor, 0u, 16);
    fx.call(fn::load_palette_colours_if_changed, kCursor, kPalette, 16);
    EXPECT_TRUE(appended({}));
    g.set(var::tmem_image, kImage);
    fx.call(fn::load_palette_colours_if_changed, kCursor, kPalette + 0x200, 100);
    EXPECT_TRUE(appended({{0xFD100000, kPalette + 0x200},
                          {0xE8000000, 0},
                          {0xF5000100, 0x07000000},
                          {0xE6000000, 0},
                          {0xF0000000, 0x07000000 | 99u << 14},
                          {0xE7000000, 0}}));
    EXPECT_EQ(g.get(var::tmem_palette), kPalette + 0x200);
    EXPECT_EQ(g.get(var::tmem_image), 0u);
}

TEST_F(TexturesTest, ModeListsAreCalledWithTheirTlutMode) {
    const struct {
        u32 tlut;
        u32 list;
        std::vector<game::gfx::testing::Command> plain, alt;
    } cases[] = {
        {0x8000, 0, {{0x06000000, 0x800A8638}}, {{0x06000000, 0x800A8678}}},
        {0x0000, 3, {{0x06000000, 0x800A87B8}, {0xBA000E02, 0}}, {{0x06000000, 0x800A87F8}, {0xBA000E02, 0}}},
        {0xC000, 1, {{0x06000000, 0x800A86B8}, {0xBA000E02, 0xC000}}, {{0x06000000, 0x800A86F8}, {0xBA000E02, 0xC000}}},
    };
    for (const auto& c : cases) {
        fx.call(fn::gfx_call_mode_list, kCursor, c.tlut, c.list);
        EXPECT_TRUE(appended(c.plain)) << c.tlut;
        fx.call(fn::gfx_call_mode_list_alt, kCursor, c.tlut, c.list);
        EXPECT_TRUE(appended(c.alt)) << c.tlut;
    }
}

}  // namespace
