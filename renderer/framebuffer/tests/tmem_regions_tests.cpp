// Load regions, TMEM regions and the search of a draw's tile copy, on a
// framebuffer manager of the interpreter's kind.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "framebuffer_manager.h"

namespace Vexa {
namespace {

constexpr uint32_t kAddress = 0x20000;
constexpr uint32_t kRowBytes = 640;  // 320 pixels of 16 bits

class TMEMRegionTest : public ::testing::Test {
protected:
    TMEMRegionTest() {
        Framebuffer& framebuffer = manager_.get(kAddress, 2, 320, 240);
        framebuffer.fmt = 0;
        const int32_t dither[4] = {1, 4, 2, 0};
        framebuffer.addDitherCounts(dither);
    }

    // Regions as (start, end, tile id, valid region) in list order.
    struct Words {
        uint32_t start, end;
        uint64_t tileId;
        bool valid;
        bool operator==(const Words&) const = default;
    };
    std::vector<Words> words() const {
        std::vector<Words> out;
        for (const TMEMRegion& region : manager_.tmemRegions) {
            out.push_back({region.tmemStart, region.tmemEnd, region.tileId, region.region.isValid()});
        }
        return out;
    }
    // A region of TMEM words holding tile copy `id` of `copy`.
    void addCopy(uint32_t start, uint32_t count, uint64_t id, const LoadRegion& copy, uint8_t data = 1) {
        std::vector<TMEMRegion*> made;
        manager_.collectTileCopies(kAddress, start, count, 511, 0, data, &made);
        for (TMEMRegion* region : made) {
            region->region = copy;
            region->tileId = id;
        }
    }
    static LoadRegion copyOf(uint8_t siz, uint8_t fmt, uint32_t lineWidth, uint32_t width, uint32_t rows) {
        LoadRegion region{};
        region.address = kAddress;
        region.siz = siz;
        region.fmt = fmt;
        region.right = width;
        region.bottom = rows;
        region.lineWidth = lineWidth;
        return region;
    }

