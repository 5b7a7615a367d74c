// Asynchronous and slow loads, frame by frame through the loads' step of
// each frame: chunk sizes, the delay, completion and replies, fonts that
// complete, slots that run out, and transfers that move nothing or never start.
#include <gtest/gtest.h>

#include "audio_world.h"
#include "font_builder.h"
#include "game/audio/async_loads.h"
#include "game/audio/caches.h"
#include "game/audio/driver.h"
#include "game/audio/fonts.h"
#include "game/audio/loading.h"
#include "game/audio/sample_cache.h"
#include "game/audio/slow_loads.h"

namespace {

using namespace game;
using namespace game::audio;
namespace fn = game::audio::fn;  // the engine's callees, not the OS routines of game::fn
using game::audio::testing::AudioWorld;
using game::audio::testing::FontPlan;
using game::audio::testing::Preset;
using game::audio::testing::TestDevice;

constexpr u32 kDeviceBase = 0x00100000u;
constexpr GuestAddr kFontInfo = 0x80340000u;
constexpr GuestAddr kReply = kAsyncLoadQueue.queue;
constexpr GuestAddr kDone = 0x80348000u, kBuffer = 0x80350000u;

struct AsyncTest : ::testing::Test {
    AudioWorld w;
    Guest& g = w.g;
    TestDevice dev{w, kDeviceBase, 0x10000};

