// The caches of sequences, fonts and sample banks: where the two-sided area
// puts an item and what it evicts, the persistent area and the permanent list
// with their limits, the searches, and cutting evicted items off.
#include <gtest/gtest.h>

#include "audio_world.h"
#include "game/audio/driver.h"
#include "game/audio/notes.h"
#include "game/audio/players.h"

namespace {

using namespace game;
using namespace game::audio;
namespace fn = game::audio::fn;  // the engine's callees, not the OS routines of game::fn
using game::audio::testing::AudioWorld;

constexpr GuestAddr kAreaStart = 0x80200000u;
constexpr u32 kAreaSize = 0x8000;

struct CacheTest : ::testing::Test {
    AudioWorld w;
    Guest& g = w.g;
    game::testing::Fake<void(GuestAddr)>& note_disables = w.fx.fake(fn::audio_note_disable);
    game::testing::Fake<void(GuestAddr)>& list_removals = w.fx.fake(fn::audio_list_remove);
    game::testing::Fake<void(GuestAddr, GuestAddr)>& list_appends = w.fx.fake(fn::audio_list_push_back);

    CacheTest() {
        w.plant_startup_data();
        w.start();
        for (const GuestAddr table : {kSequenceTable, kFontTable, kSampleBankTable})
            g.view<AudioTableHeader>(table).set_count(20);
        w.log.clear();
    }

