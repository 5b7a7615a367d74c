// The controller-pak page routines, with the port's accessory (never there)
// and with a working test accessory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gfx/functions.h"
#include "game/native_hooks.h"
#include "game/testing/fixture.h"
#include "game_hooks.h"

namespace {

using namespace game;
using namespace game::gfx;

constexpr GuestAddr kFs = 0x80330000;
constexpr GuestAddr kInode = 0x80331000;
constexpr GuestAddr kOut = 0x80332000;  // first, taken, last / sum, entry
constexpr u32 kInodeStart = 5;

std::vector<std::string> g_calls;

// The port's stubs, noted: the block a read or write names, the bank a
// selection selects.
void note(std::string what, std::uint8_t* rdram, kestro::GuestCpuContext* ctx, game::NativeHook then) {
    g_calls.push_back(what);
    then(rdram, ctx);
}
u32 reg(const kestro::GuestCpuContext* c, unsigned n) { return static_cast<u32>(c->r[n]); }
void port_a(std::uint8_t* r, kestro::GuestCpuContext* c) {
    note("read " + std::to_string(reg(c, kestro::kA2)), r, c, velmoran::pak_access_stub_a);
}
void port_b(std::uint8_t* r, kestro::GuestCpuContext* c) {
    note("write " + std::to_string(reg(c, kestro::kA2)), r, c, velmoran::pak_access_stub_b);
}
void port_c(std::uint8_t* r, kestro::GuestCpuContext* c) {
    const Guest g{r, c};
    note("bank " + std::to_string(g.view<PakFs>(reg(c, kestro::kA0)).bank()), r, c, velmoran::pak_access_stub_c);
}
// An accessory that is there: every block reads as 32 bytes of 1.
void working_a(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) {
    const Guest g{rdram, ctx};
    for (u32 i = 0; i < 32; i += 4) g.write_u32(static_cast<GuestAddr>(ctx->r[kestro::kA3]) + i, 0x01010101);
    kestro::set_reg_u32(*ctx, kestro::kV0, 0);
}
void working_c(std::uint8_t*, kestro::GuestCpuContext* ctx) { kestro::set_reg_u32(*ctx, kestro::kV0, 0); }

struct PakTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    PakFs fs = g.view<PakFs>(kFs);
    PakTest() {
        fx.enter(section0_functions());
        g_calls.clear();
        NativeHooks hooks;
        hooks.pak_access_stub_a = &port_a;
        hooks.pak_access_stub_b = &port_b;
        hooks.pak_access_stub_c = &port_c;
        set_native_hooks(hooks);
        fs.set_inode_start(kInodeStart);
        for (u32 i = 0; i < kPakPages; ++i) entry(i, kPakLastPage);
    }
    ~PakTest() override { set_native_hooks({}); }
    void entry(u32 page, u16 v) { g.write_u16(kInode + 2 * page, v); }
    u16 entry(u32 page) const { return g.read_u16(kInode + 2 * page); }
    s32 alloc(s32 wanted, u8 bank) {
        g.write_u32(kOut + 8, 0xEEEE);
        return fx.call(fn::pak_alloc_pages, kFs, kInode, wanted, kOut, bank, kOut + 4, kOut + 8);
    }
    s32 release(u8 start, s32 flag) {
        g.write_u16(kOut, 0);
        g.write_u16(kOut + 4, 0xEEEE);
        return fx.call(fn::pak_release_pages, kFs, kInode, start, kOut, u8{0}, kOut + 4, flag);
    }
};

TEST_F(PakTest, AllocationFindsFreePagesFromItsOffset) {
    entry(2, kPakFreePage);  // below the inode start: not for bank 0
    EXPECT_EQ(alloc(1, 0), 0);
    EXPECT_EQ(g.read_s32(kOut), -1);
    EXPECT_TRUE(g_calls.empty()) << "no accessory call";

    // One page: the first free one becomes the chain's last page, and is
    // cleared; the port has no accessory.
    entry(10, kPakFreePage);
    EXPECT_EQ(alloc(1, 0), 1);
    EXPECT_EQ(std::make_tuple(g.read_u32(kOut), g.read_u32(kOut + 4), g.read_u32(kOut + 8), entry(10)),
              std::make_tuple(10u, 1u, 0u, kPakLastPage));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"bank 0"}));

    // Bank 1 searches from entry 1.
    entry(10, kPakFreePage);
    EXPECT_EQ(alloc(1, 1), 1);
    EXPECT_EQ(g.read_u32(kOut), 2u);
    EXPECT_EQ(fs.bank(), 1) << "the bank selected for the clear";

    // Two pages: the first links to the second before its clear fails.
    entry(2, kPakFreePage);
    entry(12, kPakFreePage);
    EXPECT_EQ(alloc(2, 0), 1);
    EXPECT_EQ(std::make_tuple(entry(10), entry(12), g.read_u32(kOut + 4)), std::make_tuple(u16{12}, kPakFreePage, 1u));
}

