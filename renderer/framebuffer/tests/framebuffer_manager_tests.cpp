#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "framebuffer_manager.h"
#include "texture_pool.h"
#include "velmoran_test/files.h"

namespace Vexa {
namespace {

class FramebufferManagerTest : public ::testing::Test {
protected:
    FramebufferManagerTest() : memory_(0x10000), rdram_(memory_.data(), memory_.size()) {}

    // A record that a pair drew `drawn` bytes of.
    Framebuffer& drawn(uint32_t address, uint32_t width, uint32_t height, uint32_t drawnBytes) {
        Framebuffer& framebuffer = manager_.get(address, 2, width, height);
        framebuffer.maxDrawnBytes = drawnBytes;
        return framebuffer;
    }

    std::vector<uint8_t> memory_;
    RDRAM rdram_;
    FramebufferManager manager_;
};

TEST_F(FramebufferManagerTest, HeightIsTheLargestOfTheFrameAndShrinksInTheNext) {
    Framebuffer& framebuffer = manager_.get(0x1000, 2, 320, 240);
    EXPECT_EQ(framebuffer.addressEnd, 0x1000u + 320 * 2 * 240);
    manager_.get(0x1000, 2, 320, 120);
    EXPECT_EQ(framebuffer.height, 240u) << "kept within a frame";
    manager_.resetFrameState();
    EXPECT_EQ(framebuffer.maxHeight, 0u);
    manager_.get(0x1000, 2, 320, 120);
    EXPECT_EQ(framebuffer.height, 120u) << "shrunk in the next";
    EXPECT_EQ(framebuffer.addressEnd, 0x1000u + 320 * 2 * 120);
}

TEST_F(FramebufferManagerTest, AGeometryChangeRestartsHeightAndRowsAndIsFlaggedForOneCall) {
    struct Case {
        uint8_t siz;
        uint32_t width;
        uint8_t widthChanged;
        uint8_t sizChanged;
        uint32_t height;
    };
    const Case cases[] = {
        {2, 320, 1, 1, 200},  // a new record holds width and siz 0
        {2, 320, 0, 0, 240},  // same: the larger height stays
        {2, 640, 1, 0, 100},  // width change: restarts at the asked height
        {2, 640, 0, 0, 100},  // the flag describes one call only
        {3, 640, 0, 1, 100},  // pixel-size change
    };
    const uint32_t asked[] = {200, 240, 100, 50, 100};
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& c = cases[i];
        Framebuffer& framebuffer = manager_.get(0x2000, c.siz, c.width, asked[i]);
        if (i == 1) framebuffer.rowsLoaded = 17;
        EXPECT_EQ(framebuffer.widthChanged, c.widthChanged) << "call " << i;
        EXPECT_EQ(framebuffer.sizChanged, c.sizChanged) << "call " << i;
        EXPECT_EQ(framebuffer.height, c.height) << "call " << i;
        if (i == 2) {
            EXPECT_EQ(framebuffer.rowsLoaded, 0u);
        }
    }
}

TEST_F(FramebufferManagerTest, OverlapTestsExcludeRangesThatOnlyTouch) {
    drawn(0x1000, 16, 4, 0);  // 0x1000 .. 0x1080
    struct Case {
        uint32_t start;
        uint32_t end;
        bool found;
    };
    const Case cases[] = {
        {0x1080, 0x1100, false},  // starts at the end address
        {0x0F00, 0x1000, false},  // ends at the address
        {0x107F, 0x1100, true},   // shares the last byte
        {0x0F00, 0x1001, true},   // shares the first byte
        {0x1010, 0x1020, true},   // inside
    };
    for (const Case& c : cases) {
        EXPECT_EQ(manager_.findNewestOverlapping(c.start, c.end) != nullptr, c.found) << std::hex << c.start;
    }
}

TEST_F(FramebufferManagerTest, TheNewestOverlappingRecordWins) {
    drawn(0x1000, 16, 4, 0).modificationId = 7;
    drawn(0x1040, 16, 4, 0).modificationId = 5;
    EXPECT_EQ(manager_.findNewestOverlapping(0x1000, 0x10C0)->address, 0x1000u);
    manager_.find(0x1040)->modificationId = 9;
    EXPECT_EQ(manager_.findNewestOverlapping(0x1000, 0x10C0)->address, 0x1040u);
    EXPECT_EQ(manager_.findNewestOverlapping(0x2000, 0x3000), nullptr);
}

TEST_F(FramebufferManagerTest, MarkOverlappedSparesTheDrawnRecord) {
    Framebuffer& drawnRecord = drawn(0x1000, 16, 4, 0);  // .. 0x1080
    drawn(0x1000 - 0x80, 16, 4, 0);                      // ends where the drawn one starts
    drawn(0x107F, 1, 2, 0);                              // its first byte is the range's last
    drawn(0x1080, 16, 4, 0);                             // starts at the range's end
    manager_.markOverlapped(drawnRecord, 0x1000, 0x1080);
    EXPECT_EQ(drawnRecord.overwritten, 0);
    EXPECT_EQ(manager_.find(0x0F80)->overwritten, 0);
    EXPECT_EQ(manager_.find(0x107F)->overwritten, 1);
    EXPECT_EQ(manager_.find(0x1080)->overwritten, 0);
    manager_.find(0x107F)->clearChangeFlags();
    EXPECT_EQ(manager_.find(0x107F)->overwritten, 0);
}

TEST_F(FramebufferManagerTest, ModificationIdsAndFramesOnlyGrow) {
    EXPECT_EQ(manager_.nextModificationId(), 1u);
    EXPECT_EQ(manager_.nextModificationId(), 2u);
    EXPECT_EQ(manager_.currentFrame(), 0u);
    manager_.reinterpretations[1] = 2;
    manager_.resetFrameMaps();
    EXPECT_EQ(manager_.currentFrame(), 1u);
    EXPECT_TRUE(manager_.reinterpretations.empty());
}

TEST_F(FramebufferManagerTest, DitherCountsAddUpAndTheLowestLargestWins) {
    Framebuffer& framebuffer = drawn(0x1000, 16, 4, 0);
    struct Case {
        int32_t counts[4];
        uint32_t dominant;
    };
    const Case cases[] = {
        {{3, 5, 5, 0}, 1}, {{0, 0, 0, 0}, 0}, {{1, 0, 0, 2}, 3}, {{-1, 5, 0, 0}, 0},  // compared as unsigned
    };
    for (const Case& c : cases) {
        manager_.resetFrameState();
        framebuffer.addDitherCounts(c.counts);
        EXPECT_EQ(framebuffer.dominantDitherPattern(), c.dominant) << c.counts[0] << c.counts[1];
    }
    const int32_t once[4] = {1, 2, 3, 4};
    framebuffer.addDitherCounts(once);
    EXPECT_EQ(framebuffer.ditherCounts[3], 4);
}

TEST_F(FramebufferManagerTest, OnlyRecordsWhoseMemoryChangedAreDetected) {
    Framebuffer& a = drawn(0x1000, 16, 4, 0x80);
    Framebuffer& b = drawn(0x2000, 16, 4, 0x80);
    Framebuffer& undrawn = drawn(0x3000, 16, 4, 0);
    std::vector<Framebuffer*> changed;
    manager_.detectRDRAMChanges(rdram_, changed, false);
    EXPECT_EQ(changed.size(), 3u) << "the first detection lists every new record, even one with no drawn bytes";
    EXPECT_EQ(a.rdramHash, 0u) << "not stored when not asked to";
    manager_.detectRDRAMChanges(rdram_, changed, true);
    EXPECT_EQ(undrawn.rdramHash, XXH3_64bits(nullptr, 0));
    manager_.detectRDRAMChanges(rdram_, changed, true);
    EXPECT_TRUE(changed.empty());
    memory_[0x2000 + 0x7F] = 1;  // the last drawn byte
    memory_[0x1000 + 0x80] = 1;  // past the drawn extent
    manager_.detectRDRAMChanges(rdram_, changed, true);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], &b);
}

