// The engine's start-up: the state it leaves, the heap clear, the order of
// what it calls, the permanent pool's fallback and the report when the sizes
// do not fit.
#include <gtest/gtest.h>

#include "audio_world.h"

namespace {

using namespace game;
using namespace game::audio;
namespace fn = game::audio::fn;  // the engine's callees, not the OS routines of game::fn
using game::audio::testing::AudioWorld;
using game::audio::testing::Preset;

struct StartupTest : ::testing::Test {
    AudioWorld w;
    Guest& g = w.g;
    StartupTest() { w.plant_startup_data(); }
};

TEST_F(StartupTest, LeavesPresetZeroInForceAndOneFrameMessage) {
    g.set(var::frame_callback, 0x80001234u);  // cleared by start-up
    w.start();
    EXPECT_EQ(g.get(var::reset_state), 0);
    EXPECT_EQ(g.get(var::reset_preset), 0);
    EXPECT_EQ(g.get(var::frame_callback), 0u);
    EXPECT_EQ(g.get(var::stop_counter), 0u);
    EXPECT_EQ(g.get(var::frame_counter), 0u);
    EXPECT_EQ(w.messages(kFrameQueue), std::vector<u32>{0});
    EXPECT_EQ(g.get(var::frame_queue_ptr), kFrameQueue);
    EXPECT_EQ(g.get(var::command_queue_ptr), kCommandQueue);
    EXPECT_EQ(g.get(var::reply_queue_ptr), kReplyQueue);
    EXPECT_EQ(g.get(var::tempo_tuning), game::audio::testing::kTestTempoTuning);
    EXPECT_EQ(g.get(var::refresh_rate), 60u);
    EXPECT_EQ(g.get(var::cart_handle), game::audio::testing::kTestCartHandle);
    EXPECT_EQ(g.get(var::region_handle), game::audio::testing::kTestRegionHandle);
    // The lengths of 160 give way to preset 0's largest length (560 at 32 kHz).
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(g.get(var::output_lengths).length(i), 560);
    // Output buffers are the first blocks of the start-up pool.
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(g.get(var::output_buffers).buffer(i), kAudioHeapStart + 2816 * i);
    EXPECT_EQ(g.get(var::config_pool).start(), kAudioHeapStart + game::audio::testing::kTestStartupSize);
}

TEST_F(StartupTest, RelocatesTheTablesAndSummarisesTheFonts) {
    w.start();
    EXPECT_EQ(g.get(var::sequence_table_ptr), kSequenceTable);
    EXPECT_EQ(g.get(var::font_table_ptr), kFontTable);
    EXPECT_EQ(g.get(var::sample_bank_table_ptr), kSampleBankTable);
    EXPECT_EQ(g.get(var::sequence_font_map_ptr), kSequenceFontMap);
    EXPECT_EQ(g.get(var::sequence_count), 2);
    struct Row {
        GuestAddr table;
        u32 id, address, rom_base;
    } rows[] = {
        {kSequenceTable, 0, 0x100 + kSequenceRomBase, kSequenceRomBase},
        {kSequenceTable, 1, 0, kSequenceRomBase},  // an alias keeps its id
        {kFontTable, 0, 0x40 + kFontRomBase, kFontRomBase},
        {kFontTable, 1, 0x80, kFontRomBase},  // the 0xA6000000 region keeps its offset
        {kFontTable, 2, 0, kFontRomBase},
        {kSampleBankTable, 0, 0x1000 + kSampleBankRomBase, kSampleBankRomBase},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(table_entry(g, r.table, r.id).address(), r.address) << std::hex << r.table << " " << r.id;
        EXPECT_EQ(g.view<AudioTableHeader>(r.table).rom_base(), r.rom_base);
        EXPECT_EQ(g.view<AudioTableHeader>(r.table).medium_param(), 0);
    }

    const GuestAddr info = g.get(var::font_info_ptr);
    EXPECT_EQ(info, kAudioHeapStart + 3 * 2816);
    const u8 expected[3][4] = {{0x10, 0x05, 0x01, 0xFF}, {0x2A, 0x00, 0x02, 0x03}, {0x01, 0x02, 0xFF, 0xFF}};
    for (u32 i = 0; i < 3; ++i) {
        const FontInfo f = g.view<FontInfo>(info, i);
        EXPECT_EQ((std::vector<u8>{f.instruments(), f.drums(), f.bank1(), f.bank2()}),
                  (std::vector<u8>(expected[i], expected[i] + 4)));
        EXPECT_EQ(f.instrument_list(), 0u);
        EXPECT_EQ(f.drum_list(), 0u);
    }
    // The permanent pool follows the font summaries (36 bytes take 48).
    EXPECT_EQ(g.get(var::permanent_pool).start(), info + 48);
    EXPECT_EQ(g.get(var::permanent_pool).size(), game::audio::testing::kTestPermanentSize);
}

TEST_F(StartupTest, CallsWhatItNeedsInOrder) {
    w.start();
    EXPECT_EQ(w.created_queue_capacities(), (std::vector<s32>{1, 4, 1, 1, 64, 8, 8}));
    EXPECT_EQ(w.log, (std::vector<std::string>{
                         "cart_rom_init", "pi_handle_init", "set_frequency", "sample_caches", "notes_init", "note_pool",
                         // the two command lists are written back from the data cache
                         "interrupt_mask", "interrupt_mask", "interrupt_mask", "interrupt_mask", "decay_table",
                         "players_init", "player_channels", "player_reset", "player_channels", "player_reset",
                         "player_channels", "player_reset", "dma_slots", "slow_loads_idle", "preload_fonts",
                         "interrupt_mask", "write_back_all", "interrupt_mask", "send"}));
    EXPECT_EQ(w.channel_allocations(), (std::vector<s32>{0, 1, 2}));
}

TEST_F(StartupTest, APermanentPoolTooLargeForTheStartupPoolIsEmpty) {
    g.set(var::permanent_pool_size, game::audio::testing::kTestStartupSize);
    w.start();
    EXPECT_EQ(g.get(var::permanent_pool_size), 0u);
    EXPECT_EQ(g.get(var::permanent_pool).start(), 0u);
    EXPECT_EQ(g.get(var::permanent_pool).size(), 0u);
    EXPECT_EQ(g.get(var::permanent_pool).count(), 0);
}

// The heap clear alone: the pools and the reset step are stood in for, so
// that any heap size can be tried.
TEST(StartupHeapClear, ClearsWholeEightByteStepsOnly) {
    const struct { u32 heap_size, cleared; } cases[] = {{0, 0}, {7, 0}, {8, 8}, {28, 24}, {0x80000004u, 0}};
    for (const auto& c : cases) {
        AudioWorld w;
        w.plant_startup_data();
        Guest& g = w.g;
        g.set(kAudioHeapSize, c.heap_size);
        w.fx.fake(fn::audio_main_pools_init).will([](Guest& gg, u32) {
            gg.call(fn::audio_pool_init, var::startup_pool.addr, 0x80400000u, 0x10000u);
        });
        w.fx.fake(fn::audio_reset_step).returns(0);
        std::vector<u8> filled(64, 0xA5);
        w.fx.plant_bytes(kAudioHeapStart, filled);
        w.start();
        const std::vector<u8> bytes = w.fx.bytes(kAudioHeapStart, 64);
        for (u32 i = 0; i < 64; ++i) EXPECT_EQ(bytes[i], i < c.cleared ? 0 : 0xA5) << c.heap_size << " byte " << i;
    }
}

TEST(StartupDmaRoutine, TheTwoRoutineWordsAreStored) {
    AudioWorld w;
    w.fx.call(fn::audio_set_dma_routine, 0x80081234u);
    w.fx.call(fn::audio_set_dma_routine_word2, 0xCAFEu);
    EXPECT_EQ(w.g.get(var::dma_start_routine), 0x80081234u);
    EXPECT_EQ(w.g.get(var::dma_routine_word_2), 0xCAFEu);
}

using StartupDeathTest = StartupTest;

TEST_F(StartupDeathTest, StartupSizesThatDoNotFitEndWithAReport) {
    g.set(kStartupPoolSize, 2 * 2816);  // no room for the third output buffer
    EXPECT_EXIT(w.start(), ::testing::ExitedWithCode(1), "start-up sizes do not fit the audio heap: 2816 bytes short");
}

TEST_F(StartupDeathTest, AStartupPoolLargerThanTheHeapEndsWithAReport) {
    g.set(kStartupPoolSize, game::audio::testing::kTestHeapSize + 16);
    EXPECT_EXIT(w.start(), ::testing::ExitedWithCode(1), "start-up sizes do not fit the audio heap: 16 bytes short");
}

TEST_F(StartupDeathTest, APresetTooLargeForTheHeapEndsWithAReport) {
    Preset huge;
    huge.two_sided[2] = game::audio::testing::kTestHeapSize;
    w.plant_preset(0, huge);
    EXPECT_EXIT(w.start(), ::testing::ExitedWithCode(1), "preset 0 does not fit the audio heap: [0-9]+ bytes short");
}

}  // namespace
