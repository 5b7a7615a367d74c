// Synchronous loads against a device the test stands in for at the PI
// routine's vram: pieces and their waits, cache hits and policies, fonts with
// their banks, sequences started on players, single samples, and the
// transfers that never start.
#include <gtest/gtest.h>

#include <algorithm>

#include "audio_world.h"
#include "game/audio/caches.h"
#include "game/audio/driver.h"
#include "game/audio/fonts.h"
#include "game/audio/instruments.h"
#include "game/audio/loading.h"
#include "game/audio/notes.h"
#include "game/audio/players.h"
#include "game/audio/sample_cache.h"
#include "game/audio/sample_dma.h"
#include "game/audio/sequence_tick.h"
#include "game/os_bridges.h"

namespace {

using namespace game;
using namespace game::audio;
namespace fn = game::audio::fn;  // the engine's callees, not the OS routines of game::fn
using game::audio::testing::AudioWorld;
using game::audio::testing::DeviceTransfer;
using game::audio::testing::kTestCartHandle;
using game::audio::testing::kTestRegionHandle;
using game::audio::testing::TestDevice;

constexpr u32 kDeviceBase = 0x00100000u;  // device addresses of the test's medium
constexpr u32 kDeviceSize = 0x10000;
constexpr GuestAddr kFontInfo = 0x80310000u;
constexpr GuestAddr kSampleRam = 0x80320000u;
constexpr GuestAddr kFlag = 0x80330000u;
constexpr GuestAddr kOut = 0x80330010u;

struct LoadTest : ::testing::Test {
    AudioWorld w;
    Guest& g = w.g;
    TestDevice dev{w, kDeviceBase, kDeviceSize};
    std::vector<DeviceTransfer>& transfers = dev.transfers;
    game::testing::Fake<void(u32, GuestAddr, GuestAddr, u32)>& relocations = w.fx.fake(fn::audio_font_relocate_and_preload);
    game::testing::Fake<GuestAddr(u32, u32, GuestAddr, u32)>& sample_allocs =
        w.fx.fake(fn::audio_persistent_sample_alloc).will([this](Guest&, u32 size, u32, GuestAddr, u32) {
            const GuestAddr a = next_sample_ram;
            next_sample_ram += (size + 15u) & ~15u;
            return a;
        });
    GuestAddr next_sample_ram = kSampleRam;
    game::testing::Fake<void(GuestAddr)>& skips = w.fx.fake(fn::seq_player_skip_ticks);

    LoadTest() {
        w.plant_startup_data();
        w.start();
        w.fx.fake(fn::audio_note_disable);
        w.fx.fake(fn::audio_list_remove);
        w.fx.fake(fn::audio_list_push_back);
        // Ten entries per table; font summaries of their own.
        w.own_tables(10, kFontInfo);
        w.log.clear();
    }

