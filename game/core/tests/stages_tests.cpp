// Stage records: loading with the real loader and heap on a synthetic ROM (a
// console thread, the runtime's PI DMA), the pool's residency and release,
// and the entry lookup and type resolution on a plain fixture.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "game/core/fault.h"
#include "game/core/functions.h"
#include "game/core/heap.h"
#include "game/core/loader.h"
#include "game/core/main_loop.h"
#include "game/core/play_modes.h"
#include "game/core/stages.h"
#include "game/engine/object_types.h"
#include "game/engine/view.h"
#include "game/gfx/debug.h"
#include "game/objects/functions.h"
#include "game/testing/fixture.h"
#include "game/testing/threaded_fixture.h"
#include "kestro/rom.h"
#include "stage_rom.h"

namespace game::core {
namespace {

using stagetest::Entry;
using stagetest::Stage;
using testing::AssertCall;
using testing::Fake;
using testing::GuestFixture;
using testing::ThreadedFixture;

constexpr GuestAddr kMain = 0x80300000u, kMainEntry = 0x80380000u, kMainStack = 0x80320000u;
constexpr GuestAddr kBlock = var::stage_block.addr;
constexpr GuestAddr kHolding = 0x80340000u;

GuestAddr pool_record(u32 k) { return kStagePoolRecords + StageRecord::kSize * k; }

// The stage table (ROM data in the main segment) names a header per area.
void put_table_entry(Guest& g, u8 area, u8 resident, u32 header) {
    const auto entry = g.view<StageTableEntry>(kStageTable, area);
    entry.set_resident(resident);
    entry.set_header(header);
}

struct StageLoadTest : ::testing::Test {
    ThreadedFixture fx;
    Guest& g = fx.guest();
    stagetest::StageRom rom;
    std::vector<u32> read_sizes;  // every segmented ROM read

    StageLoadTest() {
        fx.enter(section0_functions());
        fx.enter(objects::section0_functions());
        fx.fake(gfx::fn::debug_register_queue);
        fx.fake_raw(fn::rom_read_segmented.vram, [this](Guest& c) {
            read_sizes.push_back(static_cast<u32>(c.ctx->r[kestro::kA2]));
            func_8006758C(c.rdram, c.ctx);
        });
        fx.call(fn::heap_init);
        g.write_u32(kSegmentBases + 4 * stagetest::StageRom::kSegment, 0);
        g.get(var::game_state).set_holding_queue(kHolding);
    }
    ~StageLoadTest() override { kestro::set_rom_image({}); }

