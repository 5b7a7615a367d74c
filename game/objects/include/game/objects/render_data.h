#pragma once
// A type's render data: the 72-byte record at +0x48 of its descriptor that says
// how objects of the type are drawn, loaded when the type is registered.
#include "game/entry.h"
#include "game/record.h"

namespace game::objects {

#define GAME_OBJECTS_RENDER_DATA_FIELDS(FIELD, ARRAY)                                   \
    FIELD(kind, s16, 0x00) /* selects the loader and the release routine; 3 = none */ \
    FIELD(entry, GuestAddr, 0x04)                                                       \
    FIELD(block_count, s16, 0x08)                                                       \
    FIELD(block_table, GuestAddr, 0x0C)                                                 \
    FIELD(base_w8, u8, 0x10)                                                            \
    FIELD(base_h8, u8, 0x11)                                                            \
    FIELD(map_info, GuestAddr, 0x24) /* a record whose word +0x24 the descriptor keeps */ \
    FIELD(width, s16, 0x2C)                                                             \
    FIELD(height, s16, 0x2E)                                                            \
    FIELD(frame_bytes, s16, 0x30)                                                       \
    FIELD(stride, s16, 0x34)                                                            \
    FIELD(image, GuestAddr, 0x38)                                                       \
    FIELD(texture, GuestAddr, 0x3C)                                                     \
    FIELD(palette, GuestAddr, 0x40)
GAME_RECORD(RenderData, 72, GAME_OBJECTS_RENDER_DATA_FIELDS);

inline constexpr s16 kRenderDataNone = 3;
inline constexpr s16 kRenderDataTextureBlocks = 0;

// Fills the render data (a0) of a type (a1) from its ROM header.
GAME_CALLEE(8005B134, render_data_load, u32(GuestAddr, u16))
// The width (a2 = 0) or height (a2 = 1) of render data a0 drawn as render kind a1.
GAME_CALLEE(8005B238, render_kind_extent, s16(GuestAddr, u8, u32))
// Sets a frame texture record (a0) up for a texture format (a1): row stride,
// image, palette, width, height and placement list follow.
GAME_CALLEE(8005B8D4, texture_setup_by_format,
            u32(GuestAddr, u8, s16, GuestAddr, GuestAddr, s16, s16, GuestAddr))

} // namespace game::objects
