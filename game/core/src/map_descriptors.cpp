// Map descriptors: loading a descriptor with its part records, the loaders of
// a map's blocks into its instance and layer, and the release of a descriptor.
#include "game/core/map_descriptors.h"

#include "game/core/fault.h"
#include "game/core/heap.h"
#include "game/core/loader.h"
#include "game/core/memory.h"
#include "game/engine/object_types.h"
#include "game/engine/overlays.h"
#include "game/objects/type_data.h"

namespace game::core {

namespace {

constexpr u32 round8(u32 n) { return (n + 7) & ~7u; }

// An assertion's file-name string and line.
struct Assertion {
    GuestAddr file;
    s32 line;
};

// Loads a part into a slot of the layer that must still be empty.
u32 load_into_layer(Guest& g, GuestAddr slot, GuestAddr part, Assertion already_set, Assertion failed) {
    if (part == 0) return 1;
    if (g.read_u32(slot) != 0) {
        g.call(fn::game_assert_fail, already_set.file, already_set.line);
        return 1;
    }
    const GuestAddr data = g.call(fn::load_part_data, part, g.view<MapPart>(part).size(), 0u);
    g.write_u32(slot, data);
    if (data == 0) g.call(fn::game_assert_fail, failed.file, failed.line);
    return 1;
}

// Loads shared map data (tile images, palette) into an instance's slot. When
// its ROM address is registered already, the buffer just made goes back to
// the heap and the slot takes the registered block, which the overlay
// manager has counted for this holder too. (The game stored the part's ROM
// address there, which the map code then read as image data and the release
// could not find.)
void load_shared(Guest& g, GuestAddr slot, GuestAddr part_addr) {
    const MapPart part = g.view<MapPart>(part_addr);
    if (g.call(engine::fn::overlay_load_once, g.read_u32(slot), part.rom(), part.read_size()) != 0) return;
    g.call(fn::heap_free, g.read_u32(slot));
    g.write_u32(slot, g.call(engine::fn::overlay_address_of, part.rom()));
}

}  // namespace

static GuestAddr descriptor_alloc(Guest& g) {
    const GuestAddr d = g.call(fn::heap_alloc_high, MapDescriptor::kSize);
    if (d != 0) g.call(fn::fill_u16, d, MapDescriptor::kSize, 0u);
    return d;
}
GAME_ENTRY(80069D40, descriptor_alloc)

// The block for the header, tile image, u16 array and palette parts: each of
// the first three starts at a multiple of 8 bytes, the palette comes last.
static GuestAddr descriptor_parts_size(Guest& g, GuestAddr d_addr) {
    const MapDescriptor d = g.view<MapDescriptor>(d_addr);
    u32 size = round8(d.header_size()) + round8(d.images_size()) + round8(d.values_size());
    if (d.palette() != 0) size += d.palette_size();
    return size == 0 ? 0 : g.call(fn::heap_alloc_high, size);
}
GAME_ENTRY(80069D84, descriptor_parts_size)

// Reads the first four parts into one block, each part's address word then
// pointing into it. The game read into address 0 when the heap had no room
// for the block; that stops the game here as any part load without a block does.
static void descriptor_load_parts(Guest& g, GuestAddr d_addr, u16 id) {
    const MapDescriptor d = g.view<MapDescriptor>(d_addr);
    d.set_id(id);
    GuestAddr at = g.call(fn::descriptor_parts_size, d_addr);
    if (at == 0) {
        const bool any = d.header_size() != 0 || d.images_size() != 0 || d.values_size() != 0 ||
                         (d.palette() != 0 && d.palette_size() != 0);
        if (any) {
            g.call(fn::game_assert_fail, kPartDataFile, kPartDataLine);
        } else if (d.palette() != 0) {
            d.set_palette(0);  // a palette of no bytes: nothing to read and no block to point into
        }
        return;
    }
    const auto read = [&](u32 size, GuestAddr address_word) {
        g.call(fn::rom_read_segmented, at, g.read_u32(address_word), size);
        g.write_u32(address_word, at);
        at += round8(size);
    };
    if (d.header_size() != 0) read(d.header_size(), d.header_addr());
    if (d.images_size() != 0) {
        read(d.images_size(), d.images_addr());
        if (d.values_size() == 0) {
            g.call(fn::game_assert_fail, kDescriptorPartsFile, kDescriptorPartsLine);
            return;
        }
    }
    if (d.values_size() != 0) read(d.values_size(), d.values_addr());
    if (d.palette() != 0) read(d.palette_size(), d.palette_addr());
}
GAME_ENTRY(80069E98, descriptor_load_parts)

// The part records of the grid, composition list, strip and attributes.
static void descriptor_load_tables(Guest& g, GuestAddr d_addr) {
    const MapDescriptor d = g.view<MapDescriptor>(d_addr);
    const GuestAddr pairs[][2] = {{d.composition_size_addr(), d.composition_addr()},
                                  {d.grid_size_addr(), d.grid_addr()},
                                  {d.strip_size_addr(), d.strip_addr()},
                                  {d.attributes_size_addr(), d.attributes_addr()}};
    for (const auto& [size, address] : pairs)
        g.write_u32(address, g.call(fn::load_part_data, g.read_u32(address), g.read_u32(size), 1u));
}
GAME_ENTRY(8006A084, descriptor_load_tables)

static void descriptor_load_type_data(Guest& g, GuestAddr d) {
    g.call(engine::fn::type_data_load, g.view<MapDescriptor>(d).id(), d + kDescriptorTypeDataOffset);
}
GAME_ENTRY(80069FBC, descriptor_load_type_data)

// Reads `size` bytes from the address p (direct), or what the part record at
// p names, into a new high block.
static GuestAddr load_part_data(Guest& g, GuestAddr p, u32 size, u32 direct) {
    if (p == 0) return 0;
    const GuestAddr b = g.call(fn::heap_alloc_high, size);
    if (b == 0) {
        g.call(fn::game_assert_fail, kPartDataFile, kPartDataLine);
        return 0;
    }
    if (direct == 1) {
        g.call(fn::rom_read_segmented, b, p, size);
    } else {
        const MapPart part = g.view<MapPart>(p);
        g.call(fn::rom_read_segmented, b, part.rom(), part.read_size());
    }
    return b;
}
GAME_ENTRY(80069FE4, load_part_data)

static GuestAddr tilemap_descriptor_open(Guest& g, u16 id) {
    const GuestAddr entry = g.call(engine::fn::object_type_table_find, id);
    if (entry == 0) return 0;  // the lookup stopped the game
    const u32 rom = g.view<engine::ObjectTypeEntry>(entry).render_data_rom();
    const GuestAddr d = g.call(fn::descriptor_alloc);
    if (d == 0) return 0;
    g.call(fn::call_indirect3, d, rom, MapDescriptor::kSize, fn::rom_read_segmented.vram);
    g.call(fn::descriptor_load_parts, d, id);
    const u16 loaded = g.view<MapDescriptor>(d).id();
    if (loaded >= kFirstTypeDataId && loaded <= 0x7FFF) {
        g.call(fn::descriptor_load_type_data, d);
    } else {
        g.call(fn::descriptor_load_tables, d);
    }
    return d;
}
GAME_ENTRY(8006A0F8, tilemap_descriptor_open)

// The parts block is the first part present.
static void descriptor_free_parts(Guest& g, GuestAddr d_addr) {
    const MapDescriptor d = g.view<MapDescriptor>(d_addr);
    for (const GuestAddr part : {d.header(), d.images(), d.values(), d.palette()}) {
        if (part != 0) {
            g.call(fn::heap_free, part);
            return;
        }
    }
}
GAME_ENTRY(80069E18, descriptor_free_parts)

static void tilemap_descriptor_release(Guest& g, GuestAddr d_addr) {
    if (d_addr == 0) return;
    const MapDescriptor d = g.view<MapDescriptor>(d_addr);
    g.call(fn::descriptor_free_parts, d_addr);
    if (static_cast<s16>(d.id()) >= static_cast<s16>(kFirstTypeDataId)) {
        g.call(engine::fn::type_data_buffers_free, d_addr + kDescriptorTypeDataOffset);
        g.call(objects::fn::type_data_free, u32{d.id()});
    } else {
        g.call(fn::heap_free, d.composition());
        g.call(fn::heap_free, d.grid());
        g.call(fn::heap_free, d.strip());
        g.call(fn::heap_free, d.attributes());
    }
    g.call(fn::heap_free, d_addr);
}
GAME_ENTRY(80069CA0, tilemap_descriptor_release)

static u32 alloc_into_slot(Guest& g, GuestAddr slot, u32 size) {
    const GuestAddr b = g.call(fn::heap_alloc_high, size);
    g.write_u32(slot, b);
    if (b == 0) g.call(fn::game_assert_fail, kSlotAllocFile, kSlotAllocLine);
    return 1;
}
GAME_ENTRY(8006A198, alloc_into_slot)

static u32 map_load_tile_images(Guest& g, GuestAddr inst_addr) {
    const TilemapInstance inst = g.view<TilemapInstance>(inst_addr);
    const GuestAddr part = g.view<MapDescriptor>(inst.descriptor()).images();
    if (part == 0) return 1;
    if (inst.images() == 0) g.call(fn::alloc_into_slot, inst.images_addr(), g.view<MapPart>(part).size());
    if (inst.images() == 0) return 1;  // the allocation stopped the game
    load_shared(g, inst.images_addr(), part);
    return 1;
}
GAME_ENTRY(8006A1E4, map_load_tile_images)

static u32 map_load_palette(Guest& g, GuestAddr inst_addr) {
    const TilemapInstance inst = g.view<TilemapInstance>(inst_addr);
    const GuestAddr part = g.view<MapDescriptor>(inst.descriptor()).palette();
    if (part == 0) return 1;
    if (inst.palette() == 0) g.call(fn::alloc_into_slot, inst.palette_addr(), g.view<MapPart>(part).size());
    if (inst.palette() == 0) {
        g.call(fn::game_assert_fail, kPaletteAllocFile, kPaletteAllocLine);
        return 1;
    }
    load_shared(g, inst.palette_addr(), part);
    return 1;
}
GAME_ENTRY(8006A3E4, map_load_palette)

static u32 map_load_u16_array(Guest& g, GuestAddr inst_addr) {
    const TilemapInstance inst = g.view<TilemapInstance>(inst_addr);
    const GuestAddr part = g.view<MapDescriptor>(inst.descriptor()).values();
    if (part == 0) return 1;
    if (inst.values() != 0) {
        g.call(fn::game_assert_fail, kValuesSetFile, kValuesSetLine);
        return 1;
    }
    const u32 size = g.view<MapPart>(part).size();
    inst.set_values(g.call(fn::load_part_data, part, size, 0u));
    if (inst.values() == 0) {
        g.call(fn::game_assert_fail, kValuesLoadFile, kValuesLoadLine);
        return 1;
    }
    inst.set_value_count(static_cast<u16>(size >> 1));
    return 1;
}
GAME_ENTRY(8006A284, map_load_u16_array)

static u32 layer_load_grid(Guest& g, GuestAddr layer, GuestAddr part) {
    return load_into_layer(g, g.view<TilemapLayer>(layer).grid_addr(), part, {kGridSetFile, kGridSetLine},
                           {kGridLoadFile, kGridLoadLine});
}
GAME_ENTRY(8006A4A8, layer_load_grid)

// Entries are 10 bytes.
static u32 layer_load_composition(Guest& g, GuestAddr layer_addr, GuestAddr part) {
    const TilemapLayer layer = g.view<TilemapLayer>(layer_addr);
    const u32 r = load_into_layer(g, layer.composition_addr(), part, {kCompositionSetFile, kCompositionSetLine},
                                  {kCompositionLoadFile, kCompositionLoadLine});
    if (part != 0 && layer.composition() != 0) {
        const s32 halves = static_cast<s32>(g.view<MapPart>(part).size() / 2);
        layer.set_composition_count(static_cast<s16>(halves / 5));
    }
    return r;
}
GAME_ENTRY(8006A328, layer_load_composition)

static u32 layer_load_strip(Guest& g, GuestAddr layer, GuestAddr part) {
    return load_into_layer(g, g.view<TilemapLayer>(layer).strip_addr(), part, {kStripSetFile, kStripSetLine},
                           {kStripLoadFile, kStripLoadLine});
}
GAME_ENTRY(8006A534, layer_load_strip)

static u32 layer_load_attributes(Guest& g, GuestAddr layer, GuestAddr part) {
    return load_into_layer(g, g.view<TilemapLayer>(layer).attributes_addr(), part, {kAttributesSetFile, kAttributesSetLine},
                           {kAttributesLoadFile, kAttributesLoadLine});
}
GAME_ENTRY(8006A5C0, layer_load_attributes)

}  // namespace game::core
