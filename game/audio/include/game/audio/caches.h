#pragma once
// The caches of loaded sequences, fonts and sample banks: per table kind a
// persistent area (items appended until the next configuration) and a
// two-sided area (at most two items, one from each end), beside the
// permanent list that lives as long as the program.
#include "game/audio/pools.h"

namespace game::audio {

// Table kinds (the table types of the asset tables).
inline constexpr u32 kKindSequences = 0;
inline constexpr u32 kKindFonts = 1;
inline constexpr u32 kKindSampleBanks = 2;
inline constexpr u32 kKindCount = 3;

#define GAME_AUDIO_CACHE_ITEM_FIELDS(FIELD, ARRAY)                \
    FIELD(address, GuestAddr, 0x0)                                \
    FIELD(size, u32, 0x4)                                         \
    FIELD(kind, s16, 0x8) /* filled only in the permanent list */ \
    FIELD(id, s16, 0xA)   /* -1: no item */
KESTRO_RECORD(CacheItem, 12, GAME_AUDIO_CACHE_ITEM_FIELDS);

// Side 0's item grows from the area's start, side 1's ends at the area's end.
#define GAME_AUDIO_TWO_SIDED_AREA_FIELDS(FIELD, ARRAY) \
    FIELD(next_side, u32, 0x00)                        \
    FIELD(pool, AudioPool, 0x04)                       \
    FIELD(side0, CacheItem, 0x14)                      \
    FIELD(side1, CacheItem, 0x20)
KESTRO_RECORD(TwoSidedArea, 0x2C, GAME_AUDIO_TWO_SIDED_AREA_FIELDS);

#define GAME_AUDIO_TABLE_CACHE_FIELDS(FIELD, ARRAY) \
    FIELD(persistent_count, s32, 0x00)              \
    FIELD(persistent, AudioPool, 0x04)              \
    ARRAY(persistent_items, CacheItem, 0x14, 16)    \
    FIELD(two_sided, TwoSidedArea, 0xD4)
KESTRO_RECORD(TableCache, 0x110, GAME_AUDIO_TABLE_CACHE_FIELDS);

// Cache selectors: where an allocation goes and what a search consults.
inline constexpr u32 kCacheTwoSided = 0;
inline constexpr u32 kCachePersistent = 1;
inline constexpr u32 kCacheEither = 2;         // persistent first, the two-sided area when that fails
inline constexpr u32 kCachePermanentOnly = 3;  // searches only

inline constexpr u32 kPersistentItemCount = 16;

// One per table kind, in kind order.
inline constexpr GuestAddr kTableCaches = 0x800B6C48u;
inline TableCache table_cache(const Guest& g, u32 kind) { return g.view<TableCache>(kTableCaches, kind); }

namespace var {
// The permanent list: the permanent pool's allocation count is its length.
inline constexpr Global<AudioPool> permanent_pool{0x800B6F78u};
}  // namespace var
inline constexpr GuestAddr kPermanentItems = 0x800B6F88u;
inline constexpr u32 kPermanentItemCount = 32;

// Load status bytes, one per id, per table kind.
inline constexpr u32 kLoadStatusCount = 70;
inline constexpr GuestAddr kBankLoadStatus = 0x800B7660u;
inline constexpr GuestAddr kFontLoadStatus = 0x800B76A6u;
inline constexpr GuestAddr kSequenceLoadStatus = 0x800B76ECu;
inline constexpr GuestAddr load_status_array(u32 kind) {
    return kind == kKindSequences ? kSequenceLoadStatus : kind == kKindFonts ? kFontLoadStatus : kBankLoadStatus;
}
inline constexpr u8 kLoadStatusNone = 0;
inline constexpr u8 kLoadStatusLoading = 1;
inline constexpr u8 kLoadStatusLoaded = 2;
inline constexpr u8 kLoadStatusDiscardable = 3;
inline constexpr u8 kLoadStatusDiscardableUnplayed = 4;  // fonts: once no note plays them
inline constexpr u8 kLoadStatusPermanent = 5;

// audio_cache_alloc (kind, size, selector 0-2, id) and the searches
// (kind, selector 0-3, id) answer the item's address or 0;
// audio_permanent_alloc takes (kind, id, size). audio_font_discard cuts every
// note of a font off; audio_sequence_discard disables every player of a sequence.

// Drops the item of a kind and id at `address` from whichever list holds it,
// so that no search finds memory whose bytes never arrived.
void audio_cache_forget(const Guest& g, u32 kind, u32 id, GuestAddr address);

#define GAME_AUDIO_CACHES_FUNCTIONS(X)                                       \
    X(8000335C, 0xF0, audio_load_status_reset, void())                       \
    X(8000344C, 0xE4, audio_font_discard, void(u32))                         \
    X(80003530, 0x84, audio_sequence_discard, void(u32))                     \
    X(80003718, 0x14, audio_persistent_area_clear, void(GuestAddr))          \
    X(8000372C, 0x30, audio_two_sided_area_clear, void(GuestAddr))           \
    X(80003A5C, 0x704, audio_cache_alloc, GuestAddr(u32, u32, u32, u32))     \
    X(80004160, 0x58, audio_cache_search, GuestAddr(u32, u32, u32))          \
    X(800041B8, 0x10C, audio_cache_search_regular, GuestAddr(u32, u32, u32)) \
    X(80005640, 0x58, audio_permanent_search, GuestAddr(u32, u32))           \
    X(80005698, 0x84, audio_permanent_alloc, GuestAddr(u32, u32, u32))
GAME_AUDIO_CACHES_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::audio