    AudioTableEntry entry(GuestAddr table, u32 id, u32 offset, u32 size, u8 medium, u8 policy) {
        const AudioTableEntry e = table_entry(g, table, id);
        e.set_address(medium == kMediumCartridge ? kDeviceBase + offset : offset);
        e.set_size(size);
        e.set_medium(medium);
        e.set_cache_policy(policy);
        return e;
    }
    // Sequence `s` plays `fonts` (the map holds one list per sequence, 16 bytes apart).
    void map_fonts(u32 s, std::initializer_list<u8> fonts) {
        const u32 offset = 0x20 + 0x10 * s;
        g.write_u16(kSequenceFontMap + 2 * s, static_cast<u16>(offset));
        g.write_u8(kSequenceFontMap + offset, static_cast<u8>(fonts.size()));
        u32 i = 1;
        for (const u8 f : fonts) g.write_u8(kSequenceFontMap + offset + i++, f);
    }
    u8 status(u32 kind, u32 id) { return g.read_u8(load_status_array(kind) + id); }
    std::vector<u8> device_bytes(u32 offset, u32 n) { return dev.slice(kDeviceBase + offset, n); }
    GuestAddr load_entry(u32 kind, u32 id) { return w.fx.call(fn::audio_load_entry, kind, id, kFlag); }
};

TEST_F(LoadTest, A1500ByteEntryMovesAs1024And480BytesEachWaitedFor) {
    entry(kSequenceTable, 2, 0x1000, 1500, kMediumCartridge, kPolicyTemporary);
    const GuestAddr ram = w.fx.call(fn::audio_load_sequence, 2u);
    const GuestAddr area = table_cache(g, kKindSequences).two_sided().pool().start();
    ASSERT_EQ(ram, area);
    const GuestAddr queue = kSyncDmaQueue.queue, from = kDeviceBase + 0x1000;
    EXPECT_EQ(transfers, (std::vector<DeviceTransfer>{{kTestCartHandle, 0, 1, queue, from, ram, 1024, true},
                                                      {kTestCartHandle, 0, 1, queue, from + 1024, ram + 1024, 480, true}}));
    EXPECT_TRUE(w.messages(queue).empty()) << "the last piece was waited for too";
    EXPECT_EQ(w.fx.bytes(ram, 1504), device_bytes(0x1000, 1504));
    EXPECT_EQ(status(kKindSequences, 2), kLoadStatusLoaded);
    EXPECT_EQ(g.read_u32(kTestCartHandle + 0x14), 2u) << "the handle is marked busy";
}

TEST_F(LoadTest, EachPolicyAllocatesWhereItSaysAndSetsItsStatus) {
    const GuestAddr permanent = g.get(var::permanent_pool).start();
    const TableCache c = table_cache(g, kKindSequences);
    const struct {
        u8 policy;
        GuestAddr where;
        u8 status;
    } cases[] = {{kPolicyPermanent, permanent, 5},
                 {kPolicyPersistent, c.persistent().start(), 2},
                 {kPolicyTemporary, c.two_sided().pool().start(), 2},
                 {kPolicyEither, c.persistent().start() + 0x20, 2},
                 {kPolicyStaysOnMedium, c.persistent().start() + 0x40, 2},
                 {5, 0, 0}};
    u32 id = 0;
    for (const auto& t : cases) {
        entry(kSequenceTable, id, 0x100 * id, 0x20, kMediumCartridge, t.policy);
        g.write_u32(kFlag, 0xEE);
        EXPECT_EQ(load_entry(kKindSequences, id), t.where) << int{t.policy};
        EXPECT_EQ(status(kKindSequences, id), t.status) << int{t.policy};
        EXPECT_EQ(g.read_u32(kFlag), t.where ? 1u : 0xEEu) << int{t.policy};
        ++id;
    }
    EXPECT_EQ(transfers.size(), 5u);
}

TEST_F(LoadTest, ACachedEntryAnswersAtOnceWithFlagZeroAndStatusTwoUnlessPermanent) {
    entry(kSequenceTable, 1, 0, 0x40, kMediumCartridge, kPolicyPersistent);
    const GuestAddr ram = load_entry(kKindSequences, 1);
    ASSERT_NE(ram, 0u);
    const std::size_t moved = transfers.size();
    for (const auto& [before, after] : {std::pair<u8, u8>{0, 2}, {3, 2}, {5, 5}}) {
        g.write_u8(kSequenceLoadStatus + 1, before);
        EXPECT_EQ(load_entry(kKindSequences, 1), ram);
        EXPECT_EQ(g.read_u32(kFlag), 0u);
        EXPECT_EQ(status(kKindSequences, 1), after) << int{before};
    }
    EXPECT_EQ(transfers.size(), moved) << "nothing was read again";
}

TEST_F(LoadTest, AFontIsRelocatedAgainstItsBanksOnlyWhenReadNow) {
    entry(kSampleBankTable, 0, 0x8000, 0x400, kMediumCartridge, kPolicyStaysOnMedium);
    entry(kSampleBankTable, 1, 0x9000, 0x40, kMediumCartridge, kPolicyPersistent);
    entry(kFontTable, 3, 0x4000, 0x100, kMediumCartridge, kPolicyPersistent);
    g.view<FontInfo>(kFontInfo, 3).set_bank1(0);
    g.view<FontInfo>(kFontInfo, 3).set_bank2(1);
    std::vector<u32> reloc_words;
    relocations.will([&](Guest& c, u32, GuestAddr, GuestAddr reloc, u32) {
        for (u32 k = 0; k < 6; ++k) reloc_words.push_back(c.read_u32(reloc + 4 * k));
    });
    const GuestAddr data = w.fx.call(fn::audio_load_font, 3u);
    ASSERT_NE(data, 0u);
    EXPECT_EQ(w.fx.bytes(data, 0x100), device_bytes(0x4000, 0x100));
    ASSERT_EQ(relocations.calls().size(), 1u);
    EXPECT_EQ(std::get<0>(relocations.calls()[0]), 3u);
    EXPECT_EQ(std::get<1>(relocations.calls()[0]), data);
    EXPECT_EQ(std::get<3>(relocations.calls()[0]), 0u) << "marked samples load now";
    const GuestAddr bank1 = table_cache(g, kKindSampleBanks).persistent().start();
    EXPECT_EQ(reloc_words, (std::vector<u32>{0, 1, kDeviceBase + 0x8000, bank1, kMediumCartridge, kMediumRam}))
        << "bank 0 stays on its medium, bank 1 is read into memory";
    EXPECT_EQ(w.fx.bytes(bank1, 0x40), device_bytes(0x9000, 0x40));
    EXPECT_EQ(status(kKindSampleBanks, 0), 0) << "a policy-4 bank is never loaded";

    EXPECT_EQ(w.fx.call(fn::audio_load_font, 3u), data);
    EXPECT_EQ(relocations.calls().size(), 1u) << "a cached font is not relocated again";
}

TEST_F(LoadTest, ABankWithoutMemoryStaysOnItsMediumAndACachedOneIsInRam) {
    const u32 too_big = table_cache(g, kKindSampleBanks).persistent().size() + 0x10;
    entry(kSampleBankTable, 2, 0x100, too_big, kMediumCartridge, kPolicyPersistent);
    entry(kSampleBankTable, 3, 0x200, 0x40, kMediumCartridge, kPolicyTemporary);
    EXPECT_EQ(w.fx.call(fn::audio_load_bank, 2u, kOut), kDeviceBase + 0x100);
    EXPECT_EQ(g.read_u32(kOut), u32{kMediumCartridge});
    const GuestAddr ram = w.fx.call(fn::audio_load_bank, 3u, kOut);
    EXPECT_EQ(g.read_u32(kOut), u32{kMediumRam});
    g.write_u32(kOut, 9);
    g.write_u8(kBankLoadStatus + 3, kLoadStatusDiscardable);
    EXPECT_EQ(w.fx.call(fn::audio_load_bank, 3u, kOut), ram);
    EXPECT_EQ(g.read_u32(kOut), u32{kMediumRam});
    EXPECT_EQ(status(kKindSampleBanks, 3), kLoadStatusLoaded);
}

TEST_F(LoadTest, MediumOneAllocatesAndSetsTheStatusButNoBytesArrive) {
    entry(kSequenceTable, 4, 0x40, 0x80, kMediumOne, kPolicyPersistent);
    const GuestAddr where = table_cache(g, kKindSequences).persistent().start();
    w.fx.plant_bytes(where, std::vector<u8>(0x80, 0xEE));
    EXPECT_EQ(load_entry(kKindSequences, 4), where);
    EXPECT_EQ(g.read_u32(kFlag), 1u);
    EXPECT_EQ(status(kKindSequences, 4), kLoadStatusLoaded);
    EXPECT_TRUE(transfers.empty());
    EXPECT_EQ(w.fx.bytes(where, 0x80), std::vector<u8>(0x80, 0xEE));
}

TEST_F(LoadTest, TransfersThatNeverStartFailTheLoadWithoutWaiting) {
    struct Case {
        const char* what;
        u8 medium;
        GuestAddr region_handle;
        u32 stop_counter;
        s32 refuse_from;
        std::size_t transfers;
    };
    for (const Case c : {Case{"medium 0", kMediumRam, kTestRegionHandle, 0, -1, 0},
                         Case{"a medium without a handle", kMediumRegion, 0, 0, -1, 0},
                         Case{"the engine stopped too long", kMediumCartridge, kTestRegionHandle, 17, -1, 0},
                         Case{"the PI routine refusing the first piece", kMediumCartridge, kTestRegionHandle, 0, 0, 1},
                         Case{"the PI routine refusing the second piece", kMediumCartridge, kTestRegionHandle, 0, 1, 2}}) {
        transfers.clear();
        dev.refuse_from = c.refuse_from;
        g.set(var::region_handle, c.region_handle);
        g.set(var::stop_counter, c.stop_counter);
        const AudioTableEntry e = entry(kSequenceTable, 5, 0x800, 1500, c.medium, kPolicyTemporary);
        if (c.medium != kMediumCartridge) e.set_address(kDeviceBase + 0x800);
        EXPECT_EQ(load_entry(kKindSequences, 5), 0u) << c.what;
        EXPECT_EQ(transfers.size(), c.transfers) << c.what;
        EXPECT_EQ(status(kKindSequences, 5), 0) << c.what;
        EXPECT_EQ(w.fx.call(fn::audio_load_search, kKindSequences, 5u), 0u) << c.what << ": nothing to find later";
        EXPECT_TRUE(w.messages(kSyncDmaQueue.queue).empty()) << c.what;
    }
    // What the guest sees of the routine: 0 for a medium it cannot reach, -1 while stopped.
    g.set(var::stop_counter, 17);
    EXPECT_EQ(w.fx.call(fn::audio_dma_start, kSyncDmaRequest, 1u, 0u, 0u, 0x80340000u, 16u, kSyncDmaQueue.queue, 2u), -1);
    g.set(var::stop_counter, 16);
    EXPECT_EQ(w.fx.call(fn::audio_dma_start, kSyncDmaRequest, 1u, 0u, 0u, 0x80340000u, 16u, kSyncDmaQueue.queue, 0u), 0);
}

TEST_F(LoadTest, StartingASequenceLoadsItsFontsInOrderAndTheLastIsTheDefault) {
    entry(kFontTable, 3, 0x4000, 0x40, kMediumCartridge, kPolicyPersistent);
    entry(kFontTable, 7, 0x5000, 0x40, kMediumCartridge, kPolicyPermanent);
    entry(kSequenceTable, 6, 0x6000, 0x60, kMediumCartridge, kPolicyTemporary);
    entry(kSequenceTable, 8, 6, 0, kMediumRam, 0);  // an alias of 6
    map_fonts(6, {3, 7});
    const SequencePlayer p = g.view<SequencePlayer>(sequence_player(1));
    p.set_flags(kPlayerFinished | 0x01);
    p.script().set_depth(3);
    p.set_delay(9);
    EXPECT_EQ(w.fx.call(fn::seq_start_skip_ticks, 1u, 8u, 4u), 1);
    ASSERT_EQ(relocations.calls().size(), 2u);
    EXPECT_EQ(std::get<0>(relocations.calls()[0]), 3u);
    EXPECT_EQ(std::get<0>(relocations.calls()[1]), 7u);
    EXPECT_EQ(status(kKindFonts, 7), kLoadStatusPermanent);
    const GuestAddr data = table_cache(g, kKindSequences).two_sided().pool().start();
    EXPECT_EQ(w.fx.bytes(data, 0x60), device_bytes(0x6000, 0x60));
    EXPECT_EQ(p.sequence_id(), 6) << "the real id";
    EXPECT_EQ(p.default_font(), 7);
    EXPECT_EQ(p.flags(), kPlayerEnabled | 0x01);
    EXPECT_EQ(p.sequence_data(), data);
    EXPECT_EQ(p.script().pc(), data);
    EXPECT_EQ(p.script().depth(), 0);
    EXPECT_EQ(p.delay(), 0);
    EXPECT_EQ(p.skip_ticks(), 4);
    EXPECT_EQ(w.disabled_players(), std::vector<GuestAddr>{p.addr()}) << "stopped first";
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "player_reset"), 1);
    EXPECT_EQ(skips.calls(), std::vector<std::tuple<GuestAddr>>{{p.addr()}});

    EXPECT_EQ(w.fx.call(fn::seq_start, 1u, 6u, 99u), 1);
    EXPECT_EQ(p.skip_ticks(), 0);
}

