#pragma once
// The one routine that turns the renderer's raster options into a graphics
// pipeline, shared by the generic (ubershader) pipelines and the specialised
// ones, with the vertex layout every raster pipeline uses; the multisampling
// record of targets and pipelines; and the sizes of framebuffers scaled to the
// output resolution.
#include <cstdint>
#include <memory>
#include <vector>

#include "vorne/render_interface.h"

namespace Vexa {

struct RasterPipelineSetup {
    vorne::RenderDevice* device = nullptr;
    const vorne::RenderPipelineLayout* pipelineLayout = nullptr;
    const vorne::RenderShader* vertexShader = nullptr;
    const vorne::RenderShader* pixelShader = nullptr;
    bool dualSourceBlend = false;
    bool cullFront = false;
    bool noDepthClip = false;
    bool depthTest = false;
    bool depthWrite = false;
    bool coverageWrapAlpha = false;
    bool highPrecisionColor = false;
    std::vector<vorne::RenderSpecConstant> specConstants;
    vorne::RenderMultisampling multisampling;
};

// Position (four floats), texture coordinate (two) and colour (four), one slot each.
struct RasterVertexInputs {
    static const vorne::RenderInputSlot kSlots[3];
    static const vorne::RenderInputElement kElements[3];
};

// The description `createRasterPipeline` hands the device.
vorne::RenderGraphicsPipelineDesc describeRasterPipeline(const RasterPipelineSetup& setup);
std::unique_ptr<vorne::RenderPipeline> createRasterPipeline(const RasterPipelineSetup& setup);

// Multisampling of `sampleCount` samples at the renderer's sample positions;
// one sample without programmable sample positions.
vorne::RenderMultisampling makeMultisampling(uint32_t sampleCount, bool samplePositionsSupported);

struct ScaleFactor {
    float x = 1.0f;
    float y = 1.0f;
};

// `width` x `height` at `scale`, each side within 1 to 16384, and how far half
// the extra width (against the vertical scale) lies from the next multiple of
// the integer vertical scale.
void computeScaledSize(uint32_t width, uint32_t height, ScaleFactor scale, uint32_t& scaledWidth, uint32_t& scaledHeight,
                       int32_t& misalignX);
// The horizontal scale that makes `size` scaled an even number of pixels;
// written back into `scale` as well.
ScaleFactor evenScaledFactor(uint32_t size, ScaleFactor& scale);

}  // namespace Vexa
