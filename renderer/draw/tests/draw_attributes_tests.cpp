// The draw attribute word's bit tests, the inspector's names for its bits and
// the one-to-one test of texture rectangles.
#include <gtest/gtest.h>

#include "draw_attributes.h"
#include "draw_call.h"

namespace Vexa {
namespace {

TEST(DrawAttributes, NamesOfBits) {
    const struct {
        uint32_t bit;
        const char* name;
    } cases[] = {
        {0, "Zero"},        {1, "UID"},         {2, "Tris"},      {5, "Scissor"},     {7, "Combine"},
        {8, "Texture"},     {9, "OtherMode"},   {10, "Unknown"},  {11, "GeometryMode"}, {12, "PrimColor"},
        {13, "EnvColor"},   {14, "FogColor"},   {15, "FillColor"}, {16, "BlendColor"}, {18, "Lights"},
        {21, "Unknown"},    {22, "Unknown"},    {25, "Unknown"},  {26, "Extended"},   {27, "Unknown"},
        {31, "Unknown"},    {3, "Unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(drawAttributeName(c.bit), c.name) << c.bit;
    // The interpreter's own bit numbers name the same groups.
    EXPECT_EQ(drawAttributeName(DrawAttribute::OtherMode), "OtherMode");
    EXPECT_EQ(drawAttributeName(DrawAttribute::Lights), "Lights");
}

TEST(DrawAttributes, WordTests) {
    DrawAttributeFlags flags;
    EXPECT_FALSE(anyBitSet(flags));
    flags = 1u << 27;
    EXPECT_TRUE(anyBitSet(flags));
    EXPECT_TRUE(isBitSet(flags, 27));
    EXPECT_TRUE(isBitSet(flags, 27 + 32));  // the bit number wraps at 32
    EXPECT_FALSE(isBitSet(flags, 26));
    flags.clear();
    EXPECT_EQ(flags.word, 0u);
    EXPECT_TRUE(isBitSet(DrawAttributeFlags(0x80000000u), 31));
}

TEST(DrawAttributes, UnitTexelStepsOfTextureRectangles) {
    const struct {
        int dsdx, dtdy;
        bool unit;
    } cases[] = {
        {1024, 64512, true}, {1024, 2048, false}, {-1024, -1024, true}, {1024, 1024, true},
        {0, 1024, false},    {512, 1024, false},  {1024, -512, false},
    };
    for (const auto& c : cases) {
        DrawCall draw;
        draw.rectDsdx = static_cast<int16_t>(c.dsdx);
        draw.rectDtdy = static_cast<int16_t>(c.dtdy);
        EXPECT_EQ(draw.isRectOneToOne(), c.unit) << c.dsdx << "," << c.dtdy;
    }
}

}  // namespace
}  // namespace Vexa