TEST_F(LoadTest, AStartThatIsRefusedOrFindsNoDataLeavesThePlayerDisabledAndAnswersZero) {
    entry(kSequenceTable, 6, 0x6000, 0x60, kMediumCartridge, kPolicyTemporary);
    entry(kSequenceTable, 7, 0x6000, 0x60, kMediumRam, kPolicyTemporary);  // its bytes cannot be read
    map_fonts(6, {});
    map_fonts(7, {});
    const SequencePlayer p = g.view<SequencePlayer>(sequence_player(0));
    struct Case {
        const char* what;
        u32 stop_counter, player, sequence;
        std::size_t disables;
    };
    for (const Case c : {Case{"while the engine stops", 1, 0, 6, 0}, Case{"a fourth player", 0, 3, 6, 0},
                         Case{"data that cannot be read", 0, 0, 7, 1}, Case{"a sequence beyond the table", 0, 0, 12, 1}}) {
        w.disabled_players().clear();
        g.set(var::stop_counter, c.stop_counter);
        EXPECT_EQ(w.fx.call(fn::seq_start, c.player, c.sequence, 0u), 0) << c.what;
        EXPECT_EQ(p.flags() & kPlayerEnabled, 0) << c.what;
        EXPECT_EQ(w.disabled_players().size(), c.disables) << c.what;
        EXPECT_TRUE(skips.calls().empty()) << c.what;
    }
}

