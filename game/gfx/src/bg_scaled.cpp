// Scaled backgrounds drawn with texture rectangles.
#include "game/gfx/bg_scaled.h"

#include "game/arith.h"
#include "game/gfx/buffers.h"
#include "game/gfx/sprites.h"

namespace game::gfx {

namespace {

constexpr u32 kTile7 = 0x07000000u;

s32 s16_of(s32 v) { return static_cast<s16>(v); }
s32 at_least_0(s32 v) { return v < 0 ? 0 : v; }

// A division the game checked: separate breaks for a zero divisor and for the
// one overflowing quotient.
s32 div_checked(s32 a, s32 b, u32 zero_vram, u32 overflow_vram) {
    if (b == 0) kestro::do_break(zero_vram);
    return div_s32_checked(a, b, overflow_vram);
}

BgLoadState load_state(const Guest& g) { return g.get(var::bg_load_state); }

void add_settile7(ListWriter& list, const BgLoadState& st) { list.add(st.settile_word(), kTile7); }

}  // namespace

static void bg_set_scissor(Guest& g, s32 x0, s32 y0, s32 x1, s32 y1, u32 bilinear) {
    g.set(var::bg_scissor_x0, static_cast<u16>(x0 << 2));
    g.set(var::bg_scissor_y0, static_cast<u16>(y0 << 2));
    g.set(var::bg_scissor_x1, static_cast<u16>(x1 << 2));
    g.set(var::bg_scissor_y1, static_cast<u16>(y1 << 2));
    g.set(var::bg_bilinear, static_cast<u8>((bilinear & 0xFFu) != 0 ? 1 : 0));
}
GAME_ENTRY(80082EE0, bg_set_scissor)

static void bg_load_rows(Guest& g, GuestAddr cursor, GuestAddr source, s16 rows, s32 words) {
    ListWriter list(g, cursor);
    list.add(load_state(g).settimg_word(), source);
    list.add_first_word(0xE6000000u);  // load sync
    list.add(0xF4000000u, kTile7 | static_cast<u32>(words - 1) << 16 | static_cast<u32>((s32{rows} << 2) - 1));
    list.close();
}
GAME_ENTRY(80082F38, bg_load_rows)

static void bg_load_rows_at(Guest& g, GuestAddr cursor, GuestAddr source, s16 rows, s16 tmem, s16 words) {
    ListWriter list(g, cursor);
    list.add_first_word(0xE8000000u);  // tile sync
    list.add(load_state(g).settile_word() | static_cast<u32>(s32{tmem}), kTile7);
    list.close();
    g.call(fn::bg_load_rows, cursor, source, rows, s32{words});
}
GAME_ENTRY(80082FC4, bg_load_rows_at)

// One slice's rows into texture memory from row 0 on, taking the rows past
// the image's last row from its first rows and, when a loaded row runs past
// the end of an image row, the continuation from the image's start. Loads
// start on even texture-memory rows: an odd start loads one row early, which
// the later load of the rows before it overwrites, so the order of the loads
// matters.
static void bg_load_slice(Guest& g, GuestAddr cursor, GuestAddr ptr_addr, GuestAddr remain_addr, s32 load, s16 extra) {
    const BgLoadState st = load_state(g);
    const s32 W = st.line_words();
    const u32 B = st.row_bytes();
    const u32 X = st.x_bytes();
    const GuestAddr T = st.image_top();
    const GuestAddr H = T & 0xFF000000u;
    GuestAddr ptr = g.read_u32(ptr_addr);
    s32 remain = g.read_s16(remain_addr);
    const s32 n = s16_of(load + extra);
    const s32 s0 = s16_of(remain - st.split_flag());
    if (n <= s0) {
        g.call(fn::bg_load_rows, cursor, ptr, static_cast<s16>(n), W);
        g.write_u32(ptr_addr, ptr + B * static_cast<u32>(load));
        g.write_u16(remain_addr, static_cast<u16>(remain - load));
        return;
    }
    if (const s32 over = s16_of(n - remain); over >= 1) {
        GuestAddr addr = T + X;
        s32 r = remain;
        s32 c = over;
        if (remain & 1) {
            addr = H | ((addr - B) & 0xFFFFFFu);
            r -= 1;
            c += 1;
        }
        g.call(fn::bg_load_rows_at, cursor, addr, static_cast<s16>(c), static_cast<s16>(r * W), static_cast<s16>(W));
    }
    if (st.split_flag() == 1) {
        const s32 c = (s0 & 1) + 1;
        const s32 w = static_cast<s32>((B - X) >> 3);
        GuestAddr a = ptr + static_cast<u32>(s0) * B;
        s32 r = s0;
        GuestAddr top = T;
        if (s0 & 1) {
            a -= B;
            r -= 1;
            top = H | ((T - B) & 0xFFFFFFu);
        }
        g.call(fn::bg_load_rows_at, cursor, top, static_cast<s16>(c), static_cast<s16>(r * W + w), static_cast<s16>(W - w));
        g.call(fn::bg_load_rows_at, cursor, a, static_cast<s16>(c), static_cast<s16>(r * W), static_cast<s16>(w));
    }
    if (s0 >= 1) {
        g.call(fn::bg_load_rows_at, cursor, ptr, static_cast<s16>(s0), s16{0}, static_cast<s16>(W));
    } else {
        ListWriter list(g, cursor);
        add_settile7(list, st);  // tile 7 back at word 0
        list.close();
    }
    const s32 m = s16_of(load - remain);
    remain = s16_of(remain - load);
    if (remain < 1) {
        remain = st.image_rows() - m;
        ptr = T + static_cast<u32>(m) * B + X;
    } else {
        ptr += B * static_cast<u32>(load);
    }
    g.write_u32(ptr_addr, ptr);
    g.write_u16(remain_addr, static_cast<u16>(remain));
}
GAME_ENTRY(80083038, bg_load_slice)

// The game trusted its record: a scale of 0 ended the program, a scale below
// 1 or a slice of no rows made the slice loop endless, and an image of no
// size (in 1/32 texels, within s16) the start's wrap. Such a record appends
// nothing; every other draws as the game drew it.
static void bg_draw_scaled(Guest& g, GuestAddr cursor, GuestAddr block) {
    const BgBlockScaled bg = g.view<BgBlockScaled>(block);
    const s32 sx = static_cast<s16>(bg.scale_x_step());
    const s32 sy = static_cast<s16>(bg.scale_y_step());
    const s32 image_w = bg.image_width();
    const s32 image_h = bg.image_height();
    const s32 src_w = s16_of(image_w << 3);  // 1/32 texels
    const s32 src_h = s16_of(image_h << 3);
    if (sx < 1 || sy < 1 || src_w < 1 || src_h < 1) return;
    const bool flip = (bg.flip() & 1) != 0;

    // The frame, cut to the image's scaled size and to the scissor.
    const s32 wmax = (div_checked(image_w << 10, sx, 0x80083400u, 0x80083418u) - 1) & ~3;
    const s32 hmax = (div_checked(image_h << 10, sy, 0x80083434u, 0x8008344Cu) - 1) & ~3;
    const s32 wcut = at_least_0(bg.frame_width() - wmax);
    const s32 hcut = at_least_0(bg.frame_height() - hmax);
    s32 fw = s16_of(bg.frame_width() - wcut);
    s32 fh = s16_of(bg.frame_height() - hcut);
    s32 fx = bg.frame_x() + (flip ? wcut : 0);
    s32 fy = bg.frame_y();
    const s32 px0 = at_least_0(s16_of(g.get(var::bg_scissor_x0) - fx));
    const s32 py0 = at_least_0(s16_of(g.get(var::bg_scissor_y0) - fy));
    const s32 px1 = at_least_0(s16_of(s16_of(fw - g.get(var::bg_scissor_x1)) + fx));
    const s32 py1 = at_least_0(s16_of(s16_of(fh - g.get(var::bg_scissor_y1)) + fy));
    fw = s16_of(fw - (px0 + px1));
    fh = s16_of(fh - (py0 + py1));
    fx = fx + px0;
    fy = s16_of(fy + py0);
    if (fw < 1 || fh < 1) return;

    s32 row = fy >> 2;
    s32 rows_left = fh >> 2;
    const s32 x1 = fx + fw;
    const s32 bil = g.get(var::bg_bilinear);
    const s32 slice_clip = (sx * fw) >> 7;
    const s32 reach = (bil << 5) + slice_clip;

    // Where the image starts, wrapped into it.
    s32 ix = s16_of(bg.image_x() + ((sx * (flip ? px1 : px0)) >> 7));
    s32 iy = s16_of(bg.image_y() + ((py0 * sy) >> 7));
    s32 yorig = bg.image_y_start();
    while (ix >= src_w) {
        ix -= src_w;
        iy += 32;
        yorig += 32;
    }
    while (iy >= src_h) {
        iy -= src_h;
        yorig -= src_h;
    }

    const BgLoadState st = load_state(g);
    st.set_split_flag(ix + reach >= src_w ? 1 : 0);
    st.set_image_rows(static_cast<s16>(src_h >> 5));
    const s32 tmem_words = g.read_s16(kBgTmemWords + 2 * u32{bg.format()});
    const s32 x_sub_mask = g.read_s16(kBgXSubMask + 2 * u32{bg.size()});
    const s32 x_word_units = g.read_s16(kBgXWordUnits + 2 * u32{bg.size()});
    s32 span = (bil << 5) + ((sx * bg.frame_width()) >> 7);
    if (span > src_w) span = src_w;
    // The game did not check this divisor, only the overflow.
    if (x_word_units == -1 && span + x_sub_mask == INT32_MIN) kestro::do_break(0x80083774u);
    st.set_line_words(static_cast<u16>(div_s32(span + x_sub_mask, x_word_units) + 1));
    const s32 line_words = st.line_words();
    const s32 slice_rows = s16_of(div_checked(tmem_words, line_words, 0x800837ACu, 0x800837C4u) - bil);
    if (slice_rows < 1) return;

    // The vertical phase: screen rows per slice (S, 10 fraction bits) and the
    // slice the frame's first row falls in.
    s32 d = (iy - yorig) * 32;
    if (d < 0) d -= sy - 1;
    const s32 A = div_checked(d, sy, 0x80083800u, 0x80083818u) << 10;
    const bool ahead = A >= 0;
    const s32 S = div_checked(slice_rows << 20, sy, ahead ? 0x8008383Cu : 0x800838ACu, ahead ? 0x80083854u : 0x800838C4u);
    const s32 k = ahead ? div_checked(A, S, 0x80083868u, 0x80083880u) : div_checked(A - S + 1, S, 0x800838D4u, 0x800838ECu);
    const s32 P = S * k;
    const s32 rem = A - (P & ~0x3FF);
    const s32 u = (rem >> 10) * sy;
    s32 t = (u >> 5) & 0x1F;
    const s32 skip = u >> 10;
    s32 r = s16_of(slice_rows * k + (yorig >> 5) + skip);
    if (r < 0) r += image_h >> 2;
    if (r >= image_h >> 2) r -= image_h >> 2;

    st.set_image_top(bg.image());
    st.set_row_bytes(static_cast<u16>(div_checked(src_w, x_word_units, 0x800839DCu, 0x800839F4u) << 3));
    st.set_x_bytes(static_cast<u16>(div_checked(ix, x_word_units, 0x80083A1Cu, 0x80083A34u) << 3));
    const u32 row_bytes = st.row_bytes();
    GuestAddr ptr = st.image_top() + static_cast<u32>(r) * row_bytes + st.x_bytes();
    s32 s = ix & x_sub_mask;
    if (flip) s = (-(s + slice_clip)) & 0xFFFF;
    st.set_settimg_word(0xFD100000u + (row_bytes >> 1) - 1);
    st.set_settile_word(0xF5100000u + (static_cast<u32>(line_words) << 9));

    ListWriter head(g, cursor);
    add_settile7(head, st);
    head.add((st.settile_word() & 0xFF00FFFFu) | ((u32{bg.format()} << 5 | u32{bg.size()} << 3) & 0xFFu) << 16,
             u32{bg.palette()} << 20 | 0x0007C1F0u);  // tile 0, mirrored both ways, masks 15
    head.add(0xF2000000u, 0);
    head.close();

    GuestFrame frame(g, 0x28);
    const GuestAddr ptr_addr = frame.at(0x18);
    const GuestAddr remain_addr = frame.at(0x1C);
    s32 remain = s16_of(st.image_rows() - r);
    s32 load = s16_of(slice_rows - skip);
    s32 acc = ((P & 0x3FF) + S) - rem;
    for (;;) {
        s32 lines = s16_of(acc >> 10);
        if (lines < 1) {
            // The slice covers no screen row: its rows are skipped.
            remain = s16_of(remain - load);
            if (remain < 1) {
                ptr = st.image_top() - row_bytes * static_cast<u32>(remain) + st.x_bytes();
                remain += st.image_rows();
            } else {
                ptr += static_cast<u32>(load) * row_bytes;
            }
        } else {
            rows_left = s16_of(rows_left - (acc >> 10));
            acc &= 0x3FF;
            if (rows_left < 0) {
                lines += rows_left;
                load = s16_of(load + ((rows_left * sy) >> 10) + 1);
                if (load > slice_rows) load = slice_rows;
            }
            g.write_u32(ptr_addr, ptr);
            g.write_u16(remain_addr, static_cast<u16>(remain));
            g.call(fn::bg_load_slice, cursor, ptr_addr, remain_addr, load, static_cast<s16>(bil));
            ptr = g.read_u32(ptr_addr);
            remain = g.read_s16(remain_addr);
            ListWriter list(g, cursor);
            list.add_first_word(0xE7000000u);  // pipe sync
            list.add(0xE4000000u | static_cast<u32>(x1) << 12 | static_cast<u32>(row + lines) << 2,
                     static_cast<u32>(fx) << 12 | static_cast<u32>(row) << 2);
            list.add(0xB4000000u, static_cast<u32>(s) << 16 | static_cast<u32>(t));
            list.add(0xB3000000u, static_cast<u32>(sx) << 16 | static_cast<u32>(sy));
            list.close();
            row += lines;
            if (rows_left < 1) return;
        }
        acc += S;
        load = slice_rows;
        t = 0;
    }
}
GAME_ENTRY(80083394, bg_draw_scaled)

}  // namespace game::gfx
