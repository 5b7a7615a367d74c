// The sample caches: set-up, allocation (the temporary cache wraps around and
// discards whatever its new copy overlaps), and pointing samples back home
// when their copy goes.
#include "game/audio/sample_cache.h"

#include <algorithm>

#include "game/audio/caches.h"
#include "game/audio/driver.h"
#include "game/audio/fonts.h"
#include "game/audio/instruments.h"
#include "game/audio/tables.h"

namespace game::audio {

namespace {

// Whether [start, end] reaches into [before, after).
bool overlaps(u32 start, u32 end, u32 before, u32 after) {
    return !((end < before && start < before) || (end >= after && start >= after));
}

GuestAddr fill_entry(Guest& g, GuestAddr entry, u32 id, GuestAddr home, u32 medium) {
    if (entry == 0) return 0;
    const SampleCacheEntry e = g.view<SampleCacheEntry>(entry);
    e.set_id(static_cast<u8>(id));
    e.set_home(home);
    e.set_home_medium(static_cast<u8>(medium));
    return e.ram();
}

// Restores every sample of a font's instruments and drums that uses the entry's copy.
void restore_font(Guest& g, u32 font, GuestAddr entry) {
    const FontInfo info = g.view<FontInfo>(g.get(var::font_info_ptr), font);
    for (u32 n = 0; n < info.instruments(); ++n) {
        const GuestAddr record = g.call(fn::audio_instrument_get, font, n);
        if (record == 0) continue;
        const Instrument i = g.view<Instrument>(record);
        if (i.low_range() != 0) g.call(fn::audio_sample_restore, entry, i.low_sample());
        if (i.high_range() != kNoHighSample) g.call(fn::audio_sample_restore, entry, i.high_sample());
        g.call(fn::audio_sample_restore, entry, i.normal_sample());
    }
    for (u32 n = 0; n < info.drums(); ++n) {
        const GuestAddr record = g.call(fn::audio_drum_get, font, n);
        if (record != 0) g.call(fn::audio_sample_restore, entry, g.view<Drum>(record).sample());
    }
}

u32 font_count(const Guest& g) { return static_cast<u32>(std::max<s32>(0, g.read_s16(g.get(var::font_table_ptr)))); }

// Whether an entry of bank id `id` concerns a font of these banks (id 0 concerns every font).
bool concerns(u32 id, u32 bank1, u32 bank2) {
    return (bank1 != kNoId && bank1 == id) || (bank2 != kNoId && bank2 == id) || id == 0;
}

}  // namespace

static GuestAddr audio_temp_sample_alloc(Guest& g, u32 size, u32 id, GuestAddr home, u32 medium) {
    return fill_entry(g, g.call(fn::audio_temp_sample_entry_alloc, size), id, home, medium);
}
GAME_ENTRY(8000571C, audio_temp_sample_alloc)

static GuestAddr audio_persistent_sample_alloc(Guest& g, u32 size, u32 id, GuestAddr home, u32 medium) {
    return fill_entry(g, g.call(fn::audio_persistent_sample_entry_alloc, size), id, home, medium);
}
GAME_ENTRY(8000576C, audio_persistent_sample_alloc)

// A cache whose memory could not be had gets size 0, so nothing fits it.
static void audio_sample_caches_init(Guest& g, u32 persistent_size, u32 temporary_size) {
    const struct {
        Global<SampleCache> cache;
        Global<AudioPool> from;
        u32 size;
    } caches[] = {{kPersistentSampleCache, var::persistent_common_pool, persistent_size},
                  {kTemporarySampleCache, var::temporary_common_pool, temporary_size}};
    for (const auto& c : caches) {
        const GuestAddr memory = g.call(fn::audio_pool_alloc, c.from.addr, c.size);
        const AudioPool pool = g.get(c.cache).pool();
        g.call(fn::audio_pool_init, pool.addr(), memory, c.size);
        if (memory == 0) pool.set_size(0);
    }
    g.get(kPersistentSampleCache).set_count(0);
    g.get(kTemporarySampleCache).set_count(0);
}
GAME_ENTRY(800057BC, audio_sample_caches_init)

// The cache wraps to its start when the copy does not fit behind the last
// one; pending preloads and older copies that the new copy overlaps are
// discarded first, and the first overlapped entry's slot is reused.
static GuestAddr audio_temp_sample_entry_alloc(Guest& g, u32 size) {
    const SampleCache cache = g.get(kTemporarySampleCache);
    const AudioPool pool = cache.pool();
    const GuestAddr old_current = pool.current();
    const s32 old_count = pool.count();
    GuestAddr before = pool.current();
    GuestAddr a = g.call(fn::audio_pool_alloc, pool.addr(), size);
    if (a == 0) {
        pool.set_current(pool.start());
        a = g.call(fn::audio_pool_alloc, pool.addr(), size);
        if (a == 0) {
            pool.set_current(old_current);
            return 0;
        }
        before = pool.start();
    }
    const GuestAddr after = pool.current();

    const s32 count = cache.count();
    const auto entry_overlaps = [&](u32 i) {
        const SampleCacheEntry e = cache.entries(i);
        return e.in_use() != 0 && overlaps(e.ram(), e.ram() + e.size() - 1, before, after);
    };
    s32 first = -1;
    for (s32 i = 0; i < count && static_cast<u32>(i) < kSampleCacheEntries && first < 0; ++i)
        if (entry_overlaps(static_cast<u32>(i))) first = i;
    // The entries hold 32 copies: a 33rd that would need a new entry fails as a
    // copy that does not fit, with the cache, its entries and the preloads as they were.
    if (first < 0 && (count < 0 || static_cast<u32>(count) >= kSampleCacheEntries)) {
        pool.set_current(old_current);
        pool.set_count(old_count);
        return 0;
    }

    for (u32 k = 0; k < g.get(var::preload_stack_top) && k < kPreloadStackCapacity; ++k) {
        const PreloadRequest r = g.view<PreloadRequest>(kPreloadStack, k);
        if (r.done() != 0) continue;
        const u32 end = r.ram() + (g.view<SampleHeader>(r.sample()).word() & kSampleSizeMask) - 1;
        if (overlaps(r.ram(), end, before, after)) r.set_done(1);
    }
    for (s32 i = 0; i < count && static_cast<u32>(i) < kSampleCacheEntries; ++i)
        if (entry_overlaps(static_cast<u32>(i)))
            g.call(fn::audio_sample_entry_discard, cache.entries(static_cast<u32>(i)).addr());

    u32 index = static_cast<u32>(first);
    if (first < 0) {
        index = static_cast<u32>(count);
        cache.set_count(count + 1);
    }
    const SampleCacheEntry e = cache.entries(index);
    e.set_in_use(1);
    e.set_ram(a);
    e.set_size(size);
    return e.addr();
}
GAME_ENTRY(80005854, audio_temp_sample_entry_alloc)

static void audio_sample_entry_discard(Guest& g, GuestAddr entry) {
    const u32 id = g.view<SampleCacheEntry>(entry).id();
    const u32 fonts = font_count(g);
    for (u32 f = 0; f < fonts; ++f) {
        const FontInfo info = g.view<FontInfo>(g.get(var::font_info_ptr), f);
        if (!concerns(id, info.bank1(), info.bank2())) continue;
        if (g.call(fn::audio_cache_search, kKindFonts, kCacheEither, f) == 0) continue;
        if (g.call(fn::audio_font_loaded, f) == 0) continue;
        restore_font(g, f, entry);
    }
}
GAME_ENTRY(80005AEC, audio_sample_entry_discard)

// A sample that still uses the entry's copy goes back to its home address and medium.
static void audio_sample_restore(Guest& g, GuestAddr entry, GuestAddr header) {
    if (header == 0) return;
    const SampleCacheEntry e = g.view<SampleCacheEntry>(entry);
    const SampleHeader h = g.view<SampleHeader>(header);
    if (h.address() != e.ram()) return;
    h.set_address(e.home());
    h.set_word(with_sample_medium(h.word(), e.home_medium()));
}
GAME_ENTRY(80005CAC, audio_sample_restore)

// The persistent cache only grows; its 33rd copy fails as one that does not fit.
static GuestAddr audio_persistent_sample_entry_alloc(Guest& g, u32 size) {
    const SampleCache cache = g.get(kPersistentSampleCache);
    const s32 count = cache.count();
    if (count < 0 || static_cast<u32>(count) >= kSampleCacheEntries) return 0;
    const GuestAddr a = g.call(fn::audio_pool_alloc, cache.pool_addr(), size);
    if (a == 0) return 0;
    const SampleCacheEntry e = cache.entries(static_cast<u32>(count));
    e.set_in_use(1);
    e.set_ram(a);
    e.set_size(size);
    cache.set_count(count + 1);
    return e.addr();
}
GAME_ENTRY(80005CF0, audio_persistent_sample_entry_alloc)

// Before the persistent cache is emptied, the permanent fonts' samples that
// use its copies go back home.
static void audio_permanent_fonts_samples_restore(Guest& g) {
    const u32 fonts = font_count(g);
    for (u32 f = 0; f < fonts; ++f) {
        const FontInfo info = g.view<FontInfo>(g.get(var::font_info_ptr), f);
        if (info.bank1() == kNoId && info.bank2() == kNoId) continue;
        if (g.call(fn::audio_cache_search, kKindFonts, kCachePermanentOnly, f) == 0) continue;
        if (g.call(fn::audio_font_loaded, f) == 0) continue;
        const SampleCache cache = g.get(kPersistentSampleCache);
        for (s32 j = 0; j < cache.count() && static_cast<u32>(j) < kSampleCacheEntries; ++j) {
            const SampleCacheEntry e = cache.entries(static_cast<u32>(j));
            if (concerns(e.id(), info.bank1(), info.bank2())) restore_font(g, f, e.addr());
        }
    }
}
GAME_ENTRY(80005D78, audio_permanent_fonts_samples_restore)

}  // namespace game::audio