TEST_F(FramebufferManagerTest, HashesAreTakenAtFrameEndOnlyForRecordsDrawnInTheFrame) {
    Framebuffer& drawnRecord = drawn(0x1000, 16, 4, 0x80);
    Framebuffer& idle = drawn(0x2000, 16, 4, 0x80);
    idle.maxHeight = 0;
    memory_[0x1000] = memory_[0x2000] = 9;
    manager_.updateRDRAMHashes(rdram_);
    EXPECT_EQ(drawnRecord.rdramHash, XXH3_64bits(memory_.data() + 0x1000, 0x80));
    EXPECT_EQ(idle.rdramHash, 0u);
}

// The stored hash of a span equals Debian's xxhsum of the same bytes.
TEST_F(FramebufferManagerTest, TheStoredHashIsXxh3OfTheDrawnBytesClippedToMemory) {
    for (size_t i = 0; i < memory_.size(); i++) memory_[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    Framebuffer& inside = drawn(0x4000, 320, 2, 1000);
    Framebuffer& pastTheEnd = drawn(0xFF00, 320, 240, 320 * 2 * 240);
    Framebuffer& outside = drawn(0x20000, 320, 240, 320 * 2 * 240);
    std::vector<Framebuffer*> changed;
    manager_.detectRDRAMChanges(rdram_, changed, true);

    velmoran_test::TempFolder folder("framebuffer-hash");
    struct Case {
        const Framebuffer* framebuffer;
        size_t offset;
        size_t length;
    };
    const Case cases[] = {{&inside, 0x4000, 1000}, {&pastTheEnd, 0xFF00, 0x100}, {&outside, 0, 0}};
    for (const Case& c : cases) {
        const auto file = folder.path() / "span.bin";
        {
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(memory_.data() + c.offset), static_cast<std::streamsize>(c.length));
        }
        FILE* pipe = popen(("xxhsum -H3 '" + file.string() + "'").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[256] = {};
        ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
        pclose(pipe);
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(c.framebuffer->rdramHash));
        EXPECT_NE(std::string(line).find(hex), std::string::npos) << line << " vs " << hex;
    }
}

