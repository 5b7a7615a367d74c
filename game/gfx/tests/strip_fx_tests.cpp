// Strip effects: the ripple of a source rectangle and of whole image rows.
#include <gtest/gtest.h>

#include <vector>

#include "display_list.h"
#include "game/gfx/functions.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::gfx;
using namespace game::gfx::testing;

constexpr GuestAddr kRecord = 0x80330000;
constexpr GuestAddr kDesc = 0x80340000;

const std::vector<Command> kRectState = {
    {0xE7000000, 0}, {0xFCFFFFFF, 0xFFFCFC7E}, {0xBA000018, 0x00000C00}, {0xB9000003, 0x0F0A4000}, {0xB900031D, 0x0F0A4000}};
const std::vector<Command> kRowsState = {
    {0xE7000000, 0}, {0xBA000018, 0x00000CF0}, {0xB9000003, 0x0F0A4000}, {0xB900031D, 0x0F0A4000}, {0xFCFFFFFF, 0xFFFCFC7E}};
const Command kSync = {0xE7000000, 0};

// The sine stands in as the identity, so a row's shift is the amplitude times
// its phase; every phase it is asked for is noted.
struct StripFxTest : DrawingTest {
    game::testing::Fake<f32(f32)>& sine = fx.fake(fn::sin_float).will([](Guest&, f32 phase) { return phase; });

    StripFxTest() {
        g.set(var::frame_desc, kDesc);
        g.view<FrameDesc>(kDesc).set_width(320);
        g.view<FrameDesc>(kDesc).set_height(240);
        g.set(kStripFxStep, 0.25f);
        fx.call(fn::strip_fx_init, kRecord);
        fx.call(fn::strip_fx_set_word10, kRecord);
    }
    StripFx fx_record() const { return g.view<StripFx>(kRecord); }
    std::vector<Command> list() const { return commands_between(g, kList, cursor()); }
    std::vector<f32> phases() const {
        std::vector<f32> out;
        for (const auto& [p] : sine.calls()) out.push_back(p);
        return out;
    }
};

TEST_F(StripFxTest, InitialisationAndSetters) {
    const StripFx r = fx_record();
    EXPECT_EQ(std::make_tuple(r.phase(), r.step(), r.amplitude(), r.first_row(), r.image(), r.format(), r.size(), r.width(),
                              r.height()),
              std::make_tuple(0.0f, 0.25f, 6.0f, 0, 0x0F000000u, 0, 2, 320, 240));
    fx.call(fn::strip_fx_set_vec, kRecord, 1.5f, -0.5f, 3.0f);
    fx.call(fn::strip_fx_set_source, kRecord, 4, 5, 60, 70);
    EXPECT_EQ(std::make_tuple(r.phase(), r.step(), r.amplitude(), r.x0(), r.y0(), r.x1(), r.y1()),
              std::make_tuple(1.5f, -0.5f, 3.0f, 4, 5, 60, 70));
    fx.call(fn::strip_fx_noop, kRecord);
    EXPECT_EQ(r.phase(), 1.5f);
}

TEST_F(StripFxTest, ARectangleLoadsBandsOfRowsAndShiftsRowsRight) {
    fx.call(fn::strip_fx_set_vec, kRecord, 0.0f, 1.0f, 1.5f);
    fx.call(fn::strip_fx_set_source, kRecord, 0, 10, 319, 12);
    fx.call(fn::strip_fx_draw, kRecord, kCursor);
    // 640 row bytes: 6 rows a load, 80 words a row; rows 10 to 15 loaded.
    const std::vector<Command> band = {{0xFD10013F, 0x0F000000}, {0xF510A000, 0x07080200}, {0xE6000000, 0},
                                       {0xF4000028, 0x074FC03C}, {0xE7000000, 0},          {0xF510A000, 0x00080200},
                                       {0xF2000028, 0x004FC03C}};
    // Phases 0, 1, 2: shifts 0 (not drawn), 1 and 3 texels.
    const std::vector<Command> rows = {{0xE4500030, 0x0000002C},          {0xB4000000, 32u << 16 | 11 * 32},
                                       {0xB3000000, 0x04000400},          {0xE4500034, 0x00000030},
                                       {0xB4000000, 96u << 16 | 12 * 32}, {0xB3000000, 0x04000400}};
    EXPECT_TRUE(commands_are(g, kList, cursor(), kRectState + band + rows + std::vector<Command>{kSync}));
    EXPECT_EQ(phases(), (std::vector<f32>{0.0f, 1.0f, 2.0f}));
    EXPECT_EQ(fx_record().phase(), 0.0f) << "the record's phase stays";
}

