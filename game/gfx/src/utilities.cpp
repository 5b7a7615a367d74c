// Drawing utilities and trivial routines.
#include "game/gfx/utilities.h"

#include "game/arith.h"
#include "game/gfx/buffers.h"
#include "game/gfx/trig.h"

namespace game::gfx {

namespace {

constexpr u32 kPipeSync = 0xE7000000u;

// The fill-mode set-up every filled rectangle here starts with: fill cycle,
// no blending, no z.
void append_fill_mode(ListWriter& list) {
    list.add(kPipeSync, 0);
    list.add(0xBA000018u, 0x00300000u);
    list.add(0xB9000003u, 0);
    list.add(0xB900031Du, 0);
}

// A fill rectangle, corners inclusive, 10-bit fields.
void append_fill_rect(ListWriter& list, s32 ulx, s32 uly, s32 lrx, s32 lry) {
    const auto field = [](s32 v) { return static_cast<u32>(v) & 0x3FFu; };
    list.add(0xF6000000u | field(lrx) << 14 | field(lry) << 2, field(ulx) << 14 | field(uly) << 2);
}

u32 scissor_field(s32 v) { return static_cast<u32>(trunc_to_s32(static_cast<f32>(v) * 4.0f)) & 0xFFFu; }

}  // namespace

static void gfx_stub_a(Guest&, u32) {}
GAME_ENTRY(80076B44, gfx_stub_a)

static void gfx_blend_and_call_list(Guest& g, GuestAddr colour, GuestAddr cursor) {
    const u32 c = g.read_u32(colour);
    ListWriter list(g, cursor);
    for (int i = 0; i < 2; ++i) {
        list.add(0xF9000000u, c);
        list.add(0xEE000000u, 0xFFFFFFFFu);  // primitive depth
    }
    list.add(0x06000000u, kBlendList);
    list.add(0xF9000000u, 3);  // the RDP set-up's blend colour
    list.close();
}
GAME_ENTRY(80076B50, gfx_blend_and_call_list)

static void gfx_fill_rect(Guest& g, GuestAddr cursor, s32 ulx, s32 uly, s32 lrx, s32 lry, u32 colour) {
    if (lrx < 0 || lry < 0) return;
    ListWriter list(g, cursor);
    append_fill_mode(list);
    list.add(0xF7000000u, (colour & 0xFFFFu) * 0x10001u);
    append_fill_rect(list, ulx < 0 ? 0 : ulx, uly < 0 ? 0 : uly, lrx, lry);
    list.add(kPipeSync, 0);
    list.close();
}
GAME_ENTRY(80076BF0, gfx_fill_rect)

static void gfx_draw_screen_borders(Guest& g, GuestAddr cursor, s32 preset, s32 mode) {
    const BorderPreset p =
        g.view<BorderPreset>(kBorderPresets, preset > 0 && preset < kBorderPresetCount ? static_cast<u32>(preset) : 0u);
    const FrameDesc desc = g.view<FrameDesc>(g.get(var::frame_desc));
    const s32 w = desc.width();
    const s32 h = desc.height();
    const s32 left = p.band_left();
    const s32 right = p.band_right();
    const s32 top = p.band_top();
    const s32 bottom = p.band_bottom();
    ListWriter list(g, cursor);
    append_fill_mode(list);
    if (mode == 1) {
        list.add(kPipeSync, 0);
        list.add(0x06000000u, kBufferSegment + GfxBuffer::full_scissor_list_offset);
        list.add(0xF7000000u, 0x00010001u);  // black
        if (top > 0) append_fill_rect(list, 0, 0, w - 1, top - 1);
        if (left > 0) append_fill_rect(list, 0, top, left - 1, h - bottom - 1);
        if (right > 0) append_fill_rect(list, w - right, top, w - 1, h - bottom - 1);
        if (bottom > 0) append_fill_rect(list, 0, h - bottom, w - 1, h - 1);
        list.add(kPipeSync, 0);
        list.add(0xF7000000u, 0xFFFFFFFFu);  // white
        const s32 x0 = p.outline_left();
        const s32 y0 = p.outline_top();
        const s32 x1 = w - p.outline_right();
        const s32 y1 = h - p.outline_bottom();
        append_fill_rect(list, x0, y0, x1, y0);
        append_fill_rect(list, x0, y0, x0, y1);
        append_fill_rect(list, x1, y0, x1, y1);
        append_fill_rect(list, x0, y1, x1, y1);
    }
    list.add(kPipeSync, 0);
    list.add(0xED000000u | scissor_field(left) << 12 | scissor_field(top),
             scissor_field(w - right) << 12 | scissor_field(h - bottom));
    list.close();
}
GAME_ENTRY(8007740C, gfx_draw_screen_borders)

static u32 gfx_pass_through(Guest&, u32 value) { return value; }
GAME_ENTRY(80077880, gfx_pass_through)

static void gfx_touch_cursor(Guest& g, GuestAddr cursor) { g.write_u32(cursor, g.read_u32(cursor)); }
GAME_ENTRY(8007788C, gfx_touch_cursor)

static f32 gfx_sin_deg(Guest& g, f32 degrees) {
    const u16 angle = static_cast<u16>(trunc_to_s32(degrees * g.get(kDegreesToBinarySin)));
    return static_cast<f32>(g.call(fn::sin_binary, u32{angle})) * g.get(kBinarySinToUnit);
}
GAME_ENTRY(800778A0, gfx_sin_deg)

static f32 gfx_cos_deg(Guest& g, f32 degrees) {
    const u16 angle = static_cast<u16>(trunc_to_s32(degrees * g.get(kDegreesToBinaryCos)));
    return static_cast<f32>(g.call(fn::cos_binary, u32{angle})) * g.get(kBinaryCosToUnit);
}
GAME_ENTRY(800778E8, gfx_cos_deg)

static void gfx_noop(Guest&) {}
GAME_ENTRY(800787F0, gfx_noop)

static void gfx_stub_b(Guest&, u32) {}
GAME_ENTRY(80078E68, gfx_stub_b)

// The copy goes through texture memory in 40 bands of 6 rows (3840 bytes of
// 16-bit texels), always 320 x 240 whatever the frame's size.
static void gfx_copy_zimage_to_screen(Guest& g, u32, GuestAddr cursor) {
    GuestAddr source = g.view<FrameDesc>(g.get(var::frame_desc)).z_image();
    ListWriter list(g, cursor);
    list.add(0x06000000u, kZImageCopyList);
    list.add(0xFA000000u, 0xFFFFFFFFu);
    constexpr u32 kBandRows = 6;
    constexpr u32 kBandBytes = 320 * 2 * kBandRows;
    for (u32 row = 0; row < 240; row += kBandRows) {
        list.add(0xFD100000u, source);
        list.add(0xF5100000u, 0x07080200u);
        list.add(0xE6000000u, 0);
        list.add(0xF3000000u, 0x0777F01Au);  // 1920 texels, dxt 26
        list.add(kPipeSync, 0);
        list.add(0xF510A000u, 0x00080200u);  // tile 0, 16-bit colour, 80 words a line
        list.add(0xF2000000u, 0x004FC014u);  // 320 x 6
        list.add(0xE4500000u | ((4 * row + 24) & 0xFFCu), (4 * row) & 0xFFCu);
        list.add(0xB4000000u, 0);
        list.add(0xB3000000u, 0x04000400u);  // one texel per pixel
        source += kBandBytes;
    }
    list.close();
}
GAME_ENTRY(80078E74, gfx_copy_zimage_to_screen)

static void store_word(Guest& g, GuestAddr at, u32 value) { g.write_u32(at, value); }
GAME_ENTRY(8007910C, store_word)

static u32 load_word(Guest& g, GuestAddr at) { return g.read_u32(at); }
GAME_ENTRY(80079118, load_word)

}  // namespace game::gfx
