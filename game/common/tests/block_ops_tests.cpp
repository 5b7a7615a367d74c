// The bulk operations give exactly what the console's one-element-at-a-time
// loops give, for every alignment, length and overlap.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "game/block_ops.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;

constexpr GuestAddr kArea = 0x80200000;
constexpr u32 kAreaSize = 4096;

struct BlockOpsTest : ::testing::Test {
    game::testing::GuestFixture fx;
    std::vector<u8> model;  // the area's bytes in console order

    BlockOpsTest() {
        std::mt19937 rng(7);
        model.resize(kAreaSize);
        for (auto& b : model) b = static_cast<u8>(rng());
        fx.plant_bytes(kArea, model);
    }
};

TEST_F(BlockOpsTest, CopyMatchesAnAscendingByteLoop) {
    std::mt19937 rng(11);
    for (int round = 0; round < 3000; ++round) {
        const u32 count = rng() % (round % 10 == 0 ? 2048 : 64);
        const u32 src = rng() % (kAreaSize - count);
        // Mostly nearby destinations, so overlaps of every distance come up.
        u32 dst = src + (rng() % 80) - 40;
        if (round % 3 == 0 || dst > kAreaSize - count) dst = rng() % (kAreaSize - count);
        for (u32 i = 0; i < count; ++i) model[dst + i] = model[src + i];
        guest_copy_ascending(fx.rdram(), kArea + dst, kArea + src, count);
        ASSERT_EQ(fx.bytes(kArea, kAreaSize), model)
            << "round " << round << ": copy " << count << " bytes from +" << src << " to +" << dst;
    }
}

TEST_F(BlockOpsTest, MoveMatchesMemmoveForEveryOverlap) {
    std::mt19937 rng(17);
    for (int round = 0; round < 3000; ++round) {
        const u32 count = rng() % (round % 10 == 0 ? 2048 : 64);
        const u32 src = rng() % (kAreaSize - count);
        u32 dst = src + (rng() % 80) - 40;
        if (round % 3 == 0 || dst > kAreaSize - count) dst = rng() % (kAreaSize - count);
        std::memmove(&model[dst], &model[src], count);
        guest_move_bytes(fx.rdram(), kArea + dst, kArea + src, count);
        ASSERT_EQ(fx.bytes(kArea, kAreaSize), model)
            << "round " << round << ": move " << count << " bytes from +" << src << " to +" << dst;
    }
}

TEST_F(BlockOpsTest, FillsStoreOnlyTheirRange) {
    std::mt19937 rng(13);
    for (int round = 0; round < 1000; ++round) {
        const u32 count = rng() % 100;
        const u32 dst = rng() % (kAreaSize - 2 * count - 2);
        if (round & 1) {
            const u8 v = static_cast<u8>(rng());
            for (u32 i = 0; i < count; ++i) model[dst + i] = v;
            guest_fill_bytes(fx.rdram(), kArea + dst, count, v);
        } else {
            const u32 even = dst & ~1u;
            const u16 v = static_cast<u16>(rng());
            for (u32 i = 0; i < count; ++i) {
                model[even + 2 * i] = static_cast<u8>(v >> 8);
                model[even + 2 * i + 1] = static_cast<u8>(v);
            }
            guest_fill_halfwords(fx.rdram(), kArea + even, count, v);
        }
        ASSERT_EQ(fx.bytes(kArea, kAreaSize), model) << "round " << round;
    }
}

}  // namespace

// The word-at-a-time and vector paths: every skew of source and destination
// within a word, lengths around the vector blocks (32 and 64 bytes, after up to
// one block that brings the destination to a block boundary), overlaps both ways
// and at several distances, against the ascending byte loop.
TEST_F(BlockOpsTest, CopyMatchesAnAscendingByteLoopAtEverySkewAndLength) {
    const u32 lengths[] = {1,  3,  4,   7,   31,  32,  33,  35,  36,  63,  64,  65,
                           67, 68, 100, 127, 128, 129, 191, 192, 193, 255, 256, 257};
    const s32 distances[] = {-300, -65, -64, -37, -33, -32, -5, -4, -1, 1, 3, 4, 5, 31, 32, 33, 64, 65, 300};
    for (u32 src_skew = 0; src_skew < 4; ++src_skew) {
        for (u32 dst_skew = 0; dst_skew < 4; ++dst_skew) {
            for (u32 count : lengths) {
                for (s32 distance : distances) {
                    const u32 src = 1024 + src_skew;
                    const u32 to = (static_cast<u32>(1024 + distance) & ~3u) + dst_skew;
                    for (u32 i = 0; i < count; ++i) model[to + i] = model[src + i];
                    guest_copy_ascending(fx.rdram(), kArea + to, kArea + src, count);
                    ASSERT_EQ(fx.bytes(kArea, kAreaSize), model)
                        << "copy " << count << " bytes from +" << src << " to +" << to;
                }
            }
        }
    }
}
