// The asset tables: alias resolution, the table of a type, the fonts of a
// sequence, and the load status of every id, including ids that name nothing.
#include <gtest/gtest.h>

#include "audio_world.h"
#include "game/audio/caches.h"
#include "game/audio/driver.h"

namespace {

using namespace game;
using namespace game::audio;
namespace fn = game::audio::fn;  // the engine's callees, not the OS routines of game::fn
using game::audio::testing::AudioWorld;

struct TableTest : ::testing::Test {
    AudioWorld w;
    Guest& g = w.g;
    TableTest() {
        w.plant_startup_data();
        w.start();
    }
    // Sequence entries 0..count-1; alias entries hold the id they stand for.
    void plant_sequences(u32 count, std::initializer_list<std::pair<u32, u32>> aliases) {
        g.view<AudioTableHeader>(kSequenceTable).set_count(static_cast<u16>(count));
        for (u32 id = 0; id < count; ++id) table_entry(g, kSequenceTable, id).set_size(0x10);
        for (const auto& [id, target] : aliases) {
            table_entry(g, kSequenceTable, id).set_size(0);
            table_entry(g, kSequenceTable, id).set_address(target);
        }
    }
};

TEST_F(TableTest, AnAliasStandsForTheIdItHoldsOneLevelDeep) {
    plant_sequences(8, {{5, 3}, {6, 5}});
    const struct { u32 id, real; } cases[] = {{3, 3}, {5, 3}, {6, 5}, {8, 8}, {200, 200}};
    for (const auto& c : cases) EXPECT_EQ(w.fx.call(fn::audio_real_id, kKindSequences, c.id), c.real) << c.id;
}

TEST_F(TableTest, EachTypeHasItsTable) {
    const struct {
        u32 type;
        GuestAddr table;
    } cases[] = {{0, kSequenceTable}, {1, kFontTable}, {2, kSampleBankTable}, {3, 0}};
    for (const auto& c : cases) EXPECT_EQ(w.fx.call(fn::audio_table_by_type, c.type), c.table) << c.type;
}

TEST_F(TableTest, TheFontsOfASequenceComeFromTheMapThroughItsAlias) {
    plant_sequences(4, {{3, 1}});
    // Sequence 0 lists no font, sequence 1 lists fonts 3 and 7.
    g.write_u16(kSequenceFontMap + 0, 8);
    g.write_u16(kSequenceFontMap + 2, 9);
    g.write_u8(kSequenceFontMap + 8, 0);
    g.write_u8(kSequenceFontMap + 9, 2);
    g.write_u8(kSequenceFontMap + 10, 3);
    g.write_u8(kSequenceFontMap + 11, 7);
    constexpr GuestAddr kCount = 0x80300000u;
    const struct {
        u32 sequence;
        GuestAddr list;
        u32 count;
    } cases[] = {{1, kSequenceFontMap + 10, 2}, {3, kSequenceFontMap + 10, 2}, {0, 0, 0}, {9, 0, 0}, {70, 0, 0}};
    for (const auto& c : cases) {
        g.write_u32(kCount, 0xEEEEEEEEu);
        EXPECT_EQ(w.fx.call(fn::audio_sequence_fonts, c.sequence, kCount), c.list) << c.sequence;
        EXPECT_EQ(g.read_u32(kCount), c.count) << c.sequence;
    }
}

TEST_F(TableTest, StatusesAreSetUnlessPermanentAndReadAsLoadedFromTwo) {
    g.view<AudioTableHeader>(kFontTable).set_count(80);
    const struct {
        u32 id;
        u8 before, set, after, loaded;
    } cases[] = {
        {4, 0, 2, 2, 1}, {4, 3, 1, 1, 0},   {4, 5, 0, 5, 1},
        {4, 2, 4, 4, 1}, {255, 0, 2, 0, 1},  // 255 is no font: always loaded, never written
    };
    for (const auto& c : cases) {
        if (c.id < kLoadStatusCount) g.write_u8(kFontLoadStatus + c.id, c.before);
        w.fx.call(fn::audio_font_status_set, c.id, u32{c.set});
        if (c.id < kLoadStatusCount) {
            EXPECT_EQ(g.read_u8(kFontLoadStatus + c.id), c.after) << c.id;
        }
        EXPECT_EQ(w.fx.call(fn::audio_font_loaded, c.id), u32{c.loaded}) << c.id;
    }
}

TEST_F(TableTest, EachTypeHasItsOwnStatusBytes) {
    w.fx.call(fn::audio_sequence_status_set, 1u, 2u);
    w.fx.call(fn::audio_bank_status_set, 0u, 3u);
    EXPECT_EQ(g.read_u8(kSequenceLoadStatus + 1), 2);
    EXPECT_EQ(g.read_u8(kBankLoadStatus + 0), 3);
    EXPECT_EQ(g.read_u8(kFontLoadStatus + 0), 0);
    EXPECT_EQ(w.fx.call(fn::audio_sequence_loaded, 1u), 1u);
    EXPECT_EQ(w.fx.call(fn::audio_bank_loaded, 0u), 1u);
    EXPECT_EQ(w.fx.call(fn::audio_sequence_loaded, 0u), 0u);
}

TEST_F(TableTest, IdsThatNameNothingReadAsNotLoadedAndAreNeverWritten) {
    // Three fonts in the table: ids 3 and 70 lie beyond it, 70 beyond the status bytes too.
    const std::vector<u8> around = w.fx.bytes(kFontLoadStatus, 2 * kLoadStatusCount);
    g.write_u8(kFontLoadStatus + 3, 2);
    for (const u32 id : {3u, 69u, 70u, 254u}) {
        w.fx.call(fn::audio_font_status_set, id, 2u);
        EXPECT_EQ(w.fx.call(fn::audio_font_loaded, id), 0u) << id;
    }
    g.write_u8(kFontLoadStatus + 3, 0);
    EXPECT_EQ(w.fx.bytes(kFontLoadStatus, 2 * kLoadStatusCount), around);
}

}  // namespace
