// Scaled backgrounds drawn slice by slice with texture rectangles.
#include <gtest/gtest.h>

#include <vector>

#include "display_list.h"
#include "game/gfx/functions.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::gfx;
using namespace game::gfx::testing;

constexpr GuestAddr kBlock = 0x80330000;
constexpr GuestAddr kPtr = 0x80330100, kRemain = 0x80330104;
constexpr u32 kPattern = 0xA5A5A5A5;

// Texture memory: 512 words a load (256 for colour-indexed images); per 64-bit
// word 512, 256, 128 and 64 units of 1/32 texel for the four texel sizes.
struct BgScaledTest : DrawingTest {
    BgBlockScaled bg = g.view<BgBlockScaled>(kBlock);
    BgScaledTest() {
        for (u32 f = 0; f < 5; ++f) g.write_u16(kBgTmemWords + 2 * f, f == 2 ? 256 : 512);
        for (u32 s = 0; s < 4; ++s) {
            g.write_u16(kBgXWordUnits + 2 * s, static_cast<u16>(512 >> s));
            g.write_u16(kBgXSubMask + 2 * s, static_cast<u16>((512 >> s) - 1));
        }
        fx.call(fn::bg_set_scissor, 0, 0, 320, 240, 0u);
        for (u32 i = 0; i < 0x4000; i += 4) g.write_u32(kList + i, kPattern);
        // A 16-bit 320 x 240 image filling the screen at scale 1.0.
        set(320, 240, 0, 2, 1024, 1024);
    }
    void set(u32 w, u32 h, u8 format, u8 size, u16 sx, u16 sy) {
        bg.set_image(0x80400000);
        bg.set_image_width(static_cast<u16>(w << 2));
        bg.set_image_height(static_cast<u16>(h << 2));
        bg.set_frame_width(static_cast<u16>(320 << 2));
        bg.set_frame_height(static_cast<u16>(240 << 2));
        bg.set_format(format);
        bg.set_size(size);
        bg.set_scale_x_step(sx);
        bg.set_scale_y_step(sy);
    }
    std::vector<Command> draw() {
        g.write_u32(kCursor, kList);
        fx.call(fn::bg_draw_scaled, kCursor, kBlock);
        return commands_between(g, kList, cursor());
    }
};

TEST_F(BgScaledTest, TheScissorIsKeptInQuarterPixels) {
    fx.call(fn::bg_set_scissor, 0, 0, 320, 240, 1u);
    EXPECT_EQ(std::make_tuple(g.get(var::bg_scissor_x0), g.get(var::bg_scissor_y0), g.get(var::bg_scissor_x1),
                              g.get(var::bg_scissor_y1), g.get(var::bg_bilinear)),
              std::make_tuple(u16{0}, u16{0}, u16{1280}, u16{960}, u8{1}));
    fx.call(fn::bg_set_scissor, 1, 2, 3, 4, 0x100u);
    EXPECT_EQ(g.get(var::bg_bilinear), 0) << "only the low byte counts";
}

TEST_F(BgScaledTest, AFrameOutsideTheScissorAppendsNothing) {
    fx.plant_bytes(var::bg_load_state.addr, std::vector<u8>(BgLoadState::kSize, 0x5A));
    bg.set_frame_x(static_cast<s16>(400 << 2));
    EXPECT_TRUE(draw().empty());
    EXPECT_EQ(fx.bytes(var::bg_load_state.addr, BgLoadState::kSize), std::vector<u8>(BgLoadState::kSize, 0x5A));
}

