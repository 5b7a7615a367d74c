#pragma once
// Tile maps: backgrounds and stage collision. A map is opened by its 16-bit id
// into a map instance; its data is a grid of block numbers, a strip of 16 x 16-
// tile blocks holding one u16 value per tile, 8-bit colour-indexed tile images
// with a palette, and a list of tiles composed from several images. Tile
// coordinates are s16; a tile is 16 world units, a block 16 x 16 tiles.
//
// The single-tile routines work on the current map: the one held by the
// sprite record of entry 1 of the object manager's current active list.
#include "game/entry.h"
#include "game/record.h"

namespace game::core {

// A part record, as the descriptor names it: the buffer's size, the bytes to
// read (fewer when the data is stored compressed) and the data's ROM address.
#define GAME_CORE_MAP_PART_FIELDS(FIELD, ARRAY) \
    FIELD(size, u32, 0x0)                       \
    FIELD(read_size, u32, 0x4)                  \
    FIELD(rom, u32, 0x8) /* segmented */
KESTRO_RECORD(MapPart, 12, GAME_CORE_MAP_PART_FIELDS);

// A map's ROM descriptor (a 100-byte high heap block). Each pair names a part
// record by its size and segmented ROM address; once loaded the address word
// points to the part record in memory. For type ids 0x4000 to 0x7FFF the four
// pairs from +0x3C are a type-data record of the engine's instead.
#define GAME_CORE_MAP_DESCRIPTOR_FIELDS(FIELD, ARRAY)                     \
    FIELD(id, u16, 0x18)                                                  \
    FIELD(header_size, u32, 0x1C)                                         \
    FIELD(header, GuestAddr, 0x20)                                        \
    FIELD(images_size, u32, 0x24)                                         \
    FIELD(images, GuestAddr, 0x28) /* the tile images' part record */     \
    FIELD(palette_size, u32, 0x2C)                                        \
    FIELD(palette, GuestAddr, 0x30)                                       \
    FIELD(values_size, u32, 0x34)                                         \
    FIELD(values, GuestAddr, 0x38) /* the u16 array's part record */      \
    FIELD(grid_size, u32, 0x3C)                                           \
    FIELD(grid, GuestAddr, 0x40)                                          \
    FIELD(composition_size, u32, 0x44)                                    \
    FIELD(composition, GuestAddr, 0x48)                                   \
    FIELD(strip_size, u32, 0x4C)                                          \
    FIELD(strip, GuestAddr, 0x50)                                         \
    FIELD(attributes_size, u32, 0x54)                                     \
    FIELD(attributes, GuestAddr, 0x58)                                    \
    FIELD(view_width, s16, 0x5C) /* world units; 0 x 0 means 320 x 240 */ \
    FIELD(view_height, s16, 0x5E)                                         \
    FIELD(wrap, u8, 0x60)
KESTRO_RECORD(MapDescriptor, 100, GAME_CORE_MAP_DESCRIPTOR_FIELDS);
// Where the engine's type-data record lies in a descriptor of a type id.
inline constexpr u32 kDescriptorTypeDataOffset = 0x3C;
// The ids from here to 0x7FFF are object types rather than maps.
inline constexpr u16 kFirstTypeDataId = 0x4000;

// The map header part.
#define GAME_CORE_MAP_HEADER_FIELDS(FIELD, ARRAY) \
    FIELD(tile_width, s16, 0x4) /* pixels */      \
    FIELD(tile_height, s16, 0x6)                  \
    FIELD(map_width, s16, 0x8) /* world units */  \
    FIELD(map_height, s16, 0xA)
KESTRO_RECORD(MapHeader, 12, GAME_CORE_MAP_HEADER_FIELDS);

// A map's layer (a zeroed 48-byte high heap block), for map ids 0x8000 to 0xBFFF.
#define GAME_CORE_TILEMAP_LAYER_FIELDS(FIELD, ARRAY)                                   \
    FIELD(image_bytes, u32, 0x00)                                                      \
    FIELD(image_count, s16, 0x04) /* of 16 x 16 images */                              \
    FIELD(view_width, s16, 0x06)                                                       \
    FIELD(view_height, s16, 0x08)                                                      \
    FIELD(view_columns, s16, 0x0A)                                                     \
    FIELD(view_rows, s16, 0x0C)                                                        \
    FIELD(grid_width, s16, 0x12) /* blocks */                                          \
    FIELD(grid_height, s16, 0x14)                                                      \
    FIELD(stride, s16, 0x16)     /* of the strip, in tiles */                          \
    FIELD(grid, GuestAddr, 0x18) /* a byte per block, row by row; 255 = no block */    \
    FIELD(composition_count, s16, 0x1C)                                                \
    FIELD(composition, GuestAddr, 0x20) /* freed once the composed images are built */ \
    FIELD(strip, GuestAddr, 0x24)       /* 16 rows of `stride` u16 tile values */      \
    FIELD(wrap, u8, 0x28)                                                              \
    FIELD(attributes, GuestAddr, 0x2C)
KESTRO_RECORD(TilemapLayer, 48, GAME_CORE_TILEMAP_LAYER_FIELDS);

// A map instance, owned by whoever opens the map.
#define GAME_CORE_TILEMAP_INSTANCE_FIELDS(FIELD, ARRAY)                           \
    FIELD(descriptor, GuestAddr, 0x00)                                            \
    FIELD(tag, u8, 0x04) /* the byte given to tilemap_open */                     \
    FIELD(tile_width, s16, 0x06)                                                  \
    FIELD(tile_height, s16, 0x08)                                                 \
    FIELD(images, GuestAddr, 0x0C)  /* shared through the overlay manager */      \
    FIELD(palette, GuestAddr, 0x14) /* u16 colours, bit 0 = opaque; shared too */ \
    FIELD(value_count, u16, 0x18)                                                 \
    FIELD(values, GuestAddr, 0x1C) /* a u16 array laid out like the strip */      \
    FIELD(layer, GuestAddr, 0x20)
KESTRO_RECORD(TilemapInstance, 0x24, GAME_CORE_TILEMAP_INSTANCE_FIELDS);

// A composed tile: a base image and up to four images drawn over it.
#define GAME_CORE_TILE_COMPOSITION_FIELDS(FIELD, ARRAY) \
    FIELD(base, u16, 0x0)                               \
    ARRAY(overlay, u16, 0x2, 4)
KESTRO_RECORD(TileComposition, 10, GAME_CORE_TILE_COMPOSITION_FIELDS);
inline constexpr u16 kCompositionEnd = 0x8000;

inline constexpr u16 kTileNone = 0xFFFF;
inline constexpr u8 kNoBlock = 255;
inline constexpr s16 kTileSize = 16;  // world units, and tiles per block side
inline constexpr s16 kBlockSize = 256;
inline constexpr s16 kDefaultViewWidth = 320;
inline constexpr s16 kDefaultViewHeight = 240;
// Starts from -800 to -1 are shifted by this before a span is split.
inline constexpr s16 kSpanSplitShift = 800;

// Assertions: file-name strings (ROM data) and lines.
inline constexpr GuestAddr kLayerAllocFile = 0x800B1010u;
inline constexpr s32 kLayerAllocLine = 665;
inline constexpr GuestAddr kReadRowFile = 0x800B1020u;
inline constexpr s32 kReadRowLine = 973;
inline constexpr GuestAddr kReadColumnFile = 0x800B1030u;
inline constexpr s32 kReadColumnLine = 1022;
inline constexpr GuestAddr kReadRectFile = 0x800B1040u;
inline constexpr s32 kReadRectLine = 1066;

#define GAME_CORE_TILEMAPS_FUNCTIONS(X)                                                                   \
    X(8006A64C, 0x78, tilemap_release, void(GuestAddr))                                                   \
    X(8006A6C4, 0x1E8, tilemap_layer_setup, u32(GuestAddr))                                               \
    X(8006A8AC, 0xF0, tilemap_open, u32(GuestAddr, u16, u32))                                             \
    X(8006A99C, 0x7C, floor_div16, s16(s16))                                                              \
    X(8006AA18, 0x5C, tilemap_in_bounds, u32(GuestAddr, s16, s16))                                        \
    X(8006AA74, 0x108, tilemap_block_at, u32(GuestAddr, GuestAddr, GuestAddr, s16, s16))                  \
    X(8006AB7C, 0x74, tilemap_locate, u32(GuestAddr, GuestAddr, GuestAddr, s16, s16))                     \
    X(8006ABF0, 0xA4, tilemap_get_tile, u16(s16, s16))                                                    \
    X(8006AC94, 0x194, tilemap_read_row, u32(GuestAddr, s16, s16, s16, u32))                              \
    X(8006AE28, 0x178, tilemap_read_column, u32(GuestAddr, s16, s16, s16, u32))                           \
    X(8006AFA0, 0x228, tilemap_read_rect, u32(GuestAddr, s16, s16, s16, s16))                             \
    X(8006B1C8, 0xBC, tilemap_set_tile, u32(s16, s16, u32))                                               \
    X(8006B284, 0x84, tilemap_pos_in_bounds, u32(f32, f32))                                               \
    X(8006B308, 0x88, tilemap_block_at_pos, u32(f32, f32))                                                \
    X(8006B390, 0xC4, tilemap_attr_at_pos, u32(f32, f32))                                                 \
    X(8006B454, 0x100, tile_copy_column, void(GuestAddr, s32, GuestAddr, s32, s32, s32, s32))             \
    X(8006B554, 0xCC, tile_copy_row, void(GuestAddr, GuestAddr, s32, s32, s32, s32))                      \
    X(8006B620, 0xC4, tile_copy_rect, void(GuestAddr, s32, GuestAddr, s32, s32, s32, s32, s32))           \
    X(8006B6E4, 0xF4, tile_span_split, u32(GuestAddr, GuestAddr, s16, s16))                               \
    X(8006B7D8, 0x32C, tilemap_copy_view, void(GuestAddr, GuestAddr, s32, GuestAddr, s16, s16, s16, s16)) \
    X(8006BB04, 0xE8, image_copy_rows, void(GuestAddr, GuestAddr, GuestAddr, GuestAddr))                  \
    X(8006BBEC, 0x84, image_overlay_keyed, void(GuestAddr, GuestAddr, GuestAddr, GuestAddr))              \
    X(8006BC70, 0x134, tilemap_compose_tiles, void(GuestAddr, GuestAddr, GuestAddr, GuestAddr, s32, GuestAddr))
GAME_CORE_TILEMAPS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
