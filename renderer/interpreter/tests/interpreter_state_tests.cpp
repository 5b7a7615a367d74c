#include <gtest/gtest.h>

#include <vector>

#include "display_list_harness.h"
#include "framebuffer_manager.h"
#include "rdp.h"
#include "rsp.h"
#include "workload_dump.h"

namespace Vexa {
namespace {

constexpr uint32_t kColor = 0x100000;
constexpr uint32_t kDepth = 0x200000;
constexpr uint32_t kFillMode = 0x00300000;  // other-mode high: fill cycle type
constexpr uint32_t kOneCycle = 0x00000000;
// Colour input A of the second cycle is TEXEL0: a 1-cycle combiner that samples texture 0.
constexpr uint64_t kTexel0Combine = 1u << 5;

class StateTest : public ::testing::Test {
protected:
    StateTest() : memory_(0x400000) { state_.rdram = RDRAM(memory_.data(), memory_.size()); }
    RDP& rdp() { return *state_.rdp; }
    Workload& workload() { return state_.workload(); }
    std::string dump(const std::string& prefix) { return testing::dumpLines(workload(), prefix); }
    // A 320-wide 16-bit colour image with a depth image, in fill mode.
    void images() {
        rdp().setColorImage(0, 2, 320, kColor);
        rdp().setDepthImage(kDepth);
        rdp().setOtherMode(kFillMode, 0);
    }
    // Tile 0 as a 16-bit RGBA texture of 32 x 32 texels at TMEM 0.
    void textureTile(uint16_t line = 8) {
        rdp().setTile(0, 0, 2, line, 0, 0, 0, 0, 5, 5, 0, 0);
        rdp().setTileSize(0, 0, 0, 31 * 4, 31 * 4);
    }

