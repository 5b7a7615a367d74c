#pragma once
// The game heap: one fixed region of guest memory tiled by blocks in an
// address-ordered, circular, doubly linked list closed by a sentinel header.
#include "game/entry.h"
#include "game/record.h"

namespace game::core {

// The 16-byte header in front of every block's user area (user = header + 16).
#define GAME_CORE_HEAP_BLOCK_FIELDS(FIELD, ARRAY) \
    FIELD(magic, u16, 0x00)                       \
    FIELD(in_use, u16, 0x02)                      \
    FIELD(prev, GuestAddr, 0x04)                  \
    FIELD(next, GuestAddr, 0x08)                  \
    FIELD(size, u32, 0x0C) /* header included, a multiple of 16 */
KESTRO_RECORD(HeapBlock, 16, GAME_CORE_HEAP_BLOCK_FIELDS);

// What the heap reports before a fatal out-of-memory assertion.
#define GAME_CORE_HEAP_STATS_FIELDS(FIELD, ARRAY) \
    FIELD(pointer, u32, 0x00)                     \
    FIELD(requested, u32, 0x04)                   \
    FIELD(free_bytes, u32, 0x08)                  \
    FIELD(used_bytes, u32, 0x0C)                  \
    FIELD(free_blocks, u32, 0x10)
KESTRO_RECORD(HeapStats, 20, GAME_CORE_HEAP_STATS_FIELDS);

inline constexpr u16 kHeapMagic = 2323;
inline constexpr GuestAddr kHeapRegionStart = 0x802078B0u;
inline constexpr GuestAddr kHeapRegionEnd = 0x80400000u;  // exclusive

namespace var {
inline constexpr Global<GuestAddr> heap_start{0x800F93F0u};
inline constexpr Global<GuestAddr> heap_end{0x800F93F4u};
inline constexpr Global<HeapBlock> heap_sentinel{0x800F93F8u};
inline constexpr Global<HeapStats> heap_stats{0x800A65ACu};
}  // namespace var

// A type's ROM record, as the heap's loader reads it.
inline constexpr u32 kRomRecordSize = 24;

#define GAME_CORE_HEAP_FUNCTIONS(X)                                \
    X(80064830, 0x20, heap_free_wrapper, void(GuestAddr))          \
    X(80064850, 0x54, load_rom_record_by_id, GuestAddr(u16))       \
    X(800648A4, 0x38, free_and_clear, void(GuestAddr))             \
    X(800648DC, 0x44, alloc_by_id_into, u32(GuestAddr, u16))       \
    X(80064B38, 0x2C, heap_stats_clear, void())                    \
    X(80064B64, 0x48, heap_record_stats, void(u32, u32))           \
    X(80064BAC, 0x68, heap_init, void())                           \
    X(80064C14, 0x78, heap_split_block, GuestAddr(GuestAddr, u32)) \
    X(80064C8C, 0x2C, heap_take_front, GuestAddr(GuestAddr, u32))  \
    X(80064CB8, 0x64, heap_take_back, GuestAddr(GuestAddr, u32))   \
    X(80064D1C, 0xB4, heap_alloc_low, GuestAddr(u32))              \
    X(80064DD0, 0xB4, heap_alloc_high, GuestAddr(u32))             \
    X(80064E84, 0xB4, heap_free, void(GuestAddr))                  \
    X(80064F38, 0x5C, heap_realloc, GuestAddr(GuestAddr, u32))     \
    X(80064F94, 0x58, heap_is_block, u32(GuestAddr))               \
    X(80064FEC, 0x40, heap_used_bytes, u32())                      \
    X(8006502C, 0x34, heap_free_bytes, u32())                      \
    X(80065060, 0x3C, heap_free_block_count, u32())
GAME_CORE_HEAP_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
