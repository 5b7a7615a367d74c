// Kind-8 draw records run a prepared display list with their own colours,
// render mode, segment and matrix; the screen message switch.
#include <gtest/gtest.h>

#include "display_list.h"
#include "game/gfx/functions.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::gfx;
using namespace game::gfx::testing;

constexpr GuestAddr kRecord = 0x80320000;
constexpr GuestAddr kPrepared = 0x80123500;
constexpr GuestAddr kMatrix = 0x80330000;
// The render-mode branch into the second half of list 0.
constexpr Command kModeList0Branch{0x06000000, kRenderModeLists + 64};

struct Kind8Test : DrawingTest {};

TEST_F(Kind8Test, InitialisingFillsTheRecordAndClearsTheRest) {
    fx.plant_bytes(kRecord, std::vector<u8>(Kind8Record::kSize + 4, 0xAB));
    fx.call(fn::draw_record_init_kind8, kRecord, kMatrix, kPrepared);
    std::vector<u8> expected(Kind8Record::kSize, 0);
    expected[0x00] = 8;
    for (u32 i = 0; i < 4; ++i) expected[0x04 + i] = static_cast<u8>(0x8007BEE8u >> (24 - 8 * i));
    expected[0x08] = 4;
    for (u32 i = 0; i < 4; ++i) expected[0x10 + i] = static_cast<u8>(kPrepared >> (24 - 8 * i));
    for (u32 i = 0; i < 4; ++i) expected[0x18 + i] = static_cast<u8>(kMatrix >> (24 - 8 * i));
    EXPECT_EQ(fx.bytes(kRecord, Kind8Record::kSize), expected);
    EXPECT_EQ(fx.bytes(kRecord + Kind8Record::kSize, 4), std::vector<u8>(4, 0xAB)) << "nothing past the record";
}

TEST_F(Kind8Test, AFreshRecordAppendsExactlyFiveCommands) {
    fx.call(fn::draw_record_init_kind8, kRecord, 0u, kPrepared);
    fx.call(fn::draw_record_kind8_draw, kRecord, kCursor);
    EXPECT_TRUE(commands_are(
        g, kList, cursor(), {{0xE7000000, 0}, {0xFA000000, 0}, {0xFB000000, 0}, kModeList0Branch, {0x06000000, kPrepared}}));
}

TEST_F(Kind8Test, SegmentMatrixColoursAndModeListAreAppendedWhenSet) {
    fx.call(fn::draw_record_init_kind8, kRecord, kMatrix, kPrepared);
    const Kind8Record r = g.view<Kind8Record>(kRecord);
    r.set_segmented(0x0D000100);
    r.set_mode_list(3);
    r.set_prim_color(0x11223344);
    r.set_env_color(0x55667788);
    fx.call(fn::draw_record_kind8_draw, kRecord, kCursor);
    EXPECT_TRUE(commands_are(g, kList, cursor(),
                             {{0xE7000000, 0},
                              {0xFA000000, 0x11223344},
                              {0xFB000000, 0x55667788},
                              {0x06000000, kRenderModeLists + 3 * kRenderModeListSize + 64},
                              {0xBC003406, 0x00123400},  // segment 13 resolves 0x0D000100 to the list
                              {0x01020040, kMatrix},
                              {0x06000000, kPrepared}}));
}

TEST_F(Kind8Test, TheRenderModeBranchGoesThroughTheLookup) {
    auto& mode = fx.fake(fn::gfx_call_mode_list_alt);
    fx.call(fn::draw_record_init_kind8, kRecord, 0u, kPrepared);
    g.view<Kind8Record>(kRecord).set_mode_list(5);
    fx.call(fn::draw_record_kind8_draw, kRecord, kCursor);
    EXPECT_EQ(mode.calls(), (std::vector<std::tuple<GuestAddr, u32, u32>>{{kCursor, 0x8000, 5}}));
    EXPECT_TRUE(
        commands_are(g, kList, cursor(), {{0xE7000000, 0}, {0xFA000000, 0}, {0xFB000000, 0}, {0x06000000, kPrepared}}));
}

TEST_F(Kind8Test, TheScreenMessageIsShownOnlyBetweenShowAndHide) {
    const GuestAddr message = var::screen_message.addr;
    g.write_u32(message, 0x800B0000);
    g.write_u32(message + 4, 7);
    fx.call(fn::screen_message_init, message);
    EXPECT_EQ(fx.bytes(message, 8), std::vector<u8>(8, 0));
    EXPECT_EQ(fx.call(fn::screen_message_is_shown, message), 0u);
    g.write_u32(message, 0x800B0000);  // the text stays whatever the switch does
    fx.call(fn::screen_message_show, message);
    EXPECT_EQ(fx.call(fn::screen_message_is_shown, message), 1u);
    fx.call(fn::screen_message_hide, message);
    EXPECT_EQ(fx.call(fn::screen_message_is_shown, message), 0u);
    EXPECT_EQ(g.read_u32(message), 0x800B0000u);
}

}  // namespace