    std::vector<uint8_t> memory_;
    testing::WalkState state_;
};

TEST_F(StateTest, AFlushWithoutTrianglesChangesNothing) {
    images();
    state_.flush();
    EXPECT_EQ(workload().drawCallCount, 0u);
    EXPECT_EQ(state_.drawState.changedAttributes, 0u);
    EXPECT_TRUE(workload().framebufferPairs.empty());
    // A draw that was flushed leaves nothing for a second flush.
    rdp().fillRect(0, 0, 40, 40);
    state_.flush();
    state_.flush();
    EXPECT_EQ(workload().drawCallCount, 1u);
}

TEST_F(StateTest, TheFirstDrawAppliesEveryAttribute) {
    images();
    rdp().setCombine(0x1122334455667788ull);
    rdp().setPrimColor(128, 16, 0xFF000080);
    rdp().setPrimDepth(0x7FFF, 0xFFFF);
    rdp().setEnvColor(0x00FF0000);
    rdp().setFogColor(0x0000FF00);
    rdp().setFillColor(0x12345678);
    rdp().setBlendColor(0x000000FF);
    rdp().setConvert(1, 2, 3, 4, 5, 6);
    rdp().setKeyR(255, 51, 0);
    rdp().setKeyGB(0, 0, 0, 255, 255);
    rdp().setScissor(2, 8, 8, 400, 400);
    rdp().setFilterMode(2);
    state_.rsp->objRenderMode = 7;
    EXPECT_EQ(state_.pendingAttributes, DrawAttribute::kAll);
    rdp().fillRect(0, 0, 40, 40);
    state_.flush();
    const DrawCall& d = workload().framebufferPairs[0].projections[0].drawCalls[0];
    EXPECT_EQ(d.combine[0], 0x55667788u);
    EXPECT_EQ(d.combine[1], 0x11223344u);
    EXPECT_EQ(d.otherModeH, kFillMode);
    EXPECT_EQ(d.geometryMode, 0x00800000u);
    EXPECT_FLOAT_EQ(d.primColor[0], 1.0f);
    EXPECT_FLOAT_EQ(d.primLODFrac, 0.5f);
    EXPECT_FLOAT_EQ(d.primMinLevel, 0.5f);
    EXPECT_NEAR(d.primDepthZ, 1.0f, 1e-6f);
    EXPECT_NEAR(d.primDepthDeltaZ, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(d.envColor[1], 1.0f);
    EXPECT_FLOAT_EQ(d.fogColor[2], 1.0f);
    EXPECT_EQ(d.fillColor, 0x12345678u);
    EXPECT_FLOAT_EQ(d.blendColor[3], 1.0f);
    EXPECT_EQ(d.convertK[5], 6);
    EXPECT_FLOAT_EQ(d.keyScale[0], 0.2f);
    EXPECT_FLOAT_EQ(d.keyCenter[2], 1.0f);
    EXPECT_EQ(d.scissor, FixedRect(8, 8, 400, 400));
    EXPECT_EQ(d.scissorMode, 2);
    EXPECT_EQ(d.objRenderMode, 7u);
    EXPECT_EQ(d.extendedFlags, 4u);
    EXPECT_EQ(state_.pendingAttributes, 0u);
}

TEST_F(StateTest, ADrawBeforeAnyColourImageOpensAPairForTheCurrentImages) {
    rdp().setOtherMode(kFillMode, 0);
    rdp().fillRect(0, 0, 40, 40);
    state_.flush();
    ASSERT_EQ(workload().framebufferPairCount(), 1u);
    EXPECT_EQ(dump("pair"),
              "pair 0 color 0x0/0/0/0 depth 0x0 reason 0 draws 1 scissor 0,0-8192,8192 color "
              "0,0-43,43 depth empty flags 0000010\n");
    // Naming an image afterwards closes that pair and opens one for it.
    images();
    rdp().fillRect(0, 0, 40, 40);
    state_.flush();
    ASSERT_EQ(workload().framebufferPairCount(), 2u);
    EXPECT_EQ(workload().framebufferPairs[0].flushReason, FlushReason::ColorImageChanged);
    EXPECT_EQ(workload().framebufferPairs[1].colorAddress, kColor);
}

TEST_F(StateTest, FlushReasonsFollowWhatClosedThePair) {
    images();
    rdp().fillRect(0, 0, 1276, 36);  // rows 0-9
    rdp().setDepthImage(kDepth + 0x1000);
    rdp().fillRect(0, 0, 40, 40);
    rdp().checkImageOverlap(kColor + 640, kColor + 700);  // row 1
    rdp().fillRect(0, 0, 40, 40);
    state_.fullSync();
    const Workload& done = state_.workloads->workloads[0];
    ASSERT_EQ(done.framebufferPairCount(), 3u);
    EXPECT_EQ(done.framebufferPairs[0].flushReason, FlushReason::DepthImageChanged);
    EXPECT_EQ(done.framebufferPairs[1].flushReason, FlushReason::SamplesColorImage);
    EXPECT_EQ(done.framebufferPairs[2].flushReason, FlushReason::ProcessedAllDisplayLists);
    EXPECT_EQ(done.submittedPairCount, 3u);
    EXPECT_EQ(done.workloadId, 1u);
    EXPECT_TRUE(state_.workload().framebufferPairs.empty());
}

TEST_F(StateTest, ALoadReadingTheDepthRowsClosesThePairWithReasonTwo) {
    images();
    rdp().setOtherMode(kFillMode, 0x20);  // depth update
    rdp().fillRect(0, 0, 1276, 36);
    state_.flush();
    rdp().checkImageOverlap(kColor + 6400, kColor + 6500);  // below the drawn colour rows
    EXPECT_EQ(workload().framebufferPairs[0].flushReason, 0u);
    rdp().checkImageOverlap(kDepth + 640, kDepth + 642);
    EXPECT_EQ(workload().framebufferPairs[0].flushReason, FlushReason::SamplesDepthImage);
    EXPECT_EQ(rdp().depthImageChanged, 1);
}

TEST_F(StateTest, SubmittingTwiceChangesNothingTheSecondTime) {
    images();
    rdp().fillRect(0, 0, 40, 40);
    state_.flush();
    state_.submitFramebufferPair(FlushReason::ColorImageChanged);
    const std::string first = testing::dumpWorkload(workload());
    const Framebuffer written = *state_.framebufferManager->find(kColor);
    state_.submitFramebufferPair(FlushReason::SamplesColorImage);
    EXPECT_EQ(testing::dumpWorkload(workload()), first);
    EXPECT_EQ(workload().submittedPairCount, 1u);
    EXPECT_EQ(state_.framebufferManager->find(kColor)->modificationId, written.modificationId);
}

TEST_F(StateTest, AOneByOneFillMarksOnlyTheBytesUpToTheFilledColumn) {
    images();
    state_.framebufferManager->get(kColor + 2, 2, 8, 1);  // an image right after the filled pixel
    state_.framebufferManager->get(kColor + 1, 0, 1, 1);  // one the pixel covers
    rdp().fillRect(0, 0, 0, 0);
    state_.flush();
    state_.submitFramebufferPair(FlushReason::ProcessedAllDisplayLists);
    const Framebuffer* color = state_.framebufferManager->find(kColor);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->height, 1u);
    EXPECT_EQ(color->maxDrawnBytes, 2u);
    EXPECT_EQ(color->addressEnd, kColor + 640u);
    EXPECT_FALSE(state_.framebufferManager->find(kColor + 2)->overwritten);
    EXPECT_TRUE(state_.framebufferManager->find(kColor + 1)->overwritten);
    EXPECT_TRUE(workload().framebufferPairs[0].colorChanged);  // new
}

TEST_F(StateTest, AFillPairBeforeADepthPairClearsThatDepthBuffer) {
    rdp().setColorImage(0, 2, 320, kDepth);
    rdp().setOtherMode(kFillMode, 0);
    rdp().fillRect(0, 0, 1276, 956);
    images();
    rdp().setOtherMode(kOneCycle, 0x30);
    rdp().fillRect(0, 0, 40, 40);
    state_.flush();
    state_.submitFramebufferPair(FlushReason::ProcessedAllDisplayLists);
    EXPECT_TRUE(workload().framebufferPairs[0].depthClear);
    EXPECT_TRUE(workload().framebufferPairs[1].depthCompare);
    EXPECT_TRUE(workload().framebufferPairs[1].syncRequired);
}

TEST_F(StateTest, DrawGroupsFlushOnANewOwnerAndKeepOnlyGroupsThatDrew) {
    images();
    int owner = 0;
    int other = 0;
    state_.endDrawGroup();  // none open: nothing
    state_.beginDrawGroup(&owner);
    rdp().fillRect(0, 0, 40, 40);
    const uint64_t flushes = state_.flushCount;
    state_.beginDrawGroup(&owner);
    EXPECT_EQ(state_.flushCount, flushes);
    rdp().fillRect(0, 0, 80, 80);
    state_.endDrawGroup();
    state_.beginDrawGroup(&other);
    state_.endDrawGroup();
    EXPECT_EQ(dump("group"), "group pair 0 projection 0 first 0 count 2\n");
    EXPECT_EQ(state_.drawGroup.owner, nullptr);
}

TEST_F(StateTest, ATileWithLineZeroIsUnusedAndItsGpuRecordStaysZero) {
    images();
    rdp().setOtherMode(kOneCycle, 0);
    rdp().setCombine(kTexel0Combine);
    textureTile(0);
    rdp().texRect(0, 0, 40, 40, 0, 0, 0, 1024, 1024, false);
    EXPECT_EQ(dump("tile"), "tile 0 unused\n");
    const GpuTile& gpu = workload().gpuTiles[0];
    EXPECT_EQ(gpu.line, 0u);
    EXPECT_EQ(gpu.cms, 0u);
    EXPECT_EQ(gpu.shifts, 0.0f);
}

TEST_F(StateTest, TexturedDrawsRecordTheirTilesAndTheLoadsBeforeThem) {
    images();
    rdp().setOtherMode(kOneCycle, 0);
    rdp().setCombine(kTexel0Combine);
    textureTile();
    workload().loadOperations.resize(2);
    rdp().texRect(0, 0, 124, 124, 0, 0, 0, 1024, 1024, false);
    workload().loadOperations.resize(3);
    rdp().setTileSize(0, 0, 0, 15 * 4, 15 * 4);
    rdp().texRect(0, 0, 60, 60, 0, 0, 0, 1024, 1024, false);
    state_.flush();
    EXPECT_EQ(dump("draw"),
              "draw 0 tris 2 world 0-0 tiles 0+1 loads 0+2 tex 1/0/1 changed 0x100 rect 0,0-124,124 step 1024,1024\n"
              "draw 1 tris 2 world 0-0 tiles 1+1 loads 2+1 tex 1/0/1 changed 0x0 rect 0,0-60,60 step 1024,1024\n");
    EXPECT_EQ(dump("tile"),
              "tile 0 fmt 0 siz 2 line 8 tmem 0 sample 32x32 lineWidth 32 tlut 0x0 range 0,0-31,31 copy 0 id 0x0 "
              "overflow 0 sampler 1\n"
              "tile 1 fmt 0 siz 2 line 8 tmem 0 sample 32x32 lineWidth 32 tlut 0x0 range 0,0-15,15 copy 0 id 0x0 "
              "overflow 0 sampler 1\n");
}

// The combiner's inputs by selector, for both cycles.
TEST(ColorCombinerTest, InputsDecodeEverySelectorRange) {
    struct Case {
        const char* name;
        uint32_t input;  // 0-3: A-D
        bool alpha;
        uint32_t shift[2];                                     // of the selector for cycles 0 and 1
        uint32_t word[2];                                      // the word holding it for cycles 0 and 1
        std::vector<std::pair<uint32_t, uint32_t>> selectors;  // selector -> id
    };
    const Case cases[] = {
        {"colour A", 0, false, {20, 5}, {0, 0}, {{0, 0}, {5, 5}, {6, 19}, {7, 16}, {8, 20}, {15, 20}}},
        {"colour B", 1, false, {28, 24}, {1, 1}, {{0, 0}, {6, 6}, {7, 17}, {8, 20}, {15, 20}}},
        {"colour C", 2, false, {15, 0}, {0, 0}, {{0, 0}, {5, 5}, {6, 7}, {14, 15}, {15, 18}, {16, 20}, {31, 20}}},
        {"colour D", 3, false, {15, 6}, {1, 1}, {{0, 0}, {5, 5}, {6, 19}, {7, 20}}},
        {"alpha A", 0, true, {12, 21}, {0, 1}, {{0, 0}, {5, 5}, {6, 8}, {7, 9}}},
        {"alpha B", 1, true, {12, 3}, {1, 1}, {{1, 1}, {6, 8}, {7, 9}}},
        {"alpha C", 2, true, {9, 18}, {0, 1}, {{0, 6}, {1, 1}, {5, 5}, {6, 7}, {7, 9}}},
        {"alpha D", 3, true, {9, 0}, {1, 1}, {{0, 0}, {4, 4}, {6, 8}, {7, 9}}},
    };
    for (const Case& c : cases) {
        for (uint32_t cycle = 0; cycle < 2; ++cycle) {
            for (const auto& [selector, id] : c.selectors) {
                SCOPED_TRACE(std::string(c.name) + " cycle " + std::to_string(cycle) + " selector " +
                             std::to_string(selector));
                uint32_t combine[2] = {};
                combine[c.word[cycle]] = selector << c.shift[cycle];
                const uint32_t decoded = c.alpha ? ColorCombiner::alphaInput(combine, cycle, c.input)
                                                 : ColorCombiner::colorInput(combine, cycle, c.input);
                EXPECT_EQ(decoded, id);
            }
        }
    }
    uint32_t none[2] = {};
    EXPECT_EQ(ColorCombiner::colorInput(none, 0, 4), 20u);
    EXPECT_EQ(ColorCombiner::alphaInput(none, 0, 4), 9u);
}

TEST(ColorCombinerTest, TextureUseByCycleType) {
    constexpr uint32_t kTwoCycle = 0x00100000;
    constexpr uint32_t kCopy = 0x00200000;
    // Every selector zero names COMBINED (colour) and COMBINED (alpha) except
    // alpha C, which names LOD_FRACTION: no texture at all.
    const uint32_t nothing[2] = {0, 0};
    const uint32_t texel0Second[2] = {1u << 5, 0};       // colour A of cycle 1 is TEXEL0
    const uint32_t texel1Second[2] = {2u << 5, 0};       // ... TEXEL1
    const uint32_t texel0AlphaFirst[2] = {8u << 15, 0};  // colour C of cycle 0 is TEXEL0_ALPHA
    const uint32_t texel1AlphaInput[2] = {0, 2u << 21};  // alpha A of cycle 1 is TEXEL1
    struct Case {
        const char* name;
        const uint32_t* combine;
        uint32_t otherModeH;
        bool exact;
        bool texel0;
        bool texel1;
    };
    const Case cases[] = {
        {"copy mode", nothing, kCopy, false, true, false},
        {"fill mode", texel0Second, 0x00300000, false, false, false},
        {"1-cycle TEXEL0", texel0Second, 0, false, true, false},
        {"1-cycle TEXEL1 counts as texture 0", texel1Second, 0, false, true, false},
        {"1-cycle exact TEXEL1", texel1Second, 0, true, false, true},
        {"2-cycle TEXEL0 in the second cycle is texture 1", texel0Second, kTwoCycle, false, false, true},
        {"2-cycle TEXEL1 in the second cycle is texture 0", texel1Second, kTwoCycle, false, true, false},
        {"2-cycle TEXEL0_ALPHA in the first cycle", texel0AlphaFirst, kTwoCycle, false, true, false},
        {"1-cycle ignores the first cycle", texel0AlphaFirst, 0, false, false, false},
        {"alpha input", texel1AlphaInput, 0, true, false, true},
        {"nothing", nothing, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ColorCombiner::usesTexture(c.combine, c.otherModeH, 0, c.exact), c.texel0);
        EXPECT_EQ(ColorCombiner::usesTexture(c.combine, c.otherModeH, 1, c.exact), c.texel1);
    }
}

// One textured rectangle per tile set-up; returns the GPU record and texture tile.
class TileRecordTest : public StateTest {
protected:
    std::pair<GpuTile, TextureTile> draw(const TileDescriptor& t, uint32_t otherModeH = kOneCycle) {
        images();
        rdp().setOtherMode(otherModeH, 0);
        rdp().setCombine(kTexel0Combine);
        rdp().setTile(0, t.fmt, t.siz, t.line, t.tmem, t.palette, t.cmt, t.cms, t.maskt, t.masks, t.shiftt, t.shifts);
        rdp().setTileSize(0, t.uls, t.ult, t.lrs, t.lrt);
        rdp().texRect(0, 0, 40, 40, 0, 0, 0, 1024, 1024, false);
        return {workload().gpuTiles.back(), workload().textureTiles.back()};
    }
};

TEST_F(TileRecordTest, ShiftScalesAndClampBits) {
    const float scales[16] = {1.0f,       0.5f,       0.25f,       0.125f, 0.0625f, 1 / 32.0f, 1 / 64.0f, 1 / 128.0f,
                              1 / 256.0f, 1 / 512.0f, 1 / 1024.0f, 32.0f,  16.0f,   8.0f,      4.0f,      2.0f};
    for (uint8_t shift = 0; shift < 16; ++shift) {
        SCOPED_TRACE(int(shift));
        TileDescriptor t;
        t.siz = 2;
        t.line = 8;
        t.shifts = shift;
        t.shiftt = static_cast<uint8_t>(15 - shift);
        t.masks = 5;
        t.cms = 1;
        t.lrs = t.lrt = 124;
        const GpuTile gpu = draw(t).first;
        EXPECT_EQ(gpu.shifts, scales[shift]);
        EXPECT_EQ(gpu.shiftt, scales[15 - shift]);
        EXPECT_EQ(gpu.cms, 1u);  // mirror, with a mask
        EXPECT_EQ(gpu.cmt, 2u);  // no mask: clamp
        EXPECT_EQ(gpu.masks, 32u);
        EXPECT_EQ(gpu.maskt, 0u);
        EXPECT_EQ(gpu.line, 64u);
        EXPECT_EQ(gpu.lrs, 124.0f);
    }
}

TEST_F(TileRecordTest, NativeSamplerRowsByClampMirrorAndMask) {
    struct Case {
        uint8_t cms, masks, cmt, maskt;
        uint32_t sampler;
    };
    // Tiles of 32 x 32 texels whose masks (5) repeat exactly.
    const Case cases[] = {
        {2, 5, 0, 5, 7}, {2, 5, 1, 5, 8}, {2, 5, 2, 5, 9}, {3, 5, 3, 5, 9}, {0, 0, 0, 5, 7},  // clamp row
        {1, 5, 0, 5, 4}, {1, 5, 1, 5, 5}, {1, 5, 2, 5, 6}, {1, 5, 0, 0, 6},                   // mirror row
        {0, 5, 0, 5, 1}, {0, 5, 1, 5, 2}, {0, 5, 2, 5, 3}, {0, 5, 3, 5, 3},                   // wrap row
        {2, 4, 0, 5, 0},  // clamped but 32 texels under a 16-texel mask: not exact
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cms) + " " + std::to_string(c.masks) + " " + std::to_string(c.cmt) + " " +
                     std::to_string(c.maskt));
        TileDescriptor t;
        t.siz = 2;
        t.line = 8;
        t.cms = c.cms;
        t.masks = c.masks;
        t.cmt = c.cmt;
        t.maskt = c.maskt;
        t.lrs = t.lrt = 124;
        EXPECT_EQ(draw(t).first.nativeSampler, c.sampler);
    }
}

