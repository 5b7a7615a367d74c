// Strip effects: the horizontal ripple of an image, row by row.
#include "game/gfx/strip_fx.h"

#include "game/arith.h"
#include "game/gfx/buffers.h"
#include "game/gfx/trig.h"

namespace game::gfx {

namespace {

constexpr u32 kPipeSync = 0xE7000000u;
constexpr u32 kOneTexelPerPixel = 0x04000400u;
constexpr s32 kTmemBytes = 4096;

u32 c12(s32 v) { return static_cast<u32>(v) & 0xFFFu; }
u32 format_bits(s32 format) { return (static_cast<u32>(format) & 7u) << 21; }

// The ripple's texture rectangle of one row: x from x0 to x_end, sampled from
// s (10.5) on.
void add_row(ListWriter& list, s32 x0, s32 x_end, s32 row, u32 s) {
    list.add(0xE4000000u | c12(x_end * 4) << 12 | c12((row + 1) * 4), c12(x0 * 4) << 12 | c12(row * 4));
    list.add(0xB4000000u, s << 16 | (static_cast<u32>(row * 32) & 0xFFFFu));
    list.add(0xB3000000u, kOneTexelPerPixel);
}

}  // namespace

static void strip_fx_init(Guest& g, GuestAddr record) {
    const StripFx r = g.view<StripFx>(record);
    const FrameDesc desc = g.view<FrameDesc>(g.get(var::frame_desc));
    r.set_phase(0.0f);
    r.set_step(g.get(kStripFxStep));
    r.set_amplitude(6.0f);
    r.set_first_row(0);
    r.set_image(0);
    r.set_format(0);
    r.set_size(2);
    r.set_width(desc.width());
    r.set_height(desc.height());
}
GAME_ENTRY(8007B4F0, strip_fx_init)

static void strip_fx_noop(Guest&, GuestAddr) {}
GAME_ENTRY(8007B550, strip_fx_noop)

static void strip_fx_set_vec(Guest& g, GuestAddr record, f32 phase, f32 step, f32 amplitude) {
    const StripFx r = g.view<StripFx>(record);
    r.set_phase(phase);
    r.set_step(step);
    r.set_amplitude(amplitude);
}
GAME_ENTRY(8007B55C, strip_fx_set_vec)

static void strip_fx_set_source(Guest& g, GuestAddr record, s32 x0, s32 y0, s32 x1, s32 y1) {
    const StripFx r = g.view<StripFx>(record);
    r.set_x0(x0);
    r.set_y0(y0);
    r.set_x1(x1);
    r.set_y1(y1);
}
GAME_ENTRY(8007B580, strip_fx_set_source)

static void strip_fx_set_word10(Guest& g, GuestAddr record) { g.view<StripFx>(record).set_image(kStripFxColorImage); }
GAME_ENTRY(8007B59C, strip_fx_set_word10)

// Whole rows from `first_row` on, block-loaded band by band, each row moved a
// sub-texel amount to the left. An image row wider than texture memory (or of
// no width) fits no band: the console divided by zero or drew bands of no rows
// for ever; here only the render state and the closing sync are appended.
static void strip_fx_draw_rows(Guest& g, GuestAddr record, GuestAddr cursor) {
    const StripFx r = g.view<StripFx>(record);
    const s32 w = r.width();
    const u32 fmt = format_bits(r.format());
    ListWriter list(g, cursor);
    list.add(kPipeSync, 0);
    list.add(0xBA000018u, 0x00000CF0u);
    list.add(0xB9000003u, 0x0F0A4000u);
    list.add(0xB900031Du, 0x0F0A4000u);
    list.add(0xFCFFFFFFu, 0xFFFCFC7Eu);
    const s32 per_load = w > 0 ? kTmemBytes / (w * 2) : 0;
    s32 remaining = r.height();
    if (per_load >= 1 && remaining >= 1) {
        const f32 amplitude = r.amplitude();
        const f32 step = r.step();
        f32 phase = r.phase();
        s32 row = r.first_row();
        u32 load = r.image() + static_cast<u32>(row * w * 2);
        const s32 words = (w * 2) / 8;
        const u32 dxt = words != 0 ? static_cast<u32>((words + 2047) / words) : 0;
        do {
            const s32 last = row + per_load - 1;
            const s32 n = per_load < remaining ? per_load : remaining;
            const s32 texels = w * n - 1 < 2047 ? w * n - 1 : 2047;
            list.add(0xFD100000u | fmt, load);
            list.add(0xF5100000u | fmt, 0x07080200u);
            list.add(0xE6000000u, 0);
            list.add(0xF3000000u, 0x07000000u | c12(texels) << 12 | (dxt & 0xFFFu));
            list.add(kPipeSync, 0);
            list.add(0xF5100000u | fmt | ((static_cast<u32>(w * 2 + 7) >> 3) & 0x1FFu) << 9, 0x00080200u);
            list.add(0xF2000000u, c12((w - 1) * 4) << 12 | c12((n - 1) * 4));
            list.add(0xF2000000u | c12(row * 4), c12((w - 1) * 4) << 12 | c12(last * 4));
            for (s32 k = 0; k < n; ++k) {
                const s32 d = trunc_to_s32(amplitude * g.call(fn::sin_float, phase) * 32.0f);
                if (d != 0) add_row(list, 0, w, row, static_cast<u32>(-d));
                phase += step;
                ++row;
            }
            remaining -= n;
            load += static_cast<u32>(n * w * 2);
        } while (remaining >= 1);
    }
    list.add(kPipeSync, 0);
    list.close();
}
GAME_ENTRY(8007B5B0, strip_fx_draw_rows)

// The source rectangle, tile-loaded band by band, each row moved whole texels
// to the right. A rectangle with x1 left of x0, or rows wider than texture
// memory, fits no band: only the render state and the closing sync, as for
// y1 above y0, where the console divided by zero or looped for ever.
static void strip_fx_draw(Guest& g, GuestAddr record, GuestAddr cursor) {
    const StripFx r = g.view<StripFx>(record);
    const s32 x0 = r.x0();
    const s32 x1 = r.x1();
    const s32 y0 = r.y0();
    const s32 y1 = r.y1();
    const u32 fmt = format_bits(r.format());
    ListWriter list(g, cursor);
    list.add(kPipeSync, 0);
    list.add(0xFCFFFFFFu, 0xFFFCFC7Eu);
    list.add(0xBA000018u, 0x00000C00u);
    list.add(0xB9000003u, 0x0F0A4000u);
    list.add(0xB900031Du, 0x0F0A4000u);
    const s32 row_bytes = (((x1 - x0) * 16 + 79) & ~63) >> 3;
    const s32 per_load = x1 >= x0 && row_bytes > 0 ? kTmemBytes / row_bytes : 0;
    const u32 line = (static_cast<u32>((x1 - x0) * 128 + 576) >> 9) & 0x1FFu;
    if (y1 >= y0 && per_load >= 1) {
        const f32 amplitude = r.amplitude();
        const f32 step = r.step();
        f32 phase = r.phase();
        s32 row = y0;
        s32 remaining = y1 - y0 + 1;
        do {
            const s32 last = row + per_load - 1;
            const s32 n = per_load < remaining ? per_load : remaining;
            list.add(0xFD100000u | fmt | c12(r.width() - 1), r.image());
            list.add(0xF5100000u | fmt | line << 9, 0x07080200u);
            list.add(0xE6000000u, 0);
            list.add(0xF4000000u | c12(x0 * 4) << 12 | c12(row * 4), 0x07000000u | c12(x1 * 4) << 12 | c12(last * 4));
            list.add(kPipeSync, 0);
            list.add(0xF5100000u | fmt | line << 9, 0x00080200u);
            list.add(0xF2000000u | c12(x0 * 4) << 12 | c12(row * 4), c12(x1 * 4) << 12 | c12(last * 4));
            for (s32 k = 0; k < n; ++k) {
                const s32 d = trunc_to_s32(amplitude * g.call(fn::sin_float, phase));
                if (d != 0) add_row(list, x0, x1 + 1, row, static_cast<u32>((x0 + d) * 32));
                phase += step;
                ++row;
            }
            remaining -= n;
        } while (remaining > 0);
    }
    list.add(kPipeSync, 0);
    list.close();
}
GAME_ENTRY(8007BA6C, strip_fx_draw)

}  // namespace game::gfx
