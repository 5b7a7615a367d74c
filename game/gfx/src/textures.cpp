// Texture, palette and render-mode commands. Every block load moves the image
// as 16-bit units whatever its own texel size.
#include "game/gfx/textures.h"

#include "game/arith.h"
#include "game/gfx/buffers.h"

namespace game::gfx {

namespace {

u32 set_tile_word0(u32 format, u32 size, u32 line) {
    return 0xF5000000u | (format & 7u) << 21 | (size & 3u) << 19 | line << 9;
}

// The palette load shared by both palette routines: tile 7 at TMEM word 0x100.
void append_palette_load(ListWriter& list, GuestAddr palette, u32 load_tlut_word1) {
    list.add(0xFD100000u, palette);
    list.add(0xE8000000u, 0);  // tile sync
    list.add(0xF5000100u, 0x07000000u);
    list.add(0xE6000000u, 0);  // load sync
    list.add(0xF0000000u, load_tlut_word1);
    list.add(0xE7000000u, 0);  // pipe sync
}

void append_mode_list_call(const Guest& g, GuestAddr cursor, u32 tlut_mode, GuestAddr list_address) {
    ListWriter list(g, cursor);
    list.add(0x06000000u, list_address);
    if (tlut_mode != kTlutModeKeep) list.add(0xBA000E02u, tlut_mode);
    list.close();
}

}  // namespace

// Tile 0 at TMEM word 0, clamped in s and t, and its size.
static void gfx_set_render_tile(Guest& g, GuestAddr cursor, u32 format, u32 size, s32 width, s32 height, u32 palette) {
    ListWriter list(g, cursor);
    list.add(set_tile_word0(format, size, tile_line_of(width, size)), (palette & 0xFu) << 20 | 0x80200u);
    list.add(0xF2000000u,
             ((static_cast<u32>(width - 1) << 2) & 0xFFCu) << 12 | ((static_cast<u32>(height - 1) << 2) & 0xFFCu));
    list.close();
}
GAME_ENTRY(80076D0C, gfx_set_render_tile)

static void gfx_load_block_at(Guest& g, GuestAddr cursor, GuestAddr image, u32 size, s32 width, s32 height, u32 tmem) {
    const u32 bits = static_cast<u32>(width) << ((size + 2) & 31u);  // per row
    const u32 rounded = (bits + 63) & ~63u;
    const u32 words = (bits + 63) >> 6;
    const u32 dxt = words > 32 ? div_u32(words + 2047, words) : g.read_u16(kDxtTable + 2 * words);
    const s32 units = static_cast<s32>(static_cast<u32>(height) * rounded) >> 4;
    const s32 lrs = units <= 2047 ? units - 1 : 2047;
    ListWriter list(g, cursor);
    list.add(0xFD100000u, image);
    list.add(0xF5100000u | (tmem & 0x1FFu), 0x07000000u);
    list.add(0xE6000000u, 0);
    list.add(0xF3000000u, 0x07000000u | (static_cast<u32>(lrs) & 0xFFFu) << 12 | (dxt & 0xFFFu));
    list.close();
    // A load this large reaches the palette's half of TMEM.
    if (units > 2048) g.set(var::tmem_palette, 0);
}
GAME_ENTRY(80076DB8, gfx_load_block_at)

static void gfx_set_render_tile_pair(Guest& g, GuestAddr cursor, u32 format, u32 size, s32 width, s32 height, u32 palette,
                                     u32 format1, u32 size1, u32 tmem1) {
    ListWriter list(g, cursor);
    list.add(set_tile_word0(format, size, tile_line_of(width, size)), (palette & 0xFu) << 20 | 0x80200u);
    list.add(0xF2000000u,
             ((static_cast<u32>(width - 1) << 2) & 0xFFCu) << 12 | ((static_cast<u32>(height - 1) << 2) & 0xFFCu));
    list.add(set_tile_word0(format1, size1, tile_line_of(width, size1)) | (tmem1 & 0x1FFu),
             (palette & 0xFu) << 20 | 0x01080200u);
    list.add(0xF2000000u,
             0x01000000u | ((static_cast<u32>(width - 1) << 14) & 0xFFFFFFu) | (static_cast<u32>(height * 4 - 4) & 0xFFFu));
    list.close();
}
GAME_ENTRY(80076EDC, gfx_set_render_tile_pair)

static void gfx_load_block(Guest& g, GuestAddr cursor, GuestAddr image, u32 size, s32 width, s32 height) {
    g.call(fn::gfx_load_block_at, cursor, image, size, width, height, 0u);
}
GAME_ENTRY(80077010, gfx_load_block)

// The format plays no part in a block load.
static void gfx_load_texture_block(Guest& g, GuestAddr cursor, GuestAddr image, u32 format, u32 size, s32 width,
                                   s32 height) {
    g.call(fn::gfx_load_block, cursor, image, size, width, height);
}
GAME_ENTRY(80077038, gfx_load_texture_block)

// A cached image appends nothing, not even its render tile. The callees append
// through a copy of the cursor on this function's frame.
static void gfx_load_texture_if_changed(Guest& g, GuestAddr cursor, GuestAddr image, u32 format, u32 size, s32 width,
                                        s32 height, u32 palette) {
    const CursorCopy copy(g, cursor);
    if (image != g.get(var::tmem_image)) {
        g.call(fn::gfx_load_texture_block, copy.addr(), image, format, size, width, height);
        g.call(fn::gfx_set_render_tile, copy.addr(), format, size, width, height, palette);
        g.set(var::tmem_image, image);
    }
    copy.close();
}
GAME_ENTRY(80077084, gfx_load_texture_if_changed)

// Only colour-indexed images have a palette; loading one forgets the cached image.
static void load_palette_if_changed(Guest& g, GuestAddr cursor, u32 format, u32 many_colours, GuestAddr palette) {
    if (format != kFormatColorIndexed || palette == g.get(var::tmem_palette)) return;
    g.set(var::tmem_palette, palette);
    g.set(var::tmem_image, 0);
    ListWriter list(g, cursor);
    append_palette_load(list, palette, many_colours != 0 ? 0x073FC000u : 0x0703C000u);  // 256 or 16 colours
    list.close();
}
GAME_ENTRY(8007711C, load_palette_if_changed)

static void load_palette_colours_if_changed(Guest& g, GuestAddr cursor, GuestAddr palette, s32 colours) {
    if (palette == 0 || palette == g.get(var::tmem_palette)) return;
    g.set(var::tmem_palette, palette);
    ListWriter list(g, cursor);
    append_palette_load(list, palette, 0x07000000u | (static_cast<u32>(colours - 1) & 0x3FFu) << 14);
    list.close();
    g.set(var::tmem_image, 0);
}
GAME_ENTRY(80077270, load_palette_colours_if_changed)

static void gfx_call_mode_list_alt(Guest& g, GuestAddr cursor, u32 tlut_mode, u32 list) {
    append_mode_list_call(g, cursor, tlut_mode, kRenderModeLists + kRenderModeListSize * list + 64);
}
GAME_ENTRY(80077338, gfx_call_mode_list_alt)

static void gfx_call_mode_list(Guest& g, GuestAddr cursor, u32 tlut_mode, u32 list) {
    append_mode_list_call(g, cursor, tlut_mode, kRenderModeLists + kRenderModeListSize * list);
}
GAME_ENTRY(800773A4, gfx_call_mode_list)

}  // namespace game::gfx
