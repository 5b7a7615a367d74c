#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "configurations.h"
#include "gbi_assembler.h"
#include "rdp.h"
#include "rsp.h"
#include "widescreen_offsets.h"
#include "workload_dump.h"

namespace Vexa {
namespace {

using testing::List;
using testing::WalkHarness;
namespace rdp = testing::rdp;
namespace s2dex = testing::s2dex;
namespace s2dex2 = testing::s2dex2;

constexpr uint32_t kMemory = 0x40000;
constexpr uint32_t kList = 0x4000;
constexpr uint32_t kRecord = 0x8000;
constexpr uint32_t kSecondRecord = 0x8100;
constexpr uint32_t kMatrix = 0x8200;
constexpr uint32_t kImage = 0x10000;

struct ObjectFields {
    int16_t x = 0;
    uint16_t scaleX = 1024;
    uint16_t width = 0;  // 10.5 texels
    int16_t y = 0;
    uint16_t scaleY = 1024;
    uint16_t height = 0;
    uint16_t stride = 8;
    uint16_t tmem = 0;
    uint8_t fmt = 0, siz = 2, palette = 0, flags = 0;
};

struct BackgroundFields {
    uint16_t imageX = 0, imageWidth = 0;
    int16_t frameX = 0;
    uint16_t frameWidth = 0;
    uint16_t imageY = 0, imageHeight = 0;
    int16_t frameY = 0;
    uint16_t frameHeight = 0;
    uint32_t image = kImage;
    uint8_t fmt = 0, siz = 2;
    uint16_t palette = 0, flip = 0;
    uint16_t scaleOrTmemWidth = 1024, scaleOrTmemHeight = 1024;
    int32_t imageYOrigin = 0;
};

struct TextureFields {
    uint32_t type = 0;
    uint32_t image = kImage;
    uint16_t tmem = 0, size = 0, line = 0, statusIndex = 0;
    uint32_t value = 0, mask = 0;
};

class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness_ = std::make_unique<WalkHarness>(kMemory, std::initializer_list<uint32_t>{9, 10});
        state().enhancementConfig = &enhancement_;
    }
    InterpreterState& state() { return harness_->state; }
    std::vector<uint8_t>& memory() { return harness_->memory; }

    void half(uint32_t address, uint32_t value) { testing::writeHalf(memory(), address, static_cast<uint16_t>(value)); }
    void word(uint32_t address, uint32_t value) {
        half(address, value >> 16);
        half(address + 2, value & 0xFFFF);
    }
    void putObject(uint32_t a, const ObjectFields& o) {
        half(a, static_cast<uint16_t>(o.x));
        half(a + 2, o.scaleX);
        half(a + 4, o.width);
        half(a + 8, static_cast<uint16_t>(o.y));
        half(a + 10, o.scaleY);
        half(a + 12, o.height);
        half(a + 16, o.stride);
        half(a + 18, o.tmem);
        testing::writeByte(memory(), a + 20, o.fmt);
        testing::writeByte(memory(), a + 21, o.siz);
        testing::writeByte(memory(), a + 22, o.palette);
        testing::writeByte(memory(), a + 23, o.flags);
    }
    void putBackground(uint32_t a, const BackgroundFields& b) {
        const uint16_t halves[8] = {b.imageX, b.imageWidth,  static_cast<uint16_t>(b.frameX), b.frameWidth,
                                    b.imageY, b.imageHeight, static_cast<uint16_t>(b.frameY), b.frameHeight};
        for (uint32_t i = 0; i < 8; ++i) half(a + i * 2, halves[i]);
        word(a + 16, b.image);
        testing::writeByte(memory(), a + 22, b.fmt);
        testing::writeByte(memory(), a + 23, b.siz);
        half(a + 24, b.palette);
        half(a + 26, b.flip);
        half(a + 28, b.scaleOrTmemWidth);
        half(a + 30, b.scaleOrTmemHeight);
        word(a + 32, static_cast<uint32_t>(b.imageYOrigin));
    }
    void putTexture(uint32_t a, const TextureFields& t) {
        word(a, t.type);
        word(a + 4, t.image);
        half(a + 8, t.tmem);
        half(a + 10, t.size);
        half(a + 12, t.line);
        half(a + 14, t.statusIndex);
        word(a + 16, t.value);
        word(a + 20, t.mask);
    }
    // Runs `commands` under the sprite family of the F3D numbering (microcode
    // 0) or of the F3DEX2 numbering (microcode 1), then flushes the last draw.
    void run(const List& commands, uint32_t microcode = 0) {
        const List end = microcode == 0 ? s2dex::endDisplayList() : s2dex2::endDisplayList();
        testing::put(*harness_, kList, testing::list({commands, end}));
        harness_->task(kList, WalkHarness::text(microcode), WalkHarness::data(microcode));
        state().flush();
    }

