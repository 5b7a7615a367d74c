// The loads frame by frame through the engine's frame build on a console
// thread, reading a test ROM through the runtime's PI DMA bridge: an
// asynchronous font load whose marked samples end in RAM, a slow sequence
// load into a script's buffer, and a reset in the middle of asynchronous,
// preload and slow loads (medium-1 and refused ones among them) that drains
// them all without leaving the thread waiting.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "audio_world.h"
#include "font_builder.h"
#include "game/audio/async_loads.h"
#include "game/audio/caches.h"
#include "game/audio/driver.h"
#include "game/audio/fonts.h"
#include "game/audio/frame.h"
#include "game/audio/players.h"
#include "game/audio/reset.h"
#include "game/audio/sample_cache.h"
#include "game/audio/sample_dma.h"
#include "game/audio/sequence_tick.h"
#include "game/audio/slow_loads.h"
#include "game/os_bridges.h"
#include "game/testing/threaded_fixture.h"
#include "kestro/pi_dma.h"
#include "kestro/rom.h"

namespace {

using namespace game;
using namespace game::audio;
namespace fn = game::audio::fn;  // the engine's callees, not the OS routines of game::fn
using game::audio::testing::AudioWorld;
using game::audio::testing::BuiltFont;
using game::audio::testing::FontPlan;
using game::testing::ThreadedFixture;
using Bytes = std::vector<u8>;

constexpr GuestAddr kBuffer = 0x80340000u, kDone = 0x80348000u;
constexpr u32 kFontOffset = 0x200, kBankOffset = 0x1000, kSampleOffset = 0x300, kSequenceOffset = 0x400;
constexpr u32 kSequenceSize = 3000;

struct LoadFramesTest : ::testing::Test {
    ThreadedFixture fx;
    AudioWorld w{fx};
    Guest& g = fx.guest();
    Bytes rom = Bytes(kSequenceRomBase + 0x2000);
    BuiltFont font;

    LoadFramesTest() {
        std::mt19937 rng(11);
        for (u8& b : rom) b = static_cast<u8>(rng());
        FontPlan plan;
        plan.samples = {{0, true, 0x100, kSampleOffset}};
        plan.instruments = {{}};
        font = game::audio::testing::build_font(plan);
        std::copy(font.bytes.begin(), font.bytes.end(), rom.begin() + kFontRomBase + kFontOffset);
        kestro::set_rom_image(Bytes(rom));

        w.enter_loads();
        w.fake_instrument_lookups();
        fx.fake_raw(fn::seq_players_tick.vram, [](Guest&) {});
        fx.fake_raw(fn::audio_sample_dma_age.vram, [](Guest&) {});
        g.view<os::PiHandle>(game::audio::testing::kTestCartHandle).set_base(0xB0000000u);

        w.plant_startup_data();
        const auto plant = [&](GuestAddr table, u32 id, u32 offset, u32 size, u8 medium, u8 policy) {
            const AudioTableEntry e = table_entry(g, table, id);
            e.set_address(offset);
            e.set_size(size);
            e.set_medium(medium);
            e.set_cache_policy(policy);
        };
        g.view<AudioTableHeader>(kFontTable).set_count(3);
        plant(kFontTable, 0, kFontOffset, static_cast<u32>(font.bytes.size()), kMediumCartridge, kPolicyPersistent);
        plant(kFontTable, 1, kFontOffset, 0x800, kMediumOne, kPolicyPersistent);
        plant(kFontTable, 2, kFontOffset, 0x800, kMediumRegion, kPolicyPersistent);
        for (u32 f = 0; f < 3; ++f) {
            table_entry(g, kFontTable, f).set_banks(0x00FF);   // bank 0
            table_entry(g, kFontTable, f).set_counts(0x0100);  // one instrument
        }
        g.view<AudioTableHeader>(kSampleBankTable).set_count(1);
        plant(kSampleBankTable, 0, kBankOffset, 0x1000, kMediumCartridge, kPolicyStaysOnMedium);
        g.view<AudioTableHeader>(kSequenceTable).set_count(3);
        plant(kSequenceTable, 0, kSequenceOffset, kSequenceSize, kMediumCartridge, kPolicyPersistent);
        plant(kSequenceTable, 1, kSequenceOffset, kSequenceSize, kMediumOne, kPolicyPersistent);
        plant(kSequenceTable, 2, kSequenceOffset, kSequenceSize, kMediumRam, kPolicyPersistent);
    }
    ~LoadFramesTest() override { kestro::set_rom_image({}); }

