// Per-type data with the real heap and a test ROM: the three loaders, the
// getters, the releases, type 0x4000 without a record and an exhausted heap.
#include <gtest/gtest.h>

#include "game/core/functions.h"
#include "game/objects/functions.h"
#include "game/testing/fixture.h"
#include "game/testing/test_rom.h"

namespace {

using namespace game;
using namespace game::objects;

constexpr u32 kType = 0x4123;
constexpr GuestAddr kRecord = kTypeDataTable + 24 * (kType - 0x4001);
constexpr u32 kElements = game::testing::TestRom::base + 0x400;

struct TypeDataTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    bool entered = [this] {
        fx.enter(core::section0_functions());
        fx.enter(objects::section0_functions());
        fx.call(core::fn::heap_init);
        return true;
    }();
    game::testing::TestRom rom{fx};

    TypeDataTest() {
        for (u32 i = 0; i < 0x200; ++i) rom.put_u8(kElements + i, static_cast<u8>(i * 7 + 1));
    }
    TypeDataRecord record() { return g.view<TypeDataRecord>(kRecord); }
    u32 heap_used() { return fx.call(core::fn::heap_used_bytes); }
    void exhaust_heap() {
        fx.call(core::fn::heap_alloc_low, fx.call(core::fn::heap_free_bytes) - 16);
        ASSERT_EQ(fx.call(core::fn::heap_alloc_low, 16u), 0u);
    }
};

TEST_F(TypeDataTest, EachLoaderReadsItsElementsIntoItsPair) {
    fx.call(fn::type_data_load_first, kType, 2u, kElements);
    fx.call(fn::type_data_load_second, kType, 0x10003u, kElements + 0x40);  // only the low 16 bits count
    fx.call(fn::type_data_load_third, kType, 5u, kElements + 0x80);
    const TypeDataRecord r = record();
    const struct {
        s32 count;
        GuestAddr block;
        u32 bytes;
        u32 rom_addr;
    } pairs[] = {{r.first_count(), r.first(), 52, kElements},
                 {r.second_count(), r.second(), 42, kElements + 0x40},
                 {r.third_count(), r.third(), 30, kElements + 0x80}};
    const s32 counts[] = {2, 3, 5};
    for (u32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pairs[i].count, counts[i]);
        ASSERT_EQ(fx.call(core::fn::heap_is_block, pairs[i].block), 1u);
        EXPECT_EQ(fx.bytes(pairs[i].block, pairs[i].bytes), rom.bytes(pairs[i].rom_addr, pairs[i].bytes));
        EXPECT_EQ(std::get<2>(rom.reads.at(i)), pairs[i].bytes);
    }
    EXPECT_EQ(fx.call(fn::type_data_get_first_count, kType), 2);
    EXPECT_EQ(fx.call(fn::type_data_get_first, kType), r.first());
    EXPECT_EQ(fx.call(fn::type_data_get_second_count, kType), 3);
    EXPECT_EQ(fx.call(fn::type_data_get_second, kType), r.second());
    EXPECT_EQ(fx.call(fn::type_data_get_third_count, kType), 5);
    EXPECT_EQ(fx.call(fn::type_data_get_third, kType | 0x30000u), r.third());
}

TEST_F(TypeDataTest, FreeingATypeEmptiesItsRecordAndGivesTheBlocksBack) {
    const u32 used = heap_used();
    fx.call(fn::type_data_load_first, kType, 2u, kElements);
    fx.call(fn::type_data_load_third, kType, 1u, kElements);
    fx.call(fn::type_data_free, kType);
    EXPECT_EQ(fx.bytes(kRecord, 24), std::vector<u8>(24, 0));
    EXPECT_EQ(fx.call(fn::type_data_get_third_count, kType), 0);
    EXPECT_EQ(heap_used(), used);

    fx.call(fn::type_data_load_second, kType + 1, 4u, kElements);
    fx.call(fn::type_data_release_all);
    EXPECT_EQ(heap_used(), used);
    EXPECT_EQ(fx.bytes(kRecord + 24, 24), std::vector<u8>(24, 0));
}

TEST_F(TypeDataTest, TypeFourThousandHasNoRecord) {
    EXPECT_EQ(fx.call(fn::type_data_index, 0x4000u), -1);
    EXPECT_EQ(fx.call(fn::type_data_index, 0x14001u), 0);
    EXPECT_EQ(fx.call(fn::type_data_index, 0x4882u), 2177);
    // A record at index -1 would lie in front of the table: nothing there is touched.
    g.write_u32(kTypeDataTable - 24 + 4, 0x80300000u);
    fx.call(fn::type_data_load_first, 0x4000u, 2u, kElements);
    fx.call(fn::type_data_free, 0x4000u);
    EXPECT_EQ(fx.call(fn::type_data_get_first, 0x4000u), 0u);
    EXPECT_EQ(fx.call(fn::type_data_get_third_count, 0x4000u), 0);
    EXPECT_EQ(g.read_u32(kTypeDataTable - 24 + 4), 0x80300000u);
    EXPECT_TRUE(rom.reads.empty());
}

TEST_F(TypeDataTest, ReleasingAClearedTableFreesNothing) {
    g.write_u32(kRecord, 9);  // a stale count alone
    fx.call(fn::type_data_table_clear);
    EXPECT_EQ(g.read_u32(kRecord), 0u);
    const u32 used = heap_used();
    fx.call(fn::type_data_release_all);
    EXPECT_EQ(heap_used(), used);
    EXPECT_EQ(fx.bytes(kTypeDataTable, 48), std::vector<u8>(48, 0));
}

TEST_F(TypeDataTest, WithTheHeapExhaustedALoaderLeavesItsPairEmpty) {
    exhaust_heap();
    fx.call(fn::type_data_load_first, kType, 2u, kElements);
    fx.call(fn::type_data_load_second, kType, 2u, kElements);
    fx.call(fn::type_data_load_third, kType, 2u, kElements);
    EXPECT_EQ(fx.bytes(kRecord, 24), std::vector<u8>(24, 0));
    EXPECT_TRUE(rom.reads.empty());
}

}  // namespace
