// Font relocation and sample preloading: offsets become addresses, samples
// take their banks' places and media, marked samples are copied at once or
// through the preload stack; and the sample caches those copies live in.
#include <gtest/gtest.h>

#include "audio_world.h"
#include "font_builder.h"
#include "game/audio/async_loads.h"
#include "game/audio/caches.h"
#include "game/audio/driver.h"
#include "game/audio/fonts.h"
#include "game/audio/sample_cache.h"

namespace {

using namespace game;
using namespace game::audio;
namespace fn = game::audio::fn;  // the engine's callees, not the OS routines of game::fn
using game::audio::testing::AudioWorld;
using game::audio::testing::BuiltFont;
using game::audio::testing::FontPlan;
using game::audio::testing::TestDevice;

constexpr u32 kBankBase = 0x00200000u;  // bank 1 starts here on the device, bank 2 at + 0x4000
constexpr GuestAddr kFont = 0x80310000u, kFont2 = 0x8030C000u;
constexpr GuestAddr kFontInfo = 0x80340000u, kReloc = 0x80348000u;

struct FontTest : ::testing::Test {
    AudioWorld w;
    Guest& g = w.g;
    TestDevice dev{w, kBankBase, 0x10000};

    FontTest() {
        w.enter_loads();
        w.fake_instrument_lookups();
        w.plant_startup_data();
        w.start();
        w.own_tables(10, kFontInfo);
        // Banks 4 and 5 in the cartridge.
        const BankReloc r = g.view<BankReloc>(kReloc);
        r.set_bank_id(0, 4);
        r.set_bank_id(1, 5);
        r.set_base(0, kBankBase);
        r.set_base(1, kBankBase + 0x4000);
        r.set_medium(0, kMediumCartridge);
        r.set_medium(1, kMediumCartridge);
    }

