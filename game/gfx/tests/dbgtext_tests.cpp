// The debug text printer: font set-up, glyph rectangles with their shadow,
// styles, kana, tabs and line control, and formatted text through the sink.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "display_list.h"
#include "game/gfx/functions.h"
#include "game/os_bridges.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::gfx;
using namespace game::gfx::testing;

constexpr GuestAddr kState = 0x80320000;
constexpr GuestAddr kText = 0x80330000;

const std::vector<Command> kStyle0 = {
    {0xBA000E02, 0x0000C000}, {0xBA001402, 0x00000000}, {0xB900031D, 0x00504240}, {0xFC11FE23, 0xFFFFF3F9}};
const std::vector<Command> kStyle1 = {
    {0xBA000E02, 0x00008000}, {0xBA001402, 0x00100000}, {0xB900031D, 0x0C184240}, {0xFC1115FF, 0xFFFFFE38}};

struct DbgTextTest : DrawingTest {
    DbgTextTest() {
        fx.call(fn::dbgtext_init, kState);
        fx.call(fn::dbgtext_begin, kState, kList);
        font_end = s().cursor();
    }
    DbgTextState s() const { return g.view<DbgTextState>(kState); }
    GuestAddr font_end = 0;
    // The commands since `from` (default: after the font set-up).
    std::vector<Command> since(GuestAddr from = 0) { return commands_between(g, from ? from : font_end, s().cursor()); }
    void putc(u32 c) { fx.call(fn::dbgtext_putc, kState, c); }
};

TEST_F(DbgTextTest, InitialisingAndAttachingSetsTheFontUp) {
    const std::vector<Command> expected = {
        {0xE7000000, 0},          {0xBA000018, 0x0000ECF0}, {0xB9000003, 0x00504244}, {0xB900031D, 0x00504244},
        {0xFC11FE23, 0xFFFFF3F9}, {0xFCFFFFFF, 0xFFFCF279}, {0xFD500000, 0x800A9B08}, {0xF5500000, 0x07000000},
        {0xE6000000, 0},          {0xF3000000, 0x073FF800}, {0xE7000000, 0},          {0xF5400200, 0x00000000},
        {0xF2000000, 0x0003C3FC}, {0xFD100000, 0x800A9A60}, {0xE8000000, 0},          {0xF5000100, 0x07000000},
        {0xE6000000, 0},          {0xF0000000, 0x070FC000}, {0xE7000000, 0},          {0xF5400200, 0x02100000},
        {0xF2000000, 0x0203C3FC}, {0xF5400200, 0x04200000}, {0xF2000000, 0x0403C3FC}, {0xF5400200, 0x06300000},
        {0xF2000000, 0x0603C3FC}, {0xFA000000, 0},          {0xFD480000, 0x800A9B00}, {0xF5480200, 0x0700C010},
        {0xE6000000, 0},          {0xF4000000, 0x0700201C}, {0xE7000000, 0},          {0xF5400200, 0x0140C010},
        {0xF2000000, 0x0100401C}, {0xFD100000, 0x800A9AE0}, {0xE8000000, 0},          {0xF5000140, 0x07000000},
        {0xE6000000, 0},          {0xF0000000, 0x0703C000}, {0xE7000000, 0},          {0xF5400200, 0x0340C010},
        {0xF2000000, 0x0300401C}, {0xF5400200, 0x0540C010}, {0xF2000000, 0x0500401C}, {0xF5400200, 0x0740C010},
        {0xF2000000, 0x0700401C}};
    EXPECT_TRUE(commands_are(g, kList, font_end, expected));
    const DbgTextState st = s();
    EXPECT_EQ(std::make_tuple(st.sink(), st.attached(), st.pen_x(), st.pen_y(), st.color(), st.kana(), st.style(),
                              st.shadow(), st.style_dirty(), st.origin_x(), st.origin_y()),
              std::make_tuple(0x8007F9D4u, 1, 0, 0, 0u, 0, 0, 1, 1, 0, 0));
    // A second attachment is ignored.
    fx.call(fn::dbgtext_begin, kState, 0x80390000u);
    EXPECT_EQ(s().cursor(), font_end);
}

TEST_F(DbgTextTest, AGlyphWithItsShadowAtACell) {
    fx.call(fn::dbgtext_set_cell, kState, 2, 26);
    fx.call(fn::dbgtext_set_color, kState, 255u, 0x80u, 0x1234u, 1u);
    EXPECT_EQ(s().color(), 0xFF803401u);
    const GuestAddr from = s().cursor();
    putc(0x41);
    const std::vector<Command> expected =
        std::vector<Command>{{0xE7000000, 0}} + kStyle0 +
        std::vector<Command>{{0xFA000000, 0},          {0xE4064364, 0x02044344}, {0xB4000000, 0x00000800},
                             {0xB3000000, 0x04000400}, {0xFA000000, 0xFF803401}, {0xE4060360, 0x02040340},
                             {0xB4000000, 0x00000800}, {0xB3000000, 0x04000400}};
    EXPECT_EQ(since(from), expected);
    EXPECT_EQ(s().pen_x(), 64 + 32);
    // Without the shadow, the next glyph is its own rectangle only; code 0x46
    // sits on tile 4, s 256, t 8 rows down.
    s().set_shadow(0);
    const GuestAddr next = s().cursor();
    putc(0x46);
    EXPECT_EQ(since(next),
              (std::vector<Command>{
                  {0xE7000000, 0}, {0xE4080360, 0x04060340}, {0xB4000000, 0x01000800}, {0xB3000000, 0x04000400}}));
}

