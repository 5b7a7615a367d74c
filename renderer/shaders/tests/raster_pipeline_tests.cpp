#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "raster_pipeline.h"
#include "recording_device.h"

namespace Vexa {
namespace {

using vorne::RenderBlend;
using vorne::RenderComparisonFunction;

TEST(RasterPipeline, DepthAndBlendFollowTheOptions) {
    struct Case {
        bool depthTest;
        bool depthWrite;
        bool dualSource;
        bool coverageWrap;
        RenderComparisonFunction function;
        bool testEnabled;
        bool blendEnabled;
        RenderBlend source;
        RenderBlend destination;
        RenderBlend alphaDestination;
    };
    const Case cases[] = {
        {false, false, false, false, RenderComparisonFunction::ALWAYS, false, false, RenderBlend::ONE, RenderBlend::ZERO,
         RenderBlend::ZERO},
        {true, false, false, false, RenderComparisonFunction::LESS, true, false, RenderBlend::ONE, RenderBlend::ZERO,
         RenderBlend::ZERO},
        // A write forces the test on, passing always.
        {false, true, false, false, RenderComparisonFunction::ALWAYS, true, false, RenderBlend::ONE, RenderBlend::ZERO,
         RenderBlend::ZERO},
        {false, false, true, false, RenderComparisonFunction::ALWAYS, false, true, RenderBlend::SRC1_ALPHA,
         RenderBlend::INV_SRC1_ALPHA, RenderBlend::ZERO},
        {false, false, false, true, RenderComparisonFunction::ALWAYS, false, true, RenderBlend::ONE, RenderBlend::ZERO,
         RenderBlend::ONE},
        {true, true, true, true, RenderComparisonFunction::LESS, true, true, RenderBlend::SRC1_ALPHA,
         RenderBlend::INV_SRC1_ALPHA, RenderBlend::ONE},
    };
    for (const Case& c : cases) {
        RasterPipelineSetup setup;
        setup.depthTest = c.depthTest;
        setup.depthWrite = c.depthWrite;
        setup.dualSourceBlend = c.dualSource;
        setup.coverageWrapAlpha = c.coverageWrap;
        const vorne::RenderGraphicsPipelineDesc desc = describeRasterPipeline(setup);
        SCOPED_TRACE(::testing::Message() << c.depthTest << c.depthWrite << c.dualSource << c.coverageWrap);
        EXPECT_EQ(desc.depthFunction, c.function);
        EXPECT_EQ(desc.depthEnabled, c.testEnabled);
        EXPECT_EQ(desc.depthWriteEnabled, c.depthWrite);
        const vorne::RenderBlendDesc& blend = desc.renderTargetBlend[0];
        EXPECT_EQ(blend.blendEnabled, c.blendEnabled);
        EXPECT_EQ(blend.srcBlend, c.source);
        EXPECT_EQ(blend.dstBlend, c.destination);
        EXPECT_EQ(blend.srcBlendAlpha, RenderBlend::ONE);
        EXPECT_EQ(blend.dstBlendAlpha, c.alphaDestination);
        EXPECT_EQ(blend.renderTargetWriteMask, vorne::RenderColorWriteEnable::ALL);
    }
}

TEST(RasterPipeline, FixedStateVertexLayoutAndFormats) {
    RasterPipelineSetup setup;
    setup.noDepthClip = true;
    setup.cullFront = true;
    setup.highPrecisionColor = true;
    setup.multisampling = makeMultisampling(4, true);
    setup.specConstants = {{3, 7}};
    const vorne::RenderGraphicsPipelineDesc desc = describeRasterPipeline(setup);
    EXPECT_FALSE(desc.depthClipEnabled);
    EXPECT_EQ(desc.cullMode, vorne::RenderCullMode::FRONT);
    EXPECT_EQ(desc.frontFace, vorne::RenderFrontFace::CLOCKWISE);
    EXPECT_EQ(desc.renderTargetCount, 1u);
    EXPECT_EQ(desc.renderTargetFormat[0], vorne::RenderFormat::R16G16B16A16_UNORM);
    EXPECT_EQ(desc.depthTargetFormat, vorne::RenderFormat::D32_FLOAT);
    EXPECT_FALSE(desc.stencilEnabled);
    EXPECT_EQ(desc.stencilReadMask, 0xFFFFFFFFu);
    EXPECT_EQ(desc.multisampling.sampleCount, 4u);
    EXPECT_EQ(desc.multisampling.sampleLocations[3].y, 7);
    EXPECT_EQ(desc.specConstantsCount, 1u);
    ASSERT_EQ(desc.inputSlotsCount, 3u);
    EXPECT_EQ(desc.inputSlots[0].stride, 16u);
    EXPECT_EQ(desc.inputSlots[1].stride, 8u);
    EXPECT_EQ(desc.inputSlots[2].stride, 16u);
    ASSERT_EQ(desc.inputElementsCount, 3u);
    EXPECT_STREQ(desc.inputElements[1].semanticName, "TEXCOORD");
    EXPECT_EQ(desc.inputElements[1].format, vorne::RenderFormat::R32G32_FLOAT);
    EXPECT_EQ(desc.inputElements[2].location, 2u);
    EXPECT_EQ(desc.inputElements[2].slotIndex, 2u);
    setup.highPrecisionColor = false;
    setup.cullFront = false;
    EXPECT_EQ(describeRasterPipeline(setup).renderTargetFormat[0], vorne::RenderFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(describeRasterPipeline(setup).cullMode, vorne::RenderCullMode::NONE);
}

TEST(RasterPipeline, CreationHandsTheDescriptionToTheDevice) {
    auto log = std::make_shared<test::RecordingLog>();
    std::unique_ptr<vorne::RenderDevice> device = test::makeRecordingDevice(log);
    RasterPipelineSetup setup;
    setup.device = device.get();
    setup.depthWrite = true;
    std::unique_ptr<vorne::RenderPipeline> pipeline = createRasterPipeline(setup);
    ASSERT_NE(pipeline, nullptr);
    EXPECT_EQ(log->linesStartingWith("create_graphics_pipeline"),
              std::vector<std::string>{"create_graphics_pipeline #1 layout none vs none ps none samples 1 targets 1 "
                                       "20 depth 32 test 1 write 1 function 8 coverage 0 constants 0"});
}

TEST(Multisampling, PositionsNeedDeviceSupport) {
    struct Case {
        uint32_t asked;
        bool supported;
        uint32_t count;
        bool custom;
        std::vector<std::pair<int8_t, int8_t>> positions;
    };
    const Case cases[] = {
        {8, false, 1, false, {}},
        {4, true, 4, true, {{3, 1}, {7, 3}, {1, 5}, {5, 7}}},
        {1, true, 1, false, {}},
        {2, true, 2, true, {{2, 2}, {6, 6}}},
        {8, true, 8, true, {{4, 2}, {3, 5}, {6, 4}, {2, 1}, {1, 6}, {0, 3}, {5, 7}, {7, 0}}},
        {16, true, 16, true, {}},  // no table: positions stay zero
    };
    for (const Case& c : cases) {
        const vorne::RenderMultisampling m = makeMultisampling(c.asked, c.supported);
        EXPECT_EQ(m.sampleCount, c.count) << c.asked << " " << c.supported;
        EXPECT_EQ(m.sampleLocationsEnabled, c.custom) << c.asked << " " << c.supported;
        for (uint32_t i = 0; i < 16; i++) {
            const std::pair<int8_t, int8_t> expected = i < c.positions.size() ? c.positions[i] : std::pair<int8_t, int8_t>{};
            EXPECT_EQ(m.sampleLocations[i].x, expected.first) << c.asked << " sample " << i;
            EXPECT_EQ(m.sampleLocations[i].y, expected.second) << c.asked << " sample " << i;
        }
    }
}

TEST(ScaledSize, SidesAreRoundedClampedAndTheMisalignmentMeasured) {
    struct Case {
        uint32_t width;
        uint32_t height;
        ScaleFactor scale;
        uint32_t scaledWidth;
        uint32_t scaledHeight;
        int32_t misalign;
    };
    const Case cases[] = {
        {320, 240, {2.0f, 2.0f}, 640, 480, 0},
        {320, 240, {0.0f, 0.0f}, 1, 1, 0},
        {320, 240, {100.0f, 1.0f}, 16384, 240, 0},
        // 320 x 3 = 960 against 320 x 2 = 640: half the extra is 160, a multiple of 2.
        {320, 240, {3.0f, 2.0f}, 960, 480, 0},
        // 427 against 320 at scale 1 x ... 1.334: half of 107 is 53; step 1 gives 0.
        {320, 240, {1.334f, 1.0f}, 427, 240, 0},
        // Scale 3 vertically, 4.1 horizontally: 1312 against 960, half 176, 3 - 176 mod 3 = 1.
        {320, 240, {4.1f, 3.0f}, 1312, 720, 1},
        {320, 240, {1e30f, NAN}, 16384, 1, 0},
    };
    for (const Case& c : cases) {
        uint32_t width = 0;
        uint32_t height = 0;
        int32_t misalign = -1;
        computeScaledSize(c.width, c.height, c.scale, width, height, misalign);
        EXPECT_EQ(width, c.scaledWidth) << c.scale.x << " x " << c.scale.y;
        EXPECT_EQ(height, c.scaledHeight) << c.scale.x << " x " << c.scale.y;
        EXPECT_EQ(misalign, c.misalign) << c.scale.x << " x " << c.scale.y;
    }
}

TEST(ScaledSize, EvenScaledFactorMakesTheScaledWidthEven) {
    struct Case {
        uint32_t size;
        float x;
        float expected;
    };
    const Case cases[] = {{320, 1.0015f, 1.0f}, {320, 1.003f, 322.0f / 320.0f}, {0, 2.5f, 2.5f}};
    for (const Case& c : cases) {
        ScaleFactor scale{c.x, 3.0f};
        const ScaleFactor result = evenScaledFactor(c.size, scale);
        EXPECT_FLOAT_EQ(result.x, c.expected) << c.x;
        EXPECT_FLOAT_EQ(scale.x, c.expected) << "written back";
        EXPECT_FLOAT_EQ(result.y, 3.0f);
    }
}

}  // namespace
}  // namespace Vexa
