// The frame set-up: start-up and the descriptor's defaults, the buffer
// header's sub-lists, the RSP and RDP set-up, the z clear, microcode switches
// and the screen message.
#include <gtest/gtest.h>

#include <vector>

#include "display_list.h"
#include "game/gfx/functions.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::gfx;
using namespace game::gfx::testing;

constexpr GuestAddr kDesc = 0x80340000;
constexpr GuestAddr kBuffer = kGfxBuffers + GfxBuffer::kSize;  // the second one
constexpr GuestAddr kZ = 0x80380000;
constexpr GuestAddr kColorImage = 0x80390000;

struct FrameTest : DrawingTest {
    FrameTest() {
        g.set(kDefaultNear, -1.0f);
        g.set(kDefaultFar, 1.0f);
        // Microcode 0 (object sprites) wants no 3D set-up, microcode 1 does.
        for (u32 i = 0; i < 2; ++i) {
            const MicrocodeEntry e = g.view<MicrocodeEntry>(kMicrocodeTable, i);
            e.set_wants_3d_setup(static_cast<u8>(i));
            e.set_text(0x80200000 + 0x1000 * i);
            e.set_data(0x80210000 + 0x1000 * i);
        }
        fx.call(fn::gfx_init, kDesc);
        g.set(var::buffer_in_use, kBuffer);
    }
    FrameDesc desc() const { return g.view<FrameDesc>(kDesc); }
    GfxBuffer buffer() const { return g.view<GfxBuffer>(kBuffer); }
    std::vector<Command> sub_list(GuestAddr at, u32 n) { return commands_between(g, at, at + 8 * n); }
};

TEST_F(FrameTest, StartUpGivesTheDescriptorItsDefaults) {
    EXPECT_EQ(g.get(var::frame_desc), kDesc);
    EXPECT_EQ(std::make_pair(g.get(var::draw_list), g.get(var::draw_list_count)), std::make_pair(GuestAddr{0}, 0));
    const FrameDesc d = desc();
    EXPECT_EQ(fx.bytes(kDesc, 4), (std::vector<u8>{0, 0, 0, 1}));
    EXPECT_EQ(std::make_tuple(d.format(), d.texel_size(), d.width(), d.height(), d.header_half(), d.color_image(),
                              d.z_image(), d.perspective_norm()),
              std::make_tuple(u8{0}, u8{2}, u16{320}, u16{240}, u16{0}, 0u, 0u, u16{0xFFFF}));
    EXPECT_EQ(std::make_tuple(d.scissor(0), d.scissor(1), d.scissor(2), d.scissor(3)),
              std::make_tuple(u16{0}, u16{0}, u16{320}, u16{240}));
    std::vector<s16> viewport;
    for (u32 i = 0; i < 8; ++i) viewport.push_back(d.viewport(i));
    EXPECT_EQ(viewport, (std::vector<s16>{640, 480, 511, 0, 640, 480, 511, 0}));
    // The projection is the orthographic screen, 240 at the top.
    constexpr GuestAddr kOrtho = 0x80350000;
    fx.call(fn::mtx_ortho, kOrtho, 0.0f, 320.0f, 240.0f, 0.0f, -1.0f, 1.0f, 1.0f);
    EXPECT_EQ(fx.bytes(d.projection_addr(0), 64), fx.bytes(kOrtho, 64));
    EXPECT_EQ(g.get(var::frame_state), 0u);
    EXPECT_EQ(g.get(var::min_retraces), 1);
    EXPECT_EQ(fx.bytes(var::start_color_a.addr, 8), (std::vector<u8>{150, 200, 250, 255, 155, 255, 55, 255}));
    EXPECT_EQ(g.get(var::vi_mode).fb_width(), 320);
    EXPECT_EQ(g.get(var::vi_mode).special_features(), 0x42u);
    EXPECT_EQ(fx.bytes(var::screen_message.addr, 8), std::vector<u8>(8, 0));
}

