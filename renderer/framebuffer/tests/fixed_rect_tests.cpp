#include <gtest/gtest.h>

#include <climits>

#include "fixed_rect.h"

namespace Vexa {
namespace {

const FixedRect kEmpty;

TEST(FixedRect, TheEmptyValueIsInvertedAndTheIdentityOfMerge) {
    EXPECT_EQ(kEmpty, FixedRect(INT_MAX, INT_MAX, INT_MIN, INT_MIN));
    EXPECT_TRUE(kEmpty.isEmpty());
    EXPECT_TRUE(kEmpty.isNull());
    FixedRect merged;
    merged.merge({4, 8, 12, 16});
    EXPECT_EQ(merged, FixedRect(4, 8, 12, 16));
    merged.merge(kEmpty);
    EXPECT_EQ(merged, FixedRect(4, 8, 12, 16));
    merged.reset();
    EXPECT_EQ(merged, kEmpty);
}

TEST(FixedRect, EmptyAndNullDiffer) {
    struct Case {
        FixedRect rect;
        bool empty;
        bool null;
    };
    const Case cases[] = {
        {{0, 0, 0, 8}, true, false},   // zero width
        {{4, 4, 0, 8}, true, true},    // inverted
        {{0, 0, 4, 4}, false, false},  // one pixel
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rect.isEmpty(), c.empty) << c.rect.ulx << "," << c.rect.lrx;
        EXPECT_EQ(c.rect.isNull(), c.null) << c.rect.ulx << "," << c.rect.lrx;
    }
}

TEST(FixedRect, IntersectionIsNotNormalisedButANullOperandGivesTheEmptyValue) {
    EXPECT_EQ(FixedRect(0, 0, 16, 16).intersection({32, 32, 48, 48}), FixedRect(32, 32, 16, 16));
    EXPECT_TRUE(FixedRect(0, 0, 16, 16).intersection({32, 32, 48, 48}).isNull());
    EXPECT_EQ(FixedRect(0, 0, 16, 16).intersection({8, 4, 40, 12}), FixedRect(8, 4, 16, 12));
    EXPECT_EQ(FixedRect(0, 0, 16, 16).intersection({4, 4, 0, 8}), kEmpty);
    EXPECT_EQ(FixedRect(4, 4, 0, 8).intersection({0, 0, 16, 16}), kEmpty);
}

TEST(FixedRect, ContainmentOfRectanglesAndPoints) {
    const FixedRect r(0, 0, 16, 16);
    EXPECT_TRUE(r.contains(r));
    EXPECT_TRUE(r.contains(kEmpty));
    EXPECT_TRUE(FixedRect(4, 4, 0, 8).contains(kEmpty));
    EXPECT_FALSE(r.contains({0, 0, 17, 16}));
    EXPECT_TRUE(r.containsPoint(16, 16));
    EXPECT_TRUE(r.containsPoint(0, 0));
    EXPECT_FALSE(r.containsPoint(17, 0));
    EXPECT_FALSE(r.containsPoint(-1, 0));
    EXPECT_FALSE(kEmpty.containsPoint(0, 0));
}

TEST(FixedRect, WholePixelEdgesRoundTowardMinusInfinityOrUp) {
    const FixedRect r(2, 2, 5, 5);
    EXPECT_EQ(r.left(false), 0);
    EXPECT_EQ(r.left(true), 1);
    EXPECT_EQ(r.right(false), 1);
    EXPECT_EQ(r.right(true), 2);
    EXPECT_EQ(r.width(false, true), 2);
    EXPECT_EQ(r.height(true, false), 0);
    const FixedRect negative(-1, -5, -1, -8);
    EXPECT_EQ(negative.left(false), -1);
    EXPECT_EQ(negative.left(true), 0);
    EXPECT_EQ(negative.top(false), -2);
    EXPECT_EQ(negative.top(true), -1);
    EXPECT_EQ(negative.bottom(false), -2);
    EXPECT_EQ(negative.bottom(true), -2);
}

TEST(FixedRect, ScalingCoversTheScaledSourceOnWholePixels) {
    struct Case {
        FixedRect source;
        float scaleX;
        float scaleY;
        FixedRect scaled;
    };
    const Case cases[] = {
        {{2, 2, 5, 5}, 2.0f, 2.0f, {0, 0, 16, 16}},
        {{4, 4, 8, 8}, 1.5f, 1.5f, {4, 4, 12, 12}},
        {{4, 8, 8, 12}, 2.0f, 1.0f, {8, 8, 16, 12}},
        {{-6, -6, -1, -1}, 1.5f, 1.5f, {-12, -12, 0, 0}},  // left floor(-2 x 1.5) = -3, right ceil(0)
        {{-5, 0, 3, 4}, 3.0f, 1.0f, {-24, 0, 12, 4}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.source.scaled(c.scaleX, c.scaleY), c.scaled) << c.source.ulx << "," << c.source.uly << " x " << c.scaleX;
    }
}

}  // namespace
}  // namespace Vexa
