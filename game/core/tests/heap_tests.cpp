// The game heap: bounds, best fit from either end, splitting, coalescing,
// the ignored pointers, reallocation and the ROM-record loader.
#include <gtest/gtest.h>

#include <vector>

#include "game/core/functions.h"
#include "game/core/loader.h"
#include "game/engine/object_types.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::core;

constexpr u32 kRegion = kHeapRegionEnd - kHeapRegionStart;  // 2,066,256

struct Block {
    GuestAddr header;
    u16 in_use;
    u32 size;
    bool operator==(const Block&) const = default;
};

void PrintTo(const Block& b, std::ostream* os) {
    *os << std::hex << "{0x" << b.header << (b.in_use ? " used " : " free ") << std::dec << b.size << "}";
}

struct HeapTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();

    HeapTest() {
        fx.enter(section0_functions());
        fx.call(fn::heap_init);
    }

    // The list from the lowest block up, after checking that it is sound: links
    // agree both ways, the blocks tile the region and carry the magic.
    std::vector<Block> blocks() {
        std::vector<Block> out;
        const GuestAddr sentinel = var::heap_sentinel.addr;
        GuestAddr expected = kHeapRegionStart;
        GuestAddr prev = sentinel;
        for (GuestAddr at = g.view<HeapBlock>(sentinel).next(); at != sentinel;) {
            const HeapBlock b = g.view<HeapBlock>(at);
            EXPECT_EQ(at, expected) << "blocks do not tile the region";
            EXPECT_EQ(b.prev(), prev) << std::hex << "at 0x" << at;
            EXPECT_EQ(b.magic(), kHeapMagic) << std::hex << "at 0x" << at;
            if (out.size() > 10000 || b.size() == 0) {
                ADD_FAILURE() << "the list does not end";
                break;
            }
            out.push_back({at, b.in_use(), b.size()});
            expected = at + b.size();
            prev = at;
            at = b.next();
        }
        EXPECT_EQ(expected, kHeapRegionEnd);
        EXPECT_EQ(g.view<HeapBlock>(sentinel).prev(), prev);
        return out;
    }

    GuestAddr low(u32 n) { return fx.call(fn::heap_alloc_low, n); }
    GuestAddr high(u32 n) { return fx.call(fn::heap_alloc_high, n); }
    void free(GuestAddr p) { fx.call(fn::heap_free, p); }
};

TEST_F(HeapTest, InitCoversTheWholeRegionWithOneFreeBlock) {
    EXPECT_EQ(g.get(var::heap_start), 0x802078B0u);
    EXPECT_EQ(g.get(var::heap_end), 0x80400000u);
    const HeapBlock sentinel = g.get(var::heap_sentinel);
    EXPECT_EQ(sentinel.magic(), 2323);
    EXPECT_EQ(sentinel.in_use(), 1);
    EXPECT_EQ(sentinel.size(), 16u);
    EXPECT_EQ(blocks(), (std::vector<Block>{{kHeapRegionStart, 0, kRegion}}));
    EXPECT_EQ(fx.call(fn::heap_free_bytes), 2066256u);
    EXPECT_EQ(fx.call(fn::heap_used_bytes), 0u);
    EXPECT_EQ(fx.call(fn::heap_free_block_count), 1u);
}

TEST_F(HeapTest, LowAllocationsComeFromTheBottomAndHighOnesFromTheTop) {
    EXPECT_EQ(low(1), 0x802078C0u);
    EXPECT_EQ(high(1), 0x803FFFE0u);  // one 16-byte unit more: a 48-byte block
    EXPECT_EQ(blocks(), (std::vector<Block>{{0x802078B0, 1, 32}, {0x802078D0, 0, kRegion - 32 - 48}, {0x803FFFD0, 1, 48}}));
    EXPECT_EQ(fx.call(fn::heap_used_bytes), 80u);
    EXPECT_EQ(fx.call(fn::heap_free_bytes), kRegion - 80);
}

