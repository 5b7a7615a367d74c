// Scaled texture drawing. Float-to-integer conversions truncate toward zero.
#include "game/gfx/scaled.h"

#include "game/arith.h"
#include "game/gfx/buffers.h"
#include "game/gfx/textures.h"
#include "game/gfx/trig.h"

namespace game::gfx {

namespace {

// The scissor of the current frame descriptor, in whole pixels.
struct Scissor {
    s32 left, top, right, bottom;
};

Scissor current_scissor(const Guest& g) {
    const FrameDesc desc = g.view<FrameDesc>(g.get(var::frame_desc));
    return {desc.scissor(0), desc.scissor(1), desc.scissor(2), desc.scissor(3)};
}

f32 magnitude(f32 x) { return x < 0.0f ? -x : x; }

// A screen coordinate as the rectangle command carries it: below 1 as 0.
u32 rect_coordinate(s16 v) { return v < 1 ? 0u : static_cast<u32>(v) & 0xFFFu; }

// The texture coordinate moves with a left or top edge that lies off screen.
s32 offscreen_shift(s16 edge, s32 step) { return edge < 0 ? (edge * static_cast<s16>(step)) >> 7 : 0; }

// A texture rectangle through tile 0 at 10.2 coordinates, its upper-left
// texture coordinate (s0, t0) and its steps.
void append_rect(ListWriter& list, s16 x0, s16 y0, s16 x1, s16 y1, s32 s0, s32 t0, s32 dsdx, s32 dtdy) {
    list.add(0xE4000000u | rect_coordinate(x1) << 12 | rect_coordinate(y1), rect_coordinate(x0) << 12 | rect_coordinate(y0));
    const u32 s = static_cast<u32>(s0 - offscreen_shift(x0, dsdx)) & 0xFFFFu;
    const u32 t = static_cast<u32>(t0 - offscreen_shift(y0, dtdy)) & 0xFFFFu;
    list.add(0xB4000000u, s << 16 | t);
    list.add(0xB3000000u, static_cast<u32>(dsdx) << 16 | (static_cast<u32>(dtdy) & 0xFFFFu));
}

// The two clipped-rectangle routines differ only in the step written: the
// RDP's copy mode wants it times four.
void texrect_clipped_common(const Guest& g, GuestAddr cursor, s32 x0, s32 y0, s32 x1, s32 y1, u32 tile, s32 s, s32 t,
                            s32 dsdx, s32 dtdy, unsigned step_shift) {
    const Scissor sc = current_scissor(g);
    const s32 l = sc.left * 4, top = sc.top * 4, r = sc.right * 4, b = sc.bottom * 4;
    if (!(x0 < r && y0 < b && x1 >= l && y1 >= top)) return;
    if (x0 < l) {
        s -= ((x0 - l) * dsdx) >> 7;
        x0 = l;
    }
    if (y0 < top) {
        t -= ((y0 - top) * dtdy) >> 7;
        y0 = top;
    }
    if (x1 > r) x1 = r;
    if (y1 > b) y1 = b;
    ListWriter list(g, cursor);
    list.add(0xE4000000u | (static_cast<u32>(x1) & 0xFFFu) << 12 | (static_cast<u32>(y1) & 0xFFFu),
             (tile & 7u) << 24 | (static_cast<u32>(x0) & 0xFFFu) << 12 | (static_cast<u32>(y0) & 0xFFFu));
    list.add(0xB4000000u, static_cast<u32>(s) << 16 | (static_cast<u32>(t) & 0xFFFFu));
    list.add(0xB3000000u, static_cast<u32>(dsdx) << step_shift | (static_cast<u32>(dtdy) & 0xFFFFu));
    list.close();
}

// An image as the band loop sees it; the plain and the sub-image routines
// differ only in these values.
struct BandImage {
    GuestAddr texels;
    u32 format, size;
    s32 load_width;  // texels per stored row: block loads and the tile line
    s32 width;       // texels drawn per row
    s32 height;      // rows drawn
    s32 s0_forward;  // s at the left edge for a positive scale x
    s32 s0_mirrored;
    s32 tile_lrs;   // lower-right s of the tile size
    s32 row_bytes;  // of a stored row
    s32 budget;
};

struct Band {
    s32 first_row, rows;
    s32 ult, lrt;  // tile size t range, 10.2
    s32 t;         // S10.5 at the upper-left corner
    s16 y0, y1;
};

class BandDrawer {
public:
    BandDrawer(const Guest& g, GuestAddr cursor, const BandImage& image, s32 dsdx, s32 dtdy, s32 s0, s16 x0, s16 x1)
        : g_(g), cursor_(cursor), image_(image), dsdx_(dsdx), dtdy_(dtdy), s0_(s0), x0_(x0), x1_(x1) {}

