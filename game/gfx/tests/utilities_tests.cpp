// The drawing utilities: fill rectangles, screen borders, the z-image copy,
// the blend-colour list call, degree sine and cosine and the trivial routines.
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
const std::vector<Command> kFillMode = {{0xE7000000, 0}, {0xBA000018, 0x00300000}, {0xB9000003, 0}, {0xB900031D, 0}};

Command fill(u32 ulx, u32 uly, u32 lrx, u32 lry) { return {0xF6000000u | lrx << 14 | lry << 2, ulx << 14 | uly << 2}; }

struct UtilitiesTest : DrawingTest {
    UtilitiesTest() {
        g.set(var::frame_desc, kDesc);
        g.view<FrameDesc>(kDesc).set_width(320);
        g.view<FrameDesc>(kDesc).set_height(240);
    }
};

TEST_F(UtilitiesTest, FillRectanglesClampTheirUpperLeftAndSkipNegativeLowerRights) {
    const struct {
        s32 ulx, uly, lrx, lry;
        bool drawn;
        u32 ul_x, ul_y;
    } cases[] = {
        {10, 20, 100, 50, true, 10, 20}, {-5, 20, 100, 50, true, 0, 20}, {10, -7, 100, 50, true, 10, 0},
        {10, 20, -1, 50, false, 0, 0},   {10, 20, 100, -1, false, 0, 0}, {0, 0, 0, 0, true, 0, 0},
    };
    for (const auto& c : cases) {
        g.write_u32(kCursor, kList);
        fx.call(fn::gfx_fill_rect, kCursor, c.ulx, c.uly, c.lrx, c.lry, 0xABCD1234u);
        if (!c.drawn) {
            EXPECT_EQ(cursor(), kList) << c.lrx << " " << c.lry;
            continue;
        }
        EXPECT_TRUE(commands_are(
            g, kList, cursor(),
            kFillMode + std::vector<Command>{{0xF7000000, 0x12341234},
                                             fill(c.ul_x, c.ul_y, static_cast<u32>(c.lrx), static_cast<u32>(c.lry)),
                                             {0xE7000000, 0}}))
            << c.ulx << " " << c.uly;
    }
}

TEST_F(UtilitiesTest, TheBlendColourIsSetAroundTheGameList) {
    constexpr GuestAddr kColour = 0x80350000;
    g.write_u32(kColour, 0x11223344);
    fx.call(fn::gfx_blend_and_call_list, kColour, kCursor);
    EXPECT_TRUE(commands_are(g, kList, cursor(),
                             {{0xF9000000, 0x11223344},
                              {0xEE000000, 0xFFFFFFFF},
                              {0xF9000000, 0x11223344},
                              {0xEE000000, 0xFFFFFFFF},
                              {0x06000000, 0x800A8530},
                              {0xF9000000, 3}}));
}

struct BordersTest : UtilitiesTest {
    // Preset 0: bands 8/12/16/20, outline at 4/6/5/7; preset 3: no bands.
    BordersTest() {
        const s32 preset0[8] = {4, 6, 5, 7, 8, 12, 16, 20};
        for (u32 i = 0; i < 8; ++i) g.write_u32(kBorderPresets + 4 * i, static_cast<u32>(preset0[i]));
        const s32 preset3[8] = {0, 1, 0, 1, 0, 0, 0, 0};
        for (u32 i = 0; i < 8; ++i) g.write_u32(kBorderPresets + 3 * 32 + 4 * i, static_cast<u32>(preset3[i]));
    }
    std::vector<Command> borders(s32 preset, s32 mode) {
        g.write_u32(kCursor, kList);
        fx.call(fn::gfx_draw_screen_borders, kCursor, preset, mode);
        return commands_between(g, kList, cursor());
    }
};

TEST_F(BordersTest, BandsOutlineAndInnerScissorOfAPreset) {
    const std::vector<Command> expected =
        kFillMode + std::vector<Command>{{0xE7000000, 0},          {0x06000000, 0x0D000198},
                                         {0xF7000000, 0x00010001}, fill(0, 0, 319, 15),  // top
                                         fill(0, 16, 7, 219),                            // left
                                         fill(308, 16, 319, 219),                        // right
                                         fill(0, 220, 319, 239),                         // bottom
                                         {0xE7000000, 0},          {0xF7000000, 0xFFFFFFFF},
                                         fill(4, 5, 314, 5),       fill(4, 5, 4, 233),
                                         fill(314, 5, 314, 233),   fill(4, 233, 314, 233),
                                         {0xE7000000, 0},          {0xED000000 | 32 << 12 | 64, 1232 << 12 | 880}};
    EXPECT_EQ(borders(0, 1), expected);
    EXPECT_EQ(borders(10, 1), expected) << "preset 10 is out of range";
    EXPECT_EQ(borders(-1, 1), expected) << "preset -1 is out of range";
}