TEST_F(BgScaledTest, SlicesOfAScreenImageAndTheSyncsSecondWords) {
    const std::vector<Command> l = draw();
    // 320 texels of 16 bits: 80 words a row and one more, 6 rows a slice; at
    // scale 1.0 each slice covers 6 screen rows (S = 6 << 10) of the frame
    // cut to the image's scaled width, 1276 in 10.2.
    const u32 settile = 0xF5100000 | 81 << 9;
    ASSERT_GE(l.size(), 10u);
    EXPECT_EQ(
        std::vector<Command>(l.begin(), l.begin() + 3),
        (std::vector<Command>{{settile, 0x07000000}, {(settile & 0xFF00FFFF) | 0x10 << 16, 0x0007C1F0}, {0xF2000000, 0}}));
    // The first slice: its rows before the image's end, then its rectangle.
    EXPECT_EQ(std::vector<Command>(l.begin() + 3, l.begin() + 10),
              (std::vector<Command>{{0xFD100000 + 320 - 1, 0x80400000},
                                    {0xE6000000, kPattern},
                                    {0xF4000000, 0x07000000 | 80 << 16 | ((6 << 2) - 1)},
                                    {0xE7000000, kPattern},
                                    {0xE4000000 | 1276 << 12 | 6 << 2, 0},
                                    {0xB4000000, 0},
                                    {0xB3000000, 0x04000400}}));
    EXPECT_EQ(l.size(), 3 + 40 * 7u) << "40 slices of 6 rows";
}

TEST_F(BgScaledTest, AStartPastTheRowsEndMovesOneRowDown) {
    bg.set_image_x(static_cast<u16>(320 << 5));
    const std::vector<Command> l = draw();
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(l[3], (Command{0xFD100000 + 320 - 1, 0x80400000 + 640})) << "row 1";
}