TEST_F(LoadTest, SequenceAssetsLoadTheFontsTheDataOrBoth) {
    entry(kFontTable, 2, 0x4000, 0x40, kMediumCartridge, kPolicyTemporary);
    entry(kSequenceTable, 1, 0x6000, 0x40, kMediumCartridge, kPolicyTemporary);
    map_fonts(1, {2});
    const struct {
        u32 flags;
        u8 font_status, sequence_status;
    } cases[] = {{1, 0, 2}, {2, 2, 0}, {3, 2, 2}, {0, 0, 0}};
    for (const auto& c : cases) {
        g.write_u8(kFontLoadStatus + 2, 0);
        g.write_u8(kSequenceLoadStatus + 1, 0);
        w.fx.call(fn::audio_load_sequence_assets, 1u, c.flags);
        EXPECT_EQ(status(kKindFonts, 2), c.font_status) << c.flags;
        EXPECT_EQ(status(kKindSequences, 1), c.sequence_status) << c.flags;
    }
    for (const auto& [s, last] : {std::pair<u32, u32>{1, 2}, {0, 255}}) {
        if (s == 0) map_fonts(0, {});
        w.fx.call(fn::audio_load_sequence_fonts, s, kOut);
        EXPECT_EQ(g.read_u32(kOut), last) << s;
    }
}