    // The rectangles drawn, in order, with their steps and start texels.
    struct DrawnRect {
        FixedRect rect;
        int32_t dsdx, dtdy;
        float s, t;
        uint32_t cycle;
        uint8_t alignMode;
    };
    std::vector<DrawnRect> rects() {
        std::vector<DrawnRect> found;
        Workload& w = state().workload();
        size_t vertex = 0;
        for (const FramebufferPair& pair : w.framebufferPairs) {
            for (const Projection& projection : pair.projections) {
                for (const DrawCall& d : projection.drawCalls) {
                    const auto& texcoord = w.drawData.rectTexcoords.at(vertex);
                    found.push_back(
                        {d.rect, d.rectDsdx, d.rectDtdy, texcoord[0], texcoord[1], d.cycleType(), d.rectAlignMode});
                    vertex += 3 * d.triangleCount;
                }
            }
        }
        return found;
    }
    std::string loads() { return testing::dumpLines(state().workload(), "load"); }

    EnhancementConfiguration enhancement_;
    std::unique_ptr<WalkHarness> harness_;
};

// One line per load: tile index, image address, width, coordinates and the
// loading tile's TMEM word and line.
std::string loadLine(uint32_t tile, uint32_t address, uint32_t siz, uint32_t width, uint32_t uls, uint32_t ult, uint32_t lrs,
                     uint32_t lrt) {
    char text[128];
    std::snprintf(text, sizeof text, "type 0 tile %u image 0x%X/0/%u/%u coords %u,%u,%u,%u", tile, address, siz, width, uls,
                  ult, lrs, lrt);
    return text;
}
std::vector<std::string> loadSummaries(const Workload& w) {
    std::vector<std::string> lines;
    for (const LoadOperation& l : w.loadOperations) {
        char text[160];
        std::snprintf(text, sizeof text, "%s tmem %u line %u",
                      loadLine(l.tileIndex, l.texture.address, l.texture.siz, l.texture.width, l.coordinates[0],
                               l.coordinates[1], l.coordinates[2], l.coordinates[3])
                          .c_str(),
                      l.tile.tmem, l.tile.line);
        lines.push_back(text);
    }
    return lines;
}

// An entry of the process's wide-screen table for the length of a test.
class WidescreenEntry {
public:
    WidescreenEntry(uint32_t address, int32_t offset) : address_(address) { setWidescreenOffset(address, offset); }
    ~WidescreenEntry() { setWidescreenOffset(address_, 0); }
    WidescreenEntry(const WidescreenEntry&) = delete;
    WidescreenEntry& operator=(const WidescreenEntry&) = delete;

private:
    uint32_t address_;
};

