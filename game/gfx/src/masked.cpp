// Masked sprites.
#include "game/gfx/masked.h"

#include "game/arith.h"
#include "game/gfx/buffers.h"
#include "game/gfx/strips.h"
#include "game/gfx/textures.h"
#include "game/gfx/trig.h"

namespace game::gfx {

namespace {

constexpr u32 kPipeSync = 0xE7000000u;

// A screen coordinate of the texture rectangle: its low 14 bits as a signed
// value, nothing left of or above the screen, in 10.2.
u32 rect_coord(s32 v) {
    const s32 v14 = static_cast<s32>(static_cast<u32>(v) << 18) >> 18;
    return v14 <= 0 ? 0 : static_cast<u32>(v14 * 4) & 0xFFFu;
}

// Where a texture starts on screen left of or above it: the texels the
// screen edge cuts off, in 10.5.
s32 cut_off(s32 v, u32 step) { return v < 0 ? (v * 4 * static_cast<s16>(step)) >> 7 : 0; }

}  // namespace

// Centred on (x, y) with the extent the steps give; nothing when the sprite
// lies wholly outside the frame's scissor. A negative scale moves the texture's
// start but keeps the step positive.
static void texture_draw_masked(Guest& g, GuestAddr cursor, GuestAddr colour, u32 colour_format, u32 colour_size, s32 width,
                                s32 height, s32 x, s32 y, f32 scale_x, f32 scale_y, GuestAddr mask, u32 mask_format,
                                u32 mask_size) {
    const s32 s0 = scale_x < 0.0f ? ~width * 32 : 0;
    const s32 t0 = scale_y < 0.0f ? ~height * 32 : 0;
    const f32 abs_x = scale_x < 0.0f ? -scale_x : scale_x;
    const f32 abs_y = scale_y < 0.0f ? -scale_y : scale_y;
    const u32 dsdx = static_cast<u32>(trunc_to_s32(g.call(fn::floor_float_inner, 1024.0f / abs_x)));
    const u32 dtdy = static_cast<u32>(trunc_to_s32(g.call(fn::floor_float_inner, 1024.0f / abs_y)));
    const s32 wspan =
        trunc_to_s32(g.call(fn::floor_float_inner, static_cast<f32>(width - 1) / (static_cast<f32>(dsdx) / 1024.0f)));
    const s32 hspan =
        trunc_to_s32(g.call(fn::floor_float_inner, static_cast<f32>(height - 1) / (static_cast<f32>(dtdy) / 1024.0f)));
    const s32 x0 = x - (wspan >> 1);
    const s32 x1 = x0 + wspan;
    const s32 y0 = y - (hspan >> 1);
    const s32 y1 = y0 + hspan;
    const FrameDesc desc = g.view<FrameDesc>(g.get(var::frame_desc));
    if (x1 < desc.scissor(0) || x0 >= desc.scissor(2) || y1 < desc.scissor(1) || y0 >= desc.scissor(3)) return;
    g.call(fn::gfx_load_block_at, cursor, colour, colour_size, width, height, 0u);
    g.call(fn::gfx_load_block_at, cursor, mask, mask_size, width, height, kMaskTmemWord);
    g.call(fn::gfx_set_render_tile_pair, cursor, colour_format, colour_size, width, height, 0u, mask_format, mask_size,
           kMaskTmemWord);
    ListWriter list(g, cursor);
    list.add(kPipeSync, 0);
    list.add(0xFCFFFFFFu, 0xFFFCF438u);  // colour from texel 0, alpha from texel 1
    list.add(0xBA000018u, 0x00102C34u);  // two cycles, bilinear
    list.add(0xB9000003u, 0x0C1841C8u);
    list.add(0xB900031Du, 0x0C1841C8u);  // the second cycle blends by the mask's alpha
    list.add(0xE4000000u | rect_coord(x1) << 12 | rect_coord(y1), rect_coord(x0) << 12 | rect_coord(y0));
    list.add(0xB4000000u, (static_cast<u32>(s0 - cut_off(x0, dsdx)) & 0xFFFFu) << 16 |
                              (static_cast<u32>(t0 - cut_off(y0, dtdy)) & 0xFFFFu));
    list.add(0xB3000000u, dsdx << 16 | (dtdy & 0xFFFFu));
    list.add(kPipeSync, 0);
    list.close();
}
GAME_ENTRY(80079448, texture_draw_masked)

// The mask's own size finds its frame; both are drawn at the colour's size.
static void sprite_frame_draw_masked(Guest& g, GuestAddr cursor, GuestAddr colour, u32 colour_frame, GuestAddr mask,
                                     u32 mask_frame, s32 x, s32 y, f32 scale_x, f32 scale_y) {
    const StripImage c = g.view<StripImage>(colour);
    const StripImage m = g.view<StripImage>(mask);
    g.call(fn::texture_draw_masked, cursor, strip_frame_address(c, colour_frame), u32{c.format()}, u32{c.size()},
           s32{c.width()}, s32{c.height()}, x, y, scale_x, scale_y, strip_frame_address(m, mask_frame), u32{m.format()},
           u32{m.size()});
}
GAME_ENTRY(80079948, sprite_frame_draw_masked)

}  // namespace game::gfx