TEST_F(TileRecordTest, TmemOverflowAtTheLimits) {
    struct Case {
        const char* name;
        uint8_t fmt, siz;
        uint16_t line, lrt;
        uint32_t otherModeH;
        bool overflow;
    };
    // 32 texels wide rows; the height makes rowBytes + (h - 1) * line * 8 reach the limit.
    const Case cases[] = {
        {"16-bit, exactly 4096", 0, 2, 8, 63 * 4, kOneCycle, false},
        {"16-bit, one row more", 0, 2, 8, 64 * 4, kOneCycle, true},
        {"16-bit with a TLUT, exactly 2048", 0, 2, 8, 31 * 4, 0x8000, false},
        {"16-bit with a TLUT, one row more", 0, 2, 8, 32 * 4, 0x8000, true},
        {"32-bit RGBA, one row beyond 2048", 0, 3, 8, 32 * 4, kOneCycle, true},
        {"32-bit RGBA fitting 2048", 0, 3, 8, 15 * 4, kOneCycle, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TileDescriptor t;
        t.fmt = c.fmt;
        t.siz = c.siz;
        t.line = c.line;
        t.lrs = 31 * 4;
        t.lrt = c.lrt;
        EXPECT_EQ(draw(t, c.otherModeH).second.tmemOverflow, c.overflow);
    }
}

}  // namespace
}  // namespace Vexa
