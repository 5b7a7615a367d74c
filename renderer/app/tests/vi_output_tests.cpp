#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "display_options.h"
#include "frame_generation.h"
#include "vi_output.h"
#include "vi_pictures.h"

namespace Vexa {
namespace {

TEST(VIOutputRects, TheFrameIsCentredOrStretched) {
    struct Case {
        bool fill;
        bool removeBorders;
        float viewport[4];
        int32_t scissor[4];
    };
    const Case cases[] = {
        {false, false, {160, 0, 960, 720}, {163, 6, 1120, 720}},
        {true, false, {0, 0, 1280, 720}, {4, 6, 1280, 720}},
    };
    const float scale[2] = {1.0f, 1.0f};
    for (const Case& c : cases) {
        vorne::RenderViewport viewport;
        vorne::RenderRect scissor;
        ASSERT_TRUE(VIOutput::computeRects(1280, 720, testing::visiblePicture(0x100000), scale, 1, c.removeBorders, c.fill,
                                           viewport, scissor));
        EXPECT_FLOAT_EQ(viewport.x, c.viewport[0]) << c.fill;
        EXPECT_FLOAT_EQ(viewport.y, c.viewport[1]) << c.fill;
        EXPECT_FLOAT_EQ(viewport.width, c.viewport[2]) << c.fill;
        EXPECT_FLOAT_EQ(viewport.height, c.viewport[3]) << c.fill;
        EXPECT_EQ(scissor.left, c.scissor[0]) << c.fill;
        EXPECT_EQ(scissor.top, c.scissor[1]) << c.fill;
        EXPECT_EQ(scissor.right, c.scissor[2]) << c.fill;
        EXPECT_EQ(scissor.bottom, c.scissor[3]) << c.fill;
    }
}

TEST(VIOutputRects, AnInvisibleImageWithoutBordersHasNoRectangles) {
    const VI blank;  // a VI that scans nothing: a 0 x 0 image
    const float scale[2] = {2.0f, 2.0f};
    vorne::RenderViewport viewport;
    vorne::RenderRect scissor;
    EXPECT_FALSE(VIOutput::computeRects(1280, 720, blank, scale, 1, true, false, viewport, scissor));
    EXPECT_EQ(viewport.width, 0.0f);
    EXPECT_EQ(scissor.right, 0);
    EXPECT_FALSE(std::isnan(viewport.x));
    EXPECT_FALSE(VIOutput::computeRects(0, 0, testing::visiblePicture(0x100000), scale, 1, false, false, viewport, scissor));
}

TEST(VIOutputConstants, SourceResolutionFollowsTheConsolesLines) {
    struct Case {
        uint32_t lines;
        float scaleX;
        bool hybrid;
        float sourceWidth, sourceHeight, centerFraction;
    };
    const Case cases[] = {
        {240, 1.0f, false, 320, 240, 1.0f},
        {480, 1.0f, false, 320, 240, 1.0f},  // interlaced: 240 console lines
        // Widened 4:3 -> 16:9: the width stretches, the middle 3/4 stays bright.
        {240, 4.0f / 3.0f, true, 320 * 4.0f / 3.0f, 240, 0.75f},
    };
    setHybridDimming(0.25f);
    for (const Case& c : cases) {
        const VI vi = testing::visiblePicture(0x100000, c.lines);
        ASSERT_EQ(vi.imageSize().height, c.lines);
        OutputDrawContext context;
        context.vi = &vi;
        context.scale[0] = c.scaleX;
        context.hybridDimming = c.hybrid;
        const VideoInterfaceCB constants = VIOutput::computeConstants(context);
        EXPECT_NEAR(constants.sourceResolution[0], c.sourceWidth, 1e-3) << c.lines;
        EXPECT_FLOAT_EQ(constants.sourceResolution[1], c.sourceHeight) << c.lines;
        EXPECT_NEAR(constants.centerFraction, c.centerFraction, 1e-5) << c.lines;
        EXPECT_FLOAT_EQ(constants.sideBrightness, c.hybrid ? 0.25f : 1.0f) << c.lines;
    }
    setHybridDimming(0.12f);
}

TEST(DisplayOptions, HybridDimmingIsKeptInRange) {
    const std::pair<float, float> cases[] = {{1.2f, 1.0f}, {-0.5f, 0.0f}, {0.4f, 0.4f}};
    for (const auto& [given, stored] : cases) {
        setHybridDimming(given);
        EXPECT_FLOAT_EQ(hybridDimming(), stored) << given;
    }
    setHybridDimming(0.12f);
}

class FrameGenerationTest : public ::testing::Test {
public:
    ~FrameGenerationTest() override { set_frame_generation_settings({}); }
};

TEST_F(FrameGenerationTest, EveryStoreCountsAndDisablingEmptiesTheStatusSilently) {
    const uint64_t before = frameGenerationChangeCount;
    set_frame_generation_settings({});
    set_frame_generation_settings({});
    EXPECT_EQ(frameGenerationChangeCount, before + 2);

    FrameGeneratorState* state = frame_generator_create();
    FrameGenerationSettings enabled;
    enabled.enabled = true;
    set_frame_generation_settings(enabled);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(frame_generator_prepare(state, nullptr, nullptr, true));
    EXPECT_FALSE(frame_generator_prepare(state, nullptr, nullptr, true));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Frame generation: Lossless Scaling frame generation is not available on this platform.\n");
    EXPECT_TRUE(state->failed);

    ::testing::internal::CaptureStderr();
    set_frame_generation_settings({});
    EXPECT_EQ(frame_generation_status(), "");
    EXPECT_FALSE(frame_generator_prepare(state, nullptr, nullptr, true));
    set_frame_generation_settings(enabled);
    EXPECT_FALSE(frame_generator_prepare(state, nullptr, nullptr, true));
    // Printed again once it failed again after being disabled.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Frame generation: Lossless Scaling frame generation is not available on this platform.\n");
    frame_generator_destroy(state);
}

TEST_F(FrameGenerationTest, TheIntervalIsASmoothedAverageThatIgnoresLongGaps) {
    FrameGeneratorState* state = frame_generator_create();
    int64_t now = 1000000000;
    state->clock = [&] { return now; };
    EXPECT_EQ(frame_generator_interval(state, 2), 0);
    now += 33000000;
    EXPECT_EQ(frame_generator_interval(state, 2), 16500000);
    now += 17000000;
    // 0.75 x 33 ms + 0.25 x 17 ms = 29 ms, over two frames.
    EXPECT_EQ(frame_generator_interval(state, 2), 14500000);
    now += 300000000;  // a pause: the average stays
    EXPECT_EQ(frame_generator_interval(state, 2), 14500000);
    now += 29000000;
    EXPECT_EQ(frame_generator_interval(state, 1), 29000000);
    EXPECT_EQ(frame_generator_interval(state, 0), 0);
    frame_generator_destroy(state);
}

}  // namespace
}  // namespace Vexa
