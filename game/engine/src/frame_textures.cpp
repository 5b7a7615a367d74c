// Frame textures and sprite-sheet render data. A sheet's addresses may still
// name blocks of the overlays that were loaded with it (a ROM key); they are
// resolved to load addresses here, once, when the type is registered.
#include "game/engine/frame_textures.h"

#include "game/core/fault.h"
#include "game/core/heap.h"
#include "game/core/memory.h"
#include "game/core/tile_images.h"
#include "game/core/tilemaps.h"
#include "game/engine/overlays.h"
#include "game/engine/texture_blocks.h"
#include "game/gfx/strips.h"
#include "game/objects/render_data.h"
#include "game/objects/strip_sprites.h"

namespace game::engine {

namespace {
// Assertions of this unit name no file (its ROM string is not known); the line identifies each.
constexpr GuestAddr kAssertFile = 0;
void fail(Guest& g, s32 line) { g.call(core::fn::game_assert_fail, kAssertFile, line); }
bool is_rom_key(u32 addr) { return (addr & kRomKeyBits) != 0; }
constexpr u32 kMatchLoadAddress = 1;
}  // namespace

static void frame_texture_free(Guest& g, GuestAddr texture) {
    if (texture == 0) return;
    g.call(objects::fn::frame_texture_release_buffers, texture);
    g.call(core::fn::heap_free, texture);
}
GAME_ENTRY(8005AB10, frame_texture_free)

static GuestAddr frame_texture_alloc(Guest& g) {
    const GuestAddr block = g.call(core::fn::heap_alloc_high, gfx::StripImage::kSize);
    if (block == 0) {
        fail(g, kFrameTextureAllocLine);
        return 0;
    }
    g.call(core::fn::fill_u16, block, gfx::StripImage::kSize, 0u);
    return block;
}
GAME_ENTRY(8005AB3C, frame_texture_alloc)

static void frame_texels_free(Guest& g, GuestAddr block) { g.call(core::fn::heap_free, block); }
GAME_ENTRY(8005AB90, frame_texels_free)

static GuestAddr frame_texels_alloc(Guest& g, u32 a, u32 b) {
    const GuestAddr block = g.call(core::fn::heap_alloc_high, a + b);
    if (block == 0) fail(g, kFrameTexelsAllocLine);
    return block;
}
GAME_ENTRY(8005ABB0, frame_texels_alloc)

static void frame_texture_copy(Guest& g, GuestAddr dst, GuestAddr src) {
    g.call(core::fn::copy_u16, dst, src, gfx::StripImage::kSize);
}
GAME_ENTRY(8005ABF4, frame_texture_copy)

// An image that a loaded overlay holds goes back with the overlay's reference;
// one the heap holds is freed; a listed one belongs to the map instance.
static void render_data_release_sheet(Guest& g, GuestAddr rd) {
    const SheetData s = g.view<SheetData>(rd);
    if (s.images_listed() != 1) {
        const GuestAddr image = s.image();
        if (g.call(fn::overlay_table_find, image, kMatchLoadAddress) != 0) {
            GuestFrame frame(g, 0x20);
            const GuestAddr word = frame.at(0x18);
            g.write_u32(word, image);
            g.call(fn::overlay_release, word);
        } else {
            g.call(core::fn::heap_free, image);
        }
        s.set_image(0);
    }
    g.call(fn::frame_texture_free, s.texture());
    s.set_texture(0);
    g.call(core::fn::tilemap_release, s.resource_addr());
}
GAME_ENTRY(8005AC14, render_data_release_sheet)

static void render_data_release_blocks(Guest& g, GuestAddr rd) { g.call(fn::texture_block_table_free, rd + 4); }
GAME_ENTRY(8005AC94, render_data_release_blocks)

static void render_data_release_entry(Guest& g, GuestAddr rd) { g.call(core::fn::free_and_clear, rd + 4); }
GAME_ENTRY(8005ACB4, render_data_release_entry)

static void render_data_release(Guest& g, GuestAddr rd) {
    const SheetData s = g.view<SheetData>(rd);
    if (s.kind() == objects::kRenderDataNone) return;
    const GuestAddr release = g.read_u32(kRenderDataReleases + 4 * static_cast<u32>(static_cast<s32>(s.kind())));
    g.call_address<void(GuestAddr)>(release, rd);
    g.call(core::fn::fill_u16, rd, SheetData::kSize, 0u);
    s.set_kind(objects::kRenderDataNone);
}
GAME_ENTRY(8005ACD4, render_data_release)

// One image for the whole type: listed in the instance, a block of a loaded
// overlay, or composed from its pieces into a heap block.
static u32 render_data_sheet_image(Guest& g, GuestAddr rd) {
    const SheetData s = g.view<SheetData>(rd);
    s.set_texture(g.call(fn::frame_texture_alloc));
    GuestAddr image = 0;
    if (s.images_listed() == 1) {
        image = g.read_u32(s.image_data_addr() + 4 * u32{s.image_index()});
    } else {
        const GuestAddr data = s.image_data();
        if (is_rom_key(data)) {
            image = g.call(fn::overlay_address_of, data);
            s.set_image_data(0);
        } else {
            const s32 bytes = s32{s.image_size(0)} * s32{s.image_size(1)};
            image = g.call(core::fn::heap_alloc_high, static_cast<u32>(bytes));
            if (image == 0) {
                fail(g, kSheetImageLine);
                return 1;
            }
            g.call(core::fn::compose_tile_image, image, s.image_size_addr(0), s.piece_size_addr(0), data, s.compose_extra());
            // The overlay's block now names the composed image: the pieces can go.
            if (g.call(fn::overlay_rebind_address, data, image) != 0) {
                g.call(core::fn::heap_free, data);
                s.set_image_data(0);
            }
        }
    }
    s.set_image(image);
    return 1;
}
GAME_ENTRY(8005AD30, render_data_sheet_image)

// Appends the frames still stored in pieces to the sheet's data block.
static u32 render_data_sheet_compose(Guest& g, GuestAddr instance) {
    const SheetData s = g.view<SheetData>(instance - 4);
    const SheetPieces p = g.view<SheetPieces>(s.pieces());
    const s32 n = p.count();
    const u32 old = p.data_size();
    const u32 size = old + static_cast<u32>(s32{s.piece_size(1)} * s32{s.piece_size(0)} * n);
    const GuestAddr grown = g.call(core::fn::heap_realloc, s.image_data(), size);
    g.call(fn::overlay_rebind_address, s.image_data(), grown);
    if (grown == 0) {
        s.set_image_data(0);
        fail(g, kSheetComposeLine);
        return 1;
    }
    s.set_image_data(grown);
    g.call(core::fn::tilemap_compose_tiles, grown + old, grown, s.piece_size_addr(0), p.packed(), n, s.palette_data());
    p.set_data_size(size);
    g.call(core::fn::heap_free, p.packed());
    p.set_packed(0);
    return 1;
}
GAME_ENTRY(8005AE40, render_data_sheet_compose)

static u32 render_data_sheet_frames(Guest& g, GuestAddr rd) {
    const SheetData s = g.view<SheetData>(rd);
    const GuestAddr data = s.image_data();
    if (data == 0) return 1;
    if (is_rom_key(data)) s.set_image_data(g.call(fn::overlay_address_of, data));
    if (g.view<SheetPieces>(s.pieces()).packed() != 0) g.call(fn::render_data_sheet_compose, s.resource_addr());
    return 1;
}
GAME_ENTRY(8005AF18, render_data_sheet_frames)

// Reached as a render-data loader through the ROM's loader table.
static u32 render_data_load_sheet(Guest& g, GuestAddr rd, u16 type) {
    const SheetData s = g.view<SheetData>(rd);
    if (g.call(core::fn::tilemap_open, s.resource_addr(), type, 0u) == 0) return 0;
    const GuestAddr layout_addr = g.read_u32(s.resource() + kResourceLayoutOffset);
    if (layout_addr == 0) return 1;
    const SheetLayout layout = g.view<SheetLayout>(layout_addr);
    s.set_image_size(0, layout.image_size(0));
    s.set_image_size(1, layout.image_size(1));
    s.set_width(layout.width());
    s.set_height(layout.height());
    s.set_stride(static_cast<s16>(s.height() * s.width()));
    GuestAddr palette = s.palette_data();
    if (is_rom_key(palette)) {
        palette = g.call(fn::overlay_address_of, palette);
        s.set_palette_data(palette);
    }
    s.set_palette(palette);
    const u32 built = static_cast<s16>(type) < kFirstImageType ? g.call(fn::render_data_sheet_frames, rd)
                                                               : g.call(fn::render_data_sheet_image, rd);
    if (built == 0) fail(g, kSheetLoadLine);
    return built;
}
GAME_ENTRY(8005AF8C, render_data_load_sheet)

}  // namespace game::engine
