#pragma once
// Raster pipelines with one draw state compiled in: the combiner words, the
// other-mode words and the renderer flags of a draw (its `ShaderDescription`,
// the render parameters). On Vulkan no compiler runs: embedded SPIR-V
// templates of the raster programs, which take the render parameters from
// specialisation constants 0 to 4, are specialised and folded
// (spirv_specializer.h). The HLSL entry texts of the D3D12 form are kept as
// text for the inspector's dumps.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "draw_call.h"
#include "raster_pipeline.h"
#include "spirv_specializer.h"
#include "vorne/render_interface.h"

namespace Vexa {

// The HLSL compiler of specialised shaders on D3D12. No compiler runs for
// SPIR-V on this platform, so it holds nothing here.
class DxcShaderCompiler {};

// The template slots: 0 and 1 vertex programs (flags bit 3 set, clear), 2 and
// 3 pixel programs with bit 3 set (one sample, more), 8 and 9 with bit 3
// clear; 4 to 7 stay empty.
using SpirvTemplates = std::array<std::unique_ptr<SpirvSpecializer>, 10>;

// Loads the embedded templates into slots 0, 1, 2, 3, 8 and 9.
void loadRasterTemplates(SpirvTemplates& templates);
uint32_t vertexTemplateSlot(uint32_t flags);
uint32_t pixelTemplateSlot(uint32_t flags, uint32_t sampleCount);

// The statements that fill a local `RenderParams rp` with the description's
// values.
std::string writeRenderParamsHLSL(const ShaderDescription& params);

class SpecializedRasterShader {
public:
    SpecializedRasterShader() = default;
    virtual ~SpecializedRasterShader() = default;
    SpecializedRasterShader(const SpecializedRasterShader&) = delete;
    SpecializedRasterShader& operator=(const SpecializedRasterShader&) = delete;

    // The pipeline for `params` with `layout` (the ubershader's), or null
    // after one line on stderr naming the parameters: only SPIR-V is built,
    // from templates that loaded and specialise. Never throws. Several
    // threads may build at once.
    static std::unique_ptr<SpecializedRasterShader> build(vorne::RenderDevice* device, const ShaderDescription& params,
                                                          const vorne::RenderPipelineLayout* layout,
                                                          vorne::RenderShaderFormat format,
                                                          const vorne::RenderMultisampling& multisampling,
                                                          DxcShaderCompiler& compiler, const SpirvTemplates& templates);
    // The pipeline options `params` need (no device, layout or programs).
    static RasterPipelineSetup pipelineOptions(const ShaderDescription& params);
    // The vertex and pixel entry texts of the D3D12 form.
    static std::pair<std::string, std::string> generateHLSL(const ShaderDescription& params);

    ShaderDescription params;
    vorne::RenderDevice* device = nullptr;
    // Drawn with in place of the ubershader's.
    std::unique_ptr<vorne::RenderPipeline> pipeline;
};

}  // namespace Vexa
