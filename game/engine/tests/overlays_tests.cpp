// The overlay manager with the real heap: shared loads counted per holder,
// blocks freed by the last holder, the type overlay list, and its assertions.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "game/core/heap.h"
#include "game/engine/overlays.h"
#include "game/objects/slot_list.h"

namespace {

using namespace game;
using namespace game::engine;
using engine_test::kRomBase;

constexpr GuestAddr kScratch = 0x80180000u;  // descriptors and words the tests hand over

struct OverlaysTest : ::testing::Test, engine_test::EngineFixture {
    u32 descriptors = 0;
    GuestAddr descriptor(u32 rom_start, u32 size, u32 vram = 0x80200000u) {
        const GuestAddr at = kScratch + 16 * descriptors++;
        const OverlayDescriptor d = g.view<OverlayDescriptor>(at);
        d.set_rom_start(rom_start);
        d.set_rom_end(rom_start + size);
        d.set_vram_start(vram);
        d.set_vram_end(vram + size);
        return at;
    }
    LoadedOverlay record(u32 n) { return g.view<LoadedOverlay>(kOverlayRecords, n); }
    objects::SlotList list() { return g.get(var::overlay_list); }
};

TEST_F(OverlaysTest, TwoRequestsLoadOnceAndTheLastReleaseFreesTheBlock) {
    const u32 used_before = heap_used();
    const GuestAddr a = fx.call(fn::get_overlay, descriptor(kRomBase + 0x1000, 0x800));
    const GuestAddr b = fx.call(fn::get_overlay, descriptor(kRomBase + 0x1000, 0x800, 0x80210000u));
    ASSERT_NE(a, 0u);
    EXPECT_EQ(b, a);
    EXPECT_EQ(load_overlay.call_count(), 1u);
    EXPECT_EQ(record(0).key(), kRomBase + 0x1000);
    EXPECT_EQ(record(0).address(), a);
    EXPECT_EQ(record(0).ref_count(), 2);
    EXPECT_EQ(list().count(), 1);
    const u32 used_loaded = heap_used();
    EXPECT_GT(used_loaded, used_before);

    fx.call(fn::overlay_release_by_address, a);
    EXPECT_EQ(heap_used(), used_loaded);
    EXPECT_EQ(record(0).ref_count(), 1);

    fx.call(fn::overlay_release_by_address, a);
    EXPECT_EQ(heap_used(), used_before);
    EXPECT_EQ(fx.bytes(kOverlayRecords, 12), std::vector<u8>(12, 0));
    EXPECT_EQ(list().count(), 0);
    EXPECT_EQ(g.read_u32(kOverlayListEntries), 0u);

    // The next request loads it anew.
    EXPECT_NE(fx.call(fn::get_overlay, descriptor(kRomBase + 0x1000, 0x800)), 0u);
    EXPECT_EQ(load_overlay.call_count(), 2u);
}

TEST_F(OverlaysTest, ReleaseThroughAWordClearsItAndFreesAtTheLastHolder) {
    const GuestAddr word = kScratch + 0x800;
    const GuestAddr a = fx.call(fn::get_overlay, descriptor(kRomBase + 0x2000, 0x100));
    fx.call(fn::get_overlay, descriptor(kRomBase + 0x2000, 0x100));
    g.write_u32(word, a);
    fx.call(fn::overlay_release, word);
    EXPECT_EQ(g.read_u32(word), 0u);
    EXPECT_TRUE(in_use(a));
    g.write_u32(word, a);
    fx.call(fn::overlay_release, word);
    EXPECT_EQ(g.read_u32(word), 0u);
    EXPECT_FALSE(in_use(a));

    // A word holding 0 changes nothing.
    const u32 used = heap_used();
    fx.call(fn::overlay_release, word);
    EXPECT_EQ(heap_used(), used);
}

TEST_F(OverlaysTest, LoadOnceCopiesTheFirstTimeAndOnlyCountsAHolderAfterwards) {
    for (u32 i = 0; i < 16; ++i) rom.put_u8(kRomBase + 0x3000 + i, static_cast<u8>(0xA0 + i));
    const GuestAddr first = fx.call(core::fn::heap_alloc_high, 16u);
    const GuestAddr second = fx.call(core::fn::heap_alloc_high, 16u);
    EXPECT_EQ(fx.call(fn::overlay_load_once, first, kRomBase + 0x3000, 16u), 1u);
    EXPECT_EQ(fx.bytes(first, 16), rom.bytes(kRomBase + 0x3000, 16));
    EXPECT_EQ(fx.call(fn::overlay_load_once, second, kRomBase + 0x3000, 16u), 0u);
    EXPECT_EQ(rom.reads.size(), 1u);
    EXPECT_EQ(fx.bytes(second, 16), std::vector<u8>(16, 0));
    EXPECT_EQ(record(0).address(), first);
    EXPECT_EQ(record(0).ref_count(), 2);
    EXPECT_EQ(fx.call(fn::overlay_address_of, kRomBase + 0x3000), first);
    EXPECT_EQ(record(0).ref_count(), 2);
}

TEST_F(OverlaysTest, RebindMovesTheSecondKeyOnly) {
    fx.call(fn::overlay_register, kRomBase + 0x10, 0x80250000u);
    EXPECT_EQ(fx.call(fn::overlay_rebind_address, 0x80250000u, 0x80260000u), 1u);
    EXPECT_EQ(fx.call(fn::overlay_address_of, kRomBase + 0x10), 0x80260000u);
    EXPECT_EQ(record(0).ref_count(), 1);
    EXPECT_EQ(fx.call(fn::overlay_rebind_address, 0x80250000u, 0x80270000u), 0u);
    EXPECT_EQ(fx.call(fn::overlay_table_find, 0x80260000u, 1u), kOverlayRecords);
    EXPECT_EQ(fx.call(fn::overlay_table_find, kRomBase + 0x10, 0u), kOverlayRecords);
}

TEST_F(OverlaysTest, UnknownAddressesAndKeysTouchNothing) {
    fx.call(fn::overlay_register, kRomBase + 0x10, 0x80250000u);
    const std::vector<u8> records = fx.bytes(kOverlayRecords, 24);
    EXPECT_EQ(fx.call(fn::overlay_unref_by_address, 0x80290000u), 0u);
    EXPECT_EQ(fx.call(fn::overlay_address_of, kRomBase + 0x20), 0u);
    const GuestAddr block = fx.call(core::fn::heap_alloc_low, 64u);
    const GuestAddr word = kScratch + 0x800;
    g.write_u32(word, block);
    fx.call(fn::overlay_release, word);
    EXPECT_EQ(g.read_u32(word), 0u);
    EXPECT_TRUE(in_use(block));
    EXPECT_EQ(fx.bytes(kOverlayRecords, 24), records);
    EXPECT_EQ(list().count(), 1);
}

TEST_F(OverlaysTest, TheHundredAndFiftyFirstRegistrationStops) {
    for (u32 i = 0; i < kOverlayRecordCount; ++i) fx.call(fn::overlay_register, kRomBase + 16 * i, 0x80250000u + 16 * i);
    EXPECT_EQ(list().count(), 150);
    EXPECT_EQ(record(149).key(), kRomBase + 16 * 149);
    EXPECT_EQ(fx.call(objects::fn::slot_list_first_empty_index, var::overlay_list.addr), 150);
    EXPECT_TRUE(fx.take_asserts().empty());
    fx.call(fn::overlay_register, kRomBase + 0x9000, 0x80290000u);
    EXPECT_EQ(fx.take_asserts(), (std::vector<game::testing::AssertCall>{{kEngineAssertFile, kOverlayRegisterLine}}));
}

TEST_F(OverlaysTest, AFailedLoadRecordsTheHeapStatisticsAndStops) {
    load_overlay.returns(0);
    EXPECT_EQ(fx.call(fn::get_overlay, descriptor(kRomBase + 0x4000, 0x1230)), 0u);
    const core::HeapStats stats = g.get(core::var::heap_stats);
    EXPECT_EQ(stats.pointer(), 0u);
    EXPECT_EQ(stats.requested(), 0x1230u);
    EXPECT_EQ(stats.free_bytes(), fx.call(core::fn::heap_free_bytes));
    EXPECT_EQ(fx.take_asserts(), (std::vector<game::testing::AssertCall>{{kEngineAssertFile, kOverlayLoadLine}}));
    EXPECT_EQ(list().count(), 0);
}

TEST_F(OverlaysTest, BrokenArgumentsAssertWithTheirLines) {
    fx.call(fn::overlay_match_rom_start, 0u, 5u);
    fx.call(fn::overlay_match_address, 0u, 5u);
    EXPECT_EQ(fx.call(fn::overlay_unref_by_address, 0x81000000u), 0u);
    EXPECT_EQ(fx.take_asserts(), (std::vector<game::testing::AssertCall>{{kEngineAssertFile, kMatchRomStartLine},
                                                                         {kEngineAssertFile, kMatchAddressLine},
                                                                         {kEngineAssertFile, kOverlayUnrefLine}}));
}

TEST_F(OverlaysTest, TypeOverlayLinesJoinTheLastRangeWithAddressAndId) {
    fx.call(fn::type_overlay_list_clear);
    EXPECT_EQ(fx.call(fn::type_overlay_list_walk), 1u);
    fx.call(fn::get_overlay, descriptor(kRomBase + 0x5000, 0x40, 0x80300000u));
    fx.call(fn::type_overlay_list_add, 0x80340000u, u16{0x4123});
    const TypeOverlayLine line = g.view<TypeOverlayLine>(kTypeOverlayLines, 0);
    EXPECT_EQ(line.address(), 0x80340000u);
    EXPECT_EQ(line.type_id(), 0x4123);
    EXPECT_EQ(line.vram_start(), 0x80300000u);
    EXPECT_EQ(line.vram_end(), 0x80300040u);
    EXPECT_EQ(g.get(var::type_overlay_count), 1u);
    fx.call(fn::type_overlay_list_add, 0x80350000u, u16{0x4124});
    EXPECT_EQ(fx.call(fn::type_overlay_list_walk), 2u);
    fx.call(fn::type_overlay_list_clear);
    EXPECT_EQ(g.get(var::type_overlay_count), 0u);
    EXPECT_EQ(fx.bytes(kTypeOverlayLines, 32), std::vector<u8>(32, 0));
}

TEST_F(OverlaysTest, AFullTypeOverlayListStaysAsItIs) {
    for (u32 i = 0; i < kTypeOverlayLineCount; ++i) fx.call(fn::type_overlay_list_add, 0x80300000u + i, u16{0x4001});
    const std::vector<u8> lines = fx.bytes(kTypeOverlayLines, kTypeOverlayLineCount * 16 + 16);
    fx.call(fn::type_overlay_list_note_range, 0x80400000u, 0x80400100u);
    fx.call(fn::type_overlay_list_add, 0x80500000u, u16{0x4002});
    EXPECT_EQ(g.get(var::type_overlay_count), kTypeOverlayLineCount);
    EXPECT_EQ(fx.bytes(kTypeOverlayLines, kTypeOverlayLineCount * 16 + 16), lines);
    EXPECT_EQ(fx.call(fn::type_overlay_list_walk), kTypeOverlayLineCount);
}

}  // namespace
