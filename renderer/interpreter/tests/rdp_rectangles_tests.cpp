#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "configurations.h"
#include "display_list_harness.h"
#include "rdp.h"
#include "workload_dump.h"

namespace Vexa {
namespace {

constexpr uint32_t kFill = 0x00300000, kCopy = 0x00200000, kOneCycle = 0;

class RectangleTest : public ::testing::Test {
protected:
    RectangleTest() {
        state_.enhancementConfig = &enhancement_;
        rdp().setColorImage(0, 2, 320, 0x100000);
        rdp().setCombine(1u << 5);  // samples texture 0
        rdp().setTile(0, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
        rdp().setTileSize(0, 0, 0, 1020, 1020);
    }
    RDP& rdp() { return *state_.rdp; }
    std::string dump(const char* prefix) {
        state_.flush();
        return testing::dumpLines(state_.workload(), prefix);
    }
    std::vector<std::array<float, 2>> texcoords() { return state_.workload().drawData.rectTexcoords; }

    EnhancementConfiguration enhancement_;
    testing::WalkState state_;
};

TEST_F(RectangleTest, AFullScreenFillCoversTheWholeImage) {
    rdp().setOtherMode(kFill, 0);
    rdp().fillRect(0, 0, 1276, 956);
    rdp().fillRect(10, 10, 5, 20);  // inverted: nothing
    EXPECT_EQ(dump("draw"),
              "draw 0 tris 2 world 0-0 tiles 0+0 loads 0+0 tex 0/0/0 changed 0x0 rect 0,0-1279,959 "
              "step 0,0\n");
    EXPECT_EQ(dump("pair"),
              "pair 0 color 0x100000/0/2/320 depth 0x0 reason 0 draws 1 scissor 0,0-8192,8192 color "
              "0,0-1279,959 depth empty flags 0000010\n");
    EXPECT_EQ(dump("projection"), "projection 0 kind 3 transform 0\n");
    EXPECT_EQ(state_.workload().drawData.rectPositions.size(), 6u);
}

TEST_F(RectangleTest, CopyModeDividesTheStepAndIncludesTheLastPixel) {
    rdp().setOtherMode(kCopy, 0);
    rdp().texRect(0, 0, 124, 124, 0, 0, 0, 4096, 1024, false);
    EXPECT_EQ(dump("draw"),
              "draw 0 tris 2 world 0-0 tiles 0+1 loads 0+0 tex 1/0/1 changed 0x0 rect 0,0-127,127 "
              "step 1024,1024\n");
}

TEST_F(RectangleTest, TheLowerRightCornerSnapsToANearScissorEdge) {
    rdp().setOtherMode(kOneCycle, 0);
    rdp().setScissor(0, 0, 0, 1280, 960);
    rdp().texRect(0, 0, 1277, 957, 0, 0, 0, 1024, 1024, false);
    enhancement_.fixLRWithScissor = false;
    rdp().texRect(0, 0, 1277, 957, 0, 0, 0, 1024, 1024, false);
    rdp().texRect(0, 0, 1275, 955, 0, 0, 0, 1024, 1024, false);
    enhancement_.fixLRWithScissor = true;
    rdp().texRect(0, 0, 1275, 955, 0, 0, 0, 1024, 1024, false);  // 5 short: kept
    EXPECT_EQ(dump("draw"),
              "draw 0 tris 2 world 0-0 tiles 0+1 loads 0+0 tex 1/0/1 changed 0x0 rect 0,0-1280,960 step 1024,1024\n"
              "draw 1 tris 2 world 0-0 tiles 0+1 loads 0+0 tex 1/0/1 changed 0x0 rect 0,0-1277,957 step 1024,1024\n"
              "draw 2 tris 2 world 0-0 tiles 0+1 loads 0+0 tex 1/0/1 changed 0x0 rect 0,0-1275,955 step 1024,1024\n"
              "draw 3 tris 2 world 0-0 tiles 0+1 loads 0+0 tex 1/0/1 changed 0x0 rect 0,0-1275,955 step 1024,1024\n");
}

TEST_F(RectangleTest, ARectangleOutsideTheScissorDrawsButGrowsNoArea) {
    rdp().setOtherMode(kOneCycle, 0);
    rdp().setScissor(0, 0, 0, 400, 400);
    rdp().fillRect(800, 800, 900, 900);
    EXPECT_EQ(dump("pair"),
              "pair 0 color 0x100000/0/2/320 depth 0x0 reason 0 draws 1 scissor 0,0-400,400 color "
              "empty depth empty flags 0000000\n");
}

TEST_F(RectangleTest, TwoTextureRectanglesAreTwoDraws) {
    rdp().setOtherMode(kOneCycle, 0);
    rdp().texRect(0, 0, 40, 40, 0, 0, 0, 1024, 1024, false);
    rdp().texRect(40, 0, 80, 40, 0, 0, 0, 1024, 1024, false);
    EXPECT_EQ(dump("draw"),
              "draw 0 tris 2 world 0-0 tiles 0+1 loads 0+0 tex 1/0/1 changed 0x0 rect 0,0-40,40 step 1024,1024\n"
              "draw 1 tris 2 world 0-0 tiles 0+1 loads 0+0 tex 1/0/1 changed 0x0 rect 40,0-80,40 step 1024,1024\n");
}

TEST_F(RectangleTest, FlippedRectanglesSwapTheAxesOfTheirTexcoords) {
    rdp().setOtherMode(kOneCycle, 0);
    rdp().texRect(0, 0, 64, 32, 0, 32, 0, 1024, 2048, true);  // 16 x 8 pixels, drawn transposed
    const std::vector<std::array<float, 2>> expected = {{1, 0}, {1, 32}, {9, 0}, {9, 32}, {1, 32}, {9, 0}};
    EXPECT_EQ(texcoords(), expected);
    rdp().texRect(0, 0, 64, 32, 0, 32, 0, 1024, 2048, false);
    const std::vector<std::array<float, 2>> plain = {{1, 0}, {17, 0}, {1, 16}, {17, 16}, {17, 0}, {1, 16}};
    const auto all = texcoords();
    EXPECT_EQ(decltype(plain)(all.begin() + 6, all.end()), plain);
}

TEST_F(RectangleTest, AnExplicitQuadPlacesItsCornersInTheRectangle) {
    rdp().setOtherMode(kOneCycle, 0);
    rdp().explicitQuad = 1;
    const float positions[4][2] = {{10, 10}, {30, 10}, {10, 20}, {30, 20}};
    const float corners[4][2] = {{0, 0}, {4, 0}, {0, 4}, {4, 4}};
    std::memcpy(rdp().quadPositions, positions, sizeof positions);
    std::memcpy(rdp().quadTexcoords, corners, sizeof corners);
    rdp().texRect(40, 40, 120, 80, 0, 0, 0, 1024, 1024, false);  // (10, 10) to (30, 20)
    EXPECT_EQ(rdp().explicitQuad, 0);
    const auto& p = state_.workload().drawData.rectPositions;
    EXPECT_EQ(p[0], (std::array<float, 4>{-1, 1, 0, 1}));
    EXPECT_EQ(p[1], (std::array<float, 4>{1, 1, 0, 1}));
    EXPECT_EQ(p[2], (std::array<float, 4>{-1, -1, 0, 1}));
    EXPECT_EQ(p[3], (std::array<float, 4>{1, -1, 0, 1}));
    EXPECT_EQ(texcoords()[3], (std::array<float, 2>{4, 4}));
    EXPECT_EQ(texcoords()[4], (std::array<float, 2>{4, 0}));
}

TEST_F(RectangleTest, TexelRangesFollowTheScissorUnlessItHasOrigins) {
    rdp().setOtherMode(kOneCycle, 0);
    rdp().setScissor(0, 0, 0, 200, 200);
    rdp().setTileSize(0, 0, 0, 1020, 1020);  // a tile record of its own for each draw
    rdp().texRect(0, 0, 400, 400, 0, 0, 0, 1024, 1024, false);
    AlignRecord origins;
    origins.leftOrigin = 0;
    origins.rightOrigin = 0;
    rdp().setScissorAligned(0, 0, 0, 200, 200, origins);
    rdp().setTileSize(0, 0, 0, 1020, 1020);  // a tile record of its own for each draw
    rdp().texRect(0, 0, 400, 400, 0, 0, 0, 1024, 1024, false);
    rdp().setScissor(0, 0, 0, 800, 800);
    rdp().setTileSize(0, 0, 0, 1020, 1020);  // a tile record of its own for each draw
    rdp().texRect(0, 0, 400, 400, 0, 0, 0, 1024, 1024, false);
    EXPECT_EQ(dump("tile"),
              "tile 0 fmt 0 siz 2 line 8 tmem 0 sample 256x256 lineWidth 32 tlut 0x0 range 0,0-50,50 copy 0 id 0x0 "
              "overflow 1 sampler 9\n"
              "tile 1 fmt 0 siz 2 line 8 tmem 0 sample 256x256 lineWidth 32 tlut 0x0 range 0,0-100,50 copy 0 id 0x0 "
              "overflow 1 sampler 9\n"
              "tile 2 fmt 0 siz 2 line 8 tmem 0 sample 256x256 lineWidth 32 tlut 0x0 range 0,0-100,100 copy 0 id 0x0 "
              "overflow 1 sampler 9\n");
}

}  // namespace
}  // namespace Vexa