// With the image's y origin off the frame's first row, the row the first
// slice starts from can come out one before the image or one past its last
// row; either is taken back into the image, so the slice is one plain load.
TEST_F(BgScaledTest, TheFirstRowWrapsIntoTheImageBothWays) {
    const struct {
        const char* what;
        u16 image_y;
        s32 origin;
        u16 sy;
        u32 first_row;
    } cases[] = {
        {"a row before the first", 0, 16, 1024, 239},
        {"a row past the last", 7670, 320, 700, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set(320, 240, 0, 2, 1024, c.sy);
        bg.set_image_y(c.image_y);
        bg.set_image_y_start(c.origin);
        const std::vector<Command> l = draw();
        // The first slice: one plain load of its rows, from the wrapped row.
        std::vector<u8> opcodes;
        for (std::size_t i = 3; i < l.size() && (l[i].w0 >> 24) != 0xE4; ++i)
            opcodes.push_back(static_cast<u8>(l[i].w0 >> 24));
        EXPECT_EQ(opcodes, (std::vector<u8>{0xFD, 0xE6, 0xF4, 0xE7}));
        ASSERT_GE(l.size(), 4u);
        EXPECT_EQ(l[3], (Command{0xFD100000 + 320 - 1, 0x80400000u + c.first_row * 640}));
    }
}

TEST_F(BgScaledTest, ASliceCrossingTheLastRowOnAnOddCount) {
    const BgLoadState st = g.get(var::bg_load_state);
    st.set_settimg_word(0xFD10013F);
    st.set_settile_word(0xF5100000 | 10 << 9);
    st.set_line_words(10);
    st.set_row_bytes(640);
    st.set_x_bytes(0);
    st.set_image_top(0x80400000);
    st.set_image_rows(20);
    st.set_split_flag(0);
    g.write_u32(kPtr, 0x80400000 + 17 * 640);
    g.write_u16(kRemain, 3);
    fx.call(fn::bg_load_slice, kCursor, kPtr, kRemain, 6, s16{0});
    // The three rows past the end come from the image's first rows, loaded
    // from one row early into texture rows 2 to 5; the three before the end
    // then overwrite texture row 2.
    EXPECT_TRUE(commands_are(g, kList, cursor(),
                             {{0xE8000000, kPattern},
                              {0xF5100000 | 10 << 9 | 20, 0x07000000},
                              {0xFD10013F, 0x803FFD80},
                              {0xE6000000, kPattern},
                              {0xF4000000, 0x07000000 | 9 << 16 | ((4 << 2) - 1)},
                              {0xE8000000, kPattern},
                              {0xF5100000 | 10 << 9, 0x07000000},
                              {0xFD10013F, 0x80400000 + 17 * 640},
                              {0xE6000000, kPattern},
                              {0xF4000000, 0x07000000 | 9 << 16 | ((3 << 2) - 1)}}));
    EXPECT_EQ(std::make_pair(g.read_u32(kPtr), g.read_s16(kRemain)), std::make_pair(0x80400000u + 3 * 640, s16{17}));
}

TEST_F(BgScaledTest, RecordsThatWouldNeverEndAppendNothing) {
    struct Case {
        u32 w, h;
        u8 format;
        u16 sx, sy;
    };
    const Case cases[] = {
        {320, 240, 0, 0, 1024},     {320, 240, 0, 1024, 0},  {320, 240, 0, 1024, 0xFFFF}, {320, 240, 0, 0xFFFF, 1024},
        {0, 240, 0, 1024, 1024},    {320, 0, 0, 1024, 1024}, {2048, 240, 0, 1024, 1024},  // 65536 units: past the s16 range
        {1023, 240, 2, 4096, 1024},  // 257 words a row: no row fits a slice
    };
    for (const Case& c : cases) {
        set(c.w, c.h, c.format, 2, c.sx, c.sy);
        EXPECT_TRUE(draw().empty()) << c.w << " x " << c.h << " at " << c.sx << ", " << c.sy;
    }
}

// Over images, formats, scales, positions and scissors: the rectangles cover
// the frame's rows inside the scissor once each, in order, and every load
// stays inside the texture memory of its format.
TEST_F(BgScaledTest, RectanglesCoverTheClippedFrameAndLoadsFitTextureMemory) {
    struct Case {
        u32 w, h;
        u8 format, size;
        u16 sx, sy;
        u16 ix, iy;
        u16 flip;
        u32 scissor[4];
        u32 bilinear;
    };
    const Case cases[] = {
        {320, 240, 0, 2, 1024, 1024, 0, 0, 0, {0, 0, 320, 240}, 0},
        {320, 240, 0, 2, 1024, 1024, 37 << 5, 11 << 5, 0, {0, 0, 320, 240}, 1},
        {64, 48, 2, 1, 512, 512, 10 << 5, 40 << 5, 0, {0, 0, 320, 240}, 0},
        {100, 30, 0, 2, 1536, 768, 90 << 5, 29 << 5, 1, {16, 8, 300, 200}, 1},
        {200, 120, 4, 0, 2048, 2048, 0, 100 << 5, 0, {0, 20, 320, 230}, 0},
        {320, 240, 0, 3, 1000, 1100, 300 << 5, 230 << 5, 0, {40, 30, 280, 210}, 1},
    };
    for (const Case& c : cases) {
        set(c.w, c.h, c.format, c.size, c.sx, c.sy);
        bg.set_image_x(c.ix);
        bg.set_image_y(c.iy);
        bg.set_flip(c.flip);
        fx.call(fn::bg_set_scissor, s32(c.scissor[0]), s32(c.scissor[1]), s32(c.scissor[2]), s32(c.scissor[3]), c.bilinear);
        const std::vector<Command> l = draw();
        const u32 tmem_words = c.format == 2 ? 256 : 512;
        const u32 W = g.get(var::bg_load_state).line_words();
        // The frame's rows inside the scissor and the image's scaled height.
        const u32 hmax = ((((c.h << 2) << 10) / c.sy) - 1) & ~3u;
        const u32 frame_rows = std::min(240u << 2, hmax) >> 2;
        const u32 first = c.scissor[1], last = std::min(c.scissor[3], frame_rows);
        u32 expected_row = first;
        u32 tmem = 0;
        for (const Command& k : l) {
            const u32 op = k.w0 >> 24;
            if (op == 0xF5 && (k.w1 >> 24) == 7) tmem = k.w0 & 0x1FF;
            if (op == 0xF4) {
                const u32 rows = ((k.w1 & 0xFFF) + 1) >> 2;
                const u32 words = ((k.w1 >> 16) & 0xFF) + 1;
                EXPECT_LE(tmem + (rows - 1) * W + words, tmem_words) << c.w << " x " << c.h;
            }
            if (op == 0xE4) {
                EXPECT_EQ((k.w1 & 0xFFF) >> 2, expected_row) << c.w << " x " << c.h;
                expected_row = (k.w0 & 0xFFF) >> 2;
            }
        }
        EXPECT_EQ(expected_row, last) << c.w << " x " << c.h << ": every row to the scissor's bottom";
    }
}

}  // namespace
