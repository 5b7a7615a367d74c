// The debug text printer.
#include "game/gfx/dbgtext.h"

#include "game/gfx/memory.h"
#include "game/gfx/print.h"

namespace game::gfx {

namespace {

constexpr u32 kPipeSync = 0xE7000000u;
constexpr s32 kGlyph = 32;     // 8 pixels in 1/4 pixel
constexpr s32 kTabStop = 256;  // 8 characters

// Appends at the state's cursor, which holds the next command's address.
void append(const Guest& g, const DbgTextState& s, u32 w0, u32 w1) {
    const GuestAddr at = s.cursor();
    g.write_u32(at, w0);
    g.write_u32(at + 4, w1);
    s.set_cursor(at + 8);
}

u32 coord(s32 v) { return static_cast<u32>(v) & 0xFFFu; }

// A texture rectangle of one glyph cell with its upper-left corner at (x, y).
void append_cell(const Guest& g, const DbgTextState& s, s32 x, s32 y, u32 code) {
    const u32 tile = (code & 3u) * 2;
    const u32 s_coord = ((code >> 2) & 1u) * 256;
    const u32 t_coord = (code >> 3) * 256;
    append(g, s, 0xE4000000u | coord(x + kGlyph) << 12 | coord(y + kGlyph), tile << 24 | coord(x) << 12 | coord(y));
    append(g, s, 0xB4000000u, s_coord << 16 | t_coord);
    append(g, s, 0xB3000000u, 0x04000400u);  // one texel per pixel
}

}  // namespace

static void dbgtext_setup_font(Guest& g, GuestAddr state) {
    const DbgTextState s = g.view<DbgTextState>(state);
    const u32 commands[][2] = {
        {kPipeSync, 0},
        {0xBA000018u, 0x0000ECF0u},
        {0xB9000003u, 0x00504244u},
        {0xB900031Du, 0x00504244u},
        {0xFC11FE23u, 0xFFFFF3F9u},
        {0xFCFFFFFFu, 0xFFFCF279u},
        // The glyph sheet into TMEM 0.
        {0xFD500000u, kFontSheet},
        {0xF5500000u, 0x07000000u},
        {0xE6000000u, 0},
        {0xF3000000u, 0x073FF800u},
        {kPipeSync, 0},
        {0xF5400200u, 0x00000000u},
        {0xF2000000u, 0x0003C3FCu},
        // Its palettes at TMEM word 0x100.
        {0xFD100000u, kFontPalettes},
        {0xE8000000u, 0},
        {0xF5000100u, 0x07000000u},
        {0xE6000000u, 0},
        {0xF0000000u, 0x070FC000u},
        {kPipeSync, 0},
        // Tiles 2, 4 and 6 on the sheet with palettes 1, 2 and 3.
        {0xF5400200u, 0x02100000u},
        {0xF2000000u, 0x0203C3FCu},
        {0xF5400200u, 0x04200000u},
        {0xF2000000u, 0x0403C3FCu},
        {0xF5400200u, 0x06300000u},
        {0xF2000000u, 0x0603C3FCu},
    };
    for (const auto& c : commands) append(g, s, c[0], c[1]);
    append(g, s, 0xFA000000u, s.color());
    const u32 pattern[][2] = {
        // The pattern image into TMEM 0 (over the rows of codes 0x00-0x07,
        // which are never drawn) and its palette at word 0x140.
        {0xFD480000u, kFontPattern},
        {0xF5480200u, 0x0700C010u},
        {0xE6000000u, 0},
        {0xF4000000u, 0x0700201Cu},
        {kPipeSync, 0},
        {0xF5400200u, 0x0140C010u},
        {0xF2000000u, 0x0100401Cu},
        {0xFD100000u, kFontPatternPalette},
        {0xE8000000u, 0},
        {0xF5000140u, 0x07000000u},
        {0xE6000000u, 0},
        {0xF0000000u, 0x0703C000u},
        {kPipeSync, 0},
        // Tiles 3, 5 and 7 on the pattern with palette 4.
        {0xF5400200u, 0x0340C010u},
        {0xF2000000u, 0x0300401Cu},
        {0xF5400200u, 0x0540C010u},
        {0xF2000000u, 0x0500401Cu},
        {0xF5400200u, 0x0740C010u},
        {0xF2000000u, 0x0700401Cu},
    };
    for (const auto& c : pattern) append(g, s, c[0], c[1]);
}
GAME_ENTRY(8007EF00, dbgtext_setup_font)

static void dbgtext_set_color(Guest& g, GuestAddr state, u32 r, u32 gr, u32 b, u32 a) {
    const DbgTextState s = g.view<DbgTextState>(state);
    s.set_color((r & 0xFFu) << 24 | (gr & 0xFFu) << 16 | (b & 0xFFu) << 8 | (a & 0xFFu));
    append(g, s, kPipeSync, 0);
    append(g, s, 0xFA000000u, s.color());
}
GAME_ENTRY(8007F3F4, dbgtext_set_color)

static void dbgtext_set_pos(Guest& g, GuestAddr state, s32 x, s32 y) {
    const DbgTextState s = g.view<DbgTextState>(state);
    s.set_pen_x(x * 4 + s.origin_x());
    s.set_pen_y(y * 4 + s.origin_y());
}
GAME_ENTRY(8007F440, dbgtext_set_pos)

static void dbgtext_set_cell(Guest& g, GuestAddr state, s32 column, s32 row) {
    g.call(fn::dbgtext_set_pos, state, column * 8, row * 8);
}
GAME_ENTRY(8007F464, dbgtext_set_cell)

static void dbgtext_set_origin(Guest& g, GuestAddr state, s32 x, s32 y) {
    const DbgTextState s = g.view<DbgTextState>(state);
    s.set_origin_x(x * 4);
    s.set_origin_y(y * 4);
}
GAME_ENTRY(8007F48C, dbgtext_set_origin)

static void dbgtext_draw_glyph(Guest& g, GuestAddr state, u32 code) {
    const DbgTextState s = g.view<DbgTextState>(state);
    const s32 x = s.pen_x();
    const s32 y = s.pen_y();
    code &= 0xFFu;
    append(g, s, kPipeSync, 0);
    if (s.style_dirty() != 0) {
        s.set_style_dirty(0);
        if (s.style() == 0) {
            append(g, s, 0xBA000E02u, 0x0000C000u);
            append(g, s, 0xBA001402u, 0x00000000u);
            append(g, s, 0xB900031Du, 0x00504240u);
            append(g, s, 0xFC11FE23u, 0xFFFFF3F9u);
        } else {
            append(g, s, 0xBA000E02u, 0x00008000u);
            append(g, s, 0xBA001402u, 0x00100000u);
            append(g, s, 0xB900031Du, 0x0C184240u);
            append(g, s, 0xFC1115FFu, 0xFFFFFE38u);
        }
    }
    if (s.shadow() != 0) {
        append(g, s, 0xFA000000u, 0);
        append_cell(g, s, x + 4, y + 4, code);
        append(g, s, 0xFA000000u, s.color());
    }
    append_cell(g, s, x, y, code);
    s.set_pen_x(x + kGlyph);
}
GAME_ENTRY(8007F4A0, dbgtext_draw_glyph)

// A tab draws spaces up to the next stop. Off the 8-pixel grid (after a
// position or origin that is not a multiple of 8) the pen never lands on a
// stop, so the spaces end at the first that reaches or passes it; on the
// grid that is the same count.
static void dbgtext_putc(Guest& g, GuestAddr state, u32 code) {
    const DbgTextState s = g.view<DbgTextState>(state);
    const u32 c = code & 0xFFu;
    if (c >= 0x20 && c <= 0x7E) {
        g.call(fn::dbgtext_draw_glyph, state, c);
    } else if (c == 0x09) {
        const s32 from = s.pen_x() - s.origin_x();
        const s32 stop = from - ((from % kTabStop) + kTabStop) % kTabStop + kTabStop;
        do {
            g.call(fn::dbgtext_draw_glyph, state, u32{0x20});
        } while (s.pen_x() - s.origin_x() < stop);
    } else if (c == 0x0A) {
        s.set_pen_y(s.pen_y() + kGlyph);
        s.set_pen_x(s.origin_x());
    } else if (c == 0x0D) {
        s.set_pen_x(s.origin_x());
    } else if (c == 0x8A || c == 0x8B) {
        s.set_style(c == 0x8A ? 0 : 1);
        s.set_style_dirty(1);
    } else if (c == 0x8C || c == 0x8D) {
        s.set_kana(c == 0x8C ? 0 : 1);
    } else if (c >= 0xA0 && c <= 0xDF) {
        u32 glyph = c;
        if (s.kana() != 0) glyph = c <= 0xBF ? c - 0x20 : c + 0x20;
        g.call(fn::dbgtext_draw_glyph, state, glyph);
    }
}
GAME_ENTRY(8007F79C, dbgtext_putc)

static void dbgtext_write(Guest& g, GuestAddr state, GuestAddr text, s32 size, s32 count) {
    const s32 total = size * count;
    for (s32 i = 0; i < total; ++i) g.call(fn::dbgtext_putc, state, u32{g.read_u8(text + static_cast<u32>(i))});
}
GAME_ENTRY(8007F920, dbgtext_write)

static void dbgtext_puts(Guest& g, GuestAddr state, GuestAddr text) {
    for (u8 c = g.read_u8(text); c != 0; c = g.read_u8(++text)) g.call(fn::dbgtext_putc, state, u32{c});
}
GAME_ENTRY(8007F97C, dbgtext_puts)

static GuestAddr dbgtext_sink(Guest& g, GuestAddr state, GuestAddr text, s32 count) {
    g.call(fn::dbgtext_write, state, text, 1, count);
    return state;
}
GAME_ENTRY(8007F9D4, dbgtext_sink)

static void dbgtext_init(Guest& g, GuestAddr state) {
    const DbgTextState s = g.view<DbgTextState>(state);
    s.set_sink(fn::dbgtext_sink.vram);
    s.set_cursor(0);
    s.set_attached(0);
    s.set_pen_x(0);
    s.set_pen_y(0);
    s.set_color(0);
    s.set_kana(0);
    s.set_style(0);
    s.set_shadow(1);
    s.set_style_dirty(1);
    s.set_origin_x(0);
    s.set_origin_y(0);
}
GAME_ENTRY(8007FA00, dbgtext_init)

static void dbgtext_noop(Guest&, GuestAddr) {}
GAME_ENTRY(8007FA40, dbgtext_noop)

static void dbgtext_begin(Guest& g, GuestAddr state, GuestAddr list) {
    const DbgTextState s = g.view<DbgTextState>(state);
    if (s.attached() != 0) return;
    s.set_attached(1);
    s.set_cursor(list);
    g.call(fn::dbgtext_setup_font, state);
}
GAME_ENTRY(8007FA48, dbgtext_begin)

static GuestAddr dbgtext_end(Guest& g, GuestAddr state) {
    const DbgTextState s = g.view<DbgTextState>(state);
    const GuestAddr cursor = s.cursor();
    s.set_attached(0);
    s.set_cursor(0);
    return cursor;
}
GAME_ENTRY(8007FA7C, dbgtext_end)

static s32 dbgtext_vprintf(Guest& g, GuestAddr state, GuestAddr format, GuestAddr args) {
    const GuestFrame frame(g, 0x18);
    return g.call(fn::stream_vprint, state, format, args);
}
GAME_ENTRY(8007FA8C, dbgtext_vprintf)

// Variadic: a2 and a3 go to their home slots, so that the argument pointer
// walks on into the caller's stack words.
static s32 dbgtext_printf(Guest& g, GuestAddr state, GuestAddr format, u32, u32) {
    const GuestAddr args = abi::home_register_args(g.rdram, *g.ctx, 2);
    const GuestFrame frame(g, 0x18);
    return g.call(fn::dbgtext_vprintf, state, format, args);
}
GAME_ENTRY(8007FAAC, dbgtext_printf)

static void dbgtext_clear(Guest& g, GuestAddr at) { g.call(fn::zero_bytes, at, 24); }
GAME_ENTRY(8007FAE0, dbgtext_clear)

}  // namespace game::gfx