TEST_F(PakTest, AllocationWithAWorkingAccessoryBuildsTheChain) {
    NativeHooks hooks = native_hooks();
    hooks.pak_access_stub_b = &working_c;  // every write succeeds
    hooks.pak_access_stub_c = &working_c;
    set_native_hooks(hooks);
    entry(6, kPakFreePage);
    entry(8, kPakFreePage);
    entry(9, kPakFreePage);
    EXPECT_EQ(alloc(3, 0), 0);
    EXPECT_EQ(std::make_tuple(g.read_u32(kOut), g.read_u32(kOut + 4), g.read_u32(kOut + 8)), std::make_tuple(6u, 3u, 0u));
    EXPECT_EQ(std::make_tuple(entry(6), entry(8), entry(9)), std::make_tuple(u16{8}, u16{9}, kPakLastPage));
    // More than there is: the pages found stay linked, the last one named.
    entry(20, kPakFreePage);
    EXPECT_EQ(alloc(3, 0), 0);
    EXPECT_EQ(std::make_tuple(g.read_u32(kOut), g.read_u32(kOut + 4), g.read_u32(kOut + 8)), std::make_tuple(20u, 1u, 20u));
}

TEST_F(PakTest, ReleaseChecksItsEntryFirst) {
    entry(6, 3);  // names page 3, below the inode start
    EXPECT_EQ(release(6, 1), kPakInconsistent);
    EXPECT_EQ(std::make_tuple(entry(6), g.read_u16(kOut + 4)), std::make_tuple(u16{3}, u16{0xEEEE})) << "nothing changed";
    EXPECT_TRUE(g_calls.empty());

    // Flag 1 frees the start page before the first access, which fails.
    entry(6, 7);
    EXPECT_EQ(release(6, 1), 1);
    EXPECT_EQ(std::make_tuple(entry(6), g.read_u16(kOut + 4)), std::make_tuple(kPakFreePage, u16{7}));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"bank 0"}));
}

TEST_F(PakTest, ReleaseWithAWorkingAccessorySumsAndFreesTheChain) {
    NativeHooks hooks = native_hooks();
    hooks.pak_access_stub_a = &working_a;
    hooks.pak_access_stub_c = &working_c;
    set_native_hooks(hooks);
    entry(6, 7);
    entry(7, 9);
    entry(9, kPakLastPage);
    EXPECT_EQ(release(6, 0), 0);
    EXPECT_EQ(std::make_tuple(entry(6), entry(7), entry(9)), std::make_tuple(u16{7}, kPakFreePage, kPakFreePage));
    EXPECT_EQ(g.read_u16(kOut), 3 * 256) << "three pages of 256 ones";
    EXPECT_EQ(g.read_u16(kOut + 4), kPakLastPage);

    // A chain naming page 128 or more is inconsistent; nothing past the
    // inode page is touched.
    const std::vector<u8> behind = fx.bytes(kInode + 256, 256);
    entry(6, 7);
    entry(7, 0x0085);
    EXPECT_EQ(release(6, 0), kPakInconsistent);
    EXPECT_EQ(fx.bytes(kInode + 256, 256), behind);
    entry(6, 0x0090);
    EXPECT_EQ(release(6, 0), kPakInconsistent);
    EXPECT_EQ(fx.call(fn::pak_release_pages, kFs, kInode, u8{200}, kOut, u8{0}, kOut + 4, 1), kPakInconsistent);
    EXPECT_EQ(fx.bytes(kInode + 256, 256), behind);
}

TEST_F(PakTest, PageSumsAddEveryByteOfTheirEightBlocks) {
    NativeHooks hooks = native_hooks();
    hooks.pak_access_stub_a = &working_a;
    hooks.pak_access_stub_c = &working_c;
    set_native_hooks(hooks);
    g.write_u16(kOut, 0xFFF0);
    EXPECT_EQ(fx.call(fn::pak_page_sum, kFs, u8{3}, kOut, u8{2}), 0);
    EXPECT_EQ(g.read_u16(kOut), static_cast<u16>(0xFFF0 + 256)) << "kept to 16 bits";
    EXPECT_EQ(fs.bank(), 0) << "bank 0 selected again";
}

TEST_F(PakTest, TheIdChecksumSumsFourteenWordsAndTheirComplements) {
    constexpr GuestAddr kBlock = 0x80333000;
    fx.call(fn::pak_id_checksum, kBlock, kOut, kOut + 2);
    EXPECT_EQ(std::make_pair(g.read_u16(kOut), g.read_u16(kOut + 2)), std::make_pair(u16{0}, u16{0xFFF2}));
    for (u32 i = 0; i < 14; ++i) g.write_u16(kBlock + 2 * i, static_cast<u16>(i + 1));
    g.write_u16(kBlock + 28, 0x7777);  // not part of the block
    EXPECT_EQ(fx.call(fn::pak_id_checksum, kBlock, kOut, kOut + 2), 0);
    EXPECT_EQ(std::make_pair(g.read_u16(kOut), g.read_u16(kOut + 2)), std::make_pair(u16{105}, u16{0xFFF2 - 105}));
}

}  // namespace
