// Synchronous loads on a console thread, reading a test ROM through the
// runtime's PI DMA bridge: a started sequence brings its fonts, their bank and
// its data into the heap byte for byte, and transfers that never start end
// their loads at once instead of leaving the thread waiting.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "audio_world.h"
#include "game/audio/caches.h"
#include "game/audio/driver.h"
#include "game/audio/fonts.h"
#include "game/audio/loading.h"
#include "game/audio/players.h"
#include "game/audio/sequence_tick.h"
#include "game/os_bridges.h"
#include "game/testing/threaded_fixture.h"
#include "kestro/pi_dma.h"
#include "kestro/rom.h"

namespace {

using namespace game;
using namespace game::audio;
namespace fn = game::audio::fn;  // the engine's callees, not the OS routines of game::fn
using game::audio::testing::AudioWorld;
using game::testing::ThreadedFixture;
using Bytes = std::vector<u8>;

constexpr u32 kCartridgeBus = 0xB0000000u;

struct Segment {
    u32 rom_base;
    u32 offset, size;
    u32 at() const { return rom_base + offset; }
};
// Sequence 0 (1500 bytes), font 0 (persistent), font 1 (permanent), bank 0 (temporary).
constexpr Segment kSequence0{kSequenceRomBase, 0x100, 1500};
constexpr Segment kFont0{kFontRomBase, 0x40, 0x200};
constexpr Segment kFont1{kFontRomBase, 0x400, 0x90};
constexpr Segment kBank0{kSampleBankRomBase, 0x1000, 0x300};
constexpr Segment kSequence3{kSequenceRomBase, 0x1000, 0x40};

struct RomLoadTest : ::testing::Test {
    ThreadedFixture fx;
    AudioWorld w{fx};
    Guest& g = fx.guest();
    Bytes rom = Bytes(kSequenceRomBase + 0x2000);
    std::vector<u32> transfers;  // the size of every PI transfer

    RomLoadTest() {
        std::mt19937 rng(7);
        for (u8& b : rom) b = static_cast<u8>(rng());
        kestro::set_rom_image(Bytes(rom));
        fx.fake_raw(kestro::kOsEPiStartDmaVram, [this](Guest& c) {
            transfers.push_back(c.view<os::PiIoMessage>(static_cast<GuestAddr>(c.ctx->r[kestro::kA1])).size());
            kestro::osEPiStartDma_kestro(c.rdram, c.ctx);
        });
        fx.fake(fn::audio_font_relocate_and_preload);
        fx.fake(fn::seq_player_skip_ticks);
        g.view<os::PiHandle>(game::audio::testing::kTestCartHandle).set_base(kCartridgeBus);

        w.plant_startup_data();
        g.view<AudioTableHeader>(kSequenceTable).set_count(5);
        plant(kSequenceTable, 0, kSequence0, kMediumCartridge, kPolicyTemporary);
        table_entry(g, kSequenceTable, 1).set_size(0);  // an alias of sequence 0
        table_entry(g, kSequenceTable, 1).set_address(0);
        plant(kSequenceTable, 2, kSequence3, kMediumRam, kPolicyTemporary);
        plant(kSequenceTable, 3, kSequence3, kMediumCartridge, kPolicyPersistent);
        plant(kSequenceTable, 4, kSequence3, kMediumRegion, kPolicyPersistent);
        g.view<AudioTableHeader>(kFontTable).set_count(2);
        plant(kFontTable, 0, kFont0, kMediumCartridge, kPolicyPersistent);
        table_entry(g, kFontTable, 0).set_banks(0x00FF);
        plant(kFontTable, 1, kFont1, kMediumCartridge, kPolicyPermanent);
        table_entry(g, kFontTable, 1).set_banks(0xFFFF);
        g.view<AudioTableHeader>(kSampleBankTable).set_count(1);
        plant(kSampleBankTable, 0, kBank0, kMediumCartridge, kPolicyTemporary);
        // Sequence 0 plays fonts 1 and 0.
        g.write_u16(kSequenceFontMap, 0x10);
        fx.plant_bytes(kSequenceFontMap + 0x10, {2, 1, 0});
    }
    ~RomLoadTest() override { kestro::set_rom_image({}); }