TEST_F(FrameTest, StartUpClearsBothBuffers) {
    fx.plant_bytes(kGfxBuffers, std::vector<u8>(64, 0xAB));
    fx.plant_bytes(kGfxBuffers + 2 * GfxBuffer::kSize - 64, std::vector<u8>(128, 0xCD));
    fx.call(fn::gfx_init, kDesc);
    EXPECT_EQ(fx.bytes(kGfxBuffers, 64), std::vector<u8>(64, 0));
    EXPECT_EQ(fx.bytes(kGfxBuffers + 2 * GfxBuffer::kSize - 64, 64), std::vector<u8>(64, 0));
    EXPECT_EQ(fx.bytes(kGfxBuffers + 2 * GfxBuffer::kSize, 64), std::vector<u8>(64, 0xCD)) << "nothing past them";
}

TEST_F(FrameTest, TheHeaderSubListsOfTheDefaultDescriptor) {
    desc().set_color_image(kColorImage);
    fx.call(fn::gfx_fill_buffer_lists);
    const GfxBuffer b = buffer();
    EXPECT_EQ(fx.bytes(b.projection_addr(0), 64), fx.bytes(desc().projection_addr(0), 64));
    EXPECT_EQ(fx.bytes(b.viewport_addr(0), 16), fx.bytes(desc().viewport_addr(0), 16));
    EXPECT_EQ(fx.bytes(b.format_addr(), 20), fx.bytes(desc().format_addr(), 20));
    const Command sync{0xE7000000, 0}, end{0xB8000000, 0};
    EXPECT_EQ(sub_list(b.scissor_list_addr(0), 3), (std::vector<Command>{sync, {0xED000000, 0x005003C0}, end}));
    EXPECT_EQ(sub_list(b.full_scissor_list_addr(0), 3), (std::vector<Command>{sync, {0xED000000, 0x005003C0}, end}));
    EXPECT_EQ(sub_list(b.fill_inclusive_list_addr(0), 3),
              (std::vector<Command>{sync, {0xF6000000 | 319 << 14 | 239 << 2, 0}, end}));
    EXPECT_EQ(sub_list(b.fill_list_addr(0), 3), (std::vector<Command>{sync, {0xF6000000 | 320 << 14 | 240 << 2, 0}, end}));
    EXPECT_EQ(sub_list(b.z_image_list_addr(0), 3), (std::vector<Command>{sync, {0xFE000000, 0x0E000000}, end}));
    EXPECT_EQ(sub_list(b.color_image_list_addr(0), 3),
              (std::vector<Command>{sync, {0xFF000000 | 2 << 19 | 319, 0x0F000000}, end}));
    // Segments 13 to 15: the buffer, no z image, the colour image.
    const CpuSegmentTable table = g.get(var::cpu_segment_table);
    EXPECT_EQ(table.base(13), kBuffer - 0x80000000u);
    EXPECT_EQ(table.base(14), 0x80000000u);
    EXPECT_EQ(table.base(15), kColorImage - 0x80000000u);
    table.set_base(3, 0x00123000);
    fx.call(fn::gfx_fill_buffer_lists);
    std::vector<Command> segments = {sync};
    for (u32 i = 0; i < 16; ++i) {
        segments.push_back({0xBC000006u | (4 * i) << 8, table.base(i)});
        EXPECT_EQ(b.segments(i), table.base(i)) << i;
    }
    segments.push_back(end);
    EXPECT_EQ(sub_list(b.segments_list_addr(0), 18), segments);
    EXPECT_EQ(segments[4], (Command{0xBC000C06, 0x00123000}));
}

TEST_F(FrameTest, RspSetUpWithAndWithoutThe3DPart) {
    g.set(var::cursor_microcode, 0u);
    fx.call(fn::gfx_rsp_setup, kCursor);
    const std::vector<Command> head = {{0xE7000000, 0}, {0xBC003406, kBuffer}, {0x06000000, 0x0D0000C0}};
    const std::vector<Command> tail = {{0x06000000, 0x0D000180}, {0xBA000018, 0x0035C1A0}, {0xB9000003, 7}, {0xB900031D, 7}};
    EXPECT_TRUE(commands_are(g, kList, cursor(), head + tail));
    EXPECT_EQ(g.get(var::cpu_segment_table).base(13), kBuffer - 0x80000000u);

    g.write_u32(kCursor, kList);
    g.set(var::cursor_microcode, 1u);
    desc().set_perspective_norm(0x1234);
    fx.call(fn::gfx_rsp_setup, kCursor);
    EXPECT_TRUE(commands_are(g, kList, cursor(),
                             head +
                                 std::vector<Command>{{0x03800010, 0x0D0000B0},
                                                      {0x01030040, 0x0D000070},
                                                      {0xBC00000E, 0x1234},
                                                      {0x01020040, 0x800AA310},
                                                      {0xBB000001, 0x80008000},
                                                      {0xB6000000, 0x001F3205},
                                                      {0xBC000404, 2},
                                                      {0xBC000C04, 2},
                                                      {0xBC001404, 0xFFFE},
                                                      {0xBC001C04, 0xFFFE}} +
                                 tail));
}

