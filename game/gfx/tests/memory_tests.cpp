// The SDK's memory and string routines against host memmove, memset and
// memcmp on a mirror of the console's bytes, neighbours included.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "game/gfx/functions.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::gfx;

constexpr GuestAddr kArea = 0x80100000;
constexpr u32 kAreaSize = 4096;

const u32 kLengths[] = {0, 1, 11, 12, 15, 16, 1000};
const s32 kDistances[] = {-1003, -16, -5, -4, -1, 0, 1, 4, 5, 16, 1003};  // dst - src before alignment

struct GfxMemoryTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    std::vector<u8> mirror;  // kArea's bytes in the console's order

    GfxMemoryTest() {
        fx.enter(section0_functions());
        std::mt19937 rng(5);
        mirror.resize(kAreaSize);
        for (auto& b : mirror) b = static_cast<u8>(rng() | 1u);  // no NULs, for the string routines
        fx.plant_bytes(kArea, mirror);
    }
    bool area_matches_mirror() { return fx.bytes(kArea, kAreaSize) == mirror; }
};

// move_bytes keeps overlapping sources intact (memmove); copy_bytes_up copies
// one byte at a time upward, so a destination above the source repeats its lead.
TEST_F(GfxMemoryTest, CopiesMatchTheirModelForEveryAlignmentLengthAndOverlap) {
    const struct {
        const char* name;
        std::function<GuestAddr(GuestAddr dst, GuestAddr src, u32 length)> call;
        std::function<void(u8* dst, const u8* src, u32 length)> model;
    } routines[] = {
        {"move_bytes", [&](GuestAddr dst, GuestAddr src, u32 n) { return fx.call(fn::move_bytes, src, dst, n); },
         [](u8* dst, const u8* src, u32 n) { std::memmove(dst, src, n); }},
        {"copy_bytes_up", [&](GuestAddr dst, GuestAddr src, u32 n) { return fx.call(fn::copy_bytes_up, dst, src, n); },
         [](u8* dst, const u8* src, u32 n) {
             for (u32 i = 0; i < n; ++i) dst[i] = src[i];  // the console's loop
         }},
    };
    for (const auto& r : routines)
        for (u32 src_align = 0; src_align < 4; ++src_align)
            for (u32 dst_align = 0; dst_align < 4; ++dst_align)
                for (u32 length : kLengths)
                    for (s32 distance : kDistances) {
                        const u32 src = 1500 + src_align;
                        const u32 dst = static_cast<u32>(static_cast<s32>(1500 + dst_align) + distance);
                        r.model(&mirror[dst], &mirror[src], length);
                        EXPECT_EQ(r.call(kArea + dst, kArea + src, length), kArea + dst) << r.name;
                        ASSERT_TRUE(area_matches_mirror())
                            << r.name << " of " << length << " bytes from +" << src << " to +" << dst;
                    }
}

TEST_F(GfxMemoryTest, TheWorkedOverlapsMoveDownwardAndUpward) {
    const GuestAddr a = 0x80100000, b = 0x80100004;
    const std::vector<u8> before = fx.bytes(a, 20);
    fx.call(fn::move_bytes, a, b, 16u);
    EXPECT_EQ(fx.bytes(b, 16), std::vector<u8>(before.begin(), before.begin() + 16));
    const std::vector<u8> shifted = fx.bytes(a, 20);
    fx.call(fn::move_bytes, b, a, 16u);
    EXPECT_EQ(fx.bytes(a, 16), std::vector<u8>(shifted.begin() + 4, shifted.end()));
}

TEST_F(GfxMemoryTest, ZeroBytesMatchesMemsetAndIgnoresCountsBelowOne) {
    for (u32 align = 0; align < 4; ++align) {
        for (u32 length : kLengths) {
            const u32 dst = 700 + align;
            std::memset(&mirror[dst], 0, length);
            fx.call(fn::zero_bytes, kArea + dst, static_cast<s32>(length));
            ASSERT_TRUE(area_matches_mirror()) << length << " bytes at +" << dst;
            fx.plant_bytes(kArea + dst, std::vector<u8>(length, 0x5A));
            std::memset(&mirror[dst], 0x5A, length);
        }
    }
    fx.call(fn::zero_bytes, kArea + 1, 13);  // the worked case: 13 bytes from an address ending in 1
    std::memset(&mirror[1], 0, 13);
    EXPECT_TRUE(area_matches_mirror());
    fx.call(fn::zero_bytes, kArea + 100, -5);
    EXPECT_TRUE(area_matches_mirror());
}

TEST_F(GfxMemoryTest, BytesDifferMatchesMemcmpWhereverTheDifferenceLies) {
    for (u32 a_align = 0; a_align < 4; ++a_align) {
        for (u32 b_align = 0; b_align < 4; ++b_align) {
            for (u32 length : kLengths) {
                const u32 a = 100 + a_align, b = 2100 + b_align;
                std::memcpy(&mirror[b], &mirror[a], length);
                fx.plant_bytes(kArea + b, std::span<const u8>(&mirror[b], length));
                EXPECT_EQ(fx.call(fn::bytes_differ, kArea + a, kArea + b, static_cast<s32>(length)), 0u);
                for (u32 at : {0u, length / 2, length - 1}) {
                    if (length == 0) break;
                    g.write_u8(kArea + b + at, static_cast<u8>(mirror[b + at] ^ 0x10));
                    EXPECT_EQ(fx.call(fn::bytes_differ, kArea + a, kArea + b, static_cast<s32>(length)), 1u)
                        << length << " bytes, difference at " << at << ", alignments " << a_align << " " << b_align;
                    g.write_u8(kArea + b + at, mirror[b + at]);
                }
            }
        }
    }
    EXPECT_EQ(fx.call(fn::bytes_differ, kArea, kArea + 1, -1), 0u);
}

TEST_F(GfxMemoryTest, SumBytesKeepsTheLowHalfwordOfTheSum) {
    fx.plant_bytes(kArea + 3, std::vector<u8>(300, 0xFF));
    EXPECT_EQ(fx.call(fn::sum_bytes, kArea + 3, 300), 0x2AD4);
    EXPECT_EQ(fx.ctx().r[kestro::kV0], 0x2AD4);  // zero-extended
    EXPECT_EQ(fx.call(fn::sum_bytes, kArea + 3, 0), 0);
    EXPECT_EQ(fx.call(fn::sum_bytes, kArea + 3, -300), 0);
    fx.plant_bytes(kArea + 3, {1, 2, 0x80});
    EXPECT_EQ(fx.call(fn::sum_bytes, kArea + 3, 3), 0x83);
}

TEST_F(GfxMemoryTest, StringsAreMeasuredAndSearchedUpToTheirTerminator) {
    const GuestAddr s = kArea + 2;
    fx.plant_string(s, "velmoran");
    EXPECT_EQ(fx.call(fn::string_length, s), 8u);
    EXPECT_EQ(fx.call(fn::find_char, s, u32{'m'}), s + 3);
    EXPECT_EQ(fx.call(fn::find_char, s, u32{'z'}), 0u);
    EXPECT_EQ(fx.call(fn::find_char, s, 0x100u + 'r'), s + 5);  // only the low byte counts
    EXPECT_EQ(fx.call(fn::find_char, s, 0u), s + 8);            // NUL finds the terminator
    fx.plant_string(s, "");
    EXPECT_EQ(fx.call(fn::string_length, s), 0u);
    EXPECT_EQ(fx.call(fn::find_char, s, 0u), s);
}

}  // namespace