TEST_F(StripFxTest, ScreenHighRectanglesAndDegenerateOnes) {
    struct Case {
        s32 x0, y0, x1, y1;
        f32 amplitude;
        u32 loads, sines, commands;
    };
    const Case cases[] = {
        {0, 0, 319, 239, 0.0f, 40, 240, 5 + 40 * 7 + 1},  // 40 bands, nothing shifted
        {0, 7, 319, 7, 0.0f, 1, 1, 5 + 7 + 1},            // one band of one row
        {0, 8, 319, 7, 3.0f, 0, 0, 6},                    // no rows
        {10, 0, 9, 20, 3.0f, 0, 0, 6},                    // x1 left of x0
        {0, 0, 2100, 20, 3.0f, 0, 0, 6},                  // rows wider than texture memory
    };
    for (const Case& c : cases) {
        g.write_u32(kCursor, kList);
        const std::size_t sines_before = sine.call_count();
        fx.call(fn::strip_fx_set_vec, kRecord, 0.0f, 0.5f, c.amplitude);
        fx.call(fn::strip_fx_set_source, kRecord, c.x0, c.y0, c.x1, c.y1);
        fx.call(fn::strip_fx_draw, kRecord, kCursor);
        const std::vector<Command> l = list();
        u32 loads = 0;
        for (const Command& k : l) loads += (k.w0 >> 24) == 0xF4 ? 1 : 0;
        EXPECT_EQ(loads, c.loads) << c.x1 << " " << c.y1;
        EXPECT_EQ(sine.call_count() - sines_before, c.sines) << c.x1 << " " << c.y1;
        ASSERT_EQ(l.size(), c.commands) << c.x1 << " " << c.y1;
        EXPECT_EQ(l.back(), kSync);
    }
}

TEST_F(StripFxTest, WholeRowsLoadByBlockAndShiftLeftInThirtySeconds) {
    const StripFx r = fx_record();
    r.set_image(0x80400000);
    r.set_first_row(2);
    r.set_height(7);
    fx.call(fn::strip_fx_set_vec, kRecord, 0.0f, 0.125f, 1.0f);
    fx.call(fn::strip_fx_draw_rows, kRecord, kCursor);
    // 320 texels a row: 6 rows a band, 1919 texels less one, dxt 26.
    const std::vector<Command> l = list();
    const std::vector<Command> first_band = {
        {0xFD100000, 0x80400000 + 2 * 640}, {0xF5100000, 0x07080200}, {0xE6000000, 0},
        {0xF3000000, 0x0777F01A},           {0xE7000000, 0},          {0xF510A000, 0x00080200},
        {0xF2000000, 0x004FC014},           {0xF2000008, 0x004FC01C}};
    ASSERT_GE(l.size(), 13u);
    EXPECT_EQ(std::vector<Command>(l.begin(), l.begin() + 13), kRowsState + first_band);
    // Row 3 at phase 0.125: 4/32 of a texel to the left.
    EXPECT_EQ(
        std::vector<Command>(l.begin() + 13, l.begin() + 16),
        (std::vector<Command>{{0xE450000C + 4, 0x0000000C}, {0xB4000000, 0xFFFC0000u | 3 * 32}, {0xB3000000, 0x04000400}}));
    // The second band: one row (8), from the seventh row of the image on.
    const std::vector<Command> second_band = {
        {0xFD100000, 0x80400000 + 8 * 640}, {0xF5100000, 0x07080200}, {0xE6000000, 0},
        {0xF3000000, 0x0713F01A},           {0xE7000000, 0},          {0xF510A000, 0x00080200},
        {0xF2000000, 0x004FC000},           {0xF2000020, 0x004FC034}};
    const std::size_t at = 13 + 5 * 3;  // rows 3 to 7 shifted
    ASSERT_EQ(l.size(), at + 8 + 3 + 1);
    EXPECT_EQ(std::vector<Command>(l.begin() + static_cast<long>(at), l.begin() + static_cast<long>(at) + 8), second_band);
    EXPECT_EQ(sine.call_count(), 7u);
    EXPECT_EQ(r.phase(), 0.0f);
}

TEST_F(StripFxTest, WholeRowsThatFitNoBandDrawNothing) {
    for (s32 width : {0, 2049, -4}) {
        g.write_u32(kCursor, kList);
        fx_record().set_width(width);
        fx.call(fn::strip_fx_draw_rows, kRecord, kCursor);
        EXPECT_EQ(list(), kRowsState + std::vector<Command>{kSync}) << width;
    }
    fx_record().set_width(320);
    fx_record().set_height(0);
    g.write_u32(kCursor, kList);
    fx.call(fn::strip_fx_draw_rows, kRecord, kCursor);
    EXPECT_EQ(list(), kRowsState + std::vector<Command>{kSync});
    EXPECT_EQ(sine.call_count(), 0u);
}

}  // namespace
