#include <gtest/gtest.h>

#include "vi.h"

namespace Vexa {
namespace {

VI picture(uint32_t status, uint32_t origin, uint32_t width) {
    VI vi;
    vi.status = status;
    vi.origin = origin;
    vi.width = width;
    vi.hStart = (108u << 16) | 748u;
    vi.vStart = (37u << 16) | 511u;  // 474 half lines
    vi.xScale = 512;
    vi.yScale = 1024;
    return vi;
}

TEST(VI, VisibilityAndPixelSize) {
    struct Case {
        uint32_t status, hStart;
        bool visible;
        uint8_t siz;
    } cases[] = {
        {0x0, 0x006C02EC, false, 0}, {0x1, 0x006C02EC, true, 0},  {0x2, 0x006C02EC, true, 2},
        {0x3, 0x006C02EC, true, 3},  {0x2, 0x000002EC, false, 2}, {0x4E, 0, false, 2},
    };
    for (const Case& c : cases) {
        VI vi;
        vi.status = c.status;
        vi.hStart = c.hStart;
        EXPECT_EQ(vi.isVisible(), c.visible) << c.status << " " << c.hStart;
        EXPECT_EQ(vi.pixelSiz(), c.siz) << c.status;
    }
}

TEST(VI, FramebufferAddresses) {
    struct Case {
        uint32_t status, origin, width, vCurrent, address;
    } cases[] = {
        {0x2, 0x100280, 320, 0, 0x100000},   // one 16-bit row back
        {0x42, 0x100280, 320, 1, 0xFFD80},   // odd field, interlaced: two rows
        {0x42, 0x100280, 320, 0, 0x100000},  // even field
        {0x2, 0x200, 320, 0, 0x200},         // origin inside the first row
        {0x3, 0x100500, 320, 0, 0x100000},   // 32-bit rows
        {0x0, 0x100280, 320, 0, 0x100280},   // blank: the origin itself
    };
    for (const Case& c : cases) {
        VI vi = picture(c.status, c.origin, c.width);
        vi.vCurrent = c.vCurrent;
        EXPECT_EQ(vi.framebufferAddress(), c.address) << std::hex << c.status << " " << c.origin;
    }
}

TEST(VI, ImageSizes) {
    struct Case {
        const char* name;
        uint32_t status, width, hStart, vStart, xScale, yScale;
        VI::Size size;
    } cases[] = {
        {"474 lines", 0x2, 320, 0x006C02EC, (37u << 16) | 511u, 512, 1024, {320, 240}},
        {"halved interlaced", 0x42, 640, 640, (37u << 16) | 511u, 512, 1024, {320, 476}},
        {"not halved", 0x42, 640, 0x006C02EC, (37u << 16) | 511u, 1024, 1024, {640, 240}},
        {"half scale doubles", 0x2, 320, 0x006C02EC, (37u << 16) | 511u, 512, 512, {320, 120}},
        {"zero width", 0x2, 0, 0x006C02EC, (37u << 16) | 511u, 512, 1024, {0, 0}},
        {"zero y scale", 0x2, 320, 0x006C02EC, (37u << 16) | 511u, 512, 0, {0, 0}},
        {"no lines", 0x2, 320, 0x006C02EC, 0, 512, 1024, {0, 0}},
        {"inverted span", 0x2, 320, 0x006C02EC, (511u << 16) | 37u, 512, 1024, {0, 0}},
    };
    for (const Case& c : cases) {
        VI vi;
        vi.status = c.status;
        vi.width = c.width;
        vi.hStart = c.hStart;
        vi.vStart = c.vStart;
        vi.xScale = c.xScale;
        vi.yScale = c.yScale;
        EXPECT_EQ(vi.imageSize(), c.size) << c.name << ": " << vi.imageSize().width << "x" << vi.imageSize().height;
    }
}

TEST(VI, GammaAndScales) {
    VI vi = picture(0x2, 0, 320);
    EXPECT_EQ(vi.gamma(), 1.0f);
    vi.status |= 0x8;
    EXPECT_EQ(vi.gamma(), 0.45454544f);
    vi.xScale = (256u << 16) | 512u;
    EXPECT_EQ(vi.xScaleInverse(), 2.0f);
    EXPECT_EQ(vi.xScaleOffset(), 0.25f);
    EXPECT_EQ(vi.yScaleInverse(), 1.0f);
    EXPECT_EQ(vi.yScaleOffset(), 0.0f);
}

TEST(VI, GeometryVersusDifference) {
    const VI a = picture(0x2, 0x100280, 320);
    VI b = a;
    b.vCurrent = 1;
    EXPECT_TRUE(a.differs(b));
    EXPECT_TRUE(a.sameGeometry(b));
    b = a;
    b.origin += 0x25800;  // the other buffer: same picture geometry
    EXPECT_TRUE(a.differs(b));
    EXPECT_TRUE(a.sameGeometry(b));
    b = a;
    b.xScale |= 1u << 16;
    EXPECT_FALSE(a.sameGeometry(b));
    b = a;
    b.vStart += 1;
    EXPECT_FALSE(a.sameGeometry(b));
    b = a;
    b.hStart |= 0x1000;  // outside the compared bits
    EXPECT_TRUE(a.sameGeometry(b));
    EXPECT_FALSE(a.differs(a));
}

TEST(VISnapshots, RingAndRefreshEstimates) {
    VISnapshots ring;
    EXPECT_EQ(ring.estimateRefreshRate(), 0u);
    EXPECT_EQ(ring.latest().origin, 0u);
    for (uint32_t i = 1; i <= 4; ++i) ring.push(picture(0x2, i, 320), i * 10);
    EXPECT_EQ(ring.latest().origin, 4u);
    EXPECT_EQ(ring.latestValue(), 40u);
    struct Case {
        uint32_t counts[3];
        uint32_t rate;
    } cases[] = {{{2, 2, 2}, 30}, {{1, 1, 1}, 60}, {{2, 2, 3}, 0}, {{0, 0, 0}, 0}, {{3, 3, 3}, 20}};
    for (const Case& c : cases) {
        for (uint32_t count : c.counts) ring.pushValue(count);
        EXPECT_EQ(ring.estimateRefreshRate(), c.rate) << c.counts[0] << c.counts[1] << c.counts[2];
    }
}

}  // namespace
}  // namespace Vexa
