#pragma once
// The SDK's byte-block and string primitives: clear, copy (with and without
// overlap handling), compare and sum blocks of guest memory, and measure and
// search NUL-terminated strings. Note the operand order: `move_bytes` takes
// the source first, `copy_bytes_up` the destination first.
#include "game/entry.h"

namespace game::gfx {

#define GAME_GFX_MEMORY_FUNCTIONS(X)                                       \
    X(80084820, 0x920, zero_bytes, void(GuestAddr, s32))                   \
    X(800883D0, 0x5C, sum_bytes, u16(GuestAddr, s32))                      \
    X(8008AD80, 0x2C, copy_bytes_up, GuestAddr(GuestAddr, GuestAddr, u32)) \
    X(8008ADAC, 0x28, string_length, u32(GuestAddr))                       \
    X(8008ADD4, 0x4C, find_char, GuestAddr(GuestAddr, u32))                \
    X(8008B800, 0x120, bytes_differ, u32(GuestAddr, GuestAddr, s32))       \
    X(8008C1F0, 0x370, move_bytes, GuestAddr(GuestAddr, GuestAddr, u32))
GAME_GFX_MEMORY_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