TEST_F(LoadTest, DiscardingTheFontsOfASequenceKeepsThePermanentOnes) {
    entry(kFontTable, 3, 0x4000, 0x40, kMediumCartridge, kPolicyPersistent);
    entry(kFontTable, 7, 0x5000, 0x40, kMediumCartridge, kPolicyPermanent);
    entry(kFontTable, 9, 7, 0, kMediumRam, 0);  // an alias of the permanent font
    entry(kSequenceTable, 4, 0x6000, 0x40, kMediumCartridge, kPolicyTemporary);
    map_fonts(4, {3, 9});
    w.fx.call(fn::audio_load_sequence_assets, 4u, 2u);
    ASSERT_EQ(status(kKindFonts, 3), kLoadStatusLoaded);
    ASSERT_EQ(status(kKindFonts, 7), kLoadStatusPermanent);
    w.fx.call(fn::audio_discard_sequence_fonts, 4u);
    EXPECT_EQ(status(kKindFonts, 3), 0);
    EXPECT_EQ(w.fx.call(fn::audio_load_search, kKindFonts, 3u), 0u);
    EXPECT_EQ(status(kKindFonts, 7), kLoadStatusPermanent);
    EXPECT_EQ(w.fx.call(fn::audio_load_search, kKindFonts, 7u), g.get(var::permanent_pool).start());
}

