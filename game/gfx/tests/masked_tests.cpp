// Masked sprites: a colour texture drawn through a mask texture's alpha.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "display_list.h"
#include "game/gfx/functions.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::gfx;
using namespace game::gfx::testing;

constexpr GuestAddr kDesc = 0x80340000;
constexpr GuestAddr kColour = 0x80400000;
constexpr GuestAddr kMask = 0x80410000;

// The loads stand in and note their arguments; the frame's scissor is the
// whole 320 x 240 screen.
struct MaskedTest : DrawingTest {
    game::testing::Fake<void(GuestAddr, GuestAddr, u32, s32, s32, u32)>& loads = fx.fake(fn::gfx_load_block_at);
    game::testing::Fake<void(GuestAddr, u32, u32, s32, s32, u32, u32, u32, u32)>& tiles =
        fx.fake(fn::gfx_set_render_tile_pair);

    MaskedTest() {
        g.set(var::frame_desc, kDesc);
        const FrameDesc d = g.view<FrameDesc>(kDesc);
        const u16 scissor[4] = {0, 0, 320, 240};
        for (u32 i = 0; i < 4; ++i) d.set_scissor(i, scissor[i]);
    }
    std::vector<Command> draw(s32 x, s32 y, f32 sx, f32 sy) {
        g.write_u32(kCursor, kList);
        fx.call(fn::texture_draw_masked, kCursor, kColour, 0u, 2u, 32, 32, x, y, sx, sy, kMask, 3u, 1u);
        return commands_between(g, kList, cursor());
    }
};

TEST_F(MaskedTest, AnUnscaledSpriteIsCentredOnItsPosition) {
    const std::vector<Command> state = {{0xE7000000, 0},
                                        {0xFCFFFFFF, 0xFFFCF438},
                                        {0xBA000018, 0x00102C34},
                                        {0xB9000003, 0x0C1841C8},
                                        {0xB900031D, 0x0C1841C8}};
    const std::vector<Command> rect = {{0xE41D0180, 0x00154104}, {0xB4000000, 0}, {0xB3000000, 0x04000400}, {0xE7000000, 0}};
    EXPECT_EQ(draw(100, 80, 1.0f, 1.0f), state + rect);
    using Load = std::tuple<GuestAddr, GuestAddr, u32, s32, s32, u32>;
    EXPECT_EQ(loads.calls(), (std::vector<Load>{{kCursor, kColour, 2, 32, 32, 0}, {kCursor, kMask, 1, 32, 32, 256}}));
    using Tiles = std::tuple<GuestAddr, u32, u32, s32, s32, u32, u32, u32, u32>;
    EXPECT_EQ(tiles.calls(), (std::vector<Tiles>{{kCursor, 0, 2, 32, 32, 0, 3, 1, 256}}));
}

TEST_F(MaskedTest, ScaleSetsTheStepsAndTheExtent) {
    struct Case {
        f32 sx, sy;
        Command rect, s_t, steps;
    };
    const Case cases[] = {
        // 62 pixels for 32 texels at 512 a step
        {2.0f,
         2.0f,
         {0xE4000000 | 131u * 4 << 12 | 111u * 4, 69u * 4 << 12 | 49u * 4},
         {0xB4000000, 0},
         {0xB3000000, 0x02000200}},
        // negative x: s starts at -(32 + 1) x 32, the step stays positive
        {-1.0f, 1.0f, {0xE41D0180, 0x00154104}, {0xB4000000, 0xFBE00000}, {0xB3000000, 0x04000400}},
    };
    for (const Case& c : cases) {
        const std::vector<Command> l = draw(100, 80, c.sx, c.sy);
        ASSERT_EQ(l.size(), 9u) << c.sx;
        EXPECT_EQ(l[5], c.rect) << c.sx;
        EXPECT_EQ(l[6], c.s_t) << c.sx;
        EXPECT_EQ(l[7], c.steps) << c.sx;
    }
}

TEST_F(MaskedTest, TheScissorDecidesAndTheScreenEdgeCutsTheTexture) {
    g.view<FrameDesc>(kDesc).set_scissor(0, 50);
    EXPECT_EQ(draw(34, 80, 1.0f, 1.0f).size(), 9u) << "x1 = 50, the scissor's left edge";
    EXPECT_TRUE(draw(33, 80, 1.0f, 1.0f).empty()) << "x1 = 49";
    EXPECT_TRUE(draw(100, 256, 1.0f, 1.0f).empty()) << "y0 = 241, below the bottom";
    g.view<FrameDesc>(kDesc).set_scissor(0, 0);
    // At (5, 80) the sprite starts 10 pixels left of the screen: x0 is written
    // as 0 and s starts 10 texels in.
    const std::vector<Command> l = draw(5, 80, 1.0f, 1.0f);
    ASSERT_EQ(l.size(), 9u);
    EXPECT_EQ(l[5], (Command{0xE4000000 | 21u * 4 << 12 | 96u * 4, 65u * 4}));
    EXPECT_EQ(l[6], (Command{0xB4000000, 320u << 16}));
}

TEST_F(MaskedTest, FramesArePickedEachByItsOwnImage) {
    auto& masked = fx.fake(fn::texture_draw_masked);
    constexpr GuestAddr kColourImage = 0x80350000, kMaskImage = 0x80350020;
    const StripImage c = g.view<StripImage>(kColourImage);
    c.set_image(kColour);
    c.set_format(0);
    c.set_size(2);
    c.set_width(32);
    c.set_height(16);
    const StripImage m = g.view<StripImage>(kMaskImage);
    m.set_image(kMask);
    m.set_format(3);
    m.set_size(0);
    m.set_width(16);
    m.set_height(8);
    fx.call(fn::sprite_frame_draw_masked, kCursor, kColourImage, 2u, kMaskImage, 3u, 60, 70, 1.5f, -2.0f);
    using Call = std::tuple<GuestAddr, GuestAddr, u32, u32, s32, s32, s32, s32, f32, f32, GuestAddr, u32, u32>;
    // Colour frames of 1024 bytes; mask frames of 64 bytes; drawn at the colour's size.
    EXPECT_EQ(masked.calls(),
              (std::vector<Call>{{kCursor, kColour + 2 * 1024, 0, 2, 32, 16, 60, 70, 1.5f, -2.0f, kMask + 3 * 64, 3, 0}}));
}

}  // namespace