TEST(WidescreenOffsetTable, StoresUpdatesFreesAndDropsEntries) {
    setWidescreenOffset(0x80123450, 10);
    EXPECT_EQ(widescreenOffsetFor(0x123450), 40);
    setWidescreenOffset(0x00123450, 20);  // the same entry, by its 24 bits
    EXPECT_EQ(widescreenOffsetFor(0x123450), 80);

    setWidescreenOffset(0x200000, -5);  // not in the table: negative and zero offsets change nothing
    setWidescreenOffset(0x200000, 0);
    EXPECT_EQ(widescreenOffsetFor(0x200000), 0);

    setWidescreenOffset(0x123450, 0);  // frees the entry
    EXPECT_EQ(widescreenOffsetFor(0x123450), 0);
    for (uint32_t i = 0; i < kWidescreenOffsetSlots; ++i) setWidescreenOffset(0x300000 + i * 0x100, int32_t(i + 1));
    for (uint32_t i = 0; i < kWidescreenOffsetSlots; ++i) {
        EXPECT_EQ(widescreenOffsetFor(0x300000 + i * 0x100), int32_t(4 * (i + 1))) << i;
    }
    setWidescreenOffset(0x400000, 9);  // a ninth address while all eight are taken
    EXPECT_EQ(widescreenOffsetFor(0x400000), 0);

    for (uint32_t i = 0; i < kWidescreenOffsetSlots; ++i) setWidescreenOffset(0x300000 + i * 0x100, 0);
}

