#pragma once
// The persistent and temporary caches of single samples: copies of samples
// from the ROM, which their headers point at while they last, and the
// restoration of every sample that points at a copy about to go.
#include "game/audio/pools.h"

namespace game::audio {

#define GAME_AUDIO_SAMPLE_CACHE_ENTRY_FIELDS(FIELD, ARRAY)            \
    FIELD(in_use, u8, 0x00)                                           \
    FIELD(home_medium, u8, 0x01)                                      \
    FIELD(id, u8, 0x02) /* compared with the sample banks of fonts */ \
    FIELD(ram, GuestAddr, 0x08)                                       \
    FIELD(home, u32, 0x0C) /* the sample's device address */          \
    FIELD(size, u32, 0x10)
KESTRO_RECORD(SampleCacheEntry, 20, GAME_AUDIO_SAMPLE_CACHE_ENTRY_FIELDS);

inline constexpr u32 kSampleCacheEntries = 32;

#define GAME_AUDIO_SAMPLE_CACHE_FIELDS(FIELD, ARRAY)             \
    FIELD(pool, AudioPool, 0x000)                                \
    ARRAY(entries, SampleCacheEntry, 0x010, kSampleCacheEntries) \
    FIELD(count, s32, 0x290)
KESTRO_RECORD(SampleCache, 0x294, GAME_AUDIO_SAMPLE_CACHE_FIELDS);

inline constexpr Global<SampleCache> kPersistentSampleCache{0x800B7108u};
inline constexpr Global<SampleCache> kTemporarySampleCache{0x800B739Cu};

// A sample's header, inside its font's data.
#define GAME_AUDIO_SAMPLE_HEADER_FIELDS(FIELD, ARRAY)                                \
    FIELD(word, u32, 0x0)    /* codec, medium, preload mark, relocated flag, size */ \
    FIELD(address, u32, 0x4) /* bank offset, then device address, then RAM copy */   \
    FIELD(loop, GuestAddr, 0x8)                                                      \
    FIELD(book, GuestAddr, 0xC)
KESTRO_RECORD(SampleHeader, 16, GAME_AUDIO_SAMPLE_HEADER_FIELDS);

inline constexpr u32 kSampleCodecShift = 28;
inline constexpr u32 kSampleMediumShift = 26;
inline constexpr u32 kSampleMediumMask = 3u << kSampleMediumShift;
inline constexpr u32 kSamplePreload = 1u << 25;
inline constexpr u32 kSampleRelocated = 1u << 24;
inline constexpr u32 kSampleSizeMask = 0x00FFFFFFu;
inline constexpr u32 sample_medium(u32 word) { return (word & kSampleMediumMask) >> kSampleMediumShift; }
inline constexpr u32 with_sample_medium(u32 word, u32 medium) {
    return (word & ~kSampleMediumMask) | ((medium & 3u) << kSampleMediumShift);
}

// The allocations (size, owner id, home device address, home medium) answer
// RAM for a copy of the sample, or 0; the entry allocations (size) the entry.
// audio_sample_restore (entry, header or 0) points a sample that uses the
// entry's copy back home; audio_sample_entry_discard does so for every sample
// of the usable fonts of the entry's bank.
#define GAME_AUDIO_SAMPLE_CACHE_FUNCTIONS(X)                                              \
    X(8000571C, 0x50, audio_temp_sample_alloc, GuestAddr(u32, u32, GuestAddr, u32))       \
    X(8000576C, 0x50, audio_persistent_sample_alloc, GuestAddr(u32, u32, GuestAddr, u32)) \
    X(800057BC, 0x98, audio_sample_caches_init, void(u32, u32))                           \
    X(80005854, 0x298, audio_temp_sample_entry_alloc, GuestAddr(u32))                     \
    X(80005AEC, 0x1C0, audio_sample_entry_discard, void(GuestAddr))                       \
    X(80005CAC, 0x44, audio_sample_restore, void(GuestAddr, GuestAddr))                   \
    X(80005CF0, 0x88, audio_persistent_sample_entry_alloc, GuestAddr(u32))                \
    X(80005D78, 0x208, audio_permanent_fonts_samples_restore, void())
GAME_AUDIO_SAMPLE_CACHE_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::audio