    void plant(GuestAddr table, u32 id, const Segment& s, u8 medium, u8 policy) {
        const AudioTableEntry e = table_entry(g, table, id);
        e.set_address(s.offset);
        e.set_size(s.size);
        e.set_medium(medium);
        e.set_cache_policy(policy);
    }
    Bytes rom_bytes(const Segment& s) { return {rom.begin() + s.at(), rom.begin() + s.at() + s.size}; }

    void run(std::function<void(Guest&)> body) { w.run_on_console_thread(fx, std::move(body)); }
};

TEST_F(RomLoadTest, AStartedSequenceBringsItsFontsTheirBankAndItsDataByteForByte) {
    s32 started = 0;
    run([&](Guest& c) { started = c.call(fn::seq_start, 0u, 1u, 0u); });
    EXPECT_EQ(started, 1);
    const SequencePlayer p = g.view<SequencePlayer>(sequence_player(0));
    EXPECT_EQ(p.sequence_id(), 0);
    EXPECT_EQ(p.default_font(), 0);
    const GuestAddr data = p.sequence_data();
    EXPECT_EQ(data, table_cache(g, kKindSequences).two_sided().pool().start());
    EXPECT_EQ(fx.bytes(data, kSequence0.size), rom_bytes(kSequence0));
    EXPECT_EQ(fx.bytes(g.get(var::permanent_pool).start(), kFont1.size), rom_bytes(kFont1));
    EXPECT_EQ(fx.bytes(table_cache(g, kKindFonts).persistent().start(), kFont0.size), rom_bytes(kFont0));
    EXPECT_EQ(fx.bytes(table_cache(g, kKindSampleBanks).two_sided().pool().start(), kBank0.size), rom_bytes(kBank0));
    EXPECT_EQ(g.read_u8(kFontLoadStatus + 1), kLoadStatusPermanent);
    EXPECT_EQ(g.read_u8(kFontLoadStatus + 0), kLoadStatusLoaded);
    EXPECT_EQ(g.read_u8(kBankLoadStatus + 0), kLoadStatusLoaded);
    EXPECT_EQ(g.read_u8(kSequenceLoadStatus + 0), kLoadStatusLoaded);
    // Font 1 (0x90), bank 0 (0x300), font 0 (0x200), then the sequence's 1504 bytes in two pieces.
    EXPECT_EQ(transfers, (std::vector<u32>{0x90, 0x300, 0x200, 1024, 480}));
    EXPECT_TRUE(fx.end());
}

TEST_F(RomLoadTest, TransfersThatNeverStartReturnAtOnce) {
    std::vector<GuestAddr> results;
    run([&](Guest& c) {
        results.push_back(c.call(fn::audio_load_sequence, 2u));  // medium 0
        c.set(var::region_handle, 0);
        results.push_back(c.call(fn::audio_load_sequence, 4u));  // medium 3 without a handle
        c.set(var::stop_counter, 17);
        results.push_back(c.call(fn::audio_load_sequence, 3u));
        c.set(var::stop_counter, 0);
        results.push_back(c.call(fn::audio_load_sequence, 3u));
    });
    const GuestAddr persistent = table_cache(g, kKindSequences).persistent().start();
    EXPECT_EQ(results, (std::vector<GuestAddr>{0, 0, 0, persistent + 0x80}))
        << "the failed persistent loads of sequences 4 and 3 keep their memory; the next load follows them";
    EXPECT_EQ(fx.bytes(persistent + 0x80, kSequence3.size), rom_bytes(kSequence3));
    EXPECT_EQ(transfers, std::vector<u32>{0x40});
    EXPECT_EQ(g.read_u8(kSequenceLoadStatus + 2), 0);
    EXPECT_EQ(g.read_u8(kSequenceLoadStatus + 4), 0);
    EXPECT_TRUE(fx.end());
}

}  // namespace
