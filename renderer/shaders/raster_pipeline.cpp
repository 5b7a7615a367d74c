#include "raster_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "render_target_formats.h"

namespace Vexa {

using vorne::RenderBlend;
using vorne::RenderBlendOperation;
using vorne::RenderFormat;

const vorne::RenderInputSlot RasterVertexInputs::kSlots[3] = {
    {0, 16, vorne::RenderInputSlotClassification::PER_VERTEX_DATA},
    {1, 8, vorne::RenderInputSlotClassification::PER_VERTEX_DATA},
    {2, 16, vorne::RenderInputSlotClassification::PER_VERTEX_DATA},
};

const vorne::RenderInputElement RasterVertexInputs::kElements[3] = {
    {"POSITION", 0, 0, RenderFormat::R32G32B32A32_FLOAT, 0, 0},
    {"TEXCOORD", 0, 1, RenderFormat::R32G32_FLOAT, 1, 0},
    {"COLOR", 0, 2, RenderFormat::R32G32B32A32_FLOAT, 2, 0},
};

vorne::RenderGraphicsPipelineDesc describeRasterPipeline(const RasterPipelineSetup& setup) {
    vorne::RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = setup.pipelineLayout;
    desc.vertexShader = setup.vertexShader;
    desc.pixelShader = setup.pixelShader;
    desc.depthFunction = setup.depthTest ? vorne::RenderComparisonFunction::LESS : vorne::RenderComparisonFunction::ALWAYS;
    // A depth write needs the test on, passing always.
    desc.depthEnabled = setup.depthTest || setup.depthWrite;
    desc.depthWriteEnabled = setup.depthWrite;
    desc.depthClipEnabled = !setup.noDepthClip;
    desc.depthTargetFormat = RenderTargetFormats::depthBufferFormat();
    desc.stencilReadMask = 0xFFFFFFFF;
    desc.stencilWriteMask = 0xFFFFFFFF;
    desc.multisampling = setup.multisampling;
    desc.primitiveTopology = vorne::RenderPrimitiveTopology::TRIANGLE_LIST;
    desc.cullMode = setup.cullFront ? vorne::RenderCullMode::FRONT : vorne::RenderCullMode::NONE;
    desc.frontFace = vorne::RenderFrontFace::CLOCKWISE;
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] = RenderTargetFormats::colorBufferFormat(setup.highPrecisionColor);
    vorne::RenderBlendDesc& blend = desc.renderTargetBlend[0];
    if (setup.dualSourceBlend) {
        // The pixel program's second output carries the blend alpha.
        blend.blendEnabled = true;
        blend.srcBlend = RenderBlend::SRC1_ALPHA;
        blend.dstBlend = RenderBlend::INV_SRC1_ALPHA;
        blend.blendOp = RenderBlendOperation::ADD;
    }
    if (setup.coverageWrapAlpha) {
        // Coverage wrap adds the new coverage to what the target holds.
        blend.blendEnabled = true;
        blend.dstBlendAlpha = RenderBlend::ONE;
    }
    desc.inputSlots = RasterVertexInputs::kSlots;
    desc.inputSlotsCount = 3;
    desc.inputElements = RasterVertexInputs::kElements;
    desc.inputElementsCount = 3;
    desc.specConstants = setup.specConstants.empty() ? nullptr : setup.specConstants.data();
    desc.specConstantsCount = static_cast<uint32_t>(setup.specConstants.size());
    return desc;
}

std::unique_ptr<vorne::RenderPipeline> createRasterPipeline(const RasterPipelineSetup& setup) {
    return setup.device->create_graphics_pipeline(describeRasterPipeline(setup));
}

vorne::RenderMultisampling makeMultisampling(uint32_t sampleCount, bool samplePositionsSupported) {
    static constexpr int8_t k2[2][2] = {{2, 2}, {6, 6}};
    static constexpr int8_t k4[4][2] = {{3, 1}, {7, 3}, {1, 5}, {5, 7}};
    static constexpr int8_t k8[8][2] = {{4, 2}, {3, 5}, {6, 4}, {2, 1}, {1, 6}, {0, 3}, {5, 7}, {7, 0}};
    vorne::RenderMultisampling multisampling;
    // Multisampling needs programmable sample positions.
    if (!samplePositionsSupported) return multisampling;
    multisampling.sampleCount = sampleCount;
    if (sampleCount < 2) return multisampling;
    multisampling.sampleLocationsEnabled = true;
    const auto fill = [&](const int8_t(*positions)[2], uint32_t count) {
        for (uint32_t i = 0; i < count; i++) multisampling.sampleLocations[i] = {positions[i][0], positions[i][1]};
    };
    if (sampleCount == 2) fill(k2, 2);
    if (sampleCount == 4) fill(k4, 4);
    if (sampleCount == 8) fill(k8, 8);
    return multisampling;
}

namespace {

// Rounded half away from zero and kept within 1 to 16384; checked before
// rounding so that no scale, however large or undefined, rounds out of range.
int64_t clampedSize(float value) {
    if (!(value >= 1.5f)) return 1;
    if (value >= 16384.0f) return 16384;
    return std::lroundf(value);
}

}  // namespace

void computeScaledSize(uint32_t width, uint32_t height, ScaleFactor scale, uint32_t& scaledWidth, uint32_t& scaledHeight,
                       int32_t& misalignX) {
    const int64_t wide = clampedSize(scale.x * static_cast<float>(width));
    scaledWidth = static_cast<uint32_t>(wide);
    scaledHeight = static_cast<uint32_t>(clampedSize(scale.y * static_cast<float>(height)));
    const int64_t plain = clampedSize(scale.y * static_cast<float>(width));
    const int64_t half = std::llabs(wide - plain) / 2;
    const int64_t step = clampedSize(scale.y);
    misalignX = static_cast<int32_t>((step - half % step) % step);
}

ScaleFactor evenScaledFactor(uint32_t size, ScaleFactor& scale) {
    if (size == 0) return scale;
    int64_t scaled = clampedSize(scale.x * static_cast<float>(size));
    scaled += scaled & 1;
    scale.x = static_cast<float>(scaled) / static_cast<float>(size);
    return scale;
}

}  // namespace Vexa