TEST_F(FrameTest, RdpSetUpAndTheZClearFollowTheZImage) {
    g.set(var::tmem_image, 0x80200000u);
    g.set(var::tmem_palette, 0x80208000u);
    fx.call(fn::gfx_rdp_setup, kCursor);
    fx.call(fn::gfx_clear_zbuffer, kCursor);
    EXPECT_TRUE(commands_are(g, kList, cursor(), {{0x06000000, 0x0D000180}, {0xF9000000, 3}, {0x06000000, 0x0D000150}}))
        << "no z image: no z-image call and no clear";
    EXPECT_EQ(std::make_pair(g.get(var::tmem_image), g.get(var::tmem_palette)), std::make_pair(0u, 0u));

    desc().set_z_image(kZ);
    g.write_u32(kCursor, kList);
    fx.call(fn::gfx_rdp_setup, kCursor);
    fx.call(fn::gfx_clear_zbuffer, kCursor);
    EXPECT_TRUE(commands_are(g, kList, cursor(),
                             {{0x06000000, 0x0D000180},
                              {0xF9000000, 3},
                              {0x06000000, 0x0D000168},
                              {0x06000000, 0x0D000150},
                              {0xE7000000, 0},
                              {0xFF10013F, kZ},
                              {0x06000000, 0x0D000198},
                              {0xBA000018, 0x00300000},
                              {0xB9000003, 0},
                              {0xB900031D, 0},
                              {0xF7000000, 0xFFFCFFFC},
                              {0x06000000, 0x0D0001B0},
                              {0x06000000, 0x0D000180}}));
}

TEST_F(FrameTest, MicrocodeSwitchesOnlyWhenTheIndexChanges) {
    g.set(var::cursor_microcode, 1u);
    fx.call(fn::gfx_select_microcode, kCursor, 1u);
    EXPECT_EQ(cursor(), kList);
    auto& rsp = fx.fake(fn::gfx_rsp_setup);
    fx.call(fn::gfx_select_microcode, kCursor, 0u);
    EXPECT_TRUE(commands_are(g, kList, cursor(), {{0xB4000000, 0x80210000}, {0xAF0007FF, 0x80200000}}));
    EXPECT_EQ(g.get(var::cursor_microcode), 0u);
    EXPECT_EQ(rsp.calls(), (std::vector<std::tuple<GuestAddr>>{{kCursor}}));
}

TEST_F(FrameTest, TheScreenMessageIsPrintedAtItsCellInWhite) {
    fx.plant_string(kScreenMessageFormat, "%s");
    fx.plant_string(0x80360000, "OK");
    g.view<ScreenMessage>(var::screen_message.addr).set_text(0x80360000);
    auto& glyph = fx.fake(fn::dbgtext_draw_glyph);
    fx.call(fn::gfx_draw_screen_message, var::screen_message.addr, kCursor);
    ASSERT_EQ(glyph.calls().size(), 2u);
    EXPECT_EQ(std::get<1>(glyph.calls()[0]), u32{'O'});
    EXPECT_EQ(std::get<1>(glyph.calls()[1]), u32{'K'});
    // The font set-up (45 commands), then the colour.
    const std::vector<Command> list = commands_between(g, kList, cursor());
    ASSERT_EQ(list.size(), 47u);
    EXPECT_EQ(list[45], (Command{0xE7000000, 0}));
    EXPECT_EQ(list[46], (Command{0xFA000000, 0xFFFFFFFF}));
    const GuestAddr state = std::get<0>(glyph.calls()[0]);
    EXPECT_EQ(g.view<DbgTextState>(state).pen_y(), 26 * 8 * 4) << "row 26";
}

}  // namespace
