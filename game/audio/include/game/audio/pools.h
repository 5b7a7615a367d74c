#pragma once
// The audio heap and its pools. The engine takes all of its memory from one
// fixed region, divided into pools that hand out memory by moving a cursor and
// are only ever emptied as a whole: start-up splits the heap into the start-up
// and configuration pools, and every configuration set-up divides the
// configuration pool again (miscellaneous pool, cache pool and the caches'
// areas).
#include "game/entry.h"
#include "game/record.h"

namespace game::audio {

// A bump allocator; blocks are rounded up to 16 bytes and never freed one by one.
#define GAME_AUDIO_POOL_FIELDS(FIELD, ARRAY) \
    FIELD(start, GuestAddr, 0x0)             \
    FIELD(current, GuestAddr, 0x4)           \
    FIELD(size, u32, 0x8)                    \
    FIELD(count, s32, 0xC) /* successful allocations since set-up */
KESTRO_RECORD(AudioPool, 16, GAME_AUDIO_POOL_FIELDS);

// What the configuration set-up asks of each division step.
#define GAME_AUDIO_CONFIG_SIZES_FIELDS(FIELD, ARRAY) \
    FIELD(misc, u32, 0x0)                            \
    FIELD(cache, u32, 0xC)
KESTRO_RECORD(ConfigSizes, 16, GAME_AUDIO_CONFIG_SIZES_FIELDS);

#define GAME_AUDIO_CACHE_SIZES_FIELDS(FIELD, ARRAY) \
    FIELD(persistent, u32, 0x0)                     \
    FIELD(temporary, u32, 0x4)
KESTRO_RECORD(CacheSizes, 8, GAME_AUDIO_CACHE_SIZES_FIELDS);

// Area sizes per table kind (0 sequences, 1 fonts, 2 sample banks).
#define GAME_AUDIO_KIND_SIZES_FIELDS(FIELD, ARRAY) ARRAY(kind, u32, 0x0, 3)
KESTRO_RECORD(KindSizes, 12, GAME_AUDIO_KIND_SIZES_FIELDS);

// The heap: it follows the game's two graphics frame buffers; its size and the
// start-up pool's are game data.
inline constexpr GuestAddr kAudioHeapStart = 0x801C77B0u;
inline constexpr Global<u32> kAudioHeapSize{0x800AC3B4u};
inline constexpr Global<u32> kStartupPoolSize{0x800AC3B8u};

namespace var {
inline constexpr Global<AudioPool> config_pool{0x800B6BB8u};
// Its start word is 0 while there is no external pool.
inline constexpr Global<AudioPool> external_pool{0x800B6BC8u};
inline constexpr Global<AudioPool> startup_pool{0x800B6BD8u};
inline constexpr Global<AudioPool> misc_pool{0x800B6BE8u};
inline constexpr Global<AudioPool> cache_pool{0x800B6C18u};
inline constexpr Global<AudioPool> persistent_common_pool{0x800B6C28u};
inline constexpr Global<AudioPool> temporary_common_pool{0x800B6C38u};

inline constexpr Global<ConfigSizes> config_sizes{0x800B7630u};
inline constexpr Global<CacheSizes> cache_sizes{0x800B7640u};
inline constexpr Global<KindSizes> persistent_kind_sizes{0x800B7648u};
inline constexpr Global<KindSizes> temporary_kind_sizes{0x800B7654u};
}  // namespace var

// Bytes the configuration pool keeps free at its end.
inline constexpr u32 kConfigPoolReserve = 256;

#define GAME_AUDIO_POOLS_FUNCTIONS(X)                                         \
    X(800035B4, 0x44, audio_pool_alloc_zeroed_rsp, GuestAddr(GuestAddr, u32)) \
    X(800035F8, 0x44, audio_pool_alloc_rsp, GuestAddr(GuestAddr, u32))        \
    X(8000363C, 0x5C, audio_pool_alloc_zeroed, GuestAddr(GuestAddr, u32))     \
    X(80003698, 0x58, audio_pool_alloc, GuestAddr(GuestAddr, u32))            \
    X(800036F0, 0x28, audio_pool_init, void(GuestAddr, GuestAddr, u32))       \
    X(8000375C, 0x10, audio_pool_clear, void(GuestAddr))                      \
    X(8000376C, 0x60, audio_main_pools_init, void(u32))                       \
    X(800037CC, 0x84, audio_config_pools_init, void(GuestAddr))               \
    X(80003850, 0x84, audio_cache_pools_init, void(GuestAddr))                \
    X(800038D4, 0xC4, audio_persistent_areas_init, void(GuestAddr))           \
    X(80003998, 0xC4, audio_two_sided_areas_init, void(GuestAddr))            \
    X(8000AA48, 0x30, audio_external_pool_init, void(GuestAddr, u32))         \
    X(8000AA78, 0x0C, audio_external_pool_drop, void())
GAME_AUDIO_POOLS_FUNCTIONS(GAME_DECLARE_FUNCTION)

// Ends the program with a report when a block that the engine uses unchecked
// could not be had (the sizes in the game's data or a preset do not fit the
// heap): `block` is what the allocation from `pool` of `size` bytes returned.
// `preset` names the configuration preset being set up, or is negative for the
// start-up sizes.
GuestAddr require_block(const Guest& g, GuestAddr block, GuestAddr pool, u32 size, s32 preset);
// The same report for a shortfall known before any allocation.
[[noreturn]] void report_heap_shortfall(s32 preset, u64 shortfall);

}  // namespace game::audio