TEST_F(SpriteTest, ScaledBackgroundFillsTheWidenedStripUpToTheFrameWidth) {
    struct Case {
        const char* name;
        int32_t offset;
        int32_t expectedRight;  // 0: no fill
    } cases[] = {{"inside the frame", 10, 40 + 40 - 1}, {"wider than the frame", 500, 40 + 128 - 1}, {"none", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const uint32_t image = 0x02000100;  // segment 2 resolves it to kImage
        const WidescreenEntry entry(kImage, c.offset);
        putBackground(kRecord, {0, 256, 40, 128, 0, 128, 8, 64, image});
        run(testing::list({testing::f3d::segment(2, kImage - 0x100), rdp::setOtherMode(0x00000000, 0x5),
                           rdp::setFillColor(0x12345678), s2dex::bg1Cycle(kRecord)}));
        std::vector<DrawnRect> fills;
        for (const DrawnRect& r : rects()) {
            if (r.cycle == 3) fills.push_back(r);
        }
        if (c.expectedRight == 0) {
            EXPECT_TRUE(fills.empty());
            continue;
        }
        ASSERT_EQ(fills.size(), 1u);
        // A fill-mode rectangle covers its lower-right pixel: the edges end on 3.
        EXPECT_EQ(fills[0].rect, FixedRect(40, 8, c.expectedRight | 3, (8 + 64 - 1) | 3));
        EXPECT_EQ(state().rdp->otherModeH, 0u);  // the previous modes and fill colour are back
        EXPECT_EQ(state().rdp->otherModeL, 5u);
        EXPECT_EQ(state().rdp->fillColor(), 0x12345678u);
    }
}

TEST_F(SpriteTest, ObjectTextureLoadsFollowTheStatusWords) {
    putTexture(kRecord, {0x00001033, kImage, 0x40, 0x7F, 0x0800, 4, 0x1, 0xFFFFFFFF});
    putTexture(kSecondRecord, {0x00001033, kImage, 0x40, 0x7F, 0x0800, 4 * 5, 0x1, 0xFFFFFFFF});
    run(testing::list({s2dex::objLoadTexture(0xC1, 24, kRecord), s2dex::objLoadTexture(0xC1, 24, kRecord),
                       s2dex::objLoadTexture(0xC1, 24, kSecondRecord)}));
    // The second load finds its value in status word 1 already; the third
    // names status word 5, which does not exist.
    const Workload& w = state().workload();
    ASSERT_EQ(w.loadOperations.size(), 1u);
    const LoadOperation& load = w.loadOperations[0];
    EXPECT_EQ(load.type, LoadOperation::Block);
    EXPECT_EQ(load.tileIndex, 7);
    EXPECT_EQ(load.texture.address, kImage);
    EXPECT_EQ(load.texture.width, 128);
    EXPECT_EQ(load.tile.tmem, 0x40);
    EXPECT_EQ(load.tile.siz, 2);
    EXPECT_EQ(load.tile.line, 0);
    EXPECT_EQ((std::vector<uint16_t>(load.coordinates, load.coordinates + 4)), (std::vector<uint16_t>{0, 0, 0x1FC, 0x800}));
    EXPECT_EQ(state().rsp->objectStatus[1], 1u);
    EXPECT_EQ(state().rsp->objectTextureLoaded, 129);

    // Each task starts with clear status words; one set by the move-word
    // command to the record's value makes the load unnecessary.
    run(testing::list({s2dex::setStatus(1, 1), s2dex::objLoadTexture(0xC1, 24, kRecord)}));
    EXPECT_EQ(state().workload().loadOperations.size(), 1u);
    run(s2dex::objLoadTexture(0xC1, 24, kRecord));
    EXPECT_EQ(state().workload().loadOperations.size(), 2u);
}

TEST_F(SpriteTest, ObjectRectanglesAreDrawnFromTheirRecords) {
    struct Case {
        const char* name;
        ObjectFields object;
        uint32_t renderMode;
        FixedRect rect;
        int32_t dsdx, dtdy;
        float s, t;
    } cases[] = {
        {"one texel per pixel", {40, 1024, 32 * 32, 80, 1024, 16 * 32}, 0, {40, 80, 168, 144}, 1024, 1024, 0, 0},
        {"scale 0 counts as 1", {40, 0, 32 * 32, 80, 0, 16 * 32}, 0, {40, 80, 168, 144}, 1024, 1024, 0, 0},
        {"scaled by 2", {40, 2048, 32 * 32, 80, 2048, 16 * 32}, 0, {40, 80, 104, 112}, 2048, 2048, 0, 0},
        {"flipped in s",
         {40, 1024, 32 * 32, 80, 1024, 16 * 32, 8, 0, 0, 2, 0, 1},
         0,
         {40, 80, 168, 144},
         -1024,
         1024,
         1023 / 32.0f,
         0},
        // The upper-left corner snaps to the next whole pixel; the texture start follows it.
        {"snapped", {41, 1024, 32 * 32, 82, 1024, 16 * 32}, 0, {44, 84, 169, 146}, 1024, 1024, 24 / 32.0f, 16 / 32.0f},
        // The RDP starts a rectangle beginning inside a pixel one row of texels lower.
        {"not snapped without clamping", {41, 1024, 32 * 32, 82, 1024, 16 * 32}, 1, {41, 82, 169, 146}, 1024, 1024, 0, 1},
        // A shrink of one pixel moves every edge in and the start by a texel.
        {"shrunk", {40, 1024, 32 * 32, 80, 1024, 16 * 32}, 0x20, {44, 84, 164, 140}, 1024, 1024, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        putObject(kRecord, c.object);
        run(testing::list({s2dex::setObjRenderMode(c.renderMode), s2dex::objRectangle(kRecord)}));
        const std::vector<DrawnRect> drawn = rects();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].rect, c.rect);
        EXPECT_EQ(drawn[0].dsdx, c.dsdx);
        EXPECT_EQ(drawn[0].dtdy, c.dtdy);
        EXPECT_FLOAT_EQ(drawn[0].s, c.s);
        EXPECT_FLOAT_EQ(drawn[0].t, c.t);
        const TileDescriptor& tile = state().rdp->tiles[0];
        EXPECT_EQ(tile.cms, (c.renderMode & 1) != 0 ? 0 : 2);
        EXPECT_EQ(tile.lrs, 124);
        EXPECT_EQ(tile.lrt, 60);
    }
}

