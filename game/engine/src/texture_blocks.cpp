// Texture block streaming. The game tested none of its allocations here (a
// full heap copied ROM blocks to address 0): a missing header or block table
// leaves the type's block set empty, a missing record or buffer makes no
// stream, and an empty set or a missing buffer streams nothing.
#include "game/engine/texture_blocks.h"

#include "game/core/heap.h"
#include "game/core/loader.h"
#include "game/core/memory.h"
#include "game/engine/object_types.h"
#include "game/objects/object.h"
#include "game/objects/render_data.h"
#include "game/objects/render_records.h"
#include "game/objects/type_data.h"

namespace game::engine {

namespace {

void copy_from_rom(Guest& g, GuestAddr dst, u32 rom, u32 size) {
    g.call(core::fn::call_indirect3, dst, rom, size, core::fn::rom_read_segmented.vram);
}
GuestAddr half_start(const StreamState& t, u32 half) { return t.buffer() + kStreamHalfSize * half; }
u32 sub_word(u32 half, u32 slot) { return kStreamSlots * half + slot; }

}  // namespace

static void texture_header_free(Guest& g, GuestAddr header) {
    g.call(fn::type_data_buffers_free, header + kTextureHeaderTypeData);
    g.call(objects::fn::type_data_free, u32{g.view<TextureHeader>(header).type_id()});
    g.call(core::fn::heap_free, header);
}
GAME_ENTRY(80051C80, texture_header_free)

static GuestAddr texture_header_load(Guest& g, u16 type) {
    const GuestAddr entry = g.call(fn::object_type_table_find, type);
    if (entry == 0) return 0;  // a type missing from the table has no blocks
    const GuestAddr header = g.call(core::fn::heap_alloc_high, TextureHeader::kSize);
    if (header == 0) return 0;
    copy_from_rom(g, header, g.view<ObjectTypeEntry>(entry).render_data_rom(), TextureHeader::kSize);
    g.view<TextureHeader>(header).set_type_id(type);
    g.call(fn::type_data_load, type, header + kTextureHeaderTypeData);
    return header;
}
GAME_ENTRY(80051CB8, texture_header_load)

static GuestAddr texture_stream_record_alloc(Guest& g) {
    const GuestAddr record = g.call(core::fn::heap_alloc_high, kStreamRecordSize);
    if (record != 0) g.call(core::fn::fill_u16, record, kStreamRecordSize, 0u);
    return record;
}
GAME_ENTRY(80051D20, texture_stream_record_alloc)

static void texture_block_table_free(Guest& g, GuestAddr set_addr) {
    const TextureBlockSet set = g.view<TextureBlockSet>(set_addr);
    if (set.header() != 0) g.call(fn::texture_header_free, set.header());
    g.call(core::fn::heap_free, set.table());
}
GAME_ENTRY(80051D64, texture_block_table_free)

static void texture_block_table_load(Guest& g, GuestAddr set_addr, u16 type) {
    const TextureBlockSet set = g.view<TextureBlockSet>(set_addr);
    const GuestAddr header = g.call(fn::texture_header_load, type);
    set.set_header(header);
    set.set_count(0);
    set.set_table(0);
    if (header == 0) return;
    GuestFrame frame(g, 0x28);
    const GuestAddr count_buffer = frame.at(0x18);  // 8-byte aligned, as the ROM copy needs
    copy_from_rom(g, count_buffer, g.view<TextureHeader>(header).block_count_rom(), 2);
    const s16 count = g.read_s16(count_buffer);
    const u32 bytes = static_cast<u32>(s32{count} * static_cast<s32>(TextureBlock::kSize));
    const GuestAddr table = g.call(core::fn::heap_alloc_high, bytes);
    if (table == 0) return;
    set.set_count(count);
    set.set_table(table);
    copy_from_rom(g, table, g.view<TextureHeader>(header).block_table_rom(), bytes);
}
GAME_ENTRY(80051DA0, texture_block_table_load)

static void texture_block_record_free(Guest& g, GuestAddr record) {
    g.call(core::fn::heap_free, g.view<StreamState>(record + kStreamStateOffset).buffer());
    g.call(core::fn::heap_free, record);
}
GAME_ENTRY(80051E58, texture_block_record_free)

static GuestAddr texture_stream_create(Guest& g) {
    const GuestAddr record = g.call(fn::texture_stream_record_alloc);
    if (record == 0) return 0;
    const StreamState t = g.view<StreamState>(record + kStreamStateOffset);
    t.set_entry(kNoStreamEntry);
    const GuestAddr buffer = g.call(core::fn::heap_alloc_high, kStreamBufferSize);
    if (buffer == 0) {
        g.call(core::fn::heap_free, record);
        return 0;
    }
    t.set_buffer(buffer);
    return record;
}
GAME_ENTRY(80051E84, texture_stream_create)

static u32 texture_sub_offset(Guest& g, u8 slot) { return g.read_u32(kSubBlockOffsets + 4 * u32{slot}); }
GAME_ENTRY(80051EC8, texture_sub_offset)

// Fills both halves with entry i: half h takes the entry i x (h + 1), as the game does.
static void texture_stream_prime(Guest& g, GuestAddr state, GuestAddr set_addr, s16 i) {
    const StreamState t = g.view<StreamState>(state);
    const TextureBlockSet set = g.view<TextureBlockSet>(set_addr);
    if (set.table() == 0 || set.count() == 0 || t.buffer() == 0) return;
    t.set_entry(i);
    t.set_current(t.buffer());
    const u32 palette = g.view<TextureHeader>(set.header()).palette_rom();
    for (u32 h = 0; h < 2; ++h) {
        const TextureBlock e = g.view<TextureBlock>(set.table() + TextureBlock::kSize * static_cast<u32>(s32{i}) * (h + 1));
        const GuestAddr dest = half_start(t, h);
        copy_from_rom(g, dest, e.texels_rom(), kTexelBlockSize);
        t.set_texels_rom(h, e.texels_rom());
        copy_from_rom(g, dest + kTexelBlockSize, palette, kPaletteSize);
        for (u32 j = 0; j < e.sub_count(); ++j) {
            const TextureSubBlock s = e.sub_blocks(j);
            const u32 size = (static_cast<u32>(s32{s.size()}) + 1) & ~1u;
            copy_from_rom(g, dest + g.call(fn::texture_sub_offset, s.slot()), s.rom(), size);
            g.write_u32(t.sub_rom_addr(sub_word(h, j)), s.rom());
        }
    }
}
GAME_ENTRY(80051EE4, texture_stream_prime)

static u32 texture_stream_setup(Guest& g, GuestAddr obj) {
    const objects::GameObject o = g.view<objects::GameObject>(obj);
    g.call(objects::fn::object_sprite_record_prepare, obj);
    const objects::RenderData rd = g.view<TypeDescriptor>(o.descriptor()).render_data();
    const GuestAddr set_addr = rd.entry_addr();
    const GuestAddr header = g.view<TextureBlockSet>(set_addr).header();
    if (header != 0) {
        rd.set_base_w8(g.view<TextureHeader>(header).base_width());
        rd.set_base_h8(g.view<TextureHeader>(header).base_height());
    }
    const StreamState t = g.view<StreamState>(o.render() + kStreamStateOffset);
    g.call(fn::texture_stream_prime, t.addr(), set_addr, s16{0});
    t.set_segment(t.texels_rom(0) & 0x0F000000u);
    return 1;
}
GAME_ENTRY(8005205C, texture_stream_setup)

// Fills the half not being drawn with what entry i needs that it does not
// hold yet, then makes it the half to draw.
static void texture_block_stream_in(Guest& g, GuestAddr state, GuestAddr table, s16 i, u32 palette) {
    if (i == kNoStreamEntry || i < 0) return;
    const StreamState t = g.view<StreamState>(state);
    if (table == 0 || t.buffer() == 0) return;
    t.set_entry(i);
    const u32 k = t.next_half();
    const TextureBlock e = g.view<TextureBlock>(table + TextureBlock::kSize * static_cast<u32>(s32{i}));
    const GuestAddr dest = half_start(t, k);
    if (e.texels_rom() != t.texels_rom(k)) {
        copy_from_rom(g, dest, e.texels_rom(), kTexelBlockSize);
        t.set_texels_rom(k, e.texels_rom());
    }
    if (palette != t.palette_rom(k)) {
        copy_from_rom(g, dest + kTexelBlockSize, palette, kPaletteSize);
        t.set_palette_rom(k, palette);
    }
    for (u32 j = 0; j < e.sub_count(); ++j) {
        const TextureSubBlock s = e.sub_blocks(j);
        const GuestAddr word = t.sub_rom_addr(sub_word(k, s.slot()));
        if (s.rom() == g.read_u32(word)) continue;
        copy_from_rom(g, dest + g.call(fn::texture_sub_offset, s.slot()), s.rom(), static_cast<u32>(s32{s.size()}));
        g.write_u32(word, s.rom());
    }
    t.set_current(dest);
    t.set_next_half(k + 1 == 2 ? 0 : k + 1);
}
GAME_ENTRY(800520E0, texture_block_stream_in)

}  // namespace game::engine