TEST_F(LoadTest, ASampleOnAMediumIsCopiedAndItsHeaderThenNamesTheCopy) {
    constexpr GuestAddr kHeader = 0x80340000u;
    constexpr u32 kRelocated = 1u << 24;
    const struct {
        const char* what;
        u32 word;
        s32 result;
        bool copied;
    } cases[] = {{"relocated, in the cartridge", kRelocated | (2u << 26) | (1u << 25) | 0x50, 0, true},
                 {"not relocated", (2u << 26) | 0x50, 0, false},
                 {"already in RAM", kRelocated | 0x50, 0, false},
                 {"larger than the cache holds", kRelocated | (2u << 26) | 0xFFFFFF, -1, false}};
    for (const auto& c : cases) {
        sample_allocs.will([&](Guest&, u32 size, u32, GuestAddr, u32) { return size > 0x1000 ? 0u : kSampleRam; });
        g.write_u32(kHeader, c.word);
        g.write_u32(kHeader + 4, kDeviceBase + 0x300);
        transfers.clear();
        EXPECT_EQ(w.fx.call(fn::audio_load_sample, kHeader, 4u), c.result) << c.what;
        EXPECT_EQ(g.read_u32(kHeader), c.copied ? c.word & ~(3u << 26) : c.word) << c.what;
        EXPECT_EQ(g.read_u32(kHeader + 4), c.copied ? kSampleRam : kDeviceBase + 0x300) << c.what;
        EXPECT_EQ(transfers.size(), c.copied ? 1u : 0u) << c.what;
    }
    EXPECT_EQ(w.fx.bytes(kSampleRam, 0x50), device_bytes(0x300, 0x50));
    EXPECT_EQ(sample_allocs.calls()[0], (std::tuple<u32, u32, GuestAddr, u32>{0x50, 4, kDeviceBase + 0x300, 2}));
}

TEST_F(LoadTest, AnInstrumentLoadsTheSamplesOfItsRangesAndADrumItsOne) {
    constexpr GuestAddr kRecord = 0x80340000u, kSamples = 0x80341000u;
    // Four samples in the cartridge, each 0x20 bytes (planted for each case).
    g.write_u32(kRecord + 0x08, kSamples + 0);
    g.write_u32(kRecord + 0x10, kSamples + 16);
    g.write_u32(kRecord + 0x18, kSamples + 32);
    g.write_u32(kRecord + 0x24, kSamples + 48);  // the drum record at kRecord + 0x20: its sample at +4
    auto& instruments = w.fx.fake(fn::audio_instrument_get).will([](Guest&, u32, u32 n) { return n == 5 ? kRecord : 0u; });
    auto& drums = w.fx.fake(fn::audio_drum_get).will([](Guest&, u32, u32 n) { return n == 2 ? kRecord + 0x20 : 0u; });
    const struct {
        u32 instrument, drum;
        u8 low, high;
        s32 result;
        std::vector<u32> devices;
    } cases[] = {
        {5, 0, 0, 127, 0, {0x100}}, {5, 0, 40, 127, 0, {0, 0x100}}, {5, 0, 0, 90, 0, {0x100, 0x200}},
        {6, 0, 40, 90, -1, {}},     {127, 2, 0, 127, 0, {0x300}},   {127, 3, 0, 127, -1, {}},
        {128, 2, 0, 127, 0, {}},
    };
    for (const auto& c : cases) {
        for (u32 k = 0; k < 4; ++k) {
            g.write_u32(kSamples + 16 * k, (1u << 24) | (2u << 26) | 0x20);
            g.write_u32(kSamples + 16 * k + 4, kDeviceBase + 0x100 * k);
        }
        g.write_u8(kRecord + 1, c.low);
        g.write_u8(kRecord + 2, c.high);
        transfers.clear();
        EXPECT_EQ(w.fx.call(fn::audio_load_instrument_samples, 9u, c.instrument, c.drum), c.result) << c.instrument;
        std::vector<u32> devices;
        for (const DeviceTransfer& t : transfers) devices.push_back(t.device - kDeviceBase);
        EXPECT_EQ(devices, c.devices) << c.instrument << " " << int{c.low} << " " << int{c.high};
    }
    EXPECT_EQ(std::get<0>(instruments.calls()[0]), 9u);
    EXPECT_EQ(std::get<0>(drums.calls()[0]), 9u);
    EXPECT_EQ(std::get<1>(sample_allocs.calls()[0]), 9u) << "the font owns the copies";
}

}  // namespace
