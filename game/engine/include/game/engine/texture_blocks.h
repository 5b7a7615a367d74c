#pragma once
// Texture block streaming: a type's table of 1024-byte texel blocks (with
// their sub-blocks) read at registration, and a streaming record per object
// that copies the blocks of the shown frame from the ROM into one half of a
// two-half buffer, so a frame change never overwrites the texture the
// previous frame's graphics task is drawing.
#include "game/entry.h"
#include "game/record.h"

namespace game::engine {

// A type's texture header: the first 68 bytes of its render data in the ROM.
#define GAME_ENGINE_TEXTURE_HEADER_FIELDS(FIELD, ARRAY) \
    FIELD(type_id, u16, 0x18)                           \
    FIELD(base_width, u8, 0x1C)                         \
    FIELD(base_height, u8, 0x1D)                        \
    FIELD(block_count_rom, u32, 0x20)                   \
    FIELD(block_table_rom, u32, 0x24)                   \
    FIELD(palette_rom, u32, 0x28)
KESTRO_RECORD(TextureHeader, 68, GAME_ENGINE_TEXTURE_HEADER_FIELDS);
inline constexpr u32 kTextureHeaderTypeData = 0x2C;

// A type's block set (its render data's +4..+0xF).
#define GAME_ENGINE_TEXTURE_BLOCK_SET_FIELDS(FIELD, ARRAY) \
    FIELD(header, GuestAddr, 0x00)                         \
    FIELD(count, s16, 0x04)                                \
    FIELD(table, GuestAddr, 0x08)
KESTRO_RECORD(TextureBlockSet, 12, GAME_ENGINE_TEXTURE_BLOCK_SET_FIELDS);

// One sub-block of a block table entry.
#define GAME_ENGINE_TEXTURE_SUB_BLOCK_FIELDS(FIELD, ARRAY) \
    FIELD(slot, u8, 0x00)                                  \
    FIELD(size, s16, 0x02)                                 \
    FIELD(rom, u32, 0x04)
KESTRO_RECORD(TextureSubBlock, 8, GAME_ENGINE_TEXTURE_SUB_BLOCK_FIELDS);

// One entry of a block table: a texel block and up to 15 sub-blocks.
#define GAME_ENGINE_TEXTURE_BLOCK_FIELDS(FIELD, ARRAY) \
    FIELD(texels_rom, u32, 0x00)                       \
    FIELD(sub_count, u8, 0x04)                         \
    ARRAY(sub_blocks, TextureSubBlock, 0x08, 15)
KESTRO_RECORD(TextureBlock, 128, GAME_ENGINE_TEXTURE_BLOCK_FIELDS);

// The stream state, from +0x30 of a streaming record (the render record of kind 3).
#define GAME_ENGINE_STREAM_STATE_FIELDS(FIELD, ARRAY)                   \
    FIELD(entry, s16, 0x000) /* last streamed; kNoStreamEntry = none */ \
    FIELD(segment, u32, 0x004)                                          \
    FIELD(current, GuestAddr, 0x008) /* the half to draw */             \
    FIELD(next_half, u32, 0x00C)                                        \
    FIELD(buffer, GuestAddr, 0x010)                                     \
    ARRAY(texels_rom, u32, 0x014, 2)                                    \
    ARRAY(sub_rom, u32, 0x01C, 240) /* per half, 120 slots */           \
    ARRAY(palette_rom, u32, 0x3DC, 2)
KESTRO_RECORD(StreamState, 0x3E4, GAME_ENGINE_STREAM_STATE_FIELDS);

inline constexpr u32 kStreamRecordSize = 1044;
inline constexpr u32 kStreamStateOffset = 0x30;
inline constexpr u32 kStreamBufferSize = 0x1EC00;
inline constexpr u32 kStreamHalfSize = 0xF600;
inline constexpr u32 kStreamSlots = 120;
inline constexpr u32 kTexelBlockSize = 1024;
inline constexpr u32 kPaletteSize = 512;
inline constexpr s16 kNoStreamEntry = 0x7FFF;
// Where each sub-block slot lies in a half (ROM data, u32 offsets).
inline constexpr GuestAddr kSubBlockOffsets = 0x800A5AD4u;

#define GAME_ENGINE_TEXTURE_BLOCKS_FUNCTIONS(X)                               \
    X(80051C80, 0x38, texture_header_free, void(GuestAddr))                   \
    X(80051CB8, 0x68, texture_header_load, GuestAddr(u16))                    \
    X(80051D20, 0x44, texture_stream_record_alloc, GuestAddr())               \
    X(80051D64, 0x3C, texture_block_table_free, void(GuestAddr))              \
    X(80051DA0, 0xB8, texture_block_table_load, void(GuestAddr, u16))         \
    X(80051E58, 0x2C, texture_block_record_free, void(GuestAddr))             \
    X(80051E84, 0x44, texture_stream_create, GuestAddr())                     \
    X(80051EC8, 0x1C, texture_sub_offset, u32(u8))                            \
    X(80051EE4, 0x178, texture_stream_prime, void(GuestAddr, GuestAddr, s16)) \
    X(8005205C, 0x84, texture_stream_setup, u32(GuestAddr))                   \
    X(800520E0, 0x1B0, texture_block_stream_in, void(GuestAddr, GuestAddr, s16, u32))
GAME_ENGINE_TEXTURE_BLOCKS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::engine
