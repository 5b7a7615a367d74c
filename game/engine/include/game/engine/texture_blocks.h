#pragma once
// Texture block streaming, as other code calls it.
#include "game/entry.h"
#include "game/record.h"

namespace game::engine {

// A type's texture header: the first 68 bytes of its render data in the ROM.
#define GAME_ENGINE_TEXTURE_HEADER_FIELDS(FIELD, ARRAY) \
    FIELD(base_width, u8, 0x1C)                         \
    FIELD(base_height, u8, 0x1D)
GAME_RECORD(TextureHeader, 68, GAME_ENGINE_TEXTURE_HEADER_FIELDS);

// Frees the header and block table of a block set (a0).
GAME_CALLEE(80051D64, texture_block_table_free, void(GuestAddr))
// Reads a type's (a1) texture header and block table into a block set (a0:
// header, block count, block table).
GAME_CALLEE(80051DA0, texture_block_table_load, void(GuestAddr, u16))

// Frees the block set and buffers of a streaming record (a0, the render record of kind 3).
GAME_CALLEE(80051E58, texture_block_record_free, void(GuestAddr))

} // namespace game::engine