TEST_F(FramebufferManagerTest, SnapshotsSaveEveryRecordsDrawnSpanClippedToMemory) {
    for (size_t i = 0; i < memory_.size(); i++) memory_[i] = static_cast<uint8_t>(i);
    drawn(0x100, 16, 4, 8);
    drawn(0xFFFC, 16, 4, 0x80);
    drawn(0x300, 16, 4, 0);
    RDRAMSnapshotBuffer snapshots;
    manager_.storeRDRAMSnapshots(snapshots, rdram_, 3);
    ASSERT_EQ(snapshots.index.size(), 3u);
    const RDRAMSnapshotEntry* first = snapshots.find(3, 0x100);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->length, 8u);
    EXPECT_EQ(snapshots.data(*first)[5], 0x05);
    EXPECT_EQ(snapshots.find(3, 0xFFFC)->length, 4u);
    EXPECT_EQ(snapshots.find(3, 0x300)->length, 0u) << "empty spans are recorded";
    EXPECT_EQ(snapshots.find(2, 0x100), nullptr);
}

TEST(RDRAMSnapshotBuffer, FindTakesTheLastSpanAtOrBeforeTheVersion) {
    RDRAMSnapshotBuffer snapshots;
    const uint8_t bytes[100] = {1, 2, 3};
    snapshots.append(1, 0x40, bytes, 4);
    snapshots.append(2, 0x40, bytes + 1, 4);
    snapshots.append(5, 0x40, bytes + 2, 4);
    snapshots.append(2, 0x80, bytes, 4);
    EXPECT_EQ(snapshots.data(*snapshots.find(3, 0x40))[0], 2);
    EXPECT_EQ(snapshots.find(0, 0x40), nullptr);
    EXPECT_EQ(snapshots.data(*snapshots.find(9, 0x40))[0], 3);
    EXPECT_EQ(snapshots.find(9, 0x44), nullptr);

    RDRAMSnapshotBuffer fresh;
    fresh.append(0, 0, bytes, 100);
    EXPECT_EQ(fresh.bytes.size(), 150u);
    fresh.reset();
    EXPECT_EQ(fresh.usedBytes, 0u);
    EXPECT_TRUE(fresh.index.empty());
    EXPECT_EQ(fresh.bytes.size(), 150u) << "the memory stays";
}

TEST_F(FramebufferManagerTest, UploadsEraseARecordOnceAQuarterOfItsDrawnExtentChanged) {
    struct Case {
        int32_t changedBefore;
        uint32_t changedPixels;
        bool discardAllowed;
        bool erased;
        int32_t changedAfter;
    };
    const Case cases[] = {
        {0, 125, true, true, 250},     // 250 of 1000 bytes
        {0, 124, true, false, 248},    // 248
        {1, 124, true, false, 249},    // 249
        {2, 124, true, true, 250},     // 250
        {0, 500, false, false, 1000},  // never without discard
        {1000, 500, false, false, 2000},
    };
    for (const Case& c : cases) {
        FramebufferManager manager;
        Framebuffer& framebuffer = manager.get(0x1000, 2, 20, 25);
        framebuffer.maxDrawnBytes = 1000;
        // The image that the upload is compared with, then the CPU's writes:
        // one byte of each of the first `changedPixels` 16-bit pixels.
        PooledTexture previous;
        framebuffer.uploadRDRAMChanges(nullptr, previous, memory_.data() + 0x1000, 1000, 0, 25, 0, false, nullptr);
        for (uint32_t i = 0; i < c.changedPixels; i++) memory_[0x1000 + 2 * i] ^= 0x5A;
        framebuffer.rdramChangedBytes = c.changedBefore;
        Framebuffer* list[] = {&framebuffer};
        std::vector<FramebufferOperation> operations(3);
        std::vector<uint32_t> erase = {0x40};
        manager.uploadRDRAM(nullptr, list, 1, manager.texturePool, rdram_, c.discardAllowed, operations, erase, false);
        EXPECT_EQ(framebuffer.rdramChangedBytes, c.changedAfter) << c.changedPixels;
        EXPECT_EQ(erase.size(), c.erased ? 2u : 1u) << "the erase list is appended to";
        ASSERT_EQ(operations.size(), c.erased ? 0u : 1u) << "operations are emptied first";
        if (!c.erased) {
            EXPECT_EQ(operations[0].kind, FramebufferOperation::WriteChanges);
            EXPECT_EQ(operations[0].address, 0x1000u);
            EXPECT_EQ(operations[0].textureId, 1u) << "the pooled texture's id";
        }
        for (uint32_t i = 0; i < c.changedPixels; i++) memory_[0x1000 + 2 * i] ^= 0x5A;
    }
}

