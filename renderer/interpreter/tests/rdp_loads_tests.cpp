#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "configurations.h"
#include "display_list_harness.h"
#include "rdp.h"
#include "user_configuration.h"
#include "workload_dump.h"

namespace Vexa {
namespace {

constexpr uint32_t kImage = 0x1000;

class LoadTest : public ::testing::Test {
protected:
    LoadTest() : memory_(0x40000) {
        state_.rdram = RDRAM(memory_.data(), memory_.size());
        state_.userConfig = &config_;
        state_.emulatorConfig = &emulator_;
        // Guest bytes 0, 1, 2, ... from the image on.
        for (uint32_t i = 0; i < 0x20000; ++i)
            testing::writeByte(memory_, kImage + i, static_cast<uint8_t>(i * 7 + i / 256));
    }
    RDP& rdp() { return *state_.rdp; }
    uint8_t guest(uint32_t offset) const { return static_cast<uint8_t>(offset * 7 + offset / 256); }
    // Runs the last recorded load into TMEM.
    void execute() { rdp().executeLoad(state_.workload().loadOperations.back()); }

    std::vector<uint8_t> memory_;
    UserConfiguration config_;
    EmulatorConfiguration emulator_;
    testing::WalkState state_;
};

TEST_F(LoadTest, Rgba32TexelsSplitIntoTheTwoHalves) {
    rdp().setTextureImage(0, 3, 4, kImage);
    rdp().setTile(0, 0, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTile(0, 0, 0, 3 * 4, 0);
    execute();
    for (uint32_t texel = 0; texel < 4; ++texel) {
        SCOPED_TRACE(texel);
        EXPECT_EQ(rdp().tmem[texel * 2], guest(texel * 4));                 // R
        EXPECT_EQ(rdp().tmem[texel * 2 + 1], guest(texel * 4 + 1));         // G
        EXPECT_EQ(rdp().tmem[2048 + texel * 2], guest(texel * 4 + 2));      // B
        EXPECT_EQ(rdp().tmem[2048 + texel * 2 + 1], guest(texel * 4 + 3));  // A
    }
    EXPECT_EQ(rdp().tmem[8], 0);
    EXPECT_EQ(rdp().tmem[2056], 0);
}

TEST_F(LoadTest, OddRowsHaveTheirHalvesSwapped) {
    rdp().setTextureImage(0, 2, 4, kImage);  // 8 bytes a row
    rdp().setTile(0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTile(0, 0, 0, 3 * 4, 1 * 4);
    execute();
    for (uint32_t b = 0; b < 8; ++b) EXPECT_EQ(rdp().tmem[b], guest(b)) << b;
    for (uint32_t b = 0; b < 8; ++b) EXPECT_EQ(rdp().tmem[8 + (b ^ 4)], guest(8 + b)) << b;
}

TEST_F(LoadTest, LoadBlockWithDxt2048SwapsEveryOtherWord) {
    rdp().setTextureImage(0, 2, 16, kImage);
    rdp().setTile(0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadBlock(0, 0, 0, 15, 2048);  // four words
    execute();
    for (uint32_t word = 0; word < 4; ++word) {
        const uint32_t swap = (word & 1) != 0 ? 4 : 0;
        for (uint32_t b = 0; b < 8; ++b) EXPECT_EQ(rdp().tmem[word * 8 + (b ^ swap)], guest(word * 8 + b)) << word;
    }
}

TEST_F(LoadTest, ALoadLargerThanTmemKeepsOnlyItsLastRows) {
    rdp().setTextureImage(0, 2, 64, kImage);  // 128 bytes a row
    rdp().setTile(0, 0, 2, 16, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTile(0, 0, 0, 63 * 4, 63 * 4);  // 64 rows of 16 words
    execute();
    // Row 32 lands at the tile's address unswapped, row 33 after it swapped.
    for (uint32_t b = 0; b < 8; ++b) EXPECT_EQ(rdp().tmem[b], guest(32 * 128 + b)) << b;
    for (uint32_t b = 0; b < 8; ++b) EXPECT_EQ(rdp().tmem[128 + (b ^ 4)], guest(33 * 128 + b)) << b;
    for (uint32_t b = 0; b < 8; ++b) EXPECT_EQ(rdp().tmem[4088 + (b ^ 4)], guest(63 * 128 + 120 + b)) << b;
}

TEST_F(LoadTest, ATlutOfSixteenEntriesWrites128Bytes) {
    rdp().setTextureImage(0, 2, 16, kImage);
    rdp().setTile(7, 0, 0, 0, 256, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTLUT(7, 0, 0, 15 * 4, 0);
    execute();
    for (uint32_t entry = 0; entry < 16; ++entry) {
        for (uint32_t copy = 0; copy < 4; ++copy) {
            EXPECT_EQ(rdp().tmem[2048 + entry * 8 + copy * 2], guest(entry * 2));
            EXPECT_EQ(rdp().tmem[2048 + entry * 8 + copy * 2 + 1], guest(entry * 2 + 1));
        }
    }
    EXPECT_EQ(rdp().tmem[2048 + 128], 0);
    EXPECT_EQ(rdp().tmem[2047], 0);
}

TEST_F(LoadTest, IgnoredAndEmptyLoads) {
    rdp().setTextureImage(0, 2, 16, kImage);
    rdp().setTile(0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadBlock(0, 0, 0, 2048, 0);  // SH of 2048: ignored
    rdp().loadTile(0, 8, 0, 4, 0);      // LRS below ULS: ignored
    EXPECT_TRUE(state_.workload().loadOperations.empty());
    EXPECT_EQ(rdp().tiles[0].uls, 8);  // the coordinates are still stored
    // Inverted rows are recorded but load nothing.
    rdp().loadTile(0, 0, 8, 4, 0);
    execute();
    rdp().loadTLUT(0, 8, 0, 0, 0);
    execute();
    rdp().loadTLUT(0, 0, 8, 0, 0);
    execute();
    EXPECT_EQ(testing::dumpLines(state_.workload(), "load"),
              "load 0 type 0 tile 0 image 0x1000/0/2/16 coords 0,8,4,0\n"
              "load 1 type 2 tile 0 image 0x1000/0/2/16 coords 8,0,0,0\n"
              "load 2 type 2 tile 0 image 0x1000/0/2/16 coords 0,8,0,0\n");
    EXPECT_EQ(std::count(rdp().tmem.begin(), rdp().tmem.end(), 0), 4096);
}

TEST_F(LoadTest, ARangeOutsideRdramLoadsZeros) {
    rdp().tmem.fill(0xAA);
    testing::writeByte(memory_, 0x3FFF0, 0x5A);
    rdp().setTextureImage(0, 2, 16, 0x3FFF0);
    rdp().setTile(0, 0, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTile(0, 0, 0, 15 * 4, 3 * 4);
    execute();
    EXPECT_EQ(rdp().tmem[0], 0x5A);
    EXPECT_EQ(rdp().tmem[16], 0);  // past the end of guest memory
    EXPECT_EQ(rdp().tmem[32], 0);
}

TEST_F(LoadTest, RecordedLoadsReplayedInOrderGiveTheSameTmem) {
    // The same loads, with `after` run after each one.
    const auto loads = [](RDP& r, const std::function<void()>& after) {
        r.setTextureImage(0, 2, 32, kImage);
        r.setTile(0, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
        r.loadTile(0, 0, 0, 31 * 4, 15 * 4);
        after();
        r.setTextureImage(0, 2, 32, kImage + 0x800);
        r.setTile(1, 0, 2, 8, 64, 0, 0, 0, 0, 0, 0, 0);
        r.loadTile(1, 4 * 4, 4 * 4, 19 * 4, 9 * 4);
        after();
        r.setTile(2, 0, 2, 0, 100, 0, 0, 0, 0, 0, 0, 0);
        r.loadBlock(2, 0, 0, 255, 256);
        after();
        r.setTextureImage(0, 3, 8, kImage + 0x2000);
        r.setTile(3, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0);
        r.loadTile(3, 0, 0, 7 * 4, 7 * 4);
        after();
        r.setTextureImage(0, 2, 16, kImage + 0x3000);
        r.setTile(4, 0, 0, 0, 256, 0, 0, 0, 0, 0, 0, 0);
        r.loadTLUT(4, 0, 0, 255 * 4, 0);
        after();
    };
    testing::WalkState immediate;
    immediate.rdram = state_.rdram;
    RDP& now = *immediate.rdp;
    loads(now, [&immediate]() { immediate.rdp->executeLoad(immediate.workload().loadOperations.back()); });

    loads(rdp(), [] {});
    for (const LoadOperation& load : state_.workload().loadOperations) rdp().executeLoad(load);
    EXPECT_EQ(rdp().tmem, now.tmem);
    EXPECT_EQ(state_.workload().loadOperations.size(), 5u);
    EXPECT_GT(std::count_if(now.tmem.begin(), now.tmem.end(), [](uint8_t b) { return b != 0; }), 3000);
}

TEST_F(LoadTest, DeveloperMessagesOnlyInDeveloperMode) {
    rdp().setTextureImage(0, 2, 16, kImage);
    rdp().setTile(0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTile(0, 0, 0, 60, 0);
    rdp().loadTLUT(0, 0, 0, 60, 0);
    EXPECT_TRUE(state_.workload().messages.empty());
    config_.developerMode = true;
    rdp().loadTile(0, 0, 0, 60, 0);
    rdp().setTextureImage(0, 1, 16, kImage);
    rdp().loadTLUT(0, 0, 0, 60, 0);
    EXPECT_EQ(testing::dumpLines(state_.workload(), "message"),
              "message 0 Load Operation #2: RDP::loadTile called with texture image siz 2 and tile descriptor #0 with "
              "siz 1. Pixel size mismatch might not work correctly. 2 0 0\n"
              "message 0 Load Operation #3: RDP::loadTLUT called with incorrect texture image siz 1. Loading TLUTs "
              "that don't use 16-bit formats might not work correctly. 3 0 0\n"
              "message 0 Load Operation #3: RDP::loadTLUT called with incorrect tile descriptor #0 with siz 1. "
              "Loading TLUTs that don't use 4-bit formats as their tile size might not work correctly. 3 0 0\n");
}

TEST_F(LoadTest, LoadsFromATrackedFramebufferMakeOneTileCopyPerRegion) {
    constexpr uint32_t kFramebuffer = 0x20000;
    state_.framebufferManager->get(kFramebuffer, 2, 320, 240).modificationId = 3;
    const auto load = [&](uint32_t ult) {
        rdp().setTextureImage(0, 2, 320, kFramebuffer);
        rdp().setTile(0, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
        rdp().loadTile(0, 0, ult, 31 * 4, ult + 15 * 4);
    };
    load(0);
    load(0);
    load(16 * 4);
    ASSERT_EQ(state_.pendingFramebufferOperations.size(), 2u);
    const FramebufferOperation& first = state_.pendingFramebufferOperations[0];
    EXPECT_EQ(first.kind, FramebufferOperation::CreateTileCopy);
    EXPECT_EQ(first.address, kFramebuffer);
    EXPECT_EQ(first.region.left, 0u);
    EXPECT_EQ(first.region.top, 0u);
    EXPECT_EQ(first.region.right, 32u);
    EXPECT_EQ(first.region.bottom, 16u);
    EXPECT_EQ(state_.pendingFramebufferOperations[1].region.top, 16u);
    EXPECT_NE(state_.pendingFramebufferOperations[1].tileId, first.tileId);
    ASSERT_FALSE(rdp().tileCopies.empty());
    EXPECT_EQ(rdp().tileCopies[0]->tileId, state_.pendingFramebufferOperations[1].tileId);
    // Without "Copy with GPU" nothing is recorded.
    emulator_.copyWithGPU = false;
    state_.pendingFramebufferOperations.clear();
    load(32 * 4);
    EXPECT_TRUE(state_.pendingFramebufferOperations.empty());
    EXPECT_FALSE(rdp().loadTileCopyFromFramebuffer(0, 0, 0, 31 * 4, 15 * 4));
    emulator_.copyWithGPU = true;
    EXPECT_TRUE(rdp().loadTileCopyFromFramebuffer(0, 0, 0, 31 * 4, 15 * 4));
}

TEST_F(LoadTest, LoadedRegionsLeadDrawsToTheirCopyAndPalettesAreFramebufferData) {
    constexpr uint32_t kFramebuffer = 0x20000;
    FramebufferManager& manager = *state_.framebufferManager;
    manager.get(kFramebuffer, 2, 320, 240).modificationId = 3;
    const auto load = [&] {
        rdp().setTextureImage(0, 2, 320, kFramebuffer);
        rdp().setTile(0, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
        rdp().loadTile(0, 0, 0, 31 * 4, 15 * 4);
    };
    load();
    ASSERT_EQ(state_.pendingFramebufferOperations.size(), 1u);
    const uint64_t id = state_.pendingFramebufferOperations[0].tileId;
    TileCopyMatch match;
    manager.findTileCopyForTile(match, 0, 128, 32, 2, 0, 0, 0);
    EXPECT_EQ(match.tileId, id);
    EXPECT_EQ(match.width, 32u);
    EXPECT_EQ(match.rows, 16u);
    // The next frame copies the region again, under the id of the same size.
    manager.resetFrameMaps();
    load();
    ASSERT_EQ(state_.pendingFramebufferOperations.size(), 2u);
    EXPECT_EQ(state_.pendingFramebufferOperations[1].tileId, id);
    // A palette from the drawn rows is noticed by 8-bit tiles elsewhere in TMEM.
    rdp().setTile(1, 0, 0, 0, 256, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTLUT(1, 0, 0, 255 * 4, 0);
    EXPECT_EQ(state_.pendingFramebufferOperations.size(), 2u) << "palettes make no copy";
    manager.findTileCopyForTile(match, 200, 210, 16, 1, 2, 1, 0);
    EXPECT_EQ(match.tileId, 0u);
    EXPECT_EQ(match.touchesFramebufferData, 1);
    manager.findTileCopyForTile(match, 200, 210, 16, 1, 2, 0, 0);
    EXPECT_EQ(match.touchesFramebufferData, 0);
}

TEST_F(LoadTest, SpriteHashesCoverTheImageAndTheFields) {
    rdp().setTextureImage(0, 2, 16, kImage);
    rdp().setTile(0, 0, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0);
    uint64_t a = 0, b = 0, c = 0;
    EXPECT_FALSE(rdp().hashSpriteTexture(0, 0, 0, 60, 60, 1, 2, 3, 4, a));
    rdp().hashSpriteTexture(0, 0, 0, 60, 60, 1, 2, 3, 5, b);
    testing::writeByte(memory_, kImage + 8, 0xFF);
    rdp().hashSpriteTexture(0, 0, 0, 60, 60, 1, 2, 3, 4, c);
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_FALSE(rdp().hashSpriteTexture(0, 8, 0, 4, 60, 1, 2, 3, 4, a));
    state_.hasReplacement = [c](uint64_t hash) { return hash == c; };
    EXPECT_TRUE(rdp().hashSpriteTexture(0, 0, 0, 60, 60, 1, 2, 3, 4, a));
}

}  // namespace
}  // namespace Vexa
