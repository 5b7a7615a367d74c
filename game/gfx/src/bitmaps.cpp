// Bitmap records as circular drawing targets.
#include "game/gfx/bitmaps.h"

#include <utility>

#include "game/arith.h"
#include "game/gfx/buffers.h"
#include "game/gfx/sprites.h"
#include "game/gfx/textures.h"
#include "game/gfx/trig.h"

namespace game::gfx {

namespace {

constexpr u32 kPipeSync = 0xE7000000u;
constexpr u8 kSize8 = 1;
constexpr u8 kSize16 = 2;

u32 format_bits(u8 format) { return (u32{format} & 7u) << 21; }

// Whole pixels in 10.2 with the integer part masked to 10 bits, at the place
// of a texture or fill rectangle's coordinate.
u32 px(s32 v) { return (static_cast<u32>(v) & 0x3FFu) << 2; }

// Floor division, for the wrap in closed form.
s32 floor_div(s32 a, s32 b) { return a / b - (a % b < 0 ? 1 : 0); }

// The block load of an 8-bit image in 16-bit units, at most 4 KB.
u32 load_block8_word(s32 w, s32 h) {
    const s32 units = (w * h + 1) / 2 - 1;
    const s32 n = units < 0x7FF ? units : 0x7FF;
    const s32 p = w / 8 < 1 ? 1 : w / 8;
    return 0x07000000u | (static_cast<u32>(n) & 0xFFFu) << 12 | (static_cast<u32>((p + 2047) / p) & 0xFFFu);
}

// The rectangles that paint a w x h area at (x, y) of a W x H circular target:
// the area itself, its part wrapped past the bottom, and when it also runs
// past the right edge of the last row, the piece on that row and its
// continuation at the top left. `e` is the lower-right correction.
template <typename Rect>
void paint_wrapped(s32 x, s32 y, s32 w, s32 h, s32 W, s32 H, s32 e, Rect&& rect) {
    rect(x, y, x + w + e, y + h + e, 0, 0);
    if (y + h > H) rect(x, 0, x + w + e, y + h - H + e, 0, H - y);
    if (y + h >= H && x + w > W) {
        rect(x, H - 1, W + e, H + e, 0, H - y - 1);
        rect(0, 0, x + w - W + e, 1 + e, W - x, H - y - 1);
    }
}

}  // namespace

namespace {
// The place an offset from the scroll position comes to, wrapped as the game
// does it: through a pair on the caller's frame.
std::pair<s32, s32> wrapped_position(Guest& g, GuestAddr record, s32 x_offset, s32 y_offset) {
    const BitmapRecord r = g.view<BitmapRecord>(record);
    GuestFrame frame(g, 0x20);
    const GuestAddr at_x = frame.at(0x18);
    const GuestAddr at_y = frame.at(0x1C);
    g.write_u32(at_x, static_cast<u32>(r.scroll_x() + x_offset));
    g.write_u32(at_y, static_cast<u32>(r.scroll_y() + y_offset));
    g.call(fn::wrap_scroll_pair, record, at_x, at_y);
    return {g.read_s32(at_x), g.read_s32(at_y)};
}
}  // namespace

// Leaving the image to the right moves one row down, as in memory. The
// console's loops never ended for a limit of 0, and took a round per image
// width for large offsets: the same results in closed form, with a
// coordinate whose limit is 0 left as it is.
static void wrap_scroll_pair(Guest& g, GuestAddr record, GuestAddr px_addr, GuestAddr py_addr) {
    const BitmapRecord r = g.view<BitmapRecord>(record);
    const s32 W = r.width();
    const s32 H = r.height();
    s32 x = g.read_s32(px_addr);
    s32 y = g.read_s32(py_addr);
    if (W > 0) {
        const s32 rows = floor_div(x, W);
        x -= rows * W;
        y += rows;
    }
    if (H > 0) y -= floor_div(y, H) * H;
    g.write_u32(px_addr, static_cast<u32>(x));
    g.write_u32(py_addr, static_cast<u32>(y));
}
GAME_ENTRY(800734F0, wrap_scroll_pair)

static void bitmap_scroll_by(Guest& g, GuestAddr record, s32 dx, s32 dy) {
    const BitmapRecord r = g.view<BitmapRecord>(record);
    r.set_scroll_x(r.scroll_x() + dx);
    r.set_scroll_y(r.scroll_y() + dy);
    g.call(fn::wrap_scroll_pair, record, r.scroll_x_addr(), r.scroll_y_addr());
}
GAME_ENTRY(800735A4, bitmap_scroll_by)

// Each amount splits into whole texels (its floor) and thirty-seconds.
static void bitmap_scroll_by_f(Guest& g, GuestAddr record, f32 dx, f32 dy) {
    const f32 floor_x = g.call(fn::floor_float_inner, dx);
    const f32 floor_y = g.call(fn::floor_float_inner, dy);
    g.call(fn::bitmap_scroll_by_sub, record, trunc_to_s32(floor_x), trunc_to_s32(floor_y),
           trunc_to_s32((dx - floor_x) * 32.0f), trunc_to_s32((dy - floor_y) * 32.0f));
}
GAME_ENTRY(800735EC, bitmap_scroll_by_f)

// The x fraction carries into the whole texels once either way; the y
// fraction is not carried.
static void bitmap_scroll_by_sub(Guest& g, GuestAddr record, s32 dx, s32 dy, s32 fraction_dx, s32 fraction_dy) {
    const BitmapRecord r = g.view<BitmapRecord>(record);
    g.call(fn::bitmap_scroll_by, record, dx, dy);
    r.set_scroll_x_fraction(r.scroll_x_fraction() + fraction_dx);
    r.set_scroll_y_fraction(r.scroll_y_fraction() + fraction_dy);
    if (r.scroll_x_fraction() >= 32) {
        g.call(fn::bitmap_scroll_by, record, 1, 0);
        r.set_scroll_x_fraction(r.scroll_x_fraction() - 32);
    }
    if (r.scroll_x_fraction() < 0) {
        g.call(fn::bitmap_scroll_by, record, -1, 0);
        r.set_scroll_x_fraction(r.scroll_x_fraction() + 32);
    }
}
GAME_ENTRY(80073694, bitmap_scroll_by_sub)

// The scissor is twice the image's width, as the game sets it: a rectangle
// wrapped past the right edge of the last row reaches past the image, which
// the renderer has to bound.
static void gfx_target_bitmap(Guest& g, GuestAddr record, GuestAddr cursor) {
    const BitmapRecord r = g.view<BitmapRecord>(record);
    const f32 limit = g.get(kBitmapScissorLimit);
    const f32 w2 = static_cast<f32>(2 * s32{r.width()});
    const f32 h = static_cast<f32>(r.height());
    const u32 x = static_cast<u32>(trunc_to_s32((w2 < limit ? w2 : limit) * 4.0f));
    const u32 y = static_cast<u32>(trunc_to_s32((h < limit ? h : limit) * 4.0f));
    ListWriter list(g, cursor);
    list.add(kPipeSync, 0);
    list.add(0xFF000000u | format_bits(r.format()) | (u32{r.size()} & 3u) << 19 | ((u32{r.width()} - 1) & 0xFFFu),
             r.image());
    list.add(0xED000000u, (x & 0xFFFu) << 12 | (y & 0xFFFu));
    list.close();
}
GAME_ENTRY(80073728, gfx_target_bitmap)

// 8-bit targets paint in one cycle; others copy, with the caller's blender.
static void gfx_bitmap_render_modes(Guest& g, GuestAddr record, GuestAddr cursor, u32 mode_low) {
    ListWriter list(g, cursor);
    list.add(kPipeSync, 0);
    if (g.view<BitmapRecord>(record).size() == kSize8) {
        list.add(0xBA000018u, 0x00000CF0u);
        list.add(0xB9000003u, 0x0F0A0000u);
        list.add(0xB900031Du, 0x0F0A0000u);
        list.add(0xFCFFFFFFu, 0xFFFCFC7Eu);
    } else {
        list.add(0xBA000018u, 0x00200000u);
        list.add(0xB9000003u, mode_low);
        list.add(0xB900031Du, mode_low);
    }
    list.close();
}
GAME_ENTRY(80073844, gfx_bitmap_render_modes)

// 8-bit targets fill through the primitive colour, 16-bit ones in fill mode.
static void gfx_bitmap_fill_modes(Guest& g, GuestAddr record, GuestAddr cursor, u32 value) {
    ListWriter list(g, cursor);
    list.add(kPipeSync, 0);
    const u8 size = g.view<BitmapRecord>(record).size();
    if (size == kSize8) {
        const u32 v = value & 0xFFu;
        list.add(0xFA000000u, v << 24 | v << 16);
        list.add(0xFCFFFFFFu, 0xFFFDF6FBu);
        list.add(0xBA000018u, 0x00000CF0u);
        list.add(0xB9000003u, 0x0F0A0000u);
        list.add(0xB900031Du, 0x0F0A0000u);
    } else if (size == kSize16) {
        list.add(0xF7000000u, value << 16 | (value & 0xFFFFu));
        list.add(0xBA000018u, 0x00300000u);
        list.add(0xB9000003u, 0);
        list.add(0xB900031Du, 0);
    }
    list.close();
}
GAME_ENTRY(8007393C, gfx_bitmap_fill_modes)

// Back to the frame's colour image and its full-screen scissor.
static void gfx_call_seg13_lists(Guest& g, GuestAddr, GuestAddr cursor) {
    ListWriter list(g, cursor);
    list.add(kPipeSync, 0);
    list.add(0x06000000u, kBufferSegment + GfxBuffer::color_image_list_offset);
    list.add(0x06000000u, kBufferSegment + GfxBuffer::full_scissor_list_offset);
    list.close();
}
GAME_ENTRY(80073A78, gfx_call_seg13_lists)

namespace {
// Tile 0 as 8-bit texels of a w x h image, after the load through tile 7.
void add_tiles8(ListWriter& list, u32 fmt, s32 w, s32 h) {
    list.add(kPipeSync, 0);
    list.add(0xF5080000u | fmt | ((static_cast<u32>(w + 7) >> 3) & 0x1FFu) << 9, 0);
    list.add(0xF2000000u, ((static_cast<u32>(w - 1) << 14) & 0xFFC000u) | ((static_cast<u32>(h - 1) << 2) & 0xFFCu));
}
}  // namespace

static void gfx_bitmap_set_tiles8(Guest& g, GuestAddr record, GuestAddr cursor, u32, u32, u32, s32 w, s32 h) {
    const u32 fmt = format_bits(g.view<BitmapRecord>(record).format());
    ListWriter list(g, cursor);
    list.add(0xF5100000u | fmt, 0x07000000u);
    add_tiles8(list, fmt, w, h);
    list.close();
}
GAME_ENTRY(80073AD4, gfx_bitmap_set_tiles8)

// Relies on the tiles of gfx_bitmap_set_tiles8.
static void gfx_bitmap_draw_block8(Guest& g, GuestAddr record, GuestAddr cursor, GuestAddr image, s32 x, s32 y, s32 w,
                                   s32 h) {
    const u32 fmt = format_bits(g.view<BitmapRecord>(record).format());
    ListWriter list(g, cursor);
    list.add(0xFD100000u | fmt, image);
    list.add(0xE6000000u, 0);
    list.add(0xF3000000u, load_block8_word(w, h));
    list.add(0xE4000000u | px(x + w) << 12 | px(y + h), px(x) << 12 | px(y));
    list.add(0xB4000000u, 0);
    list.add(0xB3000000u, 0x04000400u);
    list.close();
}
GAME_ENTRY(80073BA8, gfx_bitmap_draw_block8)

// Paints a w x h texture at an offset from the scroll position, wrapped around
// the target. 8-bit targets draw in one cycle, others copy four texels a step.
static void gfx_draw_bitmap_tiled(Guest& g, GuestAddr record, GuestAddr cursor, GuestAddr texture, s32 x_offset,
                                  s32 y_offset, s32 w, s32 h) {
    const BitmapRecord r = g.view<BitmapRecord>(record);
    const bool eight = r.size() == kSize8;
    if (eight) {
        const u32 fmt = format_bits(r.format());
        ListWriter list(g, cursor);
        list.add(0xFD100000u | fmt, texture);
        list.add(0xF5100000u | fmt, 0x07000000u);
        list.add(0xE6000000u, 0);
        list.add(0xF3000000u, load_block8_word(w, h));
        add_tiles8(list, fmt, w, h);
        list.close();
    } else {
        g.call(fn::gfx_load_texture_if_changed, cursor, texture, u32{r.format()}, u32{r.size()}, w, h, 0u);
    }
    const auto [x, y] = wrapped_position(g, record, x_offset, y_offset);
    const u32 step = eight ? 0x0400u : 0x1000u;
    ListWriter list(g, cursor);
    paint_wrapped(x, y, w, h, r.width(), r.height(), eight ? 0 : -1, [&](s32 ulx, s32 uly, s32 lrx, s32 lry, s32 s, s32 t) {
        list.add(0xE4000000u | px(lrx) << 12 | px(lry), px(ulx) << 12 | px(uly));
        list.add(0xB4000000u, (static_cast<u32>(s * 32) & 0xFFFFu) << 16 | (static_cast<u32>(t * 32) & 0xFFFFu));
        list.add(0xB3000000u, step << 16 | 0x0400u);
    });
    list.close();
}
GAME_ENTRY(80073D58, gfx_draw_bitmap_tiled)

static void gfx_fill_bitmap_tiled(Guest& g, GuestAddr record, GuestAddr cursor, s32 x_offset, s32 y_offset, s32 w, s32 h) {
    const BitmapRecord r = g.view<BitmapRecord>(record);
    const auto [x, y] = wrapped_position(g, record, x_offset, y_offset);
    ListWriter list(g, cursor);
    paint_wrapped(x, y, w, h, r.width(), r.height(), r.size() == kSize16 ? -1 : 0,
                  [&](s32 ulx, s32 uly, s32 lrx, s32 lry, s32, s32) {
                      list.add(0xF6000000u | px(lrx) << 12 | px(lry), px(ulx) << 12 | px(uly));
                  });
    list.close();
}
GAME_ENTRY(800742A8, gfx_fill_bitmap_tiled)

}  // namespace game::gfx
