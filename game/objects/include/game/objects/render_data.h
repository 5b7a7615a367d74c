#pragma once
// A type's render data: the 72-byte record at +0x48 of its descriptor that says
// how objects of the type are drawn, loaded when the type is registered; the
// extent handlers that give an object's base size from it, the frame
// selection of a sprite sheet, and the dispatch to the frame-texture set-ups.
#include "game/entry.h"
#include "game/record.h"

namespace game::objects {

#define GAME_OBJECTS_RENDER_DATA_FIELDS(FIELD, ARRAY)                                     \
    FIELD(kind, s16, 0x00) /* selects the loader and the release routine; 3 = none */     \
    FIELD(entry, GuestAddr, 0x04)                                                         \
    FIELD(block_count, s16, 0x08)                                                         \
    FIELD(block_table, GuestAddr, 0x0C)                                                   \
    FIELD(base_w8, u8, 0x10)                                                              \
    FIELD(base_h8, u8, 0x11)                                                              \
    FIELD(map_info, GuestAddr, 0x24) /* a record whose word +0x24 the descriptor keeps */ \
    FIELD(width, s16, 0x2C)                                                               \
    FIELD(height, s16, 0x2E)                                                              \
    FIELD(frame_bytes, s16, 0x30)                                                         \
    FIELD(stride, s16, 0x34)                                                              \
    FIELD(image, GuestAddr, 0x38)                                                         \
    FIELD(texture, GuestAddr, 0x3C)                                                       \
    FIELD(palette, GuestAddr, 0x40)
KESTRO_RECORD(RenderData, 72, GAME_OBJECTS_RENDER_DATA_FIELDS);
// The word +0x40 holds the palette of the kinds drawn from texture blocks, and
// for the others the animation a render record starts from (the base the
// appearance variants count from).
inline u32 default_animation(const RenderData& rd) { return rd.palette(); }

inline constexpr s16 kRenderDataNone = 3;
inline constexpr s16 kRenderDataTextureBlocks = 0;

// Functions by render-data kind, render kind and texture format (ROM data).
inline constexpr GuestAddr kRenderDataLoaders = 0x800A615Cu;
inline constexpr GuestAddr kExtentHandlers = 0x800A616Cu;
inline constexpr GuestAddr kTextureSetups = 0x800A618Cu;
// The texture-block kind's palette lies this far into its block table.
inline constexpr u32 kBlockTablePaletteOffset = 0x20000;

// Assertion texts and lines (ROM data).
inline constexpr GuestAddr kRenderDataNoHeaderText = 0x800B0C50u;
inline constexpr GuestAddr kRenderDataNotLoadedText = 0x800B0C60u;
inline constexpr s32 kRenderDataNoHeaderLine = 495;
inline constexpr s32 kRenderDataNotLoadedLine = 511;

#define GAME_OBJECTS_RENDER_DATA_FUNCTIONS(X)                               \
    X(8005B0AC, 0x60, render_data_load_texture_blocks, u32(GuestAddr, u16)) \
    X(8005B10C, 0x28, render_data_load_entry, u32(GuestAddr, u16))          \
    X(8005B134, 0xB0, render_data_load, u32(GuestAddr, u16))                \
    X(8005B1E4, 0x28, render_data_select_frame, void(GuestAddr, u8))        \
    X(8005B20C, 0x10, extent_from_s16_2c, s16(GuestAddr, u32))              \
    X(8005B21C, 0x10, extent_from_s16_30, s16(GuestAddr, u32))              \
    X(8005B22C, 0x0C, extent_from_u8_10, u8(GuestAddr, u32))                \
    X(8005B238, 0x38, render_kind_extent, s16(GuestAddr, u8, u32))          \
    X(8005B8D4, 0x6C, texture_setup_by_format, u32(GuestAddr, u8, s16, GuestAddr, GuestAddr, s16, s16, GuestAddr))
GAME_OBJECTS_RENDER_DATA_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::objects