TEST_F(SpriteTest, ObjectsArePlacedByTheTwoDimensionalMatrix) {
    struct Case {
        const char* name;
        uint8_t flags;
        int32_t dsdx;
        float s;
    } cases[] = {
        // Corners arriving right to left already mirror the image: a flip undoes it.
        {"flip s", 1, 1024, 0},
        {"no flip", 0, -1024, 1023 / 32.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // A = -1, D = 1, X = 100 pixels: a mirror about x = 50.
        const uint32_t matrix[4] = {0xFFFF0000, 0, 0, 0x00010000};
        for (uint32_t i = 0; i < 4; ++i) word(kMatrix + i * 4, matrix[i]);
        half(kMatrix + 16, 400);
        half(kMatrix + 20, 1024);
        half(kMatrix + 22, 1024);
        putObject(kRecord, {40, 1024, 32 * 32, 80, 1024, 16 * 32, 8, 0, 0, 2, 0, c.flags});
        run(testing::list({s2dex::objMatrix(kMatrix), s2dex::objSprite(kRecord)}));
        const std::vector<DrawnRect> drawn = rects();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].rect, FixedRect(232, 80, 360, 144));
        EXPECT_EQ(drawn[0].dsdx, c.dsdx);
        EXPECT_FLOAT_EQ(drawn[0].s, c.s);
        EXPECT_EQ(drawn[0].alignMode, 2);          // sprites draw in rectangle mode 2...
        EXPECT_EQ(state().rdp->rectAlignMode, 0);  // ...which ends with the sprite
    }

    // The sub-matrix places rectangles: x / base scale + X.
    SetUp();
    half(kMatrix, 400);
    half(kMatrix + 2, 40);
    half(kMatrix + 4, 2048);
    half(kMatrix + 6, 1024);
    putObject(kRecord, {40, 1024, 32 * 32, 80, 1024, 16 * 32});
    run(testing::list({s2dex::objSubMatrix(kMatrix), s2dex::objRectangleR(kRecord)}));
    const std::vector<DrawnRect> drawn = rects();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].rect, FixedRect(420, 120, 484, 184));
    EXPECT_EQ(drawn[0].dsdx, 2048);
}

TEST_F(SpriteTest, RotatedSpritesDrawTheirExactCornersInsideTheWholePixelBox) {
    // A quarter turn: x' = -y + X, y' = x + Y.
    const uint32_t matrix[4] = {0, 0xFFFF0000, 0x00010000, 0};
    for (uint32_t i = 0; i < 4; ++i) word(kMatrix + i * 4, matrix[i]);
    half(kMatrix + 16, 400);
    half(kMatrix + 18, 0);
    putObject(kRecord, {0, 1024, 32 * 32, 0, 1024, 16 * 32});
    run(testing::list({s2dex::objMatrix(kMatrix), s2dex::objSprite(kRecord)}));
    const std::vector<DrawnRect> drawn = rects();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].rect, FixedRect(4 * 84, 0, 4 * 100, 4 * 32));
    EXPECT_EQ(drawn[0].dsdx, 32 * 4096 / 64);
    EXPECT_EQ(drawn[0].dtdy, 16 * 4096 / 128);
    // The upper-left texel lands on the upper-right corner of the box.
    const auto& positions = state().workload().drawData.rectPositions;
    const auto& texcoords = state().workload().drawData.rectTexcoords;
    ASSERT_EQ(positions.size(), 6u);
    EXPECT_FLOAT_EQ(positions[0][0], 1.0f);
    EXPECT_FLOAT_EQ(positions[0][1], 1.0f);
    EXPECT_FLOAT_EQ(texcoords[0][0], 0.0f);
    EXPECT_FLOAT_EQ(texcoords[0][1], 0.0f);
}