TEST_F(BordersTest, PresetsWithoutBandsDrawOnlyTheOutline) {
    const std::vector<Command> expected =
        kFillMode + std::vector<Command>{{0xE7000000, 0},    {0x06000000, 0x0D000198},      {0xF7000000, 0x00010001},
                                         {0xE7000000, 0},    {0xF7000000, 0xFFFFFFFF},      fill(0, 0, 319, 0),
                                         fill(0, 0, 0, 239), fill(319, 0, 319, 239),        fill(0, 239, 319, 239),
                                         {0xE7000000, 0},    {0xED000000, 1280 << 12 | 960}};
    EXPECT_EQ(borders(3, 1), expected);
}

TEST_F(BordersTest, ModesOtherThanOneSetOnlyTheScissor) {
    for (const s32 mode : {0, 2}) {
        const std::vector<Command> expected =
            kFillMode + std::vector<Command>{{0xE7000000, 0}, {0xED000000 | 32 << 12 | 64, 1232 << 12 | 880}};
        EXPECT_EQ(borders(0, mode), expected) << mode;
    }
}

TEST_F(UtilitiesTest, TheZImageIsCopiedInFortyBandsOfSixRows) {
    constexpr GuestAddr kZ = 0x80200000;
    g.view<FrameDesc>(kDesc).set_z_image(kZ);
    g.view<FrameDesc>(kDesc).set_width(640);  // the copy is 320 x 240 whatever the frame
    fx.call(fn::gfx_copy_zimage_to_screen, 0u, kCursor);
    std::vector<Command> expected = {{0x06000000, 0x800A9600}, {0xFA000000, 0xFFFFFFFF}};
    for (u32 band = 0; band < 40; ++band) {
        const u32 r = 6 * band;
        expected = expected + std::vector<Command>{{0xFD100000, kZ + 3840 * band},
                                                   {0xF5100000, 0x07080200},
                                                   {0xE6000000, 0},
                                                   {0xF3000000, 0x0777F01A},
                                                   {0xE7000000, 0},
                                                   {0xF510A000, 0x00080200},
                                                   {0xF2000000, 0x004FC014},
                                                   {0xE4500000 | ((4 * r + 24) & 0xFFC), (4 * r) & 0xFFC},
                                                   {0xB4000000, 0},
                                                   {0xB3000000, 0x04000400}};
    }
    EXPECT_TRUE(commands_are(g, kList, cursor(), expected));
    EXPECT_EQ(expected[2 + 39 * 10 + 7], (Command{0xE45003C0, 0x000003A8})) << "the last band ends at row 240";
}

TEST_F(UtilitiesTest, DegreesReachTheBinaryAngleRoutinesAndTheirResultIsScaled) {
    g.set(kDegreesToBinarySin, 65536.0f / 360.0f);
    g.set(kBinarySinToUnit, 1.0f / 32767.0f);
    g.set(kDegreesToBinaryCos, 65536.0f / 360.0f);
    g.set(kBinaryCosToUnit, 1.0f / 16384.0f);
    auto& sin = fx.fake(fn::sin_binary).returns(s16{-32767});
    auto& cos = fx.fake(fn::cos_binary).returns(s16{8192});
    const struct {
        f32 degrees;
        u32 angle;
    } cases[] = {{90.0f, 16384}, {-90.0f, 0xC000}, {359.9f, 65517}, {720.0f, 0}, {0.4f, 72}};
    for (const auto& c : cases) {
        EXPECT_EQ(fx.call(fn::gfx_sin_deg, c.degrees), -32767.0f * (1.0f / 32767.0f)) << c.degrees;
        EXPECT_EQ(std::get<0>(sin.calls().back()), c.angle) << c.degrees;
        EXPECT_EQ(fx.call(fn::gfx_cos_deg, c.degrees), 0.5f) << c.degrees;
        EXPECT_EQ(std::get<0>(cos.calls().back()), c.angle) << c.degrees;
    }
}

TEST_F(UtilitiesTest, TheTrivialRoutines) {
    constexpr GuestAddr kWord = 0x80350000;
    EXPECT_EQ(fx.call(fn::gfx_pass_through, 0xDEADBEEFu), 0xDEADBEEFu);
    fx.call(fn::store_word, kWord, 0x12345678u);
    EXPECT_EQ(g.read_u32(kWord), 0x12345678u);
    EXPECT_EQ(fx.call(fn::load_word, kWord), 0x12345678u);
    fx.call(fn::gfx_touch_cursor, kCursor);
    EXPECT_EQ(cursor(), kList);
    const std::vector<u8> before = fx.bytes(kList, 64);
    fx.call(fn::gfx_stub_a, kList);
    fx.call(fn::gfx_stub_b, kList);
    fx.call(fn::gfx_noop);
    EXPECT_EQ(fx.bytes(kList, 64), before);
    EXPECT_EQ(cursor(), kList);
}

}  // namespace
