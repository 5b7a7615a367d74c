// Render data of the registered types. Which loader, extent handler and
// texture set-up serves which code is the ROM's tables' choice; every call
// goes through them.
#include "game/objects/render_data.h"

#include "game/core/fault.h"
#include "game/core/heap.h"
#include "game/core/memory.h"
#include "game/engine/object_types.h"
#include "game/engine/texture_blocks.h"

namespace game::objects {

static u32 render_data_load_texture_blocks(Guest& g, GuestAddr rd_addr, u16 type) {
    const RenderData rd = g.view<RenderData>(rd_addr);
    g.call(engine::fn::texture_block_table_load, rd.entry_addr(), type);
    const engine::TextureHeader header = g.view<engine::TextureHeader>(rd.entry());
    rd.set_base_w8(header.base_width());
    rd.set_base_h8(header.base_height());
    rd.set_palette(rd.block_table() + kBlockTablePaletteOffset);
    return 1;
}
GAME_ENTRY(8005B0AC, render_data_load_texture_blocks)

static u32 render_data_load_entry(Guest& g, GuestAddr rd_addr, u16 type) {
    return g.call(core::fn::alloc_by_id_into, g.view<RenderData>(rd_addr).entry_addr(), type);
}
GAME_ENTRY(8005B10C, render_data_load_entry)

// The kind is the first halfword of the type's render-data header in the ROM.
// A type missing from the type table has no header either (the game read its
// entry at address 0).
static u32 render_data_load(Guest& g, GuestAddr rd_addr, u16 type) {
    const GuestAddr entry = g.call(engine::fn::object_type_table_find, type);
    const u32 header = entry == 0 ? 0 : g.view<engine::ObjectTypeEntry>(entry).render_data_rom();
    if (header == 0) {
        g.call(core::fn::game_assert_fail, kRenderDataNoHeaderText, kRenderDataNoHeaderLine);
        return 0;
    }
    g.call(core::fn::fill_u16, rd_addr, RenderData::kSize, 0u);
    const RenderData rd = g.view<RenderData>(rd_addr);
    rd.set_kind(g.call(engine::fn::rom_read_u16, header));
    const GuestAddr loader = g.read_u32(kRenderDataLoaders + 4 * static_cast<u32>(static_cast<s32>(rd.kind())));
    const u32 result = g.call_address<u32(GuestAddr, u32)>(loader, rd_addr, u32{type});
    if (result == 0) g.call(core::fn::game_assert_fail, kRenderDataNotLoadedText, kRenderDataNotLoadedLine);
    return result;
}
GAME_ENTRY(8005B134, render_data_load)

// Every object of the type shows the new frame: the render data is the type's.
static void render_data_select_frame(Guest& g, GuestAddr rd_addr, u8 frame) {
    const RenderData rd = g.view<RenderData>(rd_addr);
    g.write_u32(rd.texture(), rd.image() + u32{frame} * static_cast<u32>(static_cast<s32>(rd.frame_bytes())));
}
GAME_ENTRY(8005B1E4, render_data_select_frame)

// The handlers index their field pair by the axis without a bound, as the game does.
static s16 extent_from_s16_2c(Guest& g, GuestAddr rd_addr, u32 axis) {
    return g.read_s16(g.view<RenderData>(rd_addr).width_addr() + 2 * axis);
}
GAME_ENTRY(8005B20C, extent_from_s16_2c)

static s16 extent_from_s16_30(Guest& g, GuestAddr rd_addr, u32 axis) {
    return g.read_s16(g.view<RenderData>(rd_addr).frame_bytes_addr() + 2 * axis);
}
GAME_ENTRY(8005B21C, extent_from_s16_30)

static u8 extent_from_u8_10(Guest& g, GuestAddr rd_addr, u32 axis) {
    return g.read_u8(g.view<RenderData>(rd_addr).base_w8_addr() + axis);
}
GAME_ENTRY(8005B22C, extent_from_u8_10)

static s16 render_kind_extent(Guest& g, GuestAddr rd_addr, u8 kind, u32 axis) {
    return g.call_address<s16(GuestAddr, u32)>(g.read_u32(kExtentHandlers + 4 * u32{kind}), rd_addr, axis);
}
GAME_ENTRY(8005B238, render_kind_extent)

// A type without a frame texture needs no set-up.
static u32 texture_setup_by_format(Guest& g, GuestAddr texture, u8 format, s16 stride, GuestAddr image, GuestAddr palette,
                                   s16 width, s16 height, GuestAddr placements) {
    if (texture == 0) return 1;
    return g.call_address<u32(GuestAddr, s32, s32, s32, GuestAddr, GuestAddr, GuestAddr)>(
        g.read_u32(kTextureSetups + 4 * u32{format}), texture, s32{width}, s32{height}, s32{stride}, image, palette,
        placements);
}
GAME_ENTRY(8005B8D4, texture_setup_by_format)

}  // namespace game::objects