    // The two-sided area of a kind over [kAreaStart, kAreaStart + kAreaSize), emptied.
    TwoSidedArea example_area(u32 kind) {
        const TwoSidedArea area = table_cache(g, kind).two_sided();
        area.pool().set_start(kAreaStart);
        area.pool().set_size(kAreaSize);
        w.fx.call(fn::audio_two_sided_area_clear, area.addr());
        return area;
    }
    GuestAddr alloc(u32 kind, u32 size, u32 selector, u32 id) {
        return w.fx.call(fn::audio_cache_alloc, kind, size, selector, id);
    }
    // An allocation as a load makes it: the item is then loaded (or loading).
    GuestAddr load(u32 kind, u32 size, u32 id, u8 then = kLoadStatusLoaded) {
        const GuestAddr a = alloc(kind, size, kCacheTwoSided, id);
        if (a != 0) status(kind, id) = then;
        return a;
    }
    struct StatusRef {
        Guest& g;
        GuestAddr at;
        StatusRef& operator=(u8 v) {
            g.write_u8(at, v);
            return *this;
        }
        operator u8() const { return g.read_u8(at); }
    };
    StatusRef status(u32 kind, u32 id) { return {g, load_status_array(kind) + id}; }
    void play_sequence(u32 player, u32 sequence) {
        const SequencePlayer p = g.view<SequencePlayer>(sequence_player(player));
        p.set_flags(kPlayerEnabled);
        p.set_sequence_id(static_cast<u8>(sequence));
    }
    AudioNote note(u32 n) { return g.view<AudioNote>(g.get(var::notes), n); }
    void play_font(u32 n, u32 font) {
        note(n).set_font(static_cast<u8>(font));
        note(n).sub_record().set_word(kSubRecordEnabled);
    }
};

TEST_F(CacheTest, TheTwoSidedExampleOverrunsSideZeroFromSideOne) {
    const TwoSidedArea area = example_area(kKindSequences);
    EXPECT_EQ(load(kKindSequences, 0x3000, 1), kAreaStart);
    EXPECT_EQ(area.pool().current(), 0x80203000u);
    EXPECT_EQ(load(kKindSequences, 0x2008, 2), 0x80205FF0u);
    // Sequence 1 plays, so side 1's unused sequence 2 makes way.
    play_sequence(0, 1);
    EXPECT_EQ(alloc(kKindSequences, 0x6000, kCacheTwoSided, 3), 0x80202000u);
    EXPECT_EQ(area.side1().address(), 0x80202000u);
    EXPECT_EQ(area.side1().size(), 0x6000u);
    EXPECT_EQ(area.side1().id(), 3);
    EXPECT_EQ(area.side0().id(), -1) << "the overrun side 0 item is gone";
    EXPECT_EQ(area.pool().current(), kAreaStart) << "and the cursor is back at the start";
    EXPECT_EQ(status(kKindSequences, 1), 0);
    EXPECT_EQ(status(kKindSequences, 2), 0);
    EXPECT_EQ(w.disabled_players(), std::vector<GuestAddr>{sequence_player(0)}) << "its player is stopped";
}

TEST_F(CacheTest, AFreshAreaFillsSideZeroThenSideOneThenEvictsSideZero) {
    const TwoSidedArea area = example_area(kKindSequences);
    EXPECT_EQ(load(kKindSequences, 0x100, 1), kAreaStart);
    EXPECT_EQ(load(kKindSequences, 0x100, 2), kAreaStart + kAreaSize - 0x100);
    play_sequence(0, 1);
    play_sequence(1, 2);
    EXPECT_EQ(area.next_side(), 0u);
    EXPECT_EQ(load(kKindSequences, 0x100, 3), kAreaStart);
    EXPECT_EQ(area.side0().id(), 3);
    EXPECT_EQ(area.side1().id(), 2);
    EXPECT_EQ(status(kKindSequences, 1), 0);
    EXPECT_EQ(area.next_side(), 1u);
}

TEST_F(CacheTest, OfTwoDiscardableItemsTheOneLessRecentlyUsedGoes) {
    const struct {
        bool search_first;
        s16 kept;
    } cases[] = {{false, 2}, {true, 1}};
    for (const auto& c : cases) {
        const TwoSidedArea area = example_area(kKindSequences);
        load(kKindSequences, 0x100, 1);
        load(kKindSequences, 0x100, 2);
        status(kKindSequences, 1) = kLoadStatusDiscardable;
        status(kKindSequences, 2) = kLoadStatusDiscardable;
        if (c.search_first) {
            EXPECT_EQ(w.fx.call(fn::audio_cache_search, kKindSequences, kCacheTwoSided, 1u), kAreaStart);
        }
        load(kKindSequences, 0x100, 3);
        const bool side0_kept = area.side0().id() == c.kept;
        EXPECT_TRUE(side0_kept || area.side1().id() == c.kept) << "search first " << c.search_first;
        EXPECT_TRUE(area.side0().id() == 3 || area.side1().id() == 3);
    }
}

TEST_F(CacheTest, AFontWaitingForItsNotesIsDiscardableOnceNoneUsesIt) {
    const TwoSidedArea area = example_area(kKindFonts);
    load(kKindFonts, 0x100, 5);
    load(kKindFonts, 0x100, 6);
    status(kKindFonts, 5) = kLoadStatusDiscardableUnplayed;
    status(kKindFonts, 6) = kLoadStatusDiscardableUnplayed;
    play_font(0, 5);
    note(1).set_font(6);  // a note of font 6 that is not in use
    load(kKindFonts, 0x100, 7);
    EXPECT_EQ(area.side1().id(), 7) << "font 5 still plays; font 6 has become discardable";
    EXPECT_EQ(status(kKindFonts, 5), kLoadStatusDiscardableUnplayed);
    EXPECT_EQ(status(kKindFonts, 6), 0) << "evicted";
    EXPECT_EQ(note_disables.calls().size(), 1u) << "the evicted font's note is cut off";

    // Both unplayed: both become discardable, and the stored side goes.
    example_area(kKindFonts);
    load(kKindFonts, 0x100, 8);
    load(kKindFonts, 0x100, 9);
    status(kKindFonts, 8) = kLoadStatusDiscardableUnplayed;
    status(kKindFonts, 9) = kLoadStatusDiscardableUnplayed;
    load(kKindFonts, 0x100, 10);
    EXPECT_EQ(area.side0().id(), 10);
    EXPECT_EQ(status(kKindFonts, 9), kLoadStatusDiscardable);
}

TEST_F(CacheTest, WhenBothItemsAreLoadingTheAllocationFailsAndChangesNothing) {
    const TwoSidedArea area = example_area(kKindSampleBanks);
    load(kKindSampleBanks, 0x100, 1, kLoadStatusLoading);
    load(kKindSampleBanks, 0x100, 2, kLoadStatusLoading);
    EXPECT_EQ(alloc(kKindSampleBanks, 0x100, kCacheTwoSided, 3), 0u);
    EXPECT_EQ(area.side0().id(), 1);
    EXPECT_EQ(area.side1().id(), 2);
    // The stored side still loading: the other side goes.
    status(kKindSampleBanks, 2) = kLoadStatusLoaded;
    area.set_next_side(0);
    EXPECT_EQ(alloc(kKindSampleBanks, 0x100, kCacheTwoSided, 3), kAreaStart + kAreaSize - 0x100);
    EXPECT_EQ(area.side1().id(), 3);
}

TEST_F(CacheTest, ARequestLargerThanTheAreaFailsAndEvictsNothing) {
    const TwoSidedArea area = example_area(kKindSequences);
    load(kKindSequences, 0x100, 1);
    EXPECT_EQ(alloc(kKindSequences, kAreaSize + 1, kCacheTwoSided, 2), 0u);
    EXPECT_EQ(area.side0().id(), 1);
    EXPECT_EQ(status(kKindSequences, 1), kLoadStatusLoaded);
    EXPECT_EQ(area.next_side(), 1u);
    EXPECT_EQ(alloc(kKindSequences, kAreaSize, kCacheTwoSided, 2), kAreaStart) << "an exact fit is taken";
}

TEST_F(CacheTest, ThePersistentAreaHoldsSixteenItemsAndSelectorTwoFallsBack) {
    const TableCache c = table_cache(g, kKindFonts);
    const u32 next_side = c.two_sided().next_side();
    for (u32 i = 0; i < kPersistentItemCount; ++i)
        EXPECT_EQ(alloc(kKindFonts, 0x10, kCachePersistent, i), c.persistent().start() + 0x10 * i);
    EXPECT_EQ(alloc(kKindFonts, 0x10, kCachePersistent, 20), 0u) << "a 17th item fails as a full area does";
    EXPECT_EQ(c.persistent_count(), 16);
    EXPECT_EQ(c.two_sided().next_side(), next_side) << "nothing was written past the list";
    EXPECT_EQ(alloc(kKindFonts, 0x10, kCacheEither, 20), c.two_sided().pool().start());
    EXPECT_EQ(c.two_sided().side0().id(), 20);
    EXPECT_EQ(w.fx.call(fn::audio_cache_search, kKindFonts, kCachePersistent, 15u), c.persistent().start() + 0xF0);
}

TEST_F(CacheTest, AFullPersistentPoolRecordsAnEmptyItemThatTheNextAllocationOverwrites) {
    const TableCache c = table_cache(g, kKindSequences);
    const u32 size = c.persistent().size();
    EXPECT_EQ(alloc(kKindSequences, size + 16, kCachePersistent, 1), 0u);
    EXPECT_EQ(c.persistent_count(), 0);
    EXPECT_EQ(c.persistent_items(0).address(), 0u);
    EXPECT_EQ(alloc(kKindSequences, 0x40, kCachePersistent, 2), c.persistent().start());
    EXPECT_EQ(c.persistent_items(0).id(), 2);
}

TEST_F(CacheTest, PermanentItemsTakeTheirPoolsCountAsTheirLengthUpToThirtyTwo) {
    const AudioPool pool = g.get(var::permanent_pool);
    // A failed allocation leaves address 0 at the next index, which the next one overwrites.
    EXPECT_EQ(w.fx.call(fn::audio_permanent_alloc, kKindFonts, 3u, pool.size() + 16), 0u);
    EXPECT_EQ(pool.count(), 0);
    EXPECT_EQ(g.view<CacheItem>(kPermanentItems, 0).address(), 0u);
    EXPECT_EQ(w.fx.call(fn::audio_permanent_alloc, kKindFonts, 4u, 0x10u), pool.start());
    EXPECT_EQ(w.fx.call(fn::audio_permanent_search, kKindFonts, 4u), pool.start());
    EXPECT_EQ(w.fx.call(fn::audio_permanent_search, kKindSequences, 4u), 0u) << "the kind must match";

    for (u32 i = 1; i < kPermanentItemCount; ++i) w.fx.call(fn::audio_permanent_alloc, kKindSequences, i, 0x10u);
    ASSERT_EQ(pool.count(), 32);
    const GuestAddr past = kPermanentItems + CacheItem::kSize * kPermanentItemCount;
    w.fx.plant_bytes(past, std::vector<u8>(CacheItem::kSize, 0xEE));
    EXPECT_EQ(w.fx.call(fn::audio_permanent_alloc, kKindSequences, 40u, 0x10u), 0u) << "a 33rd item fails";
    EXPECT_EQ(pool.count(), 32);
    EXPECT_EQ(w.fx.bytes(past, CacheItem::kSize), std::vector<u8>(CacheItem::kSize, 0xEE));
}

TEST_F(CacheTest, SearchesConsultThePermanentListAsTheSelectorSays) {
    u32 permanent_searches = 0;
    w.fx.fake_raw(fn::audio_permanent_search.vram, [&](Guest& c) {
        ++permanent_searches;
        func_80005640(c.rdram, c.ctx);
    });
    const TwoSidedArea area = table_cache(g, kKindFonts).two_sided();
    load(kKindFonts, 0x100, 9);
    struct Case {
        u32 selector;
        GuestAddr found;
        u32 permanent_searches;
    };
    for (const Case c : {Case{kCachePermanentOnly, 0, 1}, Case{kCacheEither, area.pool().start(), 2},
                         Case{kCachePersistent, 0, 1}, Case{kCacheTwoSided, area.pool().start(), 1}}) {
        permanent_searches = 0;
        EXPECT_EQ(w.fx.call(fn::audio_cache_search, kKindFonts, c.selector, 9u), c.found) << c.selector;
        EXPECT_EQ(permanent_searches, c.permanent_searches) << c.selector;
    }
    const GuestAddr permanent = w.fx.call(fn::audio_permanent_alloc, kKindFonts, 9u, 0x10u);
    EXPECT_EQ(w.fx.call(fn::audio_cache_search, kKindFonts, kCachePermanentOnly, 9u), permanent);
    EXPECT_EQ(w.fx.call(fn::audio_cache_search, kKindFonts, kCacheTwoSided, 9u), permanent) << "the permanent list first";
}

TEST_F(CacheTest, DiscardingAFontCutsEachOfItsNotesOffAndEndsTheLayersStillPlayingThem) {
    constexpr GuestAddr kLayer = 0x80300000u;
    g.view<SequenceLayer>(kLayer).set_flags(kLayerEnabled | 0x01);
    play_font(2, 7);
    note(2).set_priority(3);
    note(2).set_layer(kLayer);
    play_font(4, 7);
    note(4).set_priority(1);
    note(4).set_release_state(2);  // let go of: its layer is not touched
    note(4).set_layer(kLayer + 0x80);
    play_font(5, 8);
    w.fx.call(fn::audio_font_discard, 7u);
    EXPECT_EQ(g.view<SequenceLayer>(kLayer).flags(), kLayerFinished | 0x01);
    EXPECT_EQ(g.view<SequenceLayer>(kLayer + 0x80).flags(), 0);
    const std::vector<std::tuple<GuestAddr>> cut = {{note(2).addr()}, {note(4).addr()}};
    EXPECT_EQ(note_disables.calls(), cut);
    EXPECT_EQ(list_removals.calls(), cut);
    EXPECT_EQ(list_appends.calls(), (std::vector<std::tuple<GuestAddr, GuestAddr>>{{kDisabledNoteList, note(2).addr()},
                                                                                   {kDisabledNoteList, note(4).addr()}}));
}

TEST_F(CacheTest, DiscardingASequenceStopsEveryEnabledPlayerOfIt) {
    play_sequence(0, 4);
    play_sequence(2, 4);
    g.view<SequencePlayer>(sequence_player(1)).set_sequence_id(4);  // not enabled
    w.fx.call(fn::audio_sequence_discard, 4u);
    EXPECT_EQ(w.disabled_players(), (std::vector<GuestAddr>{sequence_player(0), sequence_player(2)}));
}

}  // namespace