    AsyncTest() {
        w.enter_loads();
        w.fake_instrument_lookups();
        Preset p;
        for (u32& size : p.persistent) size = 0x4000;
        w.plant_startup_data(p);
        w.start();
        w.own_tables(10, kFontInfo);
    }
    AudioTableEntry entry(GuestAddr table, u32 id, u32 offset, u32 size, u8 medium, u8 policy) {
        const AudioTableEntry e = table_entry(g, table, id);
        e.set_address(kDeviceBase + offset);
        e.set_size(size);
        e.set_medium(medium);
        e.set_cache_policy(policy);
        return e;
    }
    GuestAddr load_async(u32 type, u32 id, u32 chunks, u32 message_byte = 0x55) {
        return w.fx.call(fn::audio_load_entry_async, type, id, chunks, message_byte, kReply);
    }
    // Frames of the loads; the sizes each frame transferred.
    std::vector<std::vector<u32>> frames(int n, u32 reset_state = 0) {
        std::vector<std::vector<u32>> out;
        for (int k = 0; k < n; ++k) {
            const std::size_t before = dev.transfers.size();
            w.fx.call(fn::audio_load_step, reset_state);
            std::vector<u32> sizes;
            for (std::size_t t = before; t < dev.transfers.size(); ++t) sizes.push_back(dev.transfers[t].size);
            out.push_back(sizes);
        }
        return out;
    }
    u8 status(u32 kind, u32 id) { return g.read_u8(load_status_array(kind) + id); }
    u32 slots_in_use() {
        u32 n = 0;
        for (u32 k = 0; k < kAsyncLoadCount; ++k) n += g.view<AsyncLoad>(kAsyncLoads, k).state();
        return n;
    }
    using Frames = std::vector<std::vector<u32>>;
};

TEST_F(AsyncTest, ChunkCountZeroMovesFullChunksOnePerFrameAfterTheDelay) {
    entry(kSequenceTable, 2, 0x1000, 10000, kMediumCartridge, kPolicyPersistent);
    const GuestAddr ram = load_async(kKindSequences, 2, 0);
    ASSERT_EQ(ram, table_cache(g, kKindSequences).persistent().start());
    EXPECT_EQ(status(kKindSequences, 2), kLoadStatusLoading);
    EXPECT_EQ(frames(5), (Frames{{}, {}, {4096}, {4096}, {1808}}));
    EXPECT_TRUE(w.messages(kReply).empty());
    EXPECT_EQ(frames(1), (Frames{{}}));
    EXPECT_EQ(w.messages(kReply), std::vector<u32>{async_encoded(0x55, 0, 2, 2)});
    EXPECT_EQ(status(kKindSequences, 2), kLoadStatusLoaded);
    EXPECT_EQ(w.fx.bytes(ram, 10000), dev.slice(kDeviceBase + 0x1000, 10000));
    EXPECT_EQ(slots_in_use(), 0u);
}

TEST_F(AsyncTest, ChunkCountThreeSplitsAThousandBytesIntoRoundedShares) {
    entry(kSequenceTable, 2, 0x1000, 1000, kMediumCartridge, kPolicyPermanent);
    load_async(kKindSequences, 2, 3);
    EXPECT_EQ(g.view<AsyncLoad>(kAsyncLoads, 0).chunk(), 512u);
    EXPECT_EQ(frames(5), (Frames{{}, {}, {512}, {496}, {}}));
    EXPECT_EQ(status(kKindSequences, 2), kLoadStatusPermanent);
}

TEST_F(AsyncTest, ACachedEntryAnswersAtOnceAndOneLoadingAnswersZero) {
    entry(kSampleBankTable, 1, 0x1000, 0x40, kMediumCartridge, kPolicyPersistent);
    entry(kSampleBankTable, 2, 0x2000, 0x40, kMediumCartridge, kPolicyPersistent);
    const GuestAddr loaded = w.fx.call(fn::audio_load_entry_unflagged, kKindSampleBanks, 1u);
    EXPECT_EQ(load_async(kKindSampleBanks, 1, 0, 0x77), loaded);
    EXPECT_EQ(w.messages(kReply), std::vector<u32>{0x77000000u});
    w.fx.call(fn::audio_load_bank_async, 2u, 0u, 0x66u, kReply);
    w.fx.call(fn::audio_load_bank_async, 2u, 0u, 0x66u, kReply);
    EXPECT_EQ(w.messages(kReply), (std::vector<u32>{0x77000000u, 0}))
        << "the second request of a bank that is loading answers 0";
    EXPECT_EQ(slots_in_use(), 1u);
}

TEST_F(AsyncTest, WithEverySlotBusyALoadAllocatesNothingAndAnswersZero) {
    for (u32 k = 0; k < kAsyncLoadCount; ++k)
        ASSERT_NE(w.fx.call(fn::audio_async_slot_claim, kDeviceBase, 0x80360000u, 16u, 2u, 0u, kReply, 0xFFFFFFFFu), 0u);
    EXPECT_EQ(w.fx.call(fn::audio_async_slot_claim, kDeviceBase, 0x80360000u, 16u, 2u, 0u, kReply, 0xFFFFFFFFu), 0u);
    entry(kSampleBankTable, 3, 0x1000, 0x40, kMediumCartridge, kPolicyPersistent);
    const AudioPool area = table_cache(g, kKindSampleBanks).persistent();
    const GuestAddr cursor = area.current();
    w.fx.call(fn::audio_load_bank_async, 3u, 0u, 0x66u, kReply);
    EXPECT_EQ(area.current(), cursor);
    EXPECT_EQ(status(kKindSampleBanks, 3), 0);
    EXPECT_EQ(w.messages(kReply), std::vector<u32>{0});
}

TEST_F(AsyncTest, AFontCompletedAsynchronouslyLoadsItsBanksThenPreloadsItsMarkedSamples) {
    FontPlan plan;
    plan.samples = {{0, true, 0x40, 0x100}};
    plan.instruments = {{}};
    const auto font = game::audio::testing::build_font(plan);
    dev.place(kDeviceBase + 0x2000, font.bytes);
    entry(kFontTable, 4, 0x2000, static_cast<u32>(font.bytes.size()), kMediumCartridge, kPolicyPersistent);
    entry(kSampleBankTable, 6, 0x8000, 0x400, kMediumCartridge, kPolicyStaysOnMedium);
    const FontInfo info = g.view<FontInfo>(kFontInfo, 4);
    info.set_instruments(1);
    info.set_bank1(6);
    const GuestAddr data = load_async(kKindFonts, 4, 0, 0x12);
    frames(4);
    EXPECT_EQ(status(kKindFonts, 4), kLoadStatusLoaded);
    EXPECT_EQ(w.messages(kReply), std::vector<u32>{async_encoded(0x12, 1, 4, 2)});
    EXPECT_EQ(info.instrument_list(), data + 4) << "relocated";
    const SampleHeader s = g.view<SampleHeader>(data + font.sample_offsets[0]);
    EXPECT_EQ(s.address(), kDeviceBase + 0x8000 + 0x100) << "against its bank, on its medium";
    EXPECT_EQ(g.get(var::preload_stack_top), 1u);
    for (int n = 0; n < 8 && g.get(var::preload_stack_top) != 0; ++n) frames(1);
    EXPECT_EQ(sample_medium(s.word()), 0u);
    EXPECT_EQ(w.fx.bytes(s.address(), 0x40), dev.slice(kDeviceBase + 0x8100, 0x40));

    // A bank that can be loaded is in RAM before the font is relocated: its samples are too.
    dev.place(kDeviceBase + 0x3000, font.bytes);
    entry(kFontTable, 5, 0x3000, static_cast<u32>(font.bytes.size()), kMediumCartridge, kPolicyPersistent);
    entry(kSampleBankTable, 7, 0x9000, 0x400, kMediumCartridge, kPolicyTemporary);
    g.view<FontInfo>(kFontInfo, 5).set_instruments(1);
    g.view<FontInfo>(kFontInfo, 5).set_bank1(7);
    const GuestAddr data5 = load_async(kKindFonts, 5, 0, 0x13);
    frames(4);
    const GuestAddr bank = w.fx.call(fn::audio_load_search, kKindSampleBanks, 7u);
    ASSERT_NE(bank, 0u);
    EXPECT_EQ(status(kKindSampleBanks, 7), kLoadStatusLoaded);
    const SampleHeader s5 = g.view<SampleHeader>(data5 + font.sample_offsets[0]);
    EXPECT_EQ(s5.address(), bank + 0x100);
    EXPECT_EQ(sample_medium(s5.word()), 0u);
    EXPECT_EQ(g.get(var::preload_stack_top), 0u) << "a sample in RAM needs no preload";
}

TEST_F(AsyncTest, AMediumOneLoadCompletesWithoutBytesAndARefusedOneEndsUnanswered) {
    entry(kSequenceTable, 1, 0x1000, 0x800, kMediumOne, kPolicyPersistent);
    const GuestAddr ram = load_async(kKindSequences, 1, 2);
    w.fx.plant_bytes(ram, std::vector<u8>(0x800, 0xEE));
    EXPECT_EQ(frames(5), (Frames{{}, {}, {}, {}, {}}));
    EXPECT_EQ(w.messages(kReply), std::vector<u32>{async_encoded(0x55, 0, 1, 2)});
    EXPECT_EQ(w.fx.bytes(ram, 0x800), std::vector<u8>(0x800, 0xEE));

    w.fx.call(game::os::fn::recv_message, kReply, 0u, os::kNoBlock);
    entry(kSequenceTable, 3, 0x1000, 0x800, kMediumCartridge, kPolicyPersistent);
    dev.refuse_from = static_cast<s32>(dev.transfers.size()) + 1;
    const GuestAddr refused = load_async(kKindSequences, 3, 2);
    EXPECT_EQ(frames(5), (Frames{{}, {}, {0x400}, {0x400}, {}}));
    EXPECT_EQ(slots_in_use(), 0u);
    EXPECT_EQ(status(kKindSequences, 3), 0);
    EXPECT_TRUE(w.messages(kReply).empty());
    EXPECT_EQ(w.fx.call(fn::audio_load_search, kKindSequences, 3u), 0u) << "its memory is not found again";
    EXPECT_NE(refused, 0u);
}

TEST_F(AsyncTest, AResetDrainsEverySlotWithAChunkInFlightWithoutAReply) {
    entry(kSequenceTable, 1, 0x1000, 0x800, kMediumOne, kPolicyPersistent);
    entry(kSequenceTable, 2, 0x2000, 0x800, kMediumCartridge, kPolicyPersistent);
    entry(kSequenceTable, 3, 0x3000, 0x800, kMediumCartridge, kPolicyPersistent);
    load_async(kKindSequences, 1, 2);
    load_async(kKindSequences, 2, 2);
    load_async(kKindSequences, 3, 2);
    frames(3);
    ASSERT_EQ(slots_in_use(), 3u);
    dev.refuse_from = static_cast<s32>(dev.transfers.size()) + 1;  // the third's second chunk does not start
    frames(1);
    ASSERT_EQ(slots_in_use(), 2u);
    frames(1, 1);  // the recv stand-in fails the test on a wait that would never end
    EXPECT_EQ(slots_in_use(), 0u);
    EXPECT_TRUE(w.messages(kReply).empty());
}

TEST_F(AsyncTest, TheSlotsRestInTheFirstFrameOfTheEnginesStop) {
    entry(kSequenceTable, 2, 0x1000, 0x40, kMediumCartridge, kPolicyPersistent);
    load_async(kKindSequences, 2, 0);
    g.set(var::stop_counter, 1);
    frames(4);
    EXPECT_EQ(g.view<AsyncLoad>(kAsyncLoads, 0).delay(), kAsyncLoadDelay);
}

TEST_F(AsyncTest, TheFontsOfASequenceLoadEachUnderItsRealId) {
    entry(kFontTable, 3, 0x1000, 0x40, kMediumCartridge, kPolicyPersistent);
    entry(kFontTable, 8, 0, 0, kMediumCartridge, 0).set_address(3);  // an alias of 3, already requested
    entry(kFontTable, 7, 0x2000, 0x40, kMediumCartridge, kPolicyPersistent);
    entry(kSequenceTable, 5, 0x3000, 0x40, kMediumCartridge, kPolicyPersistent);
    g.write_u16(kSequenceFontMap + 10, 0x20);
    w.fx.plant_bytes(kSequenceFontMap + 0x20, {3, 3, 8, 7});
    w.fx.call(fn::audio_load_sequence_fonts_async, 5u, 0u, 0x44u, kReply);
    EXPECT_EQ(slots_in_use(), 2u);
    EXPECT_EQ(status(kKindFonts, 3), kLoadStatusLoading);
    EXPECT_EQ(status(kKindFonts, 7), kLoadStatusLoading);
}

// --- slow loads ---

TEST_F(AsyncTest, ASlowSequenceLoadMovesAPiecePerFrameAndThenSaysItIsDone) {
    entry(kSequenceTable, 4, 0x1000, 3000, kMediumCartridge, kPolicyPersistent);
    g.write_u8(kDone, 0);
    EXPECT_EQ(w.fx.call(fn::audio_slow_load_sequence, 4u, kBuffer, kDone), 0);
    EXPECT_EQ(frames(3), (Frames{{1024}, {1024}, {960}}));
    EXPECT_EQ(g.read_u8(kDone), 0);
    frames(1);
    EXPECT_EQ(g.read_u8(kDone), kSlowFinished);
    EXPECT_EQ(w.fx.bytes(kBuffer, 3000), dev.slice(kDeviceBase + 0x1000, 3000));
}

TEST_F(AsyncTest, ATakesTheSlotsInTurnSoTheThirdRequestOverwritesTheFirst) {
    entry(kSequenceTable, 1, 0x1000, 0x40, kMediumCartridge, kPolicyPersistent);
    for (const u32 s : {1u, 1u, 1u}) w.fx.call(fn::audio_slow_load_sequence, s, kBuffer + 0x100 * s, kDone + s);
    w.fx.call(fn::audio_slow_load_sequence, 1u, kBuffer + 0x200, kDone + 2);
    EXPECT_EQ(g.view<SlowLoad>(kSlowLoads, 0).ram(), kBuffer + 0x100);
    EXPECT_EQ(g.view<SlowLoad>(kSlowLoads, 1).ram(), kBuffer + 0x200);
    EXPECT_EQ(g.view<SlowLoad>(kSlowLoads, 1).done(), kDone + 2);
}

TEST_F(AsyncTest, ASlowSampleLoadAnswersForSamplesItNeedNotOrCannotLoad) {
    FontPlan plan;
    plan.samples = {
        {0, false, 0x40, 0x100}, {0, false, 0x40, 0x200}, {0, false, 0x2000, 0x300}, {0, false, 0x2000, 0x400, 2}};
    plan.instruments = {{0, 127, -1, 0, -1}, {0, 127, -1, 1, -1}, {0, 127, -1, 2, -1}, {0, 127, -1, 3, -1}};
    const auto font = game::audio::testing::build_font(plan);
    constexpr GuestAddr kFont = 0x80310000u;
    w.fx.plant_bytes(kFont, font.bytes);
    g.view<FontInfo>(kFontInfo, 2).set_instruments(4);
    const GuestAddr reloc = 0x80330000u;
    g.view<BankReloc>(reloc).set_base(0, kDeviceBase);
    g.view<BankReloc>(reloc).set_medium(0, kMediumCartridge);
    w.fx.call(fn::audio_font_relocate, 2u, kFont, reloc);
    g.view<SampleHeader>(kFont + font.sample_offsets[1]).set_word(0x40 | kSampleRelocated);  // in RAM
    const struct {
        u32 instrument;
        s32 result;
        u8 done;
    } cases[] = {{9, -1, kSlowNothing}, {1, 0, kSlowInRam}, {2, -1, kSlowNoRoom}, {3, -1, kSlowNothing}, {0, 0, 0xEE}};
    for (const auto& c : cases) {
        g.write_u8(kDone, 0xEE);
        EXPECT_EQ(w.fx.call(fn::audio_slow_load_sample, 2u, c.instrument, kDone), c.result) << c.instrument;
        EXPECT_EQ(g.read_u8(kDone), c.done) << c.instrument;
    }
    EXPECT_EQ(g.view<SlowLoad>(kSlowLoads, 0).state(), kSlowStart) << "only the last request took a slot";
    frames(2);
    EXPECT_EQ(g.read_u8(kDone), kSlowFinished);
    const SampleHeader s = g.view<SampleHeader>(kFont + font.sample_offsets[0]);
    EXPECT_EQ(sample_medium(s.word()), 0u);
    EXPECT_EQ(s.address(), g.get(kTemporarySampleCache).entries(0).ram());
    EXPECT_EQ(w.fx.bytes(s.address(), 0x40), dev.slice(kDeviceBase + 0x100, 0x40));
}

TEST_F(AsyncTest, SlowLoadsEndWithoutWaitingForPiecesThatNeverCome) {
    entry(kSequenceTable, 1, 0x1000, 0x800, kMediumOne, kPolicyPersistent);
    entry(kSequenceTable, 2, 0x2000, 0x800, kMediumCartridge, kPolicyPersistent);
    g.write_u8(kDone, 0);
    g.write_u8(kDone + 1, 0);
    w.fx.call(fn::audio_slow_load_sequence, 1u, kBuffer, kDone);
    w.fx.call(fn::audio_slow_load_sequence, 2u, kBuffer + 0x1000, kDone + 1);
    dev.refuse_from = 1;  // the second piece is refused
    EXPECT_EQ(frames(4), (Frames{{0x400}, {0x400}, {}, {}}));
    EXPECT_EQ(g.read_u8(kDone), kSlowFinished) << "medium 1 finishes without bytes";
    EXPECT_EQ(g.read_u8(kDone + 1), 0) << "a refused load leaves its done byte";
    EXPECT_EQ(g.view<SlowLoad>(kSlowLoads, 1).state(), kSlowIdle);
}

TEST_F(AsyncTest, AResetEndsASlowLoadInFlightLeavingItsDoneByte) {
    entry(kSequenceTable, 2, 0x2000, 0x800, kMediumCartridge, kPolicyPersistent);
    g.write_u8(kDone, 0);
    w.fx.call(fn::audio_slow_load_sequence, 2u, kBuffer, kDone);
    frames(1);
    frames(1, 1);
    EXPECT_EQ(g.view<SlowLoad>(kSlowLoads, 0).state(), kSlowDone);
    EXPECT_EQ(g.read_u8(kDone), 0);
}

}  // namespace