TEST_F(DbgTextTest, StyleCodesReEmitTheStyleOnce) {
    putc('A');
    putc('B');
    putc(0x8B);
    putc('C');
    putc('D');
    putc(0x8A);
    putc('E');
    std::vector<Command> styles;
    for (const Command& c : since())
        if (c.w0 == 0xBA000E02 || c.w0 == 0xBA001402 || c.w0 == 0xB900031D || (c.w0 >> 24) == 0xFC) styles.push_back(c);
    EXPECT_EQ(styles, kStyle0 + kStyle1 + kStyle0);
}

TEST_F(DbgTextTest, KanaAndTheCodesThatDrawNothing) {
    auto& glyph = fx.fake(fn::dbgtext_draw_glyph);
    for (const u32 c : {0xA1u, 0xC0u, 0x8Du, 0xA1u, 0xC0u, 0xBFu, 0xDFu, 0x8Cu, 0xA1u}) putc(c);
    for (const u32 c : {0x00u, 0x08u, 0x0Bu, 0x1Fu, 0x7Fu, 0x89u, 0x9Fu, 0xE0u, 0xFFu}) putc(c);
    putc(0x141);  // the low byte counts
    std::vector<u32> drawn;
    for (const auto& [state, code] : glyph.calls()) drawn.push_back(code);
    EXPECT_EQ(drawn, (std::vector<u32>{0xA1, 0xC0, 0x81, 0xE0, 0x9F, 0xFF, 0xA1, 0x41}));
}

TEST_F(DbgTextTest, TabsNewLinesAndReturns) {
    auto spaces_for_tab = [&]() {
        const s32 before = s().pen_x();
        putc('\t');
        return (s().pen_x() - before) / 32;
    };
    EXPECT_EQ(spaces_for_tab(), 8) << "at the origin";
    putc('\r');
    for (int i = 0; i < 3; ++i) putc('x');
    EXPECT_EQ(spaces_for_tab(), 5) << "after three characters";
    EXPECT_EQ(spaces_for_tab(), 8) << "at a stop";
    // Off the grid: the spaces end at the first that passes the stop.
    fx.call(fn::dbgtext_set_pos, kState, 1, 0);
    EXPECT_EQ(spaces_for_tab(), 8);
    EXPECT_EQ(s().pen_x(), 4 + 8 * 32);
    fx.call(fn::dbgtext_set_origin, kState, 3, 5);
    fx.call(fn::dbgtext_set_pos, kState, 16, 0);  // 2 characters from the origin
    EXPECT_EQ(spaces_for_tab(), 6);
    fx.call(fn::dbgtext_set_pos, kState, 0, 0);
    s().set_pen_x(s().origin_x() - 64);  // left of the origin
    EXPECT_EQ(spaces_for_tab(), 2);

    fx.call(fn::dbgtext_set_pos, kState, 40, 50);
    putc('\n');
    EXPECT_EQ(std::make_pair(s().pen_x(), s().pen_y()), std::make_pair(12, (50 * 4 + 20) + 32));
    putc('y');
    putc('\r');
    EXPECT_EQ(std::make_pair(s().pen_x(), s().pen_y()), std::make_pair(12, (50 * 4 + 20) + 32));
}

TEST_F(DbgTextTest, WritingPutsEveryByteOfTheBlock) {
    auto& glyph = fx.fake(fn::dbgtext_draw_glyph);
    fx.plant_string(kText, "abcdef");
    fx.call(fn::dbgtext_write, kState, kText, 2, 2);
    fx.call(fn::dbgtext_write, kState, kText, 0, 5);
    fx.call(fn::dbgtext_write, kState, kText, -1, 3);
    fx.call(fn::dbgtext_puts, kState, kText + 4);
    EXPECT_EQ(fx.call(fn::dbgtext_sink, kState, kText + 1, 1), kState);
    std::string drawn;
    for (const auto& [state, code] : glyph.calls()) drawn += static_cast<char>(code);
    EXPECT_EQ(drawn, "abcdefb");
}

TEST_F(DbgTextTest, FormattedTextGoesThroughThePrinterIntoTheList) {
    fx.enter_os_bridges();
    fx.plant_string(kPrintFlagChars, "-");
    g.write_u32(kPrintFlagBits, kPrintLeft);
    fx.plant_string(kPrintLengthChars, "hlL");
    fx.plant_string(kPrintSpaces, std::string(32, ' '));
    fx.plant_bytes(kPrintDigitsLower, {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'});
    fx.plant_string(kText, "n=%d\t%s");
    fx.plant_string(kText + 0x20, "ok");
    EXPECT_EQ(fx.call(fn::dbgtext_printf, kState, kText, 42u, kText + 0x20), 7);
    // "n=42", a tab to column 8, "ok": ten glyph cells.
    EXPECT_EQ(s().pen_x(), 10 * 32);
    const GuestAddr end = s().cursor();
    EXPECT_EQ(fx.call(fn::dbgtext_end, kState), end);
    EXPECT_EQ(std::make_pair(s().attached(), s().cursor()), std::make_pair(0, 0u));
    // The last glyph drawn is 'k'.
    const std::vector<Command> tail = commands_between(g, end - 24, end);
    EXPECT_EQ(tail[1], (Command{0xB4000000, ((('k' >> 2) & 1u) * 256) << 16 | ('k' >> 3) * 256}));
}

TEST_F(DbgTextTest, ClearingZeroesTwentyFourBytes) {
    fx.plant_bytes(kText, std::vector<u8>(32, 0xAB));
    fx.call(fn::dbgtext_clear, kText);
    std::vector<u8> expected(24, 0);
    expected.resize(32, 0xAB);
    EXPECT_EQ(fx.bytes(kText, 32), expected);
    fx.call(fn::dbgtext_noop, kState);
}

}  // namespace