    // The band's rows are loaded unconditionally; the cached image stays as it was.
    void emit(const Band& band) const {
        g_.call(fn::gfx_load_texture_block, cursor_, image_.texels + static_cast<u32>(band.first_row * image_.row_bytes),
                image_.format, image_.size, image_.load_width, band.rows);
        ListWriter list(g_, cursor_);
        list.add(0xF5000000u | (image_.format & 7u) << 21 | (image_.size & 3u) << 19 |
                     tile_line_of(image_.load_width, image_.size) << 9,
                 0x00080200u);
        list.add(0xF2000000u | (static_cast<u32>(band.ult) & 0xFFFu),
                 (static_cast<u32>(image_.tile_lrs) & 0xFFFu) << 12 | (static_cast<u32>(band.lrt) & 0xFFFu));
        append_rect(list, x0_, band.y0, x1_, band.y1, s0_, band.t, dsdx_, dtdy_);
        list.close();
    }

private:
    const Guest& g_;
    GuestAddr cursor_;
    const BandImage& image_;
    s32 dsdx_, dtdy_, s0_;
    s16 x0_, x1_;
};

// The band loop of both band routines: rows that fit the budget are loaded
// and drawn as one rectangle, top to bottom for a positive scale y and from
// the image's bottom row up for a negative one; bands wholly above or below
// the scissor are skipped while the loop still runs to the last row.
void draw_bands(const Guest& g, GuestAddr cursor, const BandImage& image, f32 cx, f32 cy, f32 sx, f32 sy, u32 break_vram) {
    const s32 dsdx = trunc_to_s32(g.call(fn::floor_float_inner, 1024.0f / sx));
    const s32 dtdy = trunc_to_s32(g.call(fn::floor_float_inner, 1024.0f / sy));
    const f32 hw = static_cast<f32>(image.width - 1) * magnitude(sx) * 0.5f;
    const s16 x0 = static_cast<s16>(trunc_to_s32((cx - hw) * 4.0f));
    const s16 x1 = static_cast<s16>(trunc_to_s32((cx + hw) * 4.0f));
    const s32 s0 = sx > 0.0f ? image.s0_forward : image.s0_mirrored;
    const f32 hh = static_cast<f32>(image.height - 1) * magnitude(sy) * 0.5f;
    const f32 top = cy - hh;
    const s32 rows_per_band = div_s32_checked(image.budget, image.row_bytes, break_vram);
    // Each band starts at the row where the last one ended, so a band of fewer
    // than two rows, or a step of zero rows per pixel (scale y above 1024),
    // never moves on: the console would loop for ever. Such an image is not
    // drawn at all. Inside the loop, a band start that rounding would leave
    // where it was ends the loop for the same reason.
    if (rows_per_band < 2 || dtdy == 0) return;

    const Scissor sc = current_scissor(g);
    const BandDrawer drawer(g, cursor, image, dsdx, dtdy, s0, x0, x1);
    const s32 h = image.height;
    // Draws the band when it reaches into the scissor.
    const auto visit = [&](f32 start, f32 end, Band band) {
        const s32 y1 = trunc_to_s32((top + end) * 4.0f);
        if (y1 < sc.top * 4) return;
        const s32 y0 = trunc_to_s32((top + start) * 4.0f);
        if (y0 > sc.bottom * 4) return;
        band.y0 = static_cast<s16>(y0);
        band.y1 = static_cast<s16>(y1);
        drawer.emit(band);
    };

    if (sy > 0.0f) {
        const f32 rows_per_pixel = static_cast<f32>(dtdy) / 1024.0f;
        f32 start = 0.0f;
        s32 last;
        do {
            const s32 tq = trunc_to_s32(start * rows_per_pixel * 32.0f);
            const s32 first = tq >> 5;
            const s32 end_row = first + rows_per_band < h ? first + rows_per_band : h;
            last = end_row - 1;
            f32 end = static_cast<f32>(last) / rows_per_pixel;
            const f32 floored = g.call(fn::floor_float_inner, end);
            if (floored > start) end = floored;
            if (end == start && last < h - 1) break;  // rounding left the band start where it was
            visit(start, end, Band{first, last - first + 1, first * 4, last * 4, tq, 0, 0});
            start = end;
        } while (last < h - 1);
    } else if (sy < 0.0f) {
        const f32 rows_per_pixel = static_cast<f32>(dtdy) * (-1.0f / 1024.0f);
        f32 start = 0.0f;
        s32 end_count;
        do {
            const s32 tq = trunc_to_s32(start * rows_per_pixel * 32.0f);
            const s32 done = tq >> 5;  // rows drawn so far, counted from the bottom
            end_count = done + rows_per_band < h ? done + rows_per_band : h;
            const f32 end = static_cast<f32>(end_count - 1) / rows_per_pixel;
            if (end == start && end_count < h) break;  // rounding left the band start where it was
            visit(start, end,
                  Band{h - end_count, end_count - done, (h - end_count) * 4, (h - done) * 4, (h - 1) * 32 - tq, 0, 0});
            start = end;
        } while (end_count < h);
    }
}

// Half the drawn size on screen, the flip flags, and whether the image misses
// the scissor altogether.
struct Placement {
    f32 hw, hh;
    u32 flip;
    bool outside;
};

Placement place(const Guest& g, s32 width, s32 height, f32 cx, f32 cy, f32 sx, f32 sy) {
    Placement p{};
    p.flip = sx < 0.0f ? 1u : 0u;
    if (sy < 0.0f) p.flip = sx < 0.0f ? 3u : 2u;
    p.hw = magnitude(sx) * static_cast<f32>(width - 1) * 0.5f;
    p.hh = magnitude(sy) * static_cast<f32>(height - 1) * 0.5f;
    const Scissor sc = current_scissor(g);
    p.outside = cx + p.hw < static_cast<f32>(sc.left) || cx - p.hw > static_cast<f32>(sc.right) ||
                static_cast<f32>(sc.top) > cy + p.hh || cy - p.hh > static_cast<f32>(sc.bottom);
    return p;
}

s32 budget_of(u32 format) { return format == kFormatColorIndexed ? kBudgetColorIndexed : kBudget; }

}  // namespace

static void texrect_clipped(Guest& g, GuestAddr cursor, s32 x0, s32 y0, s32 x1, s32 y1, u32 tile, s32 s, s32 t, s32 dsdx,
                            s32 dtdy) {
    texrect_clipped_common(g, cursor, x0, y0, x1, y1, tile, s, t, dsdx, dtdy, 16);
}
GAME_ENTRY(80079160, texrect_clipped)

static void texrect_clipped_copy(Guest& g, GuestAddr cursor, s32 x0, s32 y0, s32 x1, s32 y1, u32 tile, s32 s, s32 t,
                                 s32 dsdx, s32 dtdy) {
    texrect_clipped_common(g, cursor, x0, y0, x1, y1, tile, s, t, dsdx, dtdy, 18);
}
GAME_ENTRY(800792D4, texrect_clipped_copy)

// One load (skipped when the image is the cached one) and one rectangle. Only
// the left and top edges move the texture coordinates.
static void texture_draw_rect(Guest& g, GuestAddr cursor, GuestAddr texels, u32 format, u32 size, s32 width, s32 height,
                              f32 left, f32 top, f32 right, f32 bottom, u32 flip) {
    s32 dsdx = trunc_to_s32(static_cast<f32>(width - 1) / (right - left) * 1024.0f);
    s32 dtdy = trunc_to_s32(static_cast<f32>(height - 1) / (bottom - top) * 1024.0f);
    s32 s0 = 0, t0 = 0;
    if (flip & 1u) {
        dsdx = -dsdx;
        s0 = (width - 1) * 32;
    }
    if (flip & 2u) {
        dtdy = -dtdy;
        t0 = (height - 1) * 32;
    }
    g.call(fn::gfx_load_texture_if_changed, cursor, texels, format, size, width, height, 0u);
    ListWriter list(g, cursor);
    append_rect(list, static_cast<s16>(trunc_to_s32(left * 4.0f)), static_cast<s16>(trunc_to_s32(top * 4.0f)),
                static_cast<s16>(trunc_to_s32(right * 4.0f)), static_cast<s16>(trunc_to_s32(bottom * 4.0f)), s0, t0, dsdx,
                dtdy);
    list.close();
}
GAME_ENTRY(80079A20, texture_draw_rect)

static void texture_draw_scaled_bands(Guest& g, GuestAddr cursor, GuestAddr texels, u32 format, u32 size, s32 width,
                                      s32 height, f32 cx, f32 cy, f32 sx, f32 sy, s32 row_bytes, s32 budget) {
    const BandImage image{texels,           format,          size,      width, width, height, 0,
                          (width - 1) * 32, (width - 1) * 4, row_bytes, budget};
    draw_bands(g, cursor, image, cx, cy, sx, sy, fn::texture_draw_scaled_bands.vram);
}
GAME_ENTRY(80079D48, texture_draw_scaled_bands)

// Texel s starts at `s_offset` texels plus `s_fine` 32nds (and half a texel).
static void texture_draw_scaled_sub_bands(Guest& g, GuestAddr cursor, GuestAddr texels, u32 format, u32 size, s32 stride,
                                          s32 s_offset, s32 s_fine, s32 width, s32 height, f32 cx, f32 cy, f32 sx, f32 sy,
                                          s32 row_bytes, s32 budget) {
    const BandImage image{texels,
                          format,
                          size,
                          stride,
                          width,
                          height,
                          s_offset * 32 + s_fine + 16,
                          (s_offset + width - 1) * 32 + s_fine + 16,
                          width * 4,
                          row_bytes,
                          budget};
    draw_bands(g, cursor, image, cx, cy, sx, sy, fn::texture_draw_scaled_sub_bands.vram);
}
GAME_ENTRY(8007A900, texture_draw_scaled_sub_bands)

static void texture_draw_scaled(Guest& g, GuestAddr cursor, GuestAddr texels, u32 format, u32 size, s32 width, s32 height,
                                f32 cx, f32 cy, f32 sx, f32 sy) {
    const Placement p = place(g, width, height, cx, cy, sx, sy);
    if (p.outside) return;
    const s32 row_bytes = row_bytes_of(width, size);
    const s32 budget = budget_of(format);
    if (height * row_bytes > budget)
        g.call(fn::texture_draw_scaled_bands, cursor, texels, format, size, width, height, cx, cy, sx, sy, row_bytes,
               budget);
    else
        g.call(fn::texture_draw_rect, cursor, texels, format, size, width, height, cx - p.hw, cy - p.hh, cx + p.hw,
               cy + p.hh, p.flip);
}
GAME_ENTRY(8007A700, texture_draw_scaled)

// The single-load path reads a packed image of the drawn size: neither the
// stride nor the s offsets apply there.
static void texture_draw_scaled_sub(Guest& g, GuestAddr cursor, GuestAddr texels, u32 format, u32 size, s32 stride,
                                    s32 s_offset, s32 s_fine, s32 width, s32 height, f32 cx, f32 cy, f32 sx, f32 sy) {
    const Placement p = place(g, width, height, cx, cy, sx, sy);
    if (p.outside) return;
    const s32 row_bytes = row_bytes_of(stride, size);
    const s32 budget = budget_of(format);
    if (height * row_bytes > budget)
        g.call(fn::texture_draw_scaled_sub_bands, cursor, texels, format, size, stride, s_offset, s_fine, width, height, cx,
               cy, sx, sy, row_bytes, budget);
    else
        g.call(fn::texture_draw_rect, cursor, texels, format, size, width, height, cx - p.hw, cy - p.hh, cx + p.hw,
               cy + p.hh, p.flip);
}
GAME_ENTRY(8007B2DC, texture_draw_scaled_sub)

}  // namespace game::gfx