TEST_F(SpriteTest, CopyBackgroundLoadsWholeRowsPerLoad) {
    enhancement_.framebufferFastPath = false;
    struct Case {
        const char* name;
        uint8_t fmt;
        uint16_t tmemHeight;
        std::vector<std::string> loads;
        std::vector<FixedRect> rects;
    } cases[] = {
        // Ten rows, four per load: two loads, the last two rows stay undrawn.
        {"remainder",
         0,
         16,
         {loadLine(7, kImage, 2, 32, 0, 0, 124, 12), loadLine(7, kImage, 2, 32, 0, 16, 124, 28)},
         {{20, 8, 144, 20}, {20, 24, 144, 36}}},
        {"colour-indexed halves the rows",
         2,
         32,
         {loadLine(7, kImage, 2, 32, 0, 0, 124, 12), loadLine(7, kImage, 2, 32, 0, 16, 124, 28)},
         {{20, 8, 144, 20}, {20, 24, 144, 36}}},
        {"no rows per load", 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        BackgroundFields b{0, 128, 20, 128, 0, 40, 8, 40, kImage, c.fmt, 2};
        b.scaleOrTmemWidth = 128;
        b.scaleOrTmemHeight = c.tmemHeight;
        putBackground(kRecord, b);
        run(s2dex::bgCopy(kRecord));
        std::vector<std::string> found;
        for (const LoadOperation& l : state().workload().loadOperations) {
            found.push_back(loadLine(l.tileIndex, l.texture.address, l.texture.siz, l.texture.width, l.coordinates[0],
                                     l.coordinates[1], l.coordinates[2], l.coordinates[3]));
        }
        EXPECT_EQ(found, c.loads);
        std::vector<FixedRect> drawn;
        for (const DrawnRect& r : rects()) drawn.push_back(r.rect);
        EXPECT_EQ(drawn, c.rects);
    }
}

// Scaled backgrounds, loads and rectangles worked out from the console's walk.
TEST_F(SpriteTest, ScaledBackgroundWalksTheImageInStrips) {
    struct Case {
        const char* name;
        BackgroundFields background;
        List before;
        std::vector<std::string> loads;
        std::vector<FixedRect> rects;
        std::vector<float> s, t;
    } cases[] = {
        // 64x32 image, 32x16 frame: 9 words per row, 56 rows per strip; the
        // strip needs 16 rows (plus one for the rounding of the last).
        {"one strip",
         {0, 256, 0, 128, 0, 128, 0, 64},
         {},
         {loadLine(7, kImage, 2, 64, 0, 0, 128, 67) + " tmem 0 line 9"},
         {{0, 0, 128, 64}},
         {0},
         {0}},
        // 256x64 image, 128x40 frame: 33 words per row, 15 rows per strip.
        {"several strips",
         {0, 1024, 0, 512, 0, 256, 0, 160},
         {},
         {loadLine(7, kImage, 2, 256, 0, 0, 512, 59) + " tmem 0 line 33",
          loadLine(7, kImage + 15 * 512, 2, 256, 0, 0, 512, 59) + " tmem 0 line 33",
          loadLine(7, kImage + 30 * 512, 2, 256, 0, 0, 512, 43) + " tmem 0 line 33"},
         {{0, 0, 512, 60}, {0, 60, 512, 120}, {0, 120, 512, 160}},
         {0, 0, 0},
         {0, 0, 0}},
        // 20 rows, starting at row 10: the second strip takes the last five
        // rows and ten from the top, loaded from an odd row one earlier.
        {"wrap at the image bottom",
         {0, 1024, 0, 512, 320, 80, 0, 160},
         {},
         {loadLine(7, kImage + 10 * 512, 2, 256, 0, 0, 512, 19) + " tmem 0 line 33",
          loadLine(7, kImage - 512, 2, 256, 0, 0, 512, 43) + " tmem 132 line 33",
          loadLine(7, kImage + 15 * 512, 2, 256, 0, 0, 512, 19) + " tmem 0 line 33"},
         {{0, 0, 512, 20}, {0, 20, 512, 76}},
         {0, 0},
         {0, 0}},
        // The frame covers the whole 32-pixel row: the ninth word of the last
        // row comes from the image's start.
        {"horizontal wrap",
         {0, 128, 0, 128, 0, 64, 0, 64},
         {},
         {loadLine(7, kImage - 64, 2, 32, 0, 0, 0, 7) + " tmem 134 line 9",
          loadLine(7, kImage + 14 * 64, 2, 32, 0, 0, 112, 7) + " tmem 126 line 9",
          loadLine(7, kImage, 2, 32, 0, 0, 128, 59) + " tmem 0 line 9"},
         {{0, 0, 124, 60}},
         {0},
         {0}},
        // Flipped, a 32-pixel image in a 40-pixel frame moves right by the excess.
        {"flip s",
         {0, 128, 0, 160, 0, 64, 0, 64, kImage, 0, 2, 0, 1},
         {},
         {loadLine(7, kImage - 64, 2, 32, 0, 0, 0, 7) + " tmem 134 line 9",
          loadLine(7, kImage + 14 * 64, 2, 32, 0, 0, 112, 7) + " tmem 126 line 9",
          loadLine(7, kImage, 2, 32, 0, 0, 128, 59) + " tmem 0 line 9"},
         {{36, 0, 160, 60}},
         {-992 / 32.0f},
         {0}},
        {"scissor clips",
         {0, 256, 0, 128, 0, 128, 0, 64},
         rdp::setScissor(8, 4, 100, 40),
         {loadLine(7, kImage + 128, 2, 64, 0, 0, 128, 39) + " tmem 0 line 9"},
         {{8, 4, 100, 40}},
         {2},
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        putBackground(kRecord, c.background);
        run(testing::list({c.before, s2dex::bg1Cycle(kRecord)}));
        EXPECT_EQ(loadSummaries(state().workload()), c.loads);
        std::vector<FixedRect> drawn;
        std::vector<float> s, t;
        for (const DrawnRect& r : rects()) {
            drawn.push_back(r.rect);
            s.push_back(r.s);
            t.push_back(r.t);
            EXPECT_EQ(r.dsdx, 1024);
            EXPECT_EQ(r.dtdy, 1024);
        }
        EXPECT_EQ(drawn, c.rects);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(t, c.t);
        EXPECT_EQ(state().workload().drawGroups.size(), 1u);
    }
}

TEST_F(SpriteTest, ScissorOriginsTurnTheSideClipsOff) {
    putBackground(kRecord, {0, 256, 0, 128, 0, 128, 0, 64});
    // The scissor a wide screen widened to both edges of the colour image.
    state().rdp->scissorStack[0] = FixedRect(8, 4, 100, 40);
    state().rdp->scissorLeftOrigins[0] = 0;
    state().rdp->scissorRightOrigins[0] = 0x400;
    run(s2dex::bg1Cycle(kRecord));
    const std::vector<DrawnRect> drawn = rects();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].rect, FixedRect(0, 4, 128, 40));
    EXPECT_FLOAT_EQ(drawn[0].s, 0.0f);
}