    // Starts the loader, then runs the body on a main thread with the stage
    // block set up, as the game's start-up leaves it.
    void run(std::function<void(Guest&)> body) {
        kestro::set_rom_image(std::vector<u8>(rom.bytes));
        fx.fake_raw(kMainEntry, [this, body](Guest& c) {
            c.call(fn::start_loader_thread);
            c.call(fn::stage_block_init, kBlock);
            body(c);
            fx.park();
        });
        fx.start_thread(kMain, 3, kMainEntry, 0, kMainStack, 10);
        ASSERT_TRUE(fx.wait_parked());
        EXPECT_TRUE(fx.end());
    }
    StageRecord record(GuestAddr addr) { return g.view<StageRecord>(addr); }
};

TEST_F(StageLoadTest, AResidentStageIsReadOnceAndKeptUntilItIsMadeNonResident) {
    put_table_entry(g, 3, 1,
                    rom.add({.number = 12,
                             .view_update = 0x80012340u,
                             .entries = {{0x40700001u, 100.0f, 200.0f}, {0xFFFF0002u, -4.5f, 8.0f}}}));
    put_table_entry(g, 4, 0, rom.add({.number = 13, .entries = {{0x40010000u, 1.0f, 2.0f}}, .compressed = true}));
    GuestAddr first = 0, scratch = 0, again = 0;
    u32 free_before = 0, free_after = 0;
    std::size_t reads_before_again = 0, reads_after_again = 0;
    bool kept_after_release = false;
    run([&](Guest& c) {
        free_before = c.call(fn::heap_free_bytes);
        c.call(fn::stage_load, kBlock, u8{3});
        first = c.get(var::stage_block).current_record();
        c.call(fn::stage_load, kBlock, u8{4});
        scratch = c.get(var::stage_block).current_record();
        free_after = c.call(fn::heap_free_bytes);
        c.call(fn::stage_records_release, kBlock);
        kept_after_release = record(first).area() == 3;
        reads_before_again = read_sizes.size();
        c.call(fn::stage_load, kBlock, u8{3});
        again = c.get(var::stage_block).current_record();
        reads_after_again = read_sizes.size();
        c.call(fn::stage_pool_set_resident_all, 0u);
        c.call(fn::stage_records_release, kBlock);
    });
    EXPECT_EQ(free_after, free_before) << "the entry buffer goes back to the heap";

    ASSERT_EQ(first, pool_record(0));
    const StageRecord kept = record(first);
    EXPECT_EQ(kept.stage_number(), 12);
    EXPECT_EQ(kept.camera_eye(2), 900.0f);
    EXPECT_EQ(kept.default_start(1), 48.0f);
    EXPECT_EQ(kept.view_update(), 0x80012340u);
    EXPECT_EQ(kept.cells(), kept.cell_table_addr()) << "the link to the cell survives the header copy";
    EXPECT_EQ(kept.cell_table(), kept.cell_addr());
    EXPECT_EQ(kept.cell().entries(), kept.entries_addr(0));
    EXPECT_EQ(kept.cell().count(), 2);
    EXPECT_EQ(kept.entries(0).id(), 0x40700001u);
    EXPECT_EQ(kept.entries(1).x(), -4.5f);
    EXPECT_EQ(kept.entries(1).y(), 8.0f);
    EXPECT_EQ(kept.entries(1).descriptor(), 0u);

    ASSERT_EQ(scratch, kScratchStageRecord) << "a stage that is not kept";
    EXPECT_EQ(record(scratch).stage_number(), 13) << "its header was stored compressed";
    EXPECT_EQ(record(scratch).entries(0).id(), 0x40010000u);
    EXPECT_EQ(record(scratch).resident(), 0u);
    EXPECT_EQ(record(scratch).area(), kFreeArea) << "released with the scene";

    EXPECT_TRUE(kept_after_release);
    EXPECT_EQ(again, first);
    EXPECT_EQ(reads_after_again, reads_before_again) << "found in the pool without a ROM read";
    EXPECT_EQ(kept.area(), kFreeArea) << "released once no longer resident";
}

TEST_F(StageLoadTest, AResidentStageMeetingAFullPoolGetsTheScratchRecordCleared) {
    put_table_entry(g, 7, 1, rom.add({.number = 2, .entries = {{0x40700003u, 5.0f, 6.0f}}}));
    GuestAddr taken = 0;
    run([&](Guest& c) {
        for (u32 k = 0; k < kStagePoolSize; ++k) record(pool_record(k)).set_area(static_cast<u8>(20 + k));
        for (u32 i = 0; i < StageRecord::kSize; i += 4) c.write_u32(kScratchStageRecord + i, 0x5A5A5A5A);
        c.call(fn::stage_load, kBlock, u8{7});
        taken = c.get(var::stage_block).current_record();
    });
    ASSERT_EQ(taken, kScratchStageRecord);
    const StageRecord r = record(taken);
    EXPECT_EQ(r.resident(), 0u);
    EXPECT_EQ(r.area(), 7u);
    EXPECT_EQ(r.entries(0).id(), 0x40700003u);
    EXPECT_EQ(r.entries(1).id(), 0u) << "the record was cleared first";
    EXPECT_EQ(r.start(0), 0.0f);
}

TEST_F(StageLoadTest, AHoleBelowTheHighestUsedRecordIsNotReused) {
    put_table_entry(g, 9, 1, rom.add({.number = 5}));
    GuestAddr taken = 0;
    run([&](Guest& c) {
        for (u32 k = 0; k <= 7; ++k) record(pool_record(k)).set_area(static_cast<u8>(30 + k));
        EXPECT_EQ(c.call(fn::stage_record_release, pool_record(3)), 1u);
        c.call(fn::stage_load, kBlock, u8{9});
        taken = c.get(var::stage_block).current_record();
    });
    EXPECT_EQ(taken, pool_record(8));
    EXPECT_EQ(record(taken).resident(), 1u);
    EXPECT_EQ(record(pool_record(3)).area(), kFreeArea);
}

TEST_F(StageLoadTest, ACellHoldsAtMost149EntriesAndANegativeCountReadsNone) {
    std::vector<Entry> many;
    for (u32 i = 0; i < 149; ++i) many.push_back({0x40700000u | i, static_cast<float>(i), 0.0f});
    put_table_entry(g, 1, 0, rom.add({.entries = many}));
    put_table_entry(g, 2, 0, rom.add({.count = 150}));
    put_table_entry(g, 3, 0, rom.add({.count = -1}));
    s16 loaded = 0, negative = 0;
    u32 last_id = 0;
    std::vector<AssertCall> at_limit;
    std::vector<u32> negative_reads;
    run([&](Guest& c) {
        c.call(fn::stage_load, kBlock, u8{1});
        loaded = record(kScratchStageRecord).cell().count();
        last_id = record(kScratchStageRecord).entries(148).id();
        c.call(fn::stage_load, kBlock, u8{2});
        at_limit = fx.take_asserts();
        read_sizes.clear();
        c.call(fn::stage_load, kBlock, u8{3});
        negative = record(kScratchStageRecord).cell().count();
        negative_reads = read_sizes;
    });
    EXPECT_EQ(loaded, 149);
    EXPECT_EQ(last_id, 0x40700000u | 148);
    EXPECT_EQ(at_limit, (std::vector<AssertCall>{{kStageEntryCountFile, kStageEntryCountLine}}));
    EXPECT_EQ(negative, -1) << "stored as the descriptor gives it";
    EXPECT_EQ(negative_reads, (std::vector<u32>{kStageHeaderSize, 4, 8})) << "no entries read";
}

TEST_F(StageLoadTest, NoHeapForTheEntriesAndAnUnloadedDestinationStageStopTheGame) {
    put_table_entry(g, 1, 0, rom.add({.number = 3}));
    std::vector<AssertCall> no_heap, not_loaded;
    auto& alloc = fx.fake(fn::heap_alloc_low).returns(0u);
    run([&](Guest& c) {
        c.call(fn::stage_load, kBlock, u8{1});
        no_heap = fx.take_asserts();
        alloc.will([](Guest& c2, u32 size) { return c2.call(fn::heap_alloc_high, size); });
        // Play mode 5 with a selected destination but none handed over.
        const GameState state = c.get(var::game_state);
        state.set_play_mode(5);
        state.set_selected_destination(state.addr() + game_state_block::kDestinations);
        c.call(fn::stage_load, kBlock, u8{1});
        not_loaded = fx.take_asserts();
    });
    EXPECT_EQ(no_heap, (std::vector<AssertCall>{{kStageBufferFile, kStageBufferLine}}));
    EXPECT_EQ(not_loaded, (std::vector<AssertCall>{{kStageNotLoadedFile, kStageNotLoadedLine}}));
}

// --- entries, types and residency on a plain fixture ----------------------------------------

struct StageEntriesTest : ::testing::Test {
    GuestFixture fx;
    Guest& g = fx.guest();
    std::map<u16, GuestAddr> descriptors{{0x4070, 0x80350000u}, {0x4001, 0x80350100u}};
    Fake<GuestAddr(u16)>& get_descriptor = fx.fake(engine::fn::object_type_get_descriptor);
    StageRecord stage = g.view<StageRecord>(kScratchStageRecord);