TEST_F(FramebufferManagerTest, TheFirstUploadCountsEveryPixelAndTakesADepthTextureForDepth) {
    Framebuffer& color = drawn(0x1000, 20, 25, 1000);
    Framebuffer& depth = drawn(0x2000, 20, 25, 1000);
    depth.fmt = Framebuffer::kDepthFormat;
    Framebuffer* list[] = {&color, &depth};
    std::vector<FramebufferOperation> operations;
    std::vector<uint32_t> erase;
    manager_.uploadRDRAM(nullptr, list, 2, manager_.texturePool, rdram_, false, operations, erase, false);
    EXPECT_EQ(color.rdramChangedBytes, 1000);
    ASSERT_EQ(operations.size(), 2u);
    EXPECT_EQ(manager_.texturePool.find(operations[0].textureId)->depth, 0u);
    EXPECT_EQ(manager_.texturePool.find(operations[1].textureId)->depth, 1u);
    EXPECT_EQ(manager_.texturePool.find(operations[1].textureId)->width, 32u);
}

TEST_F(FramebufferManagerTest, UploadsStageTheImageInTheConsolesOrderAndStopAtTheEndOfMemory) {
    for (size_t i = 0; i < memory_.size(); i++) memory_[i] = static_cast<uint8_t>(i);
    Framebuffer& odd = drawn(0x100, 3, 1, 6);  // 6 bytes: a word and half of the next
    Framebuffer& cut = drawn(0xFFF8, 8, 1, 16);
    Framebuffer* list[] = {&odd, &cut};
    std::vector<FramebufferOperation> operations;
    std::vector<uint32_t> erase;
    manager_.uploadRDRAM(nullptr, list, 2, manager_.texturePool, rdram_, false, operations, erase, false);
    ASSERT_EQ(odd.rdramStaging.size(), 6u);
    EXPECT_EQ(odd.rdramStaging, (std::vector<uint8_t>{0x03, 0x02, 0x01, 0x00, 0x07, 0x06})) << "tail included";
    ASSERT_EQ(cut.rdramStaging.size(), 16u);
    EXPECT_EQ(cut.rdramStaging[0], 0xFB);
    EXPECT_EQ(cut.rdramStaging[7], 0xFC);
    EXPECT_EQ(cut.rdramStaging[8], 0x00) << "nothing is read past the end";
}

TEST_F(FramebufferManagerTest, ErasingSkipsUntrackedAddresses) {
    drawn(0x1000, 16, 4, 0);
    drawn(0x2000, 16, 4, 0);
    manager_.eraseFramebuffers({0x3000});
    EXPECT_EQ(manager_.framebuffers.size(), 2u);
    manager_.eraseFramebuffers({0x3000, 0x1000, 0x1000});
    EXPECT_EQ(manager_.find(0x1000), nullptr);
    EXPECT_NE(manager_.find(0x2000), nullptr);
}

TEST(Framebuffer, LastUseAndRowBytes) {
    Framebuffer framebuffer;
    framebuffer.siz = 0;
    EXPECT_EQ(framebuffer.imageRowBytes(7), 3u);
    framebuffer.siz = 3;
    EXPECT_EQ(framebuffer.imageRowBytes(7), 28u);
    EXPECT_FALSE(framebuffer.lastUseDiffers(Framebuffer::Depth));
    framebuffer.lastUse = Framebuffer::Color;
    framebuffer.drawRect = {0, 0, 4, 4};
    EXPECT_TRUE(framebuffer.lastUseDiffers(Framebuffer::Depth));
    EXPECT_FALSE(framebuffer.lastUseDiffers(Framebuffer::Color));
    framebuffer.clearLastUse();
    EXPECT_EQ(framebuffer.lastUse, Framebuffer::None);
    EXPECT_EQ(framebuffer.drawRect, FixedRect());
}

}  // namespace
}  // namespace Vexa
