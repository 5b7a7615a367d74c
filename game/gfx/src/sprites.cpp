// Sprite backgrounds and textured quads.
#include "game/gfx/sprites.h"

#include <cmath>

#include "game/arith.h"
#include "game/gfx/buffers.h"
#include "game/gfx/system.h"
#include "game/gfx/textures.h"

namespace game::gfx {

namespace {

// A scale step of the scaled background: 1024 / scale toward zero; a negative
// quotient (zero or negative scales among them) is stored as 0xFFFF.
u16 scale_step(f32 scale) {
    const s32 q = rounded_to_s32_or_min(std::trunc(static_cast<f64>(1024.0f / scale)));
    return q < 0 ? 0xFFFFu : static_cast<u16>(q);
}

void append_palette_256(ListWriter& list, GuestAddr palette) {
    list.add(0xFD100000u, palette);
    list.add(0xE8000000u, 0);
    list.add(0xF5000100u, 0x07000000u);
    list.add(0xE6000000u, 0);
    list.add(0xF0000000u, 0x073FC000u);
    list.add(0xE7000000u, 0);
}

// The quad's four vertices (corners clockwise from the upper left, texture
// coordinates in 1/64 texel) and its two triangles. Its vertex block comes
// from the buffer's data area; without room there the quad is not drawn.
void draw_quad(const Guest& g, GuestAddr cursor, s32 x, s32 y, s32 w, s32 h, s32 s0, s32 t0) {
    ListWriter list(g, cursor);
    const GuestAddr block = alloc_list_data(g, 4 * Vertex::kSize, list.at() + 16);
    if (block == 0) return;
    const s32 corners[4][4] = {
        {x, y, s0, t0}, {x + w, y, s0 + w, t0}, {x + w, y + h, s0 + w, t0 + h}, {x, y + h, s0, t0 + h}};
    for (u32 i = 0; i < 4; ++i) {
        const Vertex v = g.view<Vertex>(block, i);
        v.set_x(static_cast<s16>(corners[i][0]));
        v.set_y(static_cast<s16>(corners[i][1]));
        v.set_z(0);
        v.set_s(static_cast<s16>(corners[i][2] * 64));
        v.set_t(static_cast<s16>(corners[i][3] * 64));
    }
    list.add(0x0400103Fu, block);
    list.add(0xB1000204u, 0x00000406u);
    list.close();
}

}  // namespace

// The background object goes into the list itself, skipped by a branch.
static void sprite_bg_build(Guest& g, GuestAddr record, GuestAddr cursor) {
    const BitmapRecord r = g.view<BitmapRecord>(record);
    const CursorCopy copy(g, cursor);
    const GuestAddr at = g.read_u32(copy.addr());
    g.write_u32(at, 0x06010000u);
    g.write_u32(at + 4, at + 0x30);
    const BgBlock block = g.view<BgBlock>(at + 8);
    g.write_u32(copy.addr(), at + 0x30);

    block.set_image_x(static_cast<u16>(r.scroll_x() * 32 + r.scroll_x_fraction()));
    block.set_image_width(static_cast<u16>(r.width() << 2));
    block.set_frame_x(static_cast<s16>(r.screen_x() * 4));
    block.set_image_y(static_cast<u16>(r.scroll_y() * 32 + r.scroll_y_fraction()));
    block.set_image_height(static_cast<u16>(r.height() << 2));
    block.set_frame_y(static_cast<s16>(r.screen_y() * 4));
    block.set_image(r.image());
    block.set_load_method(kLoadByBlock);
    block.set_format(r.format());
    block.set_size(r.size());
    block.set_palette(0);
    block.set_flip(0);

    if (r.draw_mode() == 0 || r.draw_mode() == 1) {
        block.set_frame_width(static_cast<u16>(r.frame_width() << 2));
        block.set_frame_height(static_cast<u16>(r.frame_height() << 2));
        g.call(fn::bg_tmem_init, block.addr());
        ListWriter list(g, copy.addr());
        list.add(0xE7000000u, 0);
        list.add(0xBA000018u, r.lookup_bits() | 0x00200000u);  // copy cycle
        list.add(0xB9000003u, 0x00000001u);
        list.add(0xB900031Du, 0x00000001u);
        // Every time: this path keeps no palette memo.
        if (r.format() == kFormatColorIndexed) append_palette_256(list, r.palette());
        list.add(0x02000000u, block.addr());
        list.add(0xE7000000u, 0);
        list.close();
    } else {
        const BgBlockScaled scaled = g.view<BgBlockScaled>(block.addr());
        scaled.set_frame_width(static_cast<u16>(trunc_to_s32(r.scale_x() * static_cast<f32>(r.frame_width()) * 4.0f)));
        scaled.set_frame_height(static_cast<u16>(trunc_to_s32(r.scale_y() * static_cast<f32>(r.frame_height()) * 4.0f)));
        scaled.set_scale_x_step(scale_step(r.scale_x()));
        scaled.set_scale_y_step(scale_step(r.scale_y()));
        scaled.set_image_y_start(scaled.image_y());
        ListWriter list(g, copy.addr());
        list.add(0xE7000000u, 0);
        const u32 mode_list = r.mode_list();
        list.add(0xFA000000u, mode_list == 0 ? 0xFFFFFFFFu : r.prim_color());
        list.add(0xFB000000u, mode_list == 0 ? 0x01010101u : r.env_color());
        list.close();
        g.call(fn::gfx_call_mode_list, copy.addr(), static_cast<u32>(r.lookup_bits()), mode_list == 0 ? 11u : mode_list);
        // The size code doubles as the colour-count flag: 4-bit images have 16 colours.
        g.call(fn::load_palette_if_changed, copy.addr(), static_cast<u32>(r.format()), static_cast<u32>(r.size()),
               r.palette());
        ListWriter tail(g, copy.addr());
        if (r.pre_list() != 0) tail.add(0x06000000u, r.pre_list());
        tail.add(0xB1000000u, 0x0000000Cu);  // object render mode
        tail.add(0x01000000u, block.addr());
        tail.add(0xE7000000u, 0);
        tail.close();
    }
    copy.close();
}
GAME_ENTRY(8007D5E0, sprite_bg_build)

static void sprite_draw_call(Guest& g, GuestAddr record, GuestAddr cursor) { g.call(fn::sprite_bg_build, record, cursor); }
GAME_ENTRY(8007DB34, sprite_draw_call)

static void tex_quad_draw_offset(Guest& g, GuestAddr cursor, s32 x, s32 y, s32 w, s32 h, s32 s0, s32 t0) {
    draw_quad(g, cursor, x, y, w, h, s0, t0);
}
GAME_ENTRY(8007E030, tex_quad_draw_offset)

static void tex_quad_draw(Guest& g, GuestAddr cursor, s32 x, s32 y, s32 w, s32 h) { draw_quad(g, cursor, x, y, w, h, 0, 0); }
GAME_ENTRY(8007E134, tex_quad_draw)

}  // namespace game::gfx
