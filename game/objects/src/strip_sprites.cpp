// Frame texture strips. The strip buffer follows a 24-byte header buffer in
// one heap block, so freeing the header frees both.
#include "game/objects/strip_sprites.h"

#include "game/arith.h"
#include "game/core/fault.h"
#include "game/core/heap.h"
#include "game/engine/frame_textures.h"
#include "game/gfx/strips.h"
#include "game/gfx/trig.h"

namespace game::objects {

namespace {
gfx::StripEntry strip(const Guest& g, GuestAddr strips, u32 index) { return g.view<gfx::StripEntry>(strips, index); }
}  // namespace

// 1024 / scale, whole; scales near 1 count as exactly 1.
static s32 scale_to_step_1024(Guest& g, f32 scale) {
    f32 s = scale;
    if (!(s > g.get(kScaleBandHigh)) && !(s < g.get(kScaleBandLow))) s = 1.0f;
    return trunc_to_s32(g.call(gfx::fn::floor_float_inner, 1024.0f / s));
}
GAME_ENTRY(8005B270, scale_to_step_1024)

static void strip_sprite_set_position(Guest& g, GuestAddr strips, u32 index, s32 x, s32 y) {
    const gfx::StripEntry r = strip(g, strips, index);
    r.set_sprite_x(static_cast<s16>(x * 4));
    r.set_sprite_y(static_cast<s16>(y * 4));
}
GAME_ENTRY(8005B2DC, strip_sprite_set_position)

static void strip_sprite_set_scale(Guest& g, GuestAddr strips, u32 index, f32 sx, f32 sy) {
    const gfx::StripEntry r = strip(g, strips, index);
    r.set_scale_x(static_cast<u16>(g.call(fn::scale_to_step_1024, sx)));
    r.set_scale_y(static_cast<u16>(g.call(fn::scale_to_step_1024, sy)));
}
GAME_ENTRY(8005B300, strip_sprite_set_scale)

static void strip_sprite_set_image(Guest& g, GuestAddr strips, u32 index, GuestAddr image) {
    const gfx::StripEntry r = strip(g, strips, index);
    r.set_load_image(image);
    r.set_load_status_flag(image);
}
GAME_ENTRY(8005B350, strip_sprite_set_image)

// Positions in 10.2 fixed point, image sizes in 11.5, scales as 5.10 steps.
static void strip_sprite_build(Guest& g, GuestAddr texture, u32 index, GuestAddr image, s32 x, s32 y, f32 sx, f32 sy) {
    const gfx::StripImage t = g.view<gfx::StripImage>(texture);
    const gfx::StripEntry r = strip(g, t.strips(), index);
    const u32 w = t.width(), h = t.height(), size = t.size();
    const u32 row_words = w >> (4 - size);
    r.set_load_type(kStripLoadType);
    r.set_load_image(image);
    r.set_load_tmem(0);
    r.set_load_size(static_cast<u16>(row_words * 4 - 1));
    r.set_load_line(static_cast<u16>(h * 4 - 1));
    r.set_load_status_id(0);
    r.set_load_status_flag(image);
    r.set_load_status_mask(0xFFFFFFFFu);
    r.set_sprite_x(static_cast<s16>(x * 4));
    r.set_scale_x(static_cast<u16>(g.call(fn::scale_to_step_1024, sx)));
    r.set_image_width(static_cast<u16>(w * 32));
    r.set_sprite_y(static_cast<s16>(y * 4));
    r.set_scale_y(static_cast<u16>(g.call(fn::scale_to_step_1024, sy)));
    r.set_image_height(static_cast<u16>(h * 32));
    r.set_image_stride(static_cast<u16>(row_words));
    r.set_image_tmem(0);
    r.set_image_format(t.format());
    r.set_image_size(t.size());
    r.set_image_palette(0);
    r.set_image_flags(0);
}
GAME_ENTRY(8005B36C, strip_sprite_build)

static u32 frame_texture_alloc_strips(Guest& g, GuestAddr texture, u32 count, u32 header_size) {
    const GuestAddr block = g.call(engine::fn::frame_texels_alloc, count * gfx::StripEntry::kSize, header_size);
    const gfx::StripImage t = g.view<gfx::StripImage>(texture);
    t.set_image(0xFFFFFFFFu);
    t.set_strip_count(static_cast<u8>(count));
    if (block == 0) {
        g.call(core::fn::game_assert_fail, kStripAllocText, kStripAllocLine);
        return 1;
    }
    g.call(gfx::fn::strip_image_attach, texture, block + header_size, block);
    return 1;
}
GAME_ENTRY(8005B484, frame_texture_alloc_strips)

static void frame_texture_release_buffers(Guest& g, GuestAddr texture) {
    const GuestAddr header = g.view<gfx::StripImage>(texture).palette_object();
    if (header != 0) g.call(core::fn::heap_free, header);
    g.call(gfx::fn::strip_image_attach, texture, GuestAddr{0}, GuestAddr{0});
}
GAME_ENTRY(8005B508, frame_texture_release_buffers)

// With a placement list the strips are the list's; without, the graphics
// library divides the image into strips that fit the texture memory.
static u32 frame_texture_setup(Guest& g, GuestAddr texture, u32 width, u32 height, s32 wx, s32 wy, u32 format, u32 size,
                               s16 stride, GuestAddr image, u32 palette_mode, u32 palette_entries, GuestAddr palette,
                               GuestAddr placements) {
    g.call(gfx::fn::strip_image_init, texture, width, height, wx, wy, format, size, image);
    g.call(gfx::fn::strip_image_set_palette, texture, palette, palette_mode, palette_entries);
    GuestFrame frame(g, 0x60);
    const GuestAddr strips_bytes = frame.at(0x58), header_bytes = frame.at(0x5C);
    g.call(gfx::fn::strip_image_sizes, texture, strips_bytes, header_bytes);
    if (placements != 0) {
        const u32 n = g.read_u8(placements);
        g.call(fn::frame_texture_alloc_strips, texture, n, kStripHeaderSize);
        for (u32 i = 0; i < n; ++i) {
            const GuestAddr e = placements + kPlacementsOffset + kPlacementSize * i;
            const GuestAddr row = image + static_cast<u32>(s32{stride} * s32{g.read_s16(e + 0x10)});
            g.call(fn::strip_sprite_build, texture, i, row, g.read_s32(e), g.read_s32(e + 4), g.read_f32(e + 8),
                   g.read_f32(e + 12));
        }
        return 1;
    }
    const u32 header = g.read_u32(header_bytes);
    const GuestAddr block = g.call(core::fn::heap_alloc_high, g.read_u32(strips_bytes) + header);
    if (block == 0) return 0;
    g.call(gfx::fn::strip_image_attach, texture, block + header, block);
    return 1;
}
GAME_ENTRY(8005B54C, frame_texture_setup)

namespace {
u32 set_up(Guest& g, GuestAddr texture, u32 width, u32 height, s16 stride, GuestAddr image, u32 format, u32 size,
           u32 palette_mode, u32 palette_entries, GuestAddr palette, GuestAddr placements) {
    return g.call(fn::frame_texture_setup, texture, width, height, s32{0}, s32{0}, format, size, stride, image, palette_mode,
                  palette_entries, palette, placements);
}
}  // namespace

static u32 frame_texture_setup_ci8(Guest& g, GuestAddr t, u32 w, u32 h, s16 stride, GuestAddr image, GuestAddr palette,
                                   GuestAddr placements) {
    return set_up(g, t, w, h, stride, image, kFormatColourIndexed, kPixel8, kPaletteRgba16, 256, palette, placements);
}
GAME_ENTRY(8005B69C, frame_texture_setup_ci8)

static u32 frame_texture_setup_i4(Guest& g, GuestAddr t, u32 w, u32 h, s16 stride, GuestAddr image, GuestAddr,
                                  GuestAddr placements) {
    return set_up(g, t, w, h, stride, image, kFormatIntensity, kPixel4, 0, 0, 0, placements);
}
GAME_ENTRY(8005B704, frame_texture_setup_i4)

static u32 frame_texture_setup_i8(Guest& g, GuestAddr t, u32 w, u32 h, s16 stride, GuestAddr image, GuestAddr,
                                  GuestAddr placements) {
    return set_up(g, t, w, h, stride, image, kFormatIntensity, kPixel8, 0, 0, 0, placements);
}
GAME_ENTRY(8005B75C, frame_texture_setup_i8)

static u32 frame_texture_setup_ia8(Guest& g, GuestAddr t, u32 w, u32 h, s16 stride, GuestAddr image, GuestAddr,
                                   GuestAddr placements) {
    return set_up(g, t, w, h, stride, image, kFormatIntensityAlpha, kPixel8, 0, 0, 0, placements);
}
GAME_ENTRY(8005B7B8, frame_texture_setup_ia8)

static u32 frame_texture_setup_ia16(Guest& g, GuestAddr t, u32 w, u32 h, s16 stride, GuestAddr image, GuestAddr,
                                    GuestAddr placements) {
    return set_up(g, t, w, h, stride, image, kFormatIntensityAlpha, kPixel16, 0, 0, 0, placements);
}
GAME_ENTRY(8005B814, frame_texture_setup_ia16)

static u32 frame_texture_setup_ci4(Guest& g, GuestAddr t, u32 w, u32 h, s16 stride, GuestAddr image, GuestAddr palette,
                                   GuestAddr placements) {
    return set_up(g, t, w, h, stride, image, kFormatColourIndexed, kPixel4, kPaletteRgba16, 16, palette, placements);
}
GAME_ENTRY(8005B870, frame_texture_setup_ci4)

}  // namespace game::objects