    Bytes rom_at(u32 at, u32 n) { return {rom.begin() + at, rom.begin() + at + n}; }

    void run(std::function<void(Guest&)> body) { w.run_on_console_thread(fx, std::move(body)); }
    static void frames(Guest& c, int n) {
        for (int k = 0; k < n; ++k) c.call(fn::build_audio_frame);
    }
    u32 slots_in_use() {
        u32 n = 0;
        for (u32 k = 0; k < kAsyncLoadCount; ++k) n += g.view<AsyncLoad>(kAsyncLoads, k).state();
        return n;
    }
};

TEST_F(LoadFramesTest, AnAsynchronousFontAndASlowSequenceArriveOverFrames) {
    GuestAddr data = 0;
    run([&](Guest& c) {
        data = c.call(fn::audio_load_entry_async, kKindFonts, 0u, 0u, 0x21u, kAsyncLoadQueue.queue);
        g.write_u8(kDone, 0);
        c.call(fn::audio_slow_load_sequence, 0u, kBuffer, kDone);
        frames(c, 16);
    });
    ASSERT_NE(data, 0u);
    EXPECT_EQ(fx.queue_messages(kAsyncLoadQueue.queue), std::vector<u32>{async_encoded(0x21, 1, 0, 2)});
    EXPECT_EQ(g.read_u8(kFontLoadStatus + 0), kLoadStatusLoaded);
    const SampleHeader s = g.view<SampleHeader>(data + font.sample_offsets[0]);
    EXPECT_EQ(sample_medium(s.word()), 0u) << "the marked sample was preloaded";
    EXPECT_EQ(s.address(), g.get(kTemporarySampleCache).entries(0).ram());
    EXPECT_EQ(fx.bytes(s.address(), 0x100), rom_at(kSampleBankRomBase + kBankOffset + kSampleOffset, 0x100));
    EXPECT_EQ(g.read_u8(kDone), kSlowFinished);
    EXPECT_EQ(fx.bytes(kBuffer, kSequenceSize), rom_at(kSequenceRomBase + kSequenceOffset, kSequenceSize));
    EXPECT_TRUE(fx.end());
}

TEST_F(LoadFramesTest, AResetDrainsEveryLoadInFlightWithoutWaitingForGood) {
    u32 preloading = 0, slots_before = 0;
    run([&](Guest& c) {
        g.write_u8(kDone, 0);
        g.write_u8(kDone + 1, 0);
        g.write_u8(kDone + 2, 0);
        c.call(fn::audio_slow_load_sequence, 2u, kBuffer, kDone + 2);  // medium 0: refused
        frames(c, 1);
        c.set(var::region_handle, 0);
        c.call(fn::audio_load_entry_async, kKindFonts, 0u, 0u, 0x21u, kAsyncLoadQueue.queue);
        c.call(fn::audio_load_entry_async, kKindFonts, 1u, 8u, 0x22u, kAsyncLoadQueue.queue);  // medium 1
        c.call(fn::audio_load_entry_async, kKindSequences, 0u, 8u, 0x24u, kAsyncLoadQueue.queue);
        c.call(fn::audio_load_entry_async, kKindFonts, 2u, 0u, 0x23u, kAsyncLoadQueue.queue);  // refused
        c.call(fn::audio_slow_load_sequence, 1u, kBuffer, kDone + 1);                          // medium 1
        c.call(fn::audio_slow_load_sequence, 0u, kBuffer + 0x1000, kDone);
        frames(c, 5);
        preloading = c.get(var::preload_stack_top);
        for (u32 k = 0; k < kAsyncLoadCount; ++k) slots_before += c.view<AsyncLoad>(kAsyncLoads, k).state();
        c.set(var::reset_preset, 0);
        c.set(var::reset_state, kResetStopPlayers);
        for (int k = 0; k < 60 && c.get(var::reset_state) != 0; ++k) frames(c, 1);
    });
    EXPECT_EQ(preloading, 1u) << "the font completed and its sample's preload was in flight";
    EXPECT_EQ(slots_before, 3u) << "the preload, the medium-1 font and the sequence";
    EXPECT_EQ(g.get(var::reset_state), 0);
    EXPECT_EQ(slots_in_use(), 0u);
    EXPECT_EQ(g.get(var::preload_stack_top), 0u);
    EXPECT_EQ(g.read_u8(kDone + 2), 0) << "the refused slow load left its done byte";
    EXPECT_EQ(g.view<SlowLoad>(kSlowLoads, 0).state(), kSlowIdle) << "the set-up leaves both slots idle";
    EXPECT_TRUE(fx.end());
}

}  // namespace