    StageEntriesTest() {
        fx.enter(section0_functions());
        fx.enter(objects::section0_functions());
        get_descriptor.will([this](Guest&, u16 type) {
            const auto it = descriptors.find(type);
            return it == descriptors.end() ? GuestAddr{0} : it->second;
        });
        fx.call(fn::stage_block_init, kBlock);
        fx.call(fn::stage_record_clear, stage.addr());
        g.set(engine::var::stage_record, stage.addr());
        stage.set_cell_rows(1);
        stage.set_cell_columns(1);
    }
    void put_entries(std::initializer_list<u32> ids) {
        u32 i = 0;
        for (const u32 id : ids) stage.entries(i++).set_id(id);
        stage.cell().set_count(static_cast<s16>(ids.size()));
    }
};

TEST_F(StageEntriesTest, AnEntryIsFoundOnlyAmongTheCellsCount) {
    put_entries({0x40700001u, 0x40700002u, 0x40700003u});
    stage.cell().set_count(2);
    EXPECT_EQ(fx.call(fn::stage_find_entry, stage.cell_addr(), 0x40700002u), stage.entries_addr(1));
    EXPECT_EQ(fx.call(fn::stage_find_entry, stage.cell_addr(), 0x40700003u), 0u) << "beyond the count";
    EXPECT_EQ(fx.call(fn::stage_find_entry, stage.cell_addr(), 0u), 0u) << "the zero entries after it";
    stage.cell().set_count(-3);
    EXPECT_EQ(fx.call(fn::stage_find_entry, stage.cell_addr(), 0x40700001u), 0u);
}

TEST_F(StageEntriesTest, EntryTypesGetTheirDescriptorsAndEntriesWithoutATypeAreLeftAlone) {
    put_entries({0x40700001u, 0xFFFF0002u, 0x40010003u});
    // Counts of a header made for more cells: only the record's one cell is walked.
    stage.set_cell_rows(2);
    stage.set_cell_columns(3);
    fx.call(fn::stage_resolve_entry_types, kBlock);
    EXPECT_EQ(stage.entries(0).descriptor(), 0x80350000u);
    EXPECT_EQ(stage.entries(1).descriptor(), 0u);
    EXPECT_EQ(stage.entries(2).descriptor(), 0x80350100u);
    EXPECT_EQ(get_descriptor.calls(), (std::vector<std::tuple<u16>>{{0x4070}, {0x4001}}));
}

TEST_F(StageEntriesTest, AnEntryTypeWithoutDescriptorStopsTheGame) {
    put_entries({0x40700001u, 0x49990002u, 0x40010003u});
    fx.call(fn::stage_resolve_entry_types, kBlock);
    EXPECT_EQ(fx.take_asserts(), (std::vector<AssertCall>{{kStageEntryTypeFile, kStageEntryTypeLine}}));
    EXPECT_EQ(stage.entries(2).descriptor(), 0u);
}

TEST_F(StageEntriesTest, ResidencyIsSetByAreaAndReleaseSparesResidentAndFreeRecords) {
    const StageRecord a = g.view<StageRecord>(pool_record(0)), b = g.view<StageRecord>(pool_record(1));
    a.set_area(40);
    b.set_area(41);
    fx.call(fn::stage_pool_set_resident_all, 1u);
    EXPECT_EQ(a.resident(), 1u);
    EXPECT_EQ(b.resident(), 1u);
    fx.call(fn::stage_record_set_resident, u8{41}, 7u);
    EXPECT_EQ(b.resident(), 0u) << "any value but 1 clears it";
    fx.call(fn::stage_record_set_resident, u8{99}, 1u);  // no such record
    EXPECT_EQ(fx.call(fn::stage_pool_used_count), 2);
    EXPECT_EQ(fx.call(fn::stage_pool_next_free), pool_record(2));
    fx.call(fn::stage_records_release, kBlock);  // no stage entered yet: only the pool
    EXPECT_EQ(a.area(), 40u) << "resident";
    EXPECT_EQ(b.area(), kFreeArea);
    EXPECT_EQ(g.get(var::stage_block).pool().count(), 10) << "one record released";
    EXPECT_EQ(fx.call(fn::stage_record_release, a.addr()), 0u) << "resident";
    EXPECT_EQ(fx.call(fn::stage_record_release, b.addr()), 0u) << "already free";
    EXPECT_EQ(fx.call(fn::stage_record_release, GuestAddr{0}), 0u) << "no stage entered yet";
    EXPECT_EQ(fx.call(fn::stage_pool_highest_used), 0);
}

}  // namespace
}  // namespace game::core
