#pragma once
// Frame textures and sprite-sheet render data: frame texture records (strip
// images, gfx::StripImage) and their texels from the high end of the heap, the
// release of a type's render data by its kind, and the loader of the
// sprite-sheet kind, which opens the type's images as a map resource, resolves
// addresses that still name blocks of loaded overlays and composes images
// stored in pieces.
#include "game/entry.h"
#include "game/record.h"

namespace game::engine {

// A type's render data of the sprite-sheet kind (the descriptor's +0x48): a
// map instance inline from +0x04 and the sheet's images.
#define GAME_ENGINE_SHEET_DATA_FIELDS(FIELD, ARRAY)                                           \
    FIELD(kind, s16, 0x00)                                                                    \
    FIELD(resource, GuestAddr, 0x04) /* the map instance's first word: the resource header */ \
    FIELD(images_listed, u8, 0x08)   /* 1: images in a table of the instance, not owned */    \
    ARRAY(piece_size, s16, 0x0A, 2)                                                           \
    FIELD(image_index, u8, 0x0E)                                                              \
    FIELD(image_data, GuestAddr, 0x10) /* or the image table */                               \
    FIELD(palette_data, GuestAddr, 0x18)                                                      \
    FIELD(compose_extra, u32, 0x20)                                                           \
    FIELD(pieces, GuestAddr, 0x24)                                                            \
    FIELD(width, s16, 0x2C)                                                                   \
    FIELD(height, s16, 0x2E)                                                                  \
    ARRAY(image_size, s16, 0x30, 2) /* one frame */                                           \
    FIELD(stride, s16, 0x34)                                                                  \
    FIELD(image, GuestAddr, 0x38)                                                             \
    FIELD(texture, GuestAddr, 0x3C)                                                           \
    FIELD(palette, GuestAddr, 0x40)
KESTRO_RECORD(SheetData, 72, GAME_ENGINE_SHEET_DATA_FIELDS);

// The resource's sheet layout (at its header's word +0x20).
#define GAME_ENGINE_SHEET_LAYOUT_FIELDS(FIELD, ARRAY) \
    FIELD(width, s16, 0x00)                           \
    FIELD(height, s16, 0x02)                          \
    ARRAY(image_size, s16, 0x08, 2)
KESTRO_RECORD(SheetLayout, 12, GAME_ENGINE_SHEET_LAYOUT_FIELDS);
inline constexpr u32 kResourceLayoutOffset = 0x20;

// The frames still stored in pieces.
#define GAME_ENGINE_SHEET_PIECES_FIELDS(FIELD, ARRAY) \
    FIELD(data_size, u32, 0x00)                       \
    FIELD(count, s16, 0x1C)                           \
    FIELD(packed, GuestAddr, 0x20)
KESTRO_RECORD(SheetPieces, 36, GAME_ENGINE_SHEET_PIECES_FIELDS);

// The release routine of each render-data kind (ROM data).
inline constexpr GuestAddr kRenderDataReleases = 0x800A6150u;
// An address with any of these bits set names a block of a loaded overlay.
inline constexpr u32 kRomKeyBits = 0x0F000000u;
// Types below this (as signed 16 bits) keep their frames; the others get one image.
inline constexpr s16 kFirstImageType = 0x4000;

inline constexpr s32 kFrameTextureAllocLine = 52;
inline constexpr s32 kFrameTexelsAllocLine = 86;
inline constexpr s32 kSheetImageLine = 255;
inline constexpr s32 kSheetComposeLine = 313;
inline constexpr s32 kSheetLoadLine = 416;

#define GAME_ENGINE_FRAME_TEXTURES_FUNCTIONS(X)                       \
    X(8005AB10, 0x2C, frame_texture_free, void(GuestAddr))            \
    X(8005AB3C, 0x54, frame_texture_alloc, GuestAddr())               \
    X(8005AB90, 0x20, frame_texels_free, void(GuestAddr))             \
    X(8005ABB0, 0x44, frame_texels_alloc, GuestAddr(u32, u32))        \
    X(8005ABF4, 0x20, frame_texture_copy, void(GuestAddr, GuestAddr)) \
    X(8005AC14, 0x80, render_data_release_sheet, void(GuestAddr))     \
    X(8005AC94, 0x20, render_data_release_blocks, void(GuestAddr))    \
    X(8005ACB4, 0x20, render_data_release_entry, void(GuestAddr))     \
    X(8005ACD4, 0x5C, render_data_release, void(GuestAddr))           \
    X(8005AD30, 0x110, render_data_sheet_image, u32(GuestAddr))       \
    X(8005AE40, 0xD8, render_data_sheet_compose, u32(GuestAddr))      \
    X(8005AF18, 0x74, render_data_sheet_frames, u32(GuestAddr))       \
    X(8005AF8C, 0x120, render_data_load_sheet, u32(GuestAddr, u16))
GAME_ENGINE_FRAME_TEXTURES_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::engine