TEST_F(HeapTest, BlockSizesRoundRequestsUpWithTheHeader) {
    const struct {
        u32 request, low_size, high_size;
    } cases[] = {{1, 32, 48}, {16, 32, 48}, {17, 48, 64}, {24, 48, 64}, {100, 128, 144}};
    for (const auto& c : cases) {
        fx.call(fn::heap_init);
        const GuestAddr p = low(c.request);
        const GuestAddr q = high(c.request);
        EXPECT_EQ(g.view<HeapBlock>(p - 16).size(), c.low_size) << c.request;
        EXPECT_EQ(g.view<HeapBlock>(q - 16).size(), c.high_size) << c.request;
        EXPECT_EQ(q - 16 + c.high_size, kHeapRegionEnd);
    }
    // 0 bytes: 16 at the low end; at the high end the 32 bytes it needs are too
    // few to cut off, so the whole block goes.
    fx.call(fn::heap_init);
    EXPECT_EQ(g.view<HeapBlock>(low(0) - 16).size(), 16u);
    EXPECT_EQ(high(0), kHeapRegionStart + 32);
    EXPECT_EQ(fx.call(fn::heap_free_block_count), 0u);
}

TEST_F(HeapTest, ARemainderOf32BytesOrLessGoesWithTheBlock) {
    EXPECT_EQ(low(kRegion - 48), kHeapRegionStart + 16);  // leaves exactly 32
    EXPECT_EQ(blocks(), (std::vector<Block>{{kHeapRegionStart, 1, kRegion}}));
    EXPECT_EQ(fx.call(fn::heap_free_block_count), 0u);
    EXPECT_EQ(low(0), 0u);  // full: nothing changes
    EXPECT_EQ(high(0), 0u);

    fx.call(fn::heap_init);
    low(kRegion - 64);  // leaves 48: split
    EXPECT_EQ(blocks().back(), (Block{kHeapRegionEnd - 48, 0, 48}));
}

TEST_F(HeapTest, BestFitPrefersTheSmallestBlockThenTheLowestOrHighest) {
    const GuestAddr a = low(16);  // 32-byte blocks separated by blocks in use
    low(100);
    const GuestAddr b = low(48);  // 64 bytes
    low(100);
    const GuestAddr c = low(16);
    low(100);
    free(a);
    free(b);
    free(c);
    EXPECT_EQ(low(16), a);  // two 32-byte candidates: the lower one
    free(a);
    EXPECT_EQ(high(0), c);  // 0 bytes need 32 at the high end: the higher one, whole
    EXPECT_EQ(low(20), b);  // needs 48: the 64-byte block beats the big tail
    EXPECT_EQ(g.view<HeapBlock>(b - 16).size(), 64u);
}

TEST_F(HeapTest, FreeingMergesWithFreeNeighboursAtOnce) {
    const GuestAddr a = low(16);
    const GuestAddr b = low(16);
    const GuestAddr c = low(16);
    low(16);  // keeps c away from the free tail
    free(a);
    free(c);
    EXPECT_EQ(fx.call(fn::heap_free_block_count), 3u);
    free(b);
    const std::vector<Block> list = blocks();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], (Block{a - 16, 0, 96}));
    EXPECT_EQ(fx.call(fn::heap_free_block_count), 2u);

    // Everything freed: one block again, whatever the order.
    fx.call(fn::heap_init);
    std::vector<GuestAddr> all;
    for (u32 n : {5u, 300u, 17u, 0u, 64u}) all.push_back(low(n));
    for (u32 n : {9u, 40u}) all.push_back(high(n));
    for (std::size_t i : {3u, 0u, 6u, 1u, 5u, 2u, 4u}) free(all[i]);
    EXPECT_EQ(blocks(), (std::vector<Block>{{kHeapRegionStart, 0, kRegion}}));
}

