#include <gtest/gtest.h>

#include <vector>

#include "display_list_harness.h"
#include "rdp.h"
#include "user_configuration.h"

namespace Vexa {
namespace {

class RDPTest : public ::testing::Test {
protected:
    RDPTest() : memory_(0x10000) {
        state_.rdram = RDRAM(memory_.data(), memory_.size());
        state_.userConfig = &config_;
    }
    RDP& rdp() { return *state_.rdp; }

    std::vector<uint8_t> memory_;
    UserConfiguration config_;
    testing::WalkState state_;
};

TEST_F(RDPTest, FifteenPushesReachLevelSixteenAndPopsReturnToLevelOne) {
    rdp().setEnvColor(0xFF000000);
    for (int i = 0; i < 16; ++i) rdp().pushEnvColor();
    EXPECT_EQ(rdp().envColorLevel, 16);
    rdp().setEnvColor(0x0000FF00);
    EXPECT_FLOAT_EQ(rdp().envColorStack[15][2], 1.0f);
    EXPECT_FLOAT_EQ(rdp().envColorStack[14][0], 1.0f);
    EXPECT_FLOAT_EQ(rdp().envColorStack[14][2], 0.0f);
    for (int i = 0; i < 15; ++i) rdp().popEnvColor();
    EXPECT_EQ(rdp().envColorLevel, 1);
    EXPECT_FLOAT_EQ(rdp().envColor()[0], 1.0f);
    state_.pendingAttributes = 0;
    rdp().popEnvColor();
    EXPECT_EQ(rdp().envColorLevel, 1);
    EXPECT_EQ(state_.pendingAttributes, 0u);
    // A push marks nothing: the visible value is the same.
    rdp().pushScissor();
    EXPECT_EQ(state_.pendingAttributes, 0u);
    EXPECT_EQ(rdp().scissor(), FixedRect(0, 0, 8192, 8192));
    rdp().popScissor();
    EXPECT_EQ(state_.pendingAttributes, 1u << DrawAttribute::Scissor);
}

TEST_F(RDPTest, ScissorExpandsOnlyForAFullWidthScissorOnA320WideImage) {
    struct Case {
        const char* name;
        uint16_t width;
        bool expandCap;
        FixedRect expected;
        uint16_t leftOrigin, rightOrigin;
    };
    const Case cases[] = {
        {"320 wide with the flag", 320, true, FixedRect(0, 0, 1280, 960), 0, 1024},
        {"640 wide", 640, true, FixedRect(0, 0, 1280, 960), 2048, 2048},
        {"flag clear", 320, false, FixedRect(0, 0, 1280, 960), 2048, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config_.aspectExpandCap = c.expandCap;
        rdp().setColorImage(0, 2, c.width, 0x1000);
        rdp().setScissor(1, 0, 0, 1280, 960);
        EXPECT_EQ(rdp().scissor(), c.expected);
        EXPECT_EQ(rdp().scissorMode(), 1);
        EXPECT_EQ(rdp().scissorLeftOrigin(), c.leftOrigin);
        EXPECT_EQ(rdp().scissorRightOrigin(), c.rightOrigin);
    }
}

TEST_F(RDPTest, ScissorOriginsMoveByAFractionOfTheWidthAndOffsetsAreClamped) {
    rdp().setColorImage(0, 2, 320, 0x1000);
    AlignRecord align;
    align.leftOrigin = 512;
    align.rightOrigin = 512;
    rdp().setScissorAligned(0, 0, 0, 400, 400, align);
    EXPECT_EQ(rdp().scissor(), FixedRect(640, 0, 1040, 400));
    EXPECT_EQ(rdp().scissorLeftOrigin(), 512);
    AlignRecord clamped;
    clamped.topOffset = -100;
    clamped.minY = 0;
    clamped.rightOffset = 1000;
    clamped.maxX = 1280;
    rdp().setScissorAlign(clamped);
    rdp().setScissor(0, 8, 8, 1000, 400);
    EXPECT_EQ(rdp().scissor(), FixedRect(8, 0, 1280, 400));
    EXPECT_EQ(rdp().movedFromOrigin(100, 512), 740u);
    EXPECT_EQ(rdp().movedFromOrigin(100, 2048), 100u);
}

TEST_F(RDPTest, AddressesKeep24BitsOr31WithExtendedAddressing) {
    struct Case {
        uint32_t address;
        uint8_t extended;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x81000000, 1, 0x01000000}, {0x81000000, 0, 0}, {0x01000000, 1, 0}, {0x01000000, 0, 0}, {0x80123456, 0, 0x123456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        state_.extendedRDRAM = c.extended;
        rdp().setTextureImage(0, 2, 32, c.address);
        EXPECT_EQ(rdp().texture.address, c.expected);
        rdp().setDepthImage(c.address);
        EXPECT_EQ(rdp().depthImageAddress, c.expected);
    }
}

TEST_F(RDPTest, AnUnchangedColourImageOpensNoPair) {
    rdp().setColorImage(0, 2, 320, 0x1000);
    rdp().setOtherMode(0x00300000, 0);
    rdp().fillRect(0, 0, 40, 40);
    EXPECT_EQ(rdp().colorImageChanged, 0);
    rdp().setColorImage(0, 2, 320, 0x1000);
    EXPECT_EQ(rdp().colorImageChanged, 0);
    rdp().fillRect(0, 0, 40, 40);
    EXPECT_EQ(state_.workload().framebufferPairCount(), 1u);
    rdp().setColorImage(0, 2, 320, 0x2000);
    EXPECT_EQ(rdp().colorImageChanged, 1);
}

TEST_F(RDPTest, ColourSettersMarkTheirAttributes) {
    struct Case {
        const char* name;
        void (*set)(RDP&);
        uint32_t bit;
    };
    const Case cases[] = {
        {"combine", [](RDP& r) { r.setCombine(5); }, DrawAttribute::Combine},
        {"other mode", [](RDP& r) { r.setOtherMode(1, 2); }, DrawAttribute::OtherMode},
        {"texture image", [](RDP& r) { r.setTextureImage(0, 2, 8, 0); }, DrawAttribute::Texture},
        {"tile", [](RDP& r) { r.setTile(9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }, DrawAttribute::Texture},
        {"tile hash", [](RDP& r) { r.setTileTextureHash(1, 5); }, DrawAttribute::Texture},
        {"prim depth", [](RDP& r) { r.setPrimDepth(1, 1); }, DrawAttribute::PrimDepth},
        {"convert", [](RDP& r) { r.setConvert(1, 1, 1, 1, 1, 1); }, DrawAttribute::Convert},
        {"key", [](RDP& r) { r.setKeyR(1, 1, 1); }, DrawAttribute::Key},
        {"upscale", [](RDP& r) { r.setRectUpscale(true); }, DrawAttribute::ExtendedFlags},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.pendingAttributes = 0;
        c.set(rdp());
        EXPECT_EQ(state_.pendingAttributes, 1u << c.bit);
    }
    // Setting the same other mode or combine again is no change.
    state_.pendingAttributes = 0;
    rdp().setOtherMode(1, 2);
    rdp().setCombine(5);
    EXPECT_EQ(state_.pendingAttributes, 0u);
    rdp().setFilterMode(7);
    rdp().setScaleLOD(true);
    EXPECT_EQ(rdp().extendedFlags, 0xFu);
    EXPECT_EQ(rdp().tiles[1].fmt, 0);  // tile 9 is tile 1
}

}  // namespace
}  // namespace Vexa
