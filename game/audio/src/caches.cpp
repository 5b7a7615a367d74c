// The caches of loaded sequences, fonts and sample banks: finding a place for
// a new item (and what it evicts), searching, the permanent list, and cutting
// an evicted sequence or font off from the players and notes that use it.
#include "game/audio/caches.h"

#include "game/audio/driver.h"
#include "game/audio/notes.h"
#include "game/audio/players.h"
#include "game/audio/tables.h"

namespace game::audio {

namespace {

// The status of the item on one side (an empty side counts as not loaded).
u8 side_status(const Guest& g, u32 kind, const CacheItem item) {
    const s16 id = item.id();
    if (id < 0 || static_cast<u32>(id) >= kLoadStatusCount) return kLoadStatusNone;
    return g.read_u8(load_status_array(kind) + static_cast<u32>(id));
}

void forget_status(Guest& g, u32 kind, s16 id) {
    if (id >= 0 && static_cast<u32>(id) < kLoadStatusCount)
        g.write_u8(load_status_array(kind) + static_cast<u32>(id), kLoadStatusNone);
}

// Whether a note in use plays the font.
bool font_playing(const Guest& g, s16 font) {
    const GuestAddr notes = g.get(var::notes);
    for (s32 n = 0; n < g.get(var::note_count); ++n) {
        const AudioNote note = g.view<AudioNote>(notes, static_cast<u32>(n));
        if (note.font() == static_cast<u8>(font) && (note.sub_record().word() & kSubRecordEnabled) != 0) return true;
    }
    return false;
}

// Whether an enabled player plays the sequence.
bool sequence_playing(const Guest& g, s16 sequence) {
    for (s32 n = 0; n < g.get(var::player_count); ++n) {
        const SequencePlayer p = g.view<SequencePlayer>(sequence_player(static_cast<u32>(n)));
        if ((p.flags() & kPlayerEnabled) != 0 && p.sequence_id() == static_cast<u8>(sequence)) return true;
    }
    return false;
}

// A font whose status waits for its notes to end becomes discardable once none plays it.
u8 settle_font_status(Guest& g, const CacheItem item, u8 status) {
    if (status != kLoadStatusDiscardableUnplayed || font_playing(g, item.id())) return status;
    g.call(fn::audio_font_status_set, static_cast<u32>(item.id()), u32{kLoadStatusDiscardable});
    return kLoadStatusDiscardable;
}

// Whether the loaded item of a side is free to go: no enabled player plays
// the sequence, no note the font; sample banks are never checked.
bool unused(const Guest& g, u32 kind, const CacheItem item, u8 status) {
    if (status != kLoadStatusLoaded) return false;
    if (kind == kKindSequences) return !sequence_playing(g, item.id());
    if (kind == kKindFonts) return !font_playing(g, item.id());
    return false;
}

// An item whose memory the other side's new item took: forgotten, and what
// still uses it cut off.
void overrun(Guest& g, u32 kind, const CacheItem item) {
    forget_status(g, kind, item.id());
    if (kind == kKindSequences) g.call(fn::audio_sequence_discard, static_cast<u32>(item.id()));
    else if (kind == kKindFonts) g.call(fn::audio_font_discard, static_cast<u32>(item.id()));
    item.set_id(-1);
}

// Chooses the side for a new item; false when both items are still loading.
bool choose_side(Guest& g, u32 kind, const TwoSidedArea area, u8 s0, u8 s1) {
    u32 side = area.next_side();
    if (s0 == kLoadStatusNone) side = 0;
    else if (s1 == kLoadStatusNone) side = 1;
    else if (s0 == kLoadStatusDiscardable && s1 == kLoadStatusDiscardable) return true;  // keep the stored side
    else if (s0 == kLoadStatusDiscardable) side = 0;
    else if (s1 == kLoadStatusDiscardable) side = 1;
    else if (unused(g, kind, area.side0(), s0)) side = 0;
    else if (unused(g, kind, area.side1(), s1)) side = 1;
    else if (s0 == kLoadStatusLoading && s1 == kLoadStatusLoading) return false;
    else if (side == 0 && s0 == kLoadStatusLoading) side = 1;
    else if (side == 1 && s1 == kLoadStatusLoading) side = 0;
    area.set_next_side(side);
    return true;
}

GuestAddr two_sided_alloc(Guest& g, u32 kind, u32 size, u32 id) {
    const TwoSidedArea area = table_cache(g, kind).two_sided();
    const AudioPool pool = area.pool();
    // The area holds what fits it: a larger item would overlap whatever lies
    // around the area, so it is refused before anything is evicted.
    if (size > pool.size()) return 0;
    u8 s0 = side_status(g, kind, area.side0());
    u8 s1 = side_status(g, kind, area.side1());
    if (kind == kKindFonts) {
        s0 = settle_font_status(g, area.side0(), s0);
        s1 = settle_font_status(g, area.side1(), s1);
    }
    if (!choose_side(g, kind, area, s0, s1)) return 0;

    const u32 side = area.next_side();
    if (side > 1) return 0;
    const CacheItem victim = side == 0 ? area.side0() : area.side1();
    if (victim.id() != -1) {
        forget_status(g, kind, victim.id());
        if (kind == kKindFonts) g.call(fn::audio_font_discard, static_cast<u32>(victim.id()));
    }

    GuestAddr result;
    if (side == 0) {
        result = pool.start();
        area.side0().set_address(result);
        area.side0().set_size(size);
        area.side0().set_id(static_cast<s16>(id));
        pool.set_current(result + size);
        const CacheItem other = area.side1();
        if (other.id() != -1 && other.address() < pool.current()) {
            overrun(g, kind, other);
            other.set_address(pool.start() + pool.size());
        }
    } else {
        result = (pool.start() + pool.size() - size) & ~15u;
        area.side1().set_address(result);
        area.side1().set_size(size);
        area.side1().set_id(static_cast<s16>(id));
        const CacheItem other = area.side0();
        if (other.id() != -1 && result < pool.current()) {
            overrun(g, kind, other);
            pool.set_current(pool.start());
        }
    }
    // The side not written last goes first when both become discardable.
    area.set_next_side(side ^ 1u);
    return result;
}

}  // namespace

void audio_cache_forget(const Guest& g, u32 kind, u32 id, GuestAddr address) {
    const auto forget = [&](const CacheItem item) {
        if (item.id() == static_cast<s32>(id) && item.address() == address) item.set_id(-1);
    };
    const s32 permanent = g.get(var::permanent_pool).count();
    for (s32 x = 0; x < permanent && static_cast<u32>(x) < kPermanentItemCount; ++x) {
        const CacheItem item = g.view<CacheItem>(kPermanentItems, static_cast<u32>(x));
        if (item.kind() == static_cast<s32>(kind)) forget(item);
    }
    const TableCache c = table_cache(g, kind);
    for (s32 i = 0; i < c.persistent_count() && static_cast<u32>(i) < kPersistentItemCount; ++i)
        forget(c.persistent_items(static_cast<u32>(i)));
    forget(c.two_sided().side0());
    forget(c.two_sided().side1());
}

// Every load status becomes "not loaded" except the permanent ones: fonts,
// sample banks, then sequences.
static void audio_load_status_reset(Guest& g) {
    for (const GuestAddr statuses : {kFontLoadStatus, kBankLoadStatus, kSequenceLoadStatus}) {
        for (u32 id = 0; id < kLoadStatusCount; ++id)
            if (g.read_u8(statuses + id) != kLoadStatusPermanent) g.write_u8(statuses + id, 0);
    }
}
GAME_ENTRY(8000335C, audio_load_status_reset)

// Every note of the font stops; one its layer still plays also ends that layer.
static void audio_font_discard(Guest& g, u32 font) {
    for (s32 n = 0; n < g.get(var::note_count); ++n) {
        const AudioNote note = g.view<AudioNote>(g.get(var::notes), static_cast<u32>(n));
        if (note.font() != static_cast<u8>(font)) continue;
        // A note that plays for its layer has one; the test keeps a stray word
        // from sending the flags anywhere.
        const GuestAddr layer = note.layer();
        if (note.release_state() == 0 && note.priority() != 0 && layer != 0 && layer != kNoLayer) {
            const SequenceLayer l = g.view<SequenceLayer>(layer);
            l.set_flags(static_cast<u8>((l.flags() & ~kLayerEnabled) | kLayerFinished));
        }
        g.call(fn::audio_note_disable, note.addr());
        g.call(fn::audio_list_remove, note.addr());
        g.call(fn::audio_list_push_back, kDisabledNoteList, note.addr());
    }
}
GAME_ENTRY(8000344C, audio_font_discard)

static void audio_sequence_discard(Guest& g, u32 sequence) {
    for (s32 n = 0; n < g.get(var::player_count); ++n) {
        const SequencePlayer p = g.view<SequencePlayer>(sequence_player(static_cast<u32>(n)));
        if ((p.flags() & kPlayerEnabled) != 0 && p.sequence_id() == static_cast<u8>(sequence))
            g.call(fn::seq_player_disable, p.addr());
    }
}
GAME_ENTRY(80003530, audio_sequence_discard)

static void audio_persistent_area_clear(Guest& g, GuestAddr cache) {
    const TableCache c = g.view<TableCache>(cache);
    const AudioPool area = c.persistent();
    area.set_count(0);
    c.set_persistent_count(0);
    area.set_current(area.start());
}
GAME_ENTRY(80003718, audio_persistent_area_clear)

// Both sides empty: side 0's item sits at the area's start, side 1's at its end.
static void audio_two_sided_area_clear(Guest& g, GuestAddr area_addr) {
    const TwoSidedArea area = g.view<TwoSidedArea>(area_addr);
    const AudioPool pool = area.pool();
    pool.set_count(0);
    area.set_next_side(0);
    pool.set_current(pool.start());
    area.side0().set_address(pool.start());
    area.side1().set_address(pool.start() + pool.size());
    area.side0().set_id(-1);
    area.side1().set_id(-1);
}
GAME_ENTRY(8000372C, audio_two_sided_area_clear)

static GuestAddr audio_cache_alloc(Guest& g, u32 kind, u32 size, u32 selector, u32 id) {
    if (kind >= kKindCount) return 0;
    if (selector == kCacheTwoSided) return two_sided_alloc(g, kind, size, id);
    if (selector != kCachePersistent && selector != kCacheEither) return 0;

    const TableCache c = table_cache(g, kind);
    const s32 count = c.persistent_count();
    // The item list holds 16: a 17th item fails as a full area does.
    const bool room = count >= 0 && static_cast<u32>(count) < kPersistentItemCount;
    const GuestAddr a = room ? g.call(fn::audio_pool_alloc, c.persistent_addr(), size) : 0;
    if (room) c.persistent_items(static_cast<u32>(count)).set_address(a);
    if (a == 0) return selector == kCacheEither ? g.call(fn::audio_cache_alloc, kind, size, kCacheTwoSided, id) : 0;
    const CacheItem item = c.persistent_items(static_cast<u32>(count));
    item.set_id(static_cast<s16>(id));
    item.set_size(size);
    c.set_persistent_count(count + 1);
    return a;
}
GAME_ENTRY(80003A5C, audio_cache_alloc)

static GuestAddr audio_cache_search(Guest& g, u32 kind, u32 selector, u32 id) {
    const GuestAddr permanent = g.call(fn::audio_permanent_search, kind, id);
    if (permanent != 0) return permanent;
    if (selector == kCachePermanentOnly) return 0;
    return g.call(fn::audio_cache_search_regular, kind, selector, id);
}
GAME_ENTRY(80004160, audio_cache_search)

// A side that is found points the next side away from it, so that the item
// just used is not the next to go.
static GuestAddr audio_cache_search_regular(Guest& g, u32 kind, u32 selector, u32 id) {
    if (kind >= kKindCount) return 0;
    const TableCache c = table_cache(g, kind);
    const s32 wanted = static_cast<s32>(id);
    if (selector == kCacheTwoSided) {
        const TwoSidedArea area = c.two_sided();
        if (area.side0().id() == wanted) {
            area.set_next_side(1);
            return area.side0().address();
        }
        if (area.side1().id() == wanted) {
            area.set_next_side(0);
            return area.side1().address();
        }
        return 0;
    }
    if (selector != kCachePersistent && selector != kCacheEither) return 0;
    const s32 count = c.persistent_count();
    for (s32 i = 0; i < count && static_cast<u32>(i) < kPersistentItemCount; ++i) {
        const CacheItem item = c.persistent_items(static_cast<u32>(i));
        if (item.id() == wanted) return item.address();
    }
    return selector == kCacheEither ? g.call(fn::audio_cache_search, kind, kCacheTwoSided, id) : 0;
}
GAME_ENTRY(800041B8, audio_cache_search_regular)

static GuestAddr audio_permanent_search(Guest& g, u32 kind, u32 id) {
    const s32 count = g.get(var::permanent_pool).count();
    for (s32 x = 0; x < count && static_cast<u32>(x) < kPermanentItemCount; ++x) {
        const CacheItem item = g.view<CacheItem>(kPermanentItems, static_cast<u32>(x));
        if (item.kind() == static_cast<s32>(kind) && item.id() == static_cast<s32>(id)) return item.address();
    }
    return 0;
}
GAME_ENTRY(80005640, audio_permanent_search)

// Each permanent item is one allocation of the permanent pool, so the pool's
// count is the list's length; a failed allocation leaves its address 0 at the
// next index, for the next allocation to overwrite.
static GuestAddr audio_permanent_alloc(Guest& g, u32 kind, u32 id, u32 size) {
    const s32 x = g.get(var::permanent_pool).count();
    // The list holds 32: a 33rd item fails as a full pool does.
    if (x < 0 || static_cast<u32>(x) >= kPermanentItemCount) return 0;
    const GuestAddr a = g.call(fn::audio_pool_alloc, var::permanent_pool.addr, size);
    const CacheItem item = g.view<CacheItem>(kPermanentItems, static_cast<u32>(x));
    item.set_address(a);
    if (a != 0) {
        item.set_kind(static_cast<s16>(kind));
        item.set_id(static_cast<s16>(id));
        item.set_size(size);
    }
    return a;
}
GAME_ENTRY(80005698, audio_permanent_alloc)

}  // namespace game::audio
