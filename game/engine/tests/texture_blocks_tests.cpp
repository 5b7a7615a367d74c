// Texture block streaming on a test ROM with the real heap: the block table
// read at registration, the streaming record, priming both halves, and
// streaming frames into alternating halves, byte for byte; a full heap leaves
// the block set empty and writes nothing near address 0.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "engine_fixture.h"
#include "game/engine/object_types.h"
#include "game/engine/texture_blocks.h"
#include "game/objects/type_data.h"

namespace {

using namespace game;
using namespace game::engine;

constexpr GuestAddr kEntry = 0x80220000u, kSet = 0x80220100u;

struct StreamTest : ::testing::Test, engine_test::EngineFixture {
    static constexpr u32 rom_at(u32 offset) { return game::testing::TestRom::base + offset; }
    StreamTest() {
        fx.fake(fn::object_type_table_find).returns(kEntry);
        fx.fake(fn::type_data_load);
        g.view<ObjectTypeEntry>(kEntry).set_render_data_rom(rom_at(0x100));
        // The header: count, table and palette addresses, base size 24 x 40.
        rom.put_u8(rom_at(0x100 + 0x1C), 24);
        rom.put_u8(rom_at(0x100 + 0x1D), 40);
        rom.put_u32(rom_at(0x100 + 0x20), rom_at(0x200));
        rom.put_u32(rom_at(0x100 + 0x24), rom_at(0x300));
        rom.put_u32(rom_at(0x100 + 0x28), rom_at(0x4000));
        rom.put_u16(rom_at(0x200), 3);
        // Entries: texels at 0x1000 + 0x400 i; entry 1 has two sub-blocks, entry 2 none.
        for (u32 i = 0; i < 3; ++i) rom.put_u32(rom_at(0x300 + 128 * i), rom_at(0x1000 + 0x400 * i));
        rom.put_u8(rom_at(0x300 + 128 + 4), 2);
        put_sub(1, 0, 5, 6, rom_at(0x5000));
        put_sub(1, 1, 119, 3, rom_at(0x5100));  // an odd size
        for (u32 i = 0; i < 0x6000; ++i) rom.put_u8(rom_at(0x1000 + i), static_cast<u8>(i * 7 + 3));
        // Sub-block slots lie 16 bytes apart after the palette.
        for (u32 s = 0; s < kStreamSlots; ++s) g.write_u32(kSubBlockOffsets + 4 * s, 1536 + 16 * s);
    }
    void put_sub(u32 entry, u32 j, u8 slot, s16 size, u32 addr) {
        const u32 at = rom_at(0x300 + 128 * entry + 8 + 8 * j);
        rom.put_u8(at, slot);
        rom.put_u16(at + 2, static_cast<u16>(size));
        rom.put_u32(at + 4, addr);
    }
    std::vector<u8> rom_bytes(u32 addr, u32 size) {
        std::vector<u8> out;
        const GuestAddr scratch = 0x80600000u;
        g.call(core::fn::call_indirect3, scratch, addr, size, core::fn::rom_read_segmented.vram);
        rom.reads.pop_back();
        return fx.bytes(scratch, size);
    }
    TextureBlockSet set() { return g.view<TextureBlockSet>(kSet); }
};

TEST_F(StreamTest, TheBlockTableIsReadAtRegistration) {
    fx.call(fn::texture_block_table_load, kSet, u16{0x4123});
    const TextureHeader header = g.view<TextureHeader>(set().header());
    EXPECT_TRUE(in_use(header.addr()));
    EXPECT_EQ(header.type_id(), 0x4123);
    EXPECT_EQ(header.base_width(), 24);
    EXPECT_EQ(header.palette_rom(), rom_at(0x4000));
    EXPECT_EQ(set().count(), 3);
    EXPECT_EQ(fx.bytes(set().table(), 3 * 128), rom_bytes(rom_at(0x300), 3 * 128));

    auto& data_free = fx.fake(objects::fn::type_data_free);
    const u32 used = heap_used();
    const GuestAddr table = set().table();
    fx.call(fn::texture_block_table_free, kSet);
    EXPECT_FALSE(in_use(table));
    EXPECT_FALSE(in_use(header.addr()));
    EXPECT_EQ(data_free.calls(), (std::vector<std::tuple<u32>>{{0x4123}}));
    EXPECT_LT(heap_used(), used);
}

TEST_F(StreamTest, AFullHeapLeavesTheSetEmptyAndWritesNothing) {
    fx.fake(core::fn::heap_alloc_high).returns(0u);
    g.write_u32(kSet + 8, 0xDEADBEEFu);
    fx.call(fn::texture_block_table_load, kSet, u16{0x4123});
    EXPECT_EQ(set().header(), 0u);
    EXPECT_EQ(set().count(), 0);
    EXPECT_EQ(set().table(), 0u);
    EXPECT_TRUE(rom.reads.empty());
    EXPECT_EQ(fx.call(fn::texture_stream_create), 0u);
    // Nothing to stream from and nowhere to stream to: nothing happens.
    fx.call(fn::texture_stream_prime, 0x80230030u, kSet, s16{0});
    fx.call(fn::texture_block_stream_in, 0x80230030u, GuestAddr{0}, s16{1}, rom_at(0x4000));
    EXPECT_TRUE(rom.reads.empty());
}

TEST_F(StreamTest, ARecordWithoutItsBufferIsNotMade) {
    const u32 used = heap_used();
    u32 calls = 0;
    fx.fake(core::fn::heap_alloc_high).will([&](Guest& gg, u32 size) -> GuestAddr {
        return ++calls == 1 ? gg.call(core::fn::heap_alloc_low, size) : 0u;
    });
    EXPECT_EQ(fx.call(fn::texture_stream_create), 0u);
    EXPECT_EQ(heap_used(), used);
}

TEST_F(StreamTest, StreamingFillsTheHalfNotDrawn) {
    fx.call(fn::texture_block_table_load, kSet, u16{0x4123});
    const GuestAddr record = fx.call(fn::texture_stream_create);
    ASSERT_NE(record, 0u);
    const StreamState t = g.view<StreamState>(record + kStreamStateOffset);
    EXPECT_EQ(t.entry(), kNoStreamEntry);
    EXPECT_TRUE(in_use(t.buffer()));
    const GuestAddr half0 = t.buffer(), half1 = t.buffer() + kStreamHalfSize;

    // Priming puts entry 0 in both halves.
    fx.call(fn::texture_stream_prime, t.addr(), kSet, s16{0});
    EXPECT_EQ(t.current(), half0);
    EXPECT_EQ(fx.bytes(half1, 1024), rom_bytes(rom_at(0x1000), 1024));
    EXPECT_EQ(fx.bytes(half0 + 1024, 512), rom_bytes(rom_at(0x4000), 512));
    EXPECT_EQ(t.next_half(), 0u);
    EXPECT_EQ(t.palette_rom(0), 0u);  // priming does not note the palette

    // Entry 1 twice: once into each half, then nothing more.
    const u32 palette = rom_at(0x4000);
    for (u32 k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        rom.reads.clear();
        fx.call(fn::texture_block_stream_in, t.addr(), set().table(), s16{1}, palette);
        const GuestAddr dest = k == 0 ? half0 : half1;
        EXPECT_EQ(t.current(), dest);
        EXPECT_EQ(t.next_half(), k == 0 ? 1u : 0u);
        EXPECT_EQ(fx.bytes(dest, 1024), rom_bytes(rom_at(0x1400), 1024));
        EXPECT_EQ(fx.bytes(dest + 1536 + 16 * 5, 6), rom_bytes(rom_at(0x5000), 6));
        EXPECT_EQ(fx.bytes(dest + 1536 + 16 * 119, 3), rom_bytes(rom_at(0x5100), 3));
        EXPECT_EQ(rom.reads.size(), 4u);  // texels, palette, two sub-blocks
    }
    rom.reads.clear();
    fx.call(fn::texture_block_stream_in, t.addr(), set().table(), s16{1}, palette);
    fx.call(fn::texture_block_stream_in, t.addr(), set().table(), s16{1}, palette);
    EXPECT_TRUE(rom.reads.empty());

    // A new palette alone copies only its 512 bytes.
    fx.call(fn::texture_block_stream_in, t.addr(), set().table(), s16{1}, rom_at(0x4200));
    EXPECT_EQ(rom.reads, (std::vector<std::tuple<GuestAddr, u32, u32>>{{half0 + 1024, rom_at(0x4200), 512}}));

    // No frame, or a negative one: nothing changes, not even the half.
    const u32 next = t.next_half();
    for (const s16 none : {kNoStreamEntry, s16{-1}})
        fx.call(fn::texture_block_stream_in, t.addr(), set().table(), none, palette);
    EXPECT_EQ(t.next_half(), next);
    EXPECT_EQ(t.entry(), 1);

    // An entry without sub-blocks still switches halves.
    fx.call(fn::texture_block_stream_in, t.addr(), set().table(), s16{2}, palette);
    EXPECT_EQ(t.entry(), 2);
    EXPECT_EQ(t.next_half(), next == 0 ? 1u : 0u);

    const u32 used = heap_used();
    fx.call(fn::texture_block_record_free, record);
    EXPECT_FALSE(in_use(record));
    EXPECT_LT(heap_used(), used);
}

}  // namespace