    FramebufferManager manager_;
};

TEST_F(TMEMRegionTest, LoadRegionsMapWholeTexelsOfTheFramebuffer) {
    struct Case {
        const char* name;
        int64_t start;  // from the framebuffer's address
        uint32_t length;
        uint32_t lineTexels, rows;
        bool mapped;
        uint32_t left, top, right, bottom, lineWidth;
    };
    const Case cases[] = {
        {"tile load", 2 * kRowBytes + 16, 3 * kRowBytes + 32, 16, 4, true, 8, 2, 24, 6, 16},
        {"two rows above, same column", -2 * int64_t{kRowBytes} + 16, 6 * kRowBytes, 16, 4, true, 8, 0, 24, 4, 16},
        {"odd byte offset", 2 * kRowBytes + 17, 32, 16, 4, false},
        {"block within a row", 3 * kRowBytes + 100, 64, 0, 0, true, 50, 3, 320, 4, 270},
        {"block from inside a row across rows", 3 * kRowBytes + 100, 2000, 0, 0, false},
        {"block of whole rows", 2 * kRowBytes, 3 * kRowBytes, 0, 0, true, 0, 2, 320, 5, 320},
        {"cut at the end of the image", 230 * kRowBytes, 20 * kRowBytes, 32, 20, true, 0, 230, 32, 240, 32},
        {"cut at the right edge", 10 * kRowBytes + 620, 64, 32, 1, true, 310, 10, 320, 11, 32},
        {"past the end", 240 * kRowBytes, 64, 32, 1, false},
        {"empty", 4 * kRowBytes, 0, 32, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t start = uint32_t(int64_t{kAddress} + c.start);
        LoadRegion region{};
        ASSERT_EQ(
            manager_.computeLoadRegion(*manager_.find(kAddress), start, start + c.length, c.lineTexels, c.rows, region),
            c.mapped);
        if (!c.mapped) continue;
        EXPECT_EQ(region.left, c.left);
        EXPECT_EQ(region.top, c.top);
        EXPECT_EQ(region.right, c.right);
        EXPECT_EQ(region.bottom, c.bottom);
        EXPECT_EQ(region.lineWidth, c.lineWidth);
        EXPECT_EQ(region.address, kAddress);
        EXPECT_EQ(region.siz, 2);
        EXPECT_EQ(region.ditherPattern, 1u) << "the dominant dither selection";
        EXPECT_EQ(region.spare[0] | region.spare[1], 0);
    }
}

TEST_F(TMEMRegionTest, FourBitAndZeroWidthFramebuffersGiveNoRegion) {
    const struct {
        uint8_t siz;
        uint32_t width;
    } images[] = {{0, 320}, {2, 0}, {0, 0}};
    for (const auto& image : images) {
        FramebufferManager manager;
        const Framebuffer& framebuffer = manager.get(kAddress, image.siz, image.width, 240);
        LoadRegion region{};
        for (uint32_t rows : {0u, 4u}) {
            EXPECT_FALSE(manager.computeLoadRegion(framebuffer, kAddress - 64, kAddress + 4096, 0, rows, region))
                << int(image.siz) << " " << image.width;
        }
    }
}

TEST_F(TMEMRegionTest, CollectedRegionsCoverBothHalvesAndAreListed) {
    std::vector<TMEMRegion*> made{nullptr};
    manager_.collectTileCopies(kAddress, 0x1F8, 40, 255, 1, 1, &made);
    EXPECT_EQ(words(), (std::vector<Words>{{248, 288, 0, false}, {504, 544, 0, false}}))
        << "masked, with the upper half 256 words on, and not split past word 511";
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1], &manager_.tmemRegions.back());
    EXPECT_EQ(made[0]->region.address, kAddress);
    EXPECT_EQ(made[0]->framebufferData, 1);
    manager_.collectTileCopies(kAddress, 0, 0, 511, 0, 1, &made);
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(manager_.tmemRegions.size(), 2u);
    manager_.resetTMEMRegionUse();
    EXPECT_EQ(manager_.tmemRegions.front().framebufferData, 0);
}

TEST_F(TMEMRegionTest, InvalidationCutsSplitsAndRemovesRegions) {
    const LoadRegion copy = copyOf(2, 0, 16, 16, 16);
    struct Case {
        const char* name;
        uint32_t address, count, mask;
        std::vector<Words> left;
    };
    const Case cases[] = {
        {"the middle", 100, 8, 511, {{0, 16, 1, true}, {64, 100, 2, false}, {108, 128, 2, false}, {480, 512, 3, true}}},
        {"across the mask", 500, 20, 511, {{8, 16, 1, false}, {64, 128, 2, true}, {480, 500, 3, false}}},
        {"a whole region and a start", 60, 70, 511, {{0, 16, 1, true}, {480, 512, 3, true}}},
        {"the start of one", 0, 4, 511, {{4, 16, 1, false}, {64, 128, 2, true}, {480, 512, 3, true}}},
        {"masked to the lower half", 256 + 120, 16, 255, {{0, 16, 1, true}, {64, 120, 2, false}, {480, 512, 3, true}}},
        {"nothing", 20, 40, 511, {{0, 16, 1, true}, {64, 128, 2, true}, {480, 512, 3, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager_.tmemRegions.clear();
        addCopy(0, 16, 1, copy);
        addCopy(64, 64, 2, copy);
        addCopy(480, 32, 3, copy);
        manager_.invalidateTMEMRange(c.address, c.count, c.mask);
        EXPECT_EQ(words(), c.left);
    }
}

TEST_F(TMEMRegionTest, ATileFindsTheCopyThatHoldsItWithTheSizeAdjusted) {
    struct Case {
        const char* name;
        LoadRegion copy;
        uint32_t lineTexels;
        uint8_t siz, fmt;
        uint64_t tileId;
        uint32_t width, lineWidth;
        uint8_t reinterpret;
    };
    const Case cases[] = {
        {"same size and format", copyOf(2, 0, 32, 32, 8), 32, 2, 0, 7, 32, 32, 0},
        {"RGBA read as depth", copyOf(2, 0, 32, 32, 8), 32, 2, 5, 7, 32, 32, 0},
        {"RGBA read as IA", copyOf(2, 0, 32, 32, 8), 32, 2, 3, 7, 32, 32, 1},
        {"8-bit over 16-bit", copyOf(2, 0, 16, 16, 8), 32, 1, 2, 7, 32, 16, 1},
        {"16-bit over 8-bit", copyOf(1, 4, 64, 64, 8), 32, 2, 0, 7, 32, 32, 1},
        {"8-bit copy of one size", copyOf(1, 4, 32, 32, 8), 32, 1, 4, 7, 32, 32, 1},
        {"line widths that do not fit", copyOf(2, 0, 24, 24, 8), 32, 1, 2, 0, 0, 0, 0},
        {"same line, other size", copyOf(2, 0, 32, 32, 8), 32, 1, 2, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager_.tmemRegions.clear();
        addCopy(0, 128, 7, c.copy);
        TileCopyMatch match;
        manager_.findTileCopyForTile(match, 0, 64, c.lineTexels, c.siz, c.fmt, 0, 0);
        EXPECT_EQ(match.tileId, c.tileId);
        EXPECT_EQ(match.width, c.width);
        EXPECT_EQ(match.lineWidth, c.lineWidth);
        EXPECT_EQ(match.reinterpret, c.reinterpret);
        EXPECT_EQ(match.touchesFramebufferData, 1);
        if (c.tileId != 0) {
            EXPECT_EQ(match.rows, 8u);
            EXPECT_EQ(match.siz, c.copy.siz);
            EXPECT_EQ(match.fmt, c.copy.fmt);
        }
    }
}

TEST_F(TMEMRegionTest, A32BitTileNeedsItsUpperHalf) {
    const LoadRegion copy = copyOf(3, 0, 16, 16, 8);
    addCopy(0, 64, 4, copy);
    TileCopyMatch match;
    manager_.findTileCopyForTile(match, 0, 64, 16, 3, 0, 0, 0);
    EXPECT_EQ(match.tileId, 0u);
    EXPECT_EQ(match.touchesFramebufferData, 1);
    addCopy(256, 64, 4, copy);
    manager_.findTileCopyForTile(match, 0, 64, 16, 3, 0, 0, 0);
    EXPECT_EQ(match.tileId, 4u);
}

TEST_F(TMEMRegionTest, FramebufferDataIsNoticedInTheTileOrItsPalette) {
    // A palette loaded from a framebuffer (no region) and a region without the flag.
    manager_.collectTileCopies(kAddress, 256 + 16 * 3, 16, 511, 0, 1, nullptr);
    addCopy(0, 64, 2, copyOf(2, 0, 24, 24, 8), 0);
    struct Case {
        uint32_t start, end;
        uint8_t siz, checkPalette, palette, touches;
    };
    const Case cases[] = {
        {0, 64, 0, 0, 3, 0},     // the palette is not asked about
        {0, 64, 0, 1, 3, 1},     // the 4-bit tile's palette
        {0, 64, 0, 1, 2, 0},     // another palette
        {0, 64, 1, 1, 0, 1},     // 8-bit: the whole upper half
        {300, 320, 2, 0, 0, 1},  // the tile itself
    };
    for (const Case& c : cases) {
        TileCopyMatch match;
        manager_.findTileCopyForTile(match, c.start, c.end, 32, c.siz, 2, c.checkPalette, c.palette);
        EXPECT_EQ(match.tileId, 0u);
        EXPECT_EQ(match.touchesFramebufferData, c.touches) << c.start << " " << int(c.siz) << " " << int(c.palette);
    }
}

}  // namespace
}  // namespace Vexa
