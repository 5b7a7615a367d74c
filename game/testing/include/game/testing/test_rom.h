#pragma once
// A cartridge image for tests of code that reads the ROM: the ROM copy
// routine, reached through call_indirect3 as the game calls it, copies from
// this image and records every copy. Addresses are segmented (segment in bits
// 27..24, offset in bits 23..0); the image serves one segment.
//
//   game::testing::TestRom rom(fx);
//   rom.put_u32(rom.base + 0x100, 0x12345678);
//   ... code under test calls call_indirect3(dst, rom.base + 0x100, 4, rom_read) ...
//   EXPECT_EQ(rom.reads.size(), 1u);
#include <tuple>
#include <vector>

#include "game/core/loader.h"
#include "game/testing/fixture.h"

namespace game::testing {

class TestRom {
public:
    // The segmented address of the image's first byte.
    static constexpr u32 base = 0x05000000u;

    explicit TestRom(GuestFixture& fx, u32 size = 0x20000) : bytes_(size, 0) {
        // call_indirect3 calls the function at a3 with a0..a2.
        fx.fake(core::fn::call_indirect3).will([](Guest& g, u32 a0, u32 a1, u32 a2, GuestAddr f) {
            return g.call_address<u32(u32, u32, u32)>(f, a0, a1, a2);
        });
        fx.fake(core::fn::rom_read_segmented).will([this](Guest& g, GuestAddr dst, u32 src, u32 size) {
            reads.emplace_back(dst, src, size);
            EXPECT_EQ(src & 0x0F000000u, base) << std::hex << "ROM address 0x" << src;
            const u32 offset = src & 0x00FFFFFFu;
            EXPECT_LE(offset + size, bytes_.size()) << std::hex << "ROM address 0x" << src;
            for (u32 i = 0; i < size && offset + i < bytes_.size(); ++i) g.write_u8(dst + i, bytes_[offset + i]);
        });
    }

    // Every copy: destination, ROM address, size.
    std::vector<std::tuple<GuestAddr, u32, u32>> reads;

    // Planting, big-endian as the cartridge holds it.
    void put_u8(u32 addr, u8 v) { bytes_.at(addr & 0x00FFFFFFu) = v; }
    void put_u16(u32 addr, u16 v) {
        put_u8(addr, static_cast<u8>(v >> 8));
        put_u8(addr + 1, static_cast<u8>(v));
    }
    void put_u32(u32 addr, u32 v) {
        put_u16(addr, static_cast<u16>(v >> 16));
        put_u16(addr + 2, static_cast<u16>(v));
    }
    std::vector<u8> bytes(u32 addr, u32 size) const {
        const u32 o = addr & 0x00FFFFFFu;
        return {bytes_.begin() + o, bytes_.begin() + o + size};
    }

private:
    std::vector<u8> bytes_;
};

}  // namespace game::testing