    BuiltFont plant(u32 font, const FontPlan& plan, GuestAddr at = kFont) {
        BuiltFont built = game::audio::testing::build_font(plan);
        w.fx.plant_bytes(at, built.bytes);
        const FontInfo info = g.view<FontInfo>(kFontInfo, font);
        info.set_instruments(static_cast<u8>(built.slot_count));
        info.set_drums(static_cast<u8>(plan.drums.size()));
        return built;
    }
    SampleHeader sample(const BuiltFont& f, u32 i, GuestAddr at = kFont) {
        return g.view<SampleHeader>(at + f.sample_offsets[i]);
    }
    void relocate_and_preload(u32 font, u32 mode, GuestAddr at = kFont) {
        w.fx.call(fn::audio_font_relocate_and_preload, font, at, kReloc, mode);
    }
    u32 slots_in_use() {
        u32 n = 0;
        for (u32 k = 0; k < kAsyncLoadCount; ++k) n += g.view<AsyncLoad>(kAsyncLoads, k).state();
        return n;
    }
    // One frame of the loads.
    void frame(u32 reset_state = 0) { w.fx.call(fn::audio_load_step, reset_state); }
};

TEST_F(FontTest, RelocationTurnsOffsetsIntoAddressesAndTiesSamplesToTheirBanks) {
    FontPlan plan;
    plan.samples = {{0, false, 0x40, 0x100}, {1, false, 0x20, 0x200}, {2, false, 0x30, 0x00345670}, {3, false, 0x10, 0x88}};
    plan.instruments = {{10, 90, 0, 1, 2}, {0, 127, 3, 1, 2}};
    plan.drums = {3};
    plan.empty_slots = {};
    const BuiltFont f = plant(2, plan);
    w.fx.call(fn::audio_font_relocate, 2u, kFont, kReloc);

    const FontInfo info = g.view<FontInfo>(kFontInfo, 2);
    EXPECT_EQ(info.instrument_list(), kFont + 4);
    EXPECT_EQ(g.read_u32(kFont + 4), kFont + f.instrument_offsets[0]);
    EXPECT_EQ(info.drum_list(), g.read_u32(kFont));
    EXPECT_EQ(g.read_u32(info.drum_list()), kFont + f.drum_offsets[0]);
    const Instrument i0 = g.view<Instrument>(kFont + f.instrument_offsets[0]);
    EXPECT_EQ(i0.relocated(), 1);
    EXPECT_EQ(i0.envelope(), kFont + f.envelope_offset);
    EXPECT_EQ(i0.low_sample(), kFont + f.sample_offsets[0]);
    EXPECT_EQ(i0.high_sample(), kFont + f.sample_offsets[2]);
    const Instrument i1 = g.view<Instrument>(kFont + f.instrument_offsets[1]);
    EXPECT_EQ(i1.low_sample(), f.sample_offsets[3]) << "no low range: its low sample is left";
    EXPECT_EQ(i1.high_sample(), f.sample_offsets[2]) << "no high range: its high sample is left";

    const struct {
        u32 index, address, medium;
    } cases[] = {{0, kBankBase + 0x100, 2}, {1, kBankBase + 0x4000 + 0x200, 2}, {2, 0x00345670, 2}, {3, 0x88, 3}};
    for (const auto& c : cases) {
        const SampleHeader s = sample(f, c.index);
        EXPECT_EQ(s.address(), c.address) << c.index;
        EXPECT_EQ(sample_medium(s.word()), c.medium) << c.index;
        EXPECT_NE(s.word() & kSampleRelocated, 0u) << c.index;
        EXPECT_EQ(s.loop(), kFont + f.envelope_offset + 0x10) << c.index;
    }
    EXPECT_EQ(g.view<Drum>(kFont + f.drum_offsets[0]).relocated(), 1);
    EXPECT_EQ(g.view<Drum>(kFont + f.drum_offsets[0]).sample(), kFont + f.sample_offsets[3]);
}

TEST_F(FontTest, AFontOf200InstrumentsRelocatesItsFirst127Slots) {
    FontPlan plan;
    plan.samples = {{}};
    plan.instruments = {{}};
    plan.repeated_slots = 199;
    const BuiltFont f = plant(1, plan);
    ASSERT_EQ(g.view<FontInfo>(kFontInfo, 1).instruments(), 200);
    w.fx.call(fn::audio_font_relocate, 1u, kFont, kReloc);
    for (u32 k = 0; k < 200; ++k)
        EXPECT_EQ(g.read_u32(kFont + 4 + 4 * k), k < 127 ? kFont + f.instrument_offsets[0] : f.instrument_offsets[0]) << k;
}

TEST_F(FontTest, ASampleSharedWithARelocatedFontIsRelocatedAndListedOnce) {
    FontPlan plan;
    plan.samples = {{0, true, 0x40, 0x100}};
    plan.instruments = {{}};
    const BuiltFont f = plant(1, plan);
    relocate_and_preload(1, kPreloadAsync);
    ASSERT_EQ(g.get(var::preload_stack_top), 1u);
    // A second font whose instrument names the first font's sample.
    const BuiltFont f2 = plant(2, plan, kFont2);
    g.write_u32(kFont2 + f2.instrument_offsets[0] + 0x10, kFont + f.sample_offsets[0] - kFont2);
    relocate_and_preload(2, kPreloadAsync, kFont2);
    EXPECT_EQ(sample(f, 0).address(), kBankBase + 0x100) << "the bank's base is not added again";
    EXPECT_EQ(g.get(var::preload_stack_top), 1u) << "nor is it listed again";
}

TEST_F(FontTest, AFontThatMarksNoSampleLeavesThePreloadsAlone) {
    FontPlan plan;
    plan.samples = {{0, false, 0x40, 0x100}, {1, false, 0x40, 0x100}};
    plan.instruments = {{0, 127, -1, 0, -1}, {0, 127, -1, 1, -1}};
    plant(1, plan);
    relocate_and_preload(1, kPreloadAsync);
    EXPECT_EQ(g.get(var::preload_stack_top), 0u);
    EXPECT_EQ(slots_in_use(), 0u);
    EXPECT_TRUE(dev.transfers.empty());
}

TEST_F(FontTest, SynchronousPreloadingLeavesTheMarkedSamplesInRam) {
    FontPlan plan;
    plan.samples = {{0, true, 0x40, 0x100}, {1, true, 0x30, 0x200}, {0, false, 0x20, 0x300}};
    plan.instruments = {{10, 127, 2, 0, -1}, {0, 127, -1, 1, -1}};
    const BuiltFont f = plant(1, plan);
    g.view<BankReloc>(kReloc).set_medium(1, kMediumRegion);  // bank 2 in the second region
    relocate_and_preload(1, kPreloadNow);
    const SampleCache cache = g.get(kPersistentSampleCache);
    ASSERT_EQ(cache.count(), 2);
    const struct { u32 index, device, bank; } cases[] = {{0, kBankBase + 0x100, 4}, {1, kBankBase + 0x4200, 5}};
    for (u32 k = 0; k < 2; ++k) {
        const SampleHeader s = sample(f, cases[k].index);
        const SampleCacheEntry e = cache.entries(k);
        EXPECT_EQ(sample_medium(s.word()), 0u) << k;
        EXPECT_EQ(s.address(), e.ram()) << k;
        EXPECT_EQ(e.home(), cases[k].device) << k;
        EXPECT_EQ(e.id(), cases[k].bank) << k;
        EXPECT_EQ(w.fx.bytes(e.ram(), s.word() & kSampleSizeMask), dev.slice(cases[k].device, s.word() & kSampleSizeMask));
    }
    EXPECT_EQ(sample_medium(sample(f, 2).word()), u32{kMediumCartridge}) << "an unmarked sample stays";
    EXPECT_EQ(g.get(var::preload_stack_top), 0u);
}

TEST_F(FontTest, AsynchronousPreloadsSwitchTheSamplesToRamOneByOne) {
    FontPlan plan;
    plan.samples = {{0, true, 0x40, 0x100}, {0, true, 0x30, 0x200}};
    plan.instruments = {{0, 127, -1, 0, -1}, {0, 127, -1, 1, -1}};
    const BuiltFont f = plant(1, plan);
    relocate_and_preload(1, kPreloadAsync);
    ASSERT_EQ(g.get(var::preload_stack_top), 2u);
    EXPECT_EQ(slots_in_use(), 1u) << "the newest request starts";

    std::vector<std::pair<u32, u32>> media;  // per frame: samples 0 and 1
    for (int n = 0; n < 16 && g.get(var::preload_stack_top) != 0; ++n) {
        frame();
        media.emplace_back(sample_medium(sample(f, 0).word()), sample_medium(sample(f, 1).word()));
    }
    ASSERT_EQ(g.get(var::preload_stack_top), 0u);
    EXPECT_EQ(media.back(), (std::pair<u32, u32>{0, 0}));
    const auto first_change = std::find_if(media.begin(), media.end(), [](auto m) { return m.second == 0; });
    ASSERT_NE(first_change, media.end());
    EXPECT_EQ(first_change->first, u32{kMediumCartridge}) << "sample 1 comes first, sample 0 after it";
    const SampleCache cache = g.get(kTemporarySampleCache);
    EXPECT_EQ(sample(f, 1).address(), cache.entries(1).ram());
    EXPECT_EQ(w.fx.bytes(cache.entries(1).ram(), 0x30), dev.slice(kBankBase + 0x200, 0x30));
    EXPECT_EQ(w.fx.bytes(cache.entries(0).ram(), 0x40), dev.slice(kBankBase + 0x100, 0x40));
}

TEST_F(FontTest, WhileAPreloadRunsANewFontsRequestsAreOnlyPushed) {
    FontPlan plan;
    plan.samples = {{0, true, 0x40, 0x100}};
    plan.instruments = {{}};
    plant(1, plan);
    relocate_and_preload(1, kPreloadAsync);
    ASSERT_EQ(slots_in_use(), 1u);
    const BuiltFont f2 = plant(2, plan, kFont2);
    relocate_and_preload(2, kPreloadAsync, kFont2);
    EXPECT_EQ(g.get(var::preload_stack_top), 2u);
    EXPECT_EQ(slots_in_use(), 1u);
    for (int n = 0; n < 16 && g.get(var::preload_stack_top) != 0; ++n) frame();
    EXPECT_EQ(sample_medium(sample(f2, 0, kFont2).word()), 0u) << "started once the running one was done";
}

TEST_F(FontTest, APreloadWhoseSampleChangedMeanwhileIsDroppedAndAResetEmptiesTheStack) {
    FontPlan plan;
    plan.samples = {{0, true, 0x40, 0x100}, {0, true, 0x40, 0x200}};
    plan.instruments = {{0, 127, -1, 0, -1}, {0, 127, -1, 1, -1}};
    const BuiltFont f = plant(1, plan);
    relocate_and_preload(1, kPreloadAsync);
    sample(f, 1).set_address(kBankBase + 0x600);  // redirected by another load
    for (int n = 0; n < 16 && g.get(var::preload_stack_top) != 0; ++n) frame();
    EXPECT_EQ(sample(f, 1).address(), kBankBase + 0x600u);
    EXPECT_EQ(sample_medium(sample(f, 1).word()), u32{kMediumCartridge});
    EXPECT_EQ(sample_medium(sample(f, 0).word()), 0u);

    const BuiltFont f2 = plant(2, plan, kFont2);
    relocate_and_preload(2, kPreloadAsync, kFont2);
    ASSERT_EQ(g.get(var::preload_stack_top), 2u);
    frame(1);
    EXPECT_EQ(g.get(var::preload_stack_top), 0u);
    for (int n = 0; n < 8; ++n) frame();
    EXPECT_EQ(sample_medium(sample(f2, 0, kFont2).word()), u32{kMediumCartridge}) << "dropped requests never apply";
}

TEST_F(FontTest, TheUsedSampleListStopsAt128) {
    FontPlan plan;
    // 120 instruments and 10 drums, each with a marked sample of its own.
    for (u32 i = 0; i < 130; ++i) {
        plan.samples.push_back({0, true, 0x10, 0x10 * i});
        if (i < 120) plan.instruments.push_back({0, 127, -1, static_cast<int>(i), -1});
        else plan.drums.push_back(static_cast<int>(i));
    }
    plant(1, plan);
    const std::vector<u8> after = w.fx.bytes(kPreloadStack, 64);
    w.fx.call(fn::audio_font_relocate, 1u, kFont, kReloc);
    EXPECT_EQ(g.get(var::used_sample_count), 128u);
    EXPECT_EQ(w.fx.bytes(kPreloadStack, 64), after) << "nothing written behind the list";
}

TEST_F(FontTest, PermanentFontsPreloadTheirMarkedSamplesAtOnce) {
    FontPlan plan;
    plan.samples = {{0, true, 0x40, 0x100}};
    plan.instruments = {{}};
    const BuiltFont f = plant(3, plan);
    g.view<FontInfo>(kFontInfo, 3).set_bank1(4);
    table_entry(g, kFontTable, 3).set_size(0x100);
    table_entry(g, kSampleBankTable, 4).set_size(0x1000);
    table_entry(g, kSampleBankTable, 4).set_medium(kMediumCartridge);
    w.fx.call(fn::audio_font_relocate, 3u, kFont, kReloc);
    const GuestAddr permanent = w.fx.call(fn::audio_permanent_alloc, kKindFonts, 3u, 0x10u);
    ASSERT_NE(permanent, 0u);
    w.fx.call(fn::audio_preload_permanent_fonts);
    EXPECT_EQ(sample_medium(sample(f, 0).word()), 0u);
    EXPECT_EQ(g.get(kPersistentSampleCache).entries(0).id(), 4);
}

TEST_F(FontTest, TheDistinctSamplesOfAFontCountEachAddressOnce) {
    FontPlan plan;
    plan.samples = {{0, false, 0x40, 0x100}, {0, false, 0x40, 0x100}, {0, false, 0x40, 0x200}};
    plan.instruments = {{10, 90, 0, 1, 2}};
    plan.drums = {2};
    plant(1, plan);
    w.fx.call(fn::audio_font_relocate, 1u, kFont, kReloc);
    constexpr GuestAddr kList = 0x80350000u;
    EXPECT_EQ(w.fx.call(fn::audio_font_samples_distinct, 1u, kList), 2u);
}

// --- the sample caches ---

struct SampleCacheTest : FontTest {
    constexpr static GuestAddr kTemp = 0x80360000u;
    SampleCache temp = g.get(kTemporarySampleCache);
    SampleCacheTest() {
        temp.pool().set_start(kTemp);
        temp.pool().set_current(kTemp);
        temp.pool().set_size(1000);
        temp.set_count(0);
    }
    GuestAddr temp_alloc(u32 size, u32 id = 4) {
        return w.fx.call(fn::audio_temp_sample_alloc, size, id, 0x1234u, u32{kMediumCartridge});
    }
    // A loaded font of banks 4 and 5 whose one sample uses the copy at `ram`.
    SampleHeader font_using(u32 font, GuestAddr ram, GuestAddr at) {
        FontPlan plan;
        plan.samples = {{0, false, 0x40, 0x100}};
        plan.instruments = {{}};
        const BuiltFont f = plant(font, plan, at);
        g.view<FontInfo>(kFontInfo, font).set_bank1(4);
        g.view<FontInfo>(kFontInfo, font).set_bank2(5);
        w.fx.call(fn::audio_font_relocate, font, at, kReloc);
        w.fx.call(fn::audio_cache_alloc, kKindFonts, 0x10u, kCachePersistent, font);
        g.write_u8(kFontLoadStatus + font, kLoadStatusLoaded);
        const SampleHeader s = g.view<SampleHeader>(at + f.sample_offsets[0]);
        s.set_address(ram);
        s.set_word(with_sample_medium(s.word(), 0));
        return s;
    }
};

TEST_F(SampleCacheTest, TheTemporaryCacheWrapsAndDiscardsOnlyWhatItsNewCopyOverlaps) {
    EXPECT_EQ(temp_alloc(400), kTemp);
    EXPECT_EQ(temp_alloc(400), kTemp + 400);
    const SampleHeader first = font_using(1, kTemp, kFont);
    const SampleHeader second = font_using(2, kTemp + 400, kFont2);
    EXPECT_EQ(temp_alloc(300), kTemp) << "wrapped to the start";
    EXPECT_EQ(temp.count(), 2);
    EXPECT_EQ(temp.entries(0).ram(), kTemp);
    EXPECT_EQ(temp.entries(0).size(), 300u);
    EXPECT_EQ(first.address(), 0x1234u) << "the overlapped copy's sample went home";
    EXPECT_EQ(sample_medium(first.word()), u32{kMediumCartridge});
    EXPECT_EQ(second.address(), kTemp + 400) << "the second copy stays";
}

TEST_F(SampleCacheTest, APendingPreloadTheNewCopyTouchesIsMarkedDone) {
    temp_alloc(400);
    temp_alloc(400);
    const struct {
        GuestAddr ram;
        u32 done;
    } cases[] = {{kTemp + 200, 1}, {kTemp + 290, 1}, {kTemp + 304, 0}, {kTemp + 500, 0}};
    constexpr GuestAddr kHeader = 0x80370000u;
    g.write_u32(kHeader, 0x20);  // 32 bytes
    for (u32 k = 0; k < 4; ++k) {
        const PreloadRequest r = g.view<PreloadRequest>(kPreloadStack, k);
        r.set_sample(kHeader);
        r.set_ram(cases[k].ram);
        r.set_done(0);
    }
    g.set(var::preload_stack_top, 4);
    temp_alloc(300);
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(g.view<PreloadRequest>(kPreloadStack, k).done(), cases[k].done) << k;
}

TEST_F(SampleCacheTest, AnEntryOfBankZeroConcernsEveryUsableFont) {
    const GuestAddr copy = temp_alloc(0x40, 0);
    const SampleHeader s1 = font_using(1, copy, kFont);
    const SampleHeader s2 = font_using(2, copy, kFont2);
    g.write_u8(kFontLoadStatus + 2, kLoadStatusLoading);  // not usable
    w.fx.call(fn::audio_sample_entry_discard, temp.entries(0).addr());
    EXPECT_EQ(s1.address(), 0x1234u);
    EXPECT_EQ(s2.address(), copy);
}

TEST_F(SampleCacheTest, ARestorationLeavesASampleThatPointsElsewhere) {
    const GuestAddr copy = temp_alloc(0x40);
    constexpr GuestAddr kHeader = 0x80370000u;
    const SampleHeader h = g.view<SampleHeader>(kHeader);
    for (const auto& [address, restored] : {std::pair<u32, bool>{copy, true}, {copy + 0x10, false}}) {
        h.set_word(kSampleRelocated | 0x40);
        h.set_address(address);
        w.fx.call(fn::audio_sample_restore, temp.entries(0).addr(), kHeader);
        EXPECT_EQ(h.address(), restored ? 0x1234u : address);
        EXPECT_EQ(h.word(), restored ? with_sample_medium(kSampleRelocated | 0x40, 2) : kSampleRelocated | 0x40);
    }
    w.fx.call(fn::audio_sample_restore, temp.entries(0).addr(), 0u);
}

TEST_F(SampleCacheTest, A33rdCopyFailsAndLeavesTheCacheAsItWas) {
    temp.pool().set_size(0x1000);
    for (u32 k = 0; k < kSampleCacheEntries; ++k) ASSERT_NE(temp_alloc(0x10), 0u) << k;
    const std::vector<u8> before = w.fx.bytes(temp.addr(), SampleCache::kSize);
    EXPECT_EQ(temp_alloc(0x10), 0u);
    EXPECT_EQ(w.fx.bytes(temp.addr(), SampleCache::kSize), before);
    // One that wraps onto an old copy reuses its entry.
    EXPECT_EQ(temp_alloc(0x1000 - 0x200 + 0x10), kTemp);

    const SampleCache persistent = g.get(kPersistentSampleCache);
    persistent.pool().set_size(0x1000);
    for (u32 k = 0; k < kSampleCacheEntries; ++k)
        ASSERT_NE(w.fx.call(fn::audio_persistent_sample_alloc, 0x10u, 4u, 0u, 2u), 0u) << k;
    const std::vector<u8> persistent_before = w.fx.bytes(persistent.addr(), SampleCache::kSize);
    EXPECT_EQ(w.fx.call(fn::audio_persistent_sample_alloc, 0x10u, 4u, 0u, 2u), 0u);
    EXPECT_EQ(w.fx.bytes(persistent.addr(), SampleCache::kSize), persistent_before);
}

TEST_F(SampleCacheTest, ACopyLargerThanTheCacheFailsAndACacheWithoutMemoryHoldsNothing) {
    temp_alloc(400);
    EXPECT_EQ(temp_alloc(1001), 0u);
    EXPECT_EQ(temp.pool().current(), kTemp + 400);
    for (const auto common : {var::persistent_common_pool, var::temporary_common_pool}) g.get(common).set_current(g.get(common).start());
    w.fx.call(fn::audio_sample_caches_init, 0x100000u, 0x40u);
    EXPECT_EQ(g.get(kPersistentSampleCache).pool().size(), 0u) << "its memory could not be had";
    EXPECT_EQ(temp.pool().size(), 0x40u);
    EXPECT_EQ(w.fx.call(fn::audio_persistent_sample_alloc, 0x10u, 4u, 0u, 2u), 0u);
}

TEST_F(SampleCacheTest, PermanentFontsTakeTheirSamplesBackFromThePersistentCache) {
    const GuestAddr copy = w.fx.call(fn::audio_persistent_sample_alloc, 0x40u, 5u, 0x1234u, 2u);
    ASSERT_NE(copy, 0u);
    const SampleHeader s = font_using(1, copy, kFont);
    w.fx.call(fn::audio_permanent_alloc, kKindFonts, 1u, 0x10u);
    w.fx.call(fn::audio_permanent_fonts_samples_restore);
    EXPECT_EQ(s.address(), 0x1234u);
    EXPECT_EQ(sample_medium(s.word()), 2u);
}

}  // namespace