TEST_F(SpriteTest, ScaledBackgroundsThatCannotBeWalkedDrawOnlyTheFill) {
    struct Case {
        const char* name;
        BackgroundFields background;
    } cases[] = {
        {"image width 0", {0, 0, 0, 128, 0, 128, 0, 64}},
        {"image height 0", {0, 256, 0, 128, 0, 0, 0, 64}},
        // Colour-indexed rows of 257 words leave no room for a row in TMEM.
        {"no row fits", {0, 4096, 0, 4096, 0, 128, 0, 64, kImage, 2, 2}},
    };
    const WidescreenEntry entry(kImage, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        putBackground(kRecord, c.background);
        run(s2dex::bg1Cycle(kRecord));
        EXPECT_TRUE(state().workload().loadOperations.empty());
        const std::vector<DrawnRect> drawn = rects();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].cycle, 3u);
    }
}

TEST_F(SpriteTest, SecondFamilyRenumbersTheSpriteCommands) {
    // Opcode 0x0B sets the render mode.
    run(s2dex2::setObjRenderMode(0x28), 1);
    EXPECT_EQ(state().rsp->objRenderMode, 0x28u);
    EXPECT_EQ(state().rsp->objectTextureLoaded, 0x80);  // the task start's marker

    // Its move word ignores index 8, which the first family stores as a status word.
    run(s2dex2::moveWord(8, 4, 0x55), 1);
    EXPECT_EQ(state().rsp->objectStatus[1], 0u);
    run(s2dex::setStatus(1, 0x55), 0);
    EXPECT_EQ(state().rsp->objectStatus[1], 0x55u);

    // A texture rectangle not followed by an RDP-half command draws nothing;
    // the walk goes on with that command.
    run(testing::list({{{0xE4u << 24 | 40 << 12 | 40, 0}}, rdp::setFillColor(0xABCD)}), 1);
    EXPECT_TRUE(rects().empty());
    EXPECT_EQ(state().rdp->fillColor(), 0xABCDu);
    run(testing::list({{{0xE4u << 24 | 40 << 12 | 40, 0}}, rdp::setFillColor(0x1234)}), 0);
    EXPECT_TRUE(rects().empty());
    EXPECT_EQ(state().rdp->fillColor(), 0x1234u);
    run(testing::f3dex2::texRect(0, 0, 40, 40, 0, 0, 0, 1024, 1024), 1);
    EXPECT_EQ(rects().size(), 1u);
}