TEST_F(HeapTest, ForeignPointersAndRepeatedFreesChangeNothing) {
    const GuestAddr a = low(40);
    const GuestAddr b = low(40);
    low(40);
    free(b);
    const std::vector<Block> before = blocks();
    // Checked mode would fail the test if any of these were looked behind.
    for (GuestAddr p : {0x00000000u, 0x00000010u, 0x81000010u}) free(p);
    free(b);                    // already free, still a block of its own
    g.write_u16(a - 16, 1234);  // a header without the magic
    free(a);
    g.write_u16(a - 16, kHeapMagic);
    EXPECT_EQ(blocks(), before);
}

TEST_F(HeapTest, AFreedBlockAbsorbedByItsPredecessorCannotBeFreedAgain) {
    const GuestAddr a = low(40);
    const GuestAddr b = low(40);
    low(40);
    free(a);
    free(b);  // b's block joins a's
    const std::vector<Block> before = blocks();
    EXPECT_EQ(fx.call(fn::heap_is_block, b), 0u);
    free(b);  // would splice the vanished block back into the list
    EXPECT_EQ(blocks(), before);
    EXPECT_EQ(low(80), a);  // the merged block is still whole
}

TEST_F(HeapTest, IsBlockChecksTheBoundsAndTheMagic) {
    const GuestAddr a = low(8);
    const GuestAddr b = low(8);
    low(8);
    free(b);
    const struct {
        GuestAddr p;
        u32 result;
    } cases[] = {{a, 1},     {b, 1},  // freed but separate
                 {0, 0},     {0x81000010, 0}, {kHeapRegionStart - 16, 0}, {kHeapRegionEnd - 1, 0}, {kHeapRegionEnd, 0},
                 {a + 16, 0}};
    for (const auto& c : cases) EXPECT_EQ(fx.call(fn::heap_is_block, c.p), c.result) << std::hex << c.p;
}

TEST_F(HeapTest, ReallocMovesTheContentsToANewLowBlock) {
    const GuestAddr old = low(8);  // a 32-byte block: 16 bytes of user area, then the next header
    for (u32 i = 0; i < 16; ++i) g.write_u8(old + i, static_cast<u8>(0xA0 + i));
    const GuestAddr moved = fx.call(fn::heap_realloc, old, 32u);
    EXPECT_EQ(moved, kHeapRegionStart + 48);
    EXPECT_EQ(fx.bytes(moved, 4), (std::vector<u8>{0xA0, 0xA1, 0xA2, 0xA3}));
    // The old size word counts the header, so the 16 bytes after the old user
    // area (the next block's header) came along too.
    EXPECT_EQ(g.read_u16(moved + 16), kHeapMagic);
    EXPECT_EQ(blocks(),
              (std::vector<Block>{
                  {kHeapRegionStart, 0, 32}, {kHeapRegionStart + 32, 1, 48}, {kHeapRegionStart + 80, 0, kRegion - 80}}));

    const GuestAddr shrunk = fx.call(fn::heap_realloc, moved, 2u);
    EXPECT_EQ(shrunk, kHeapRegionStart + 16);  // best fit: the first block again
    EXPECT_EQ(fx.bytes(shrunk, 2), (std::vector<u8>{0xA0, 0xA1}));
    EXPECT_EQ(blocks(), (std::vector<Block>{{kHeapRegionStart, 1, 32}, {kHeapRegionStart + 32, 0, kRegion - 32}}));
}

TEST_F(HeapTest, ReallocOfAnOddSizeOrWithoutMemoryStopsTheGameInCopyU16) {
    const GuestAddr a = low(8);
    EXPECT_EQ(fx.call(fn::heap_realloc, a, 3u), kHeapRegionStart + 48);
    EXPECT_EQ(fx.take_asserts(), (std::vector<game::testing::AssertCall>{{0x800B0DAC, 456}}));

    fx.call(fn::heap_init);
    const GuestAddr b = low(8);
    EXPECT_EQ(fx.call(fn::heap_realloc, b, kRegion), 0u);
    EXPECT_EQ(fx.take_asserts(), (std::vector<game::testing::AssertCall>{{0x800B0DAC, 456}}));
}

