#pragma once
// Map descriptors: a map's 100-byte ROM descriptor, found through the object
// type table by its id, names small part records by ROM address; each part
// record gives the size and ROM address of a block of map data. These
// routines load a descriptor and its part records, load the map's blocks into
// a map instance and its layer, and release a descriptor. Tile images and
// palettes are shared between instances through the overlay manager, keyed by
// their ROM address, so they are read once.
#include "game/core/tilemaps.h"
#include "game/entry.h"

namespace game::core {

// Assertions: file-name strings (ROM data) and lines.
inline constexpr GuestAddr kDescriptorPartsFile = 0x800B0F20u;
inline constexpr s32 kDescriptorPartsLine = 150;
inline constexpr GuestAddr kPartDataFile = 0x800B0F30u;
inline constexpr s32 kPartDataLine = 203;
inline constexpr GuestAddr kSlotAllocFile = 0x800B0F40u;
inline constexpr s32 kSlotAllocLine = 299;
inline constexpr GuestAddr kValuesSetFile = 0x800B0F60u;
inline constexpr s32 kValuesSetLine = 412;
inline constexpr GuestAddr kValuesLoadFile = 0x800B0F70u;
inline constexpr s32 kValuesLoadLine = 423;
inline constexpr GuestAddr kCompositionSetFile = 0x800B0F80u;
inline constexpr s32 kCompositionSetLine = 447;
inline constexpr GuestAddr kCompositionLoadFile = 0x800B0F90u;
inline constexpr s32 kCompositionLoadLine = 458;
inline constexpr GuestAddr kPaletteAllocFile = 0x800B0FA0u;
inline constexpr s32 kPaletteAllocLine = 493;
inline constexpr GuestAddr kGridSetFile = 0x800B0FB0u;
inline constexpr s32 kGridSetLine = 523;
inline constexpr GuestAddr kGridLoadFile = 0x800B0FC0u;
inline constexpr s32 kGridLoadLine = 534;
inline constexpr GuestAddr kStripSetFile = 0x800B0FD0u;
inline constexpr s32 kStripSetLine = 557;
inline constexpr GuestAddr kStripLoadFile = 0x800B0FE0u;
inline constexpr s32 kStripLoadLine = 568;
inline constexpr GuestAddr kAttributesSetFile = 0x800B0FF0u;
inline constexpr s32 kAttributesSetLine = 592;
inline constexpr GuestAddr kAttributesLoadFile = 0x800B1000u;
inline constexpr s32 kAttributesLoadLine = 603;

#define GAME_CORE_MAP_DESCRIPTORS_FUNCTIONS(X)                           \
    X(80069CA0, 0xA0, tilemap_descriptor_release, void(GuestAddr))       \
    X(80069D40, 0x44, descriptor_alloc, GuestAddr())                     \
    X(80069D84, 0x94, descriptor_parts_size, GuestAddr(GuestAddr))       \
    X(80069E18, 0x80, descriptor_free_parts, void(GuestAddr))            \
    X(80069E98, 0x124, descriptor_load_parts, void(GuestAddr, u16))      \
    X(80069FBC, 0x28, descriptor_load_type_data, void(GuestAddr))        \
    X(80069FE4, 0xA0, load_part_data, GuestAddr(GuestAddr, u32, u32))    \
    X(8006A084, 0x74, descriptor_load_tables, void(GuestAddr))           \
    X(8006A0F8, 0xA0, tilemap_descriptor_open, GuestAddr(u16))           \
    X(8006A198, 0x4C, alloc_into_slot, u32(GuestAddr, u32))              \
    X(8006A1E4, 0xA0, map_load_tile_images, u32(GuestAddr))              \
    X(8006A284, 0xA4, map_load_u16_array, u32(GuestAddr))                \
    X(8006A328, 0xBC, layer_load_composition, u32(GuestAddr, GuestAddr)) \
    X(8006A3E4, 0xC4, map_load_palette, u32(GuestAddr))                  \
    X(8006A4A8, 0x8C, layer_load_grid, u32(GuestAddr, GuestAddr))        \
    X(8006A534, 0x8C, layer_load_strip, u32(GuestAddr, GuestAddr))       \
    X(8006A5C0, 0x8C, layer_load_attributes, u32(GuestAddr, GuestAddr))
GAME_CORE_MAP_DESCRIPTORS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