TEST_F(SpriteTest, SecondFamilyLoadsTexturesAndDrawsBackgrounds) {
    putTexture(kRecord, {0x00001033, kImage, 0, 0x7F, 0x0800, 0, 0x1, 0xFFFFFFFF});
    putObject(kRecord + 24, {40, 1024, 32 * 32, 80, 1024, 16 * 32});
    putBackground(kSecondRecord, {0, 256, 0, 128, 0, 128, 0, 64});
    run(testing::list({s2dex2::objLoadTexture(0x07, 48, kRecord), s2dex2::bg1Cycle(kSecondRecord)}), 1);
    EXPECT_EQ(state().workload().loadOperations.size(), 2u);
    const std::vector<DrawnRect> drawn = rects();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].rect, FixedRect(40, 80, 168, 144));
    EXPECT_EQ(drawn[1].rect, FixedRect(0, 0, 128, 64));
}

// Random records through every handler of both families: each returns and
// leaves nothing for the sanitizers to report.
TEST_F(SpriteTest, RandomRecordsThroughEveryHandler) {
    std::mt19937 random(1234);
    const uint32_t handlers[][2] = {{0x01, 0}, {0x02, 0}, {0x03, 0}, {0x04, 0}, {0x05, 0}, {0xB2, 0}, {0xC1, 0}, {0xC2, 0},
                                    {0xC3, 0}, {0xC4, 0}, {0x05, 1}, {0x06, 1}, {0x07, 1}, {0x08, 1}, {0x09, 1}, {0x0A, 1}};
    for (int round = 0; round < 3000; ++round) {
        if (round % 200 == 0) SetUp();
        enhancement_.framebufferFastPath = (round & 1) != 0;
        enhancement_.fixBilerpMismatch = (round & 2) != 0;
        for (uint32_t i = 0; i < 64; i += 4) harness_->writeWord(kRecord + i, random());
        // Keep images small and inside guest memory most of the time, as games do.
        if ((round & 3) != 0) {
            half(kRecord + 2, random() & 0x3FF);
            half(kRecord + 10, random() & 0x3FF);
            word(kRecord + 16, kImage + (random() & 0xFFF8));
        }
        const auto& handler = handlers[random() % std::size(handlers)];
        const uint32_t w0 = handler[0] << 24 | (random() & 0xFFFFFF);
        run(testing::list(
                {s2dex::setObjRenderMode(random()), rdp::setOtherMode(random() & 0xFFFFFF, random()), {{w0, kRecord}}}),
            handler[1]);
    }
    SUCCEED();
}

}  // namespace
}  // namespace Vexa