TEST_F(HeapTest, StatsDescribeTheHeapForAFailureReport) {
    fx.plant_bytes(var::heap_stats.addr, std::vector<u8>(20, 0xFF));  // stale contents
    fx.call(fn::heap_stats_clear);
    EXPECT_EQ(fx.bytes(var::heap_stats.addr, 20), std::vector<u8>(20, 0));
    low(100);
    high(100);
    fx.call(fn::heap_record_stats, 0u, 5000u);
    const HeapStats stats = g.get(var::heap_stats);
    EXPECT_EQ(stats.pointer(), 0u);
    EXPECT_EQ(stats.requested(), 5000u);
    EXPECT_EQ(stats.used_bytes(), 128u + 144u);
    EXPECT_EQ(stats.free_bytes(), kRegion - 128 - 144);
    EXPECT_EQ(stats.free_blocks(), 1u);
}

TEST_F(HeapTest, AllocationTakesTheBlockThroughTheLookup) {
    auto& take = fx.fake(fn::heap_take_front).returns(0x12345678);
    EXPECT_EQ(low(20), 0x12345678u);
    ASSERT_EQ(take.call_count(), 1u);
    EXPECT_EQ(take.calls()[0], std::make_tuple(kHeapRegionStart, 48u));
}

TEST_F(HeapTest, FreeAndClearFreesThroughTheWrapperAndClearsTheVariable) {
    auto& wrapper = fx.fake(fn::heap_free_wrapper);
    const GuestAddr variable = 0x80100000;
    g.write_u32(variable, 0x80300000);
    fx.call(fn::free_and_clear, variable);
    EXPECT_EQ(g.read_u32(variable), 0u);
    fx.call(fn::free_and_clear, variable);
    ASSERT_EQ(wrapper.call_count(), 1u);
    EXPECT_EQ(std::get<0>(wrapper.calls()[0]), 0x80300000u);
}

struct RomRecordTest : HeapTest {
    static constexpr GuestAddr kEntry = 0x800A1090 + 12 * 3;
    game::testing::Fake<GuestAddr(u16)>& find = fx.fake(engine::fn::object_type_table_find).returns(kEntry);
    game::testing::Fake<u32(u32, u32, u32, GuestAddr)>& read = fx.fake(fn::call_indirect3);
    RomRecordTest() { g.write_u32(kEntry + 4, 0x05001230); }
};

TEST_F(RomRecordTest, ARecordIsReadIntoAHighBlock) {
    EXPECT_EQ(fx.call(fn::load_rom_record_by_id, 0x4070), 0x803FFFD0u);  // 24 bytes: a 64-byte block
    EXPECT_EQ(find.calls(), (std::vector<std::tuple<u16>>{{0x4070}}));
    EXPECT_EQ(read.calls(), (std::vector<std::tuple<u32, u32, u32, GuestAddr>>{{0x803FFFD0, 0x05001230, 24, 0x8006758C}}));

    const GuestAddr variable = 0x80100000;
    EXPECT_EQ(fx.call(fn::alloc_by_id_into, variable, 0x4070), 1u);
    EXPECT_EQ(g.read_u32(variable), 0x803FFF90u);
}

TEST_F(RomRecordTest, WithoutMemoryNothingIsReadAndTheVariableStays) {
    low(kRegion - 16);  // the heap is full
    const GuestAddr variable = 0x80100000;
    g.write_u32(variable, 0xCAFE0000);
    EXPECT_EQ(fx.call(fn::alloc_by_id_into, variable, 0x4070), 0u);
    EXPECT_EQ(g.read_u32(variable), 0xCAFE0000u);
    EXPECT_EQ(find.call_count(), 1u);
    EXPECT_EQ(read.call_count(), 0u);
}

}  // namespace
