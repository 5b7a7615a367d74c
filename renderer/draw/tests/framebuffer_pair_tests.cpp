#include <gtest/gtest.h>

#include <cwchar>
#include <stdexcept>
#include <string>

#include "format_string.h"
#include "framebuffer_pair.h"

namespace Vexa {
namespace {

constexpr uint32_t kForceBlend = 0x4000;
constexpr uint32_t kOneCycle = 0u << 20;
constexpr uint32_t kTwoCycle = 1u << 20;
constexpr uint32_t kFill = 3u << 20;

DrawCall draw(uint32_t otherModeL, uint32_t otherModeH) {
    DrawCall call;
    call.otherModeL = otherModeL;
    call.otherModeH = otherModeH;
    return call;
}

TEST(FramebufferPair, BlenderSafeUnlessOneRectangleOverlaysTheBlendColour) {
    struct Case {
        const char* name;
        uint32_t kind;
        uint32_t drawCount;
        uint32_t otherModeL;
        uint32_t otherModeH;
        bool safe;
    };
    const Case cases[] = {
        {"two draws", Projection::Rectangle, 2, 0x0C840000 | kForceBlend, kOneCycle, true},
        {"an RSP draw", Projection::Perspective, 1, 0x0C840000 | kForceBlend, kOneCycle, true},
        {"first-cycle overlay", Projection::Rectangle, 1, 0x0C840000 | kForceBlend, kOneCycle, false},
        {"without force blend", Projection::Rectangle, 1, 0x0C840000, kOneCycle, true},
        {"second-cycle overlay in two cycles", Projection::Rectangle, 1, 0x03210000 | kForceBlend, kTwoCycle, false},
        {"second-cycle pattern in one cycle", Projection::Rectangle, 1, 0x03210000 | kForceBlend, kOneCycle, true},
        {"fill mode", Projection::Rectangle, 1, 0x0C840000 | kForceBlend, kFill, true},
        {"another blender", Projection::Rectangle, 1, 0x0C440000 | kForceBlend, kOneCycle, true},
    };
    for (const Case& c : cases) {
        FramebufferPair pair;
        pair.addProjection(c.kind, 0);
        for (uint32_t i = 0; i < c.drawCount; i++) pair.addDrawCall(draw(c.otherModeL, c.otherModeH));
        EXPECT_EQ(pair.isBlenderSafe(), c.safe) << c.name;
    }
    EXPECT_TRUE(FramebufferPair().isBlenderSafe()) << "no projection";
}

TEST(FramebufferPair, DrawsCountByDitherSelectionAndNullScissorsAreNotMerged) {
    FramebufferPair pair;
    EXPECT_TRUE(pair.isEmpty());
    pair.discards.push_back(0x1000);
    EXPECT_TRUE(pair.isEmpty()) << "the erase list does not count";
    pair.endOperations.emplace_back();
    EXPECT_FALSE(pair.isEmpty());
    pair.endOperations.clear();

    pair.addProjection(Projection::Rectangle, 0);
    DrawCall first = draw(0, 2u << 6);
    first.scissor = {0, 0, 16, 16};
    pair.addDrawCall(first);
    DrawCall inverted = draw(0, 2u << 6);
    inverted.scissor = {64, 64, 32, 32};
    pair.addDrawCall(inverted);
    pair.addDrawCall(draw(0, 3u << 6));
    EXPECT_FALSE(pair.isEmpty());
    EXPECT_EQ(pair.ditherCounts[2], 2u);
    EXPECT_EQ(pair.ditherCounts[3], 1u);
    EXPECT_EQ(pair.projections[0].drawCalls.size(), 3u) << "stored";
    EXPECT_EQ(pair.projections[0].scissor, FixedRect(0, 0, 16, 16)) << "the null scissor is not merged";
}

TEST(FormatString, ReturnsTheWholeExpansion) {
    EXPECT_EQ(formatString("Texture tile #%u: %s", 12u, "ends past TMEM"), "Texture tile #12: ends past TMEM");
    const std::string long_text(300, 'x');
    EXPECT_EQ(formatString("%s!", long_text.c_str()), long_text + "!");
    EXPECT_EQ(formatString("%s", ""), "");
    // A wide character the C locale cannot convert makes the expansion fail.
    EXPECT_THROW(formatString("%lc", static_cast<wint_t>(0x263A)), std::length_error);
}

}  // namespace
}  // namespace Vexa
