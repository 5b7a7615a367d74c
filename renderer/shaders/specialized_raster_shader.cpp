#include "specialized_raster_shader.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "raster/raster_template_pixel.h"
#include "raster/raster_template_pixel_ms.h"
#include "raster/raster_template_pixel_smooth.h"
#include "raster/raster_template_pixel_smooth_ms.h"
#include "raster/raster_template_vertex.h"
#include "raster/raster_template_vertex_smooth.h"

namespace Vexa {

namespace {

// Flags bit 3: the draw has no flat colour of its own.
constexpr uint32_t kSmoothOnly = ShaderFlag::SmoothShading;

// A blender cycle reads the framebuffer when its P or M input is the
// framebuffer colour (1) and its weight is not zero (3).
bool readsFramebuffer(uint32_t p, uint32_t a, uint32_t m, uint32_t b) { return (p == 1 && a != 3) || (m == 1 && b != 3); }

// Whether the draw blends with what the target holds.
bool needsDualSourceBlend(uint32_t omL, uint32_t cycleType) {
    const auto field = [omL](uint32_t shift) { return (omL >> shift) & 3; };
    const bool forceBlend = (omL & (1u << 14)) != 0;
    const bool first = readsFramebuffer(field(30), field(26), field(22), field(18));
    const bool second = readsFramebuffer(field(28), field(24), field(20), field(16));
    switch (cycleType) {
    case 0: return forceBlend ? first : field(30) == 1;
    case 1:
        if ((!forceBlend && field(28) == 1) || (forceBlend && second)) return true;
        return first;
    default: return false;
    }
}

// Each shader thread's constants and word buffers, reused build after build.
struct BuildBuffers {
    std::vector<SpirvSpecConstant> constants;
    std::vector<uint32_t> vertexWords;
    std::vector<uint32_t> pixelWords;
};

BuildBuffers& threadBuffers() {
    thread_local BuildBuffers buffers;
    if (buffers.constants.empty()) {
        for (uint32_t id = 0; id < 5; id++) buffers.constants.push_back({id, {0}});
    }
    return buffers;
}

std::unique_ptr<SpirvSpecializer> loadTemplate(const uint32_t* words, size_t bytes) {
    auto specializer = std::make_unique<SpirvSpecializer>();
    specializer->load(words, bytes);
    return specializer;
}

}  // namespace

void loadRasterTemplates(SpirvTemplates& templates) {
    templates[0] = loadTemplate(k_raster_template_vertex_smooth, sizeof(k_raster_template_vertex_smooth));
    templates[1] = loadTemplate(k_raster_template_vertex, sizeof(k_raster_template_vertex));
    templates[2] = loadTemplate(k_raster_template_pixel_smooth, sizeof(k_raster_template_pixel_smooth));
    templates[3] = loadTemplate(k_raster_template_pixel_smooth_ms, sizeof(k_raster_template_pixel_smooth_ms));
    templates[8] = loadTemplate(k_raster_template_pixel, sizeof(k_raster_template_pixel));
    templates[9] = loadTemplate(k_raster_template_pixel_ms, sizeof(k_raster_template_pixel_ms));
}

uint32_t vertexTemplateSlot(uint32_t flags) { return (flags & kSmoothOnly) != 0 ? 0 : 1; }

uint32_t pixelTemplateSlot(uint32_t flags, uint32_t sampleCount) {
    const uint32_t multisampled = sampleCount >= 2 ? 1 : 0;
    return ((flags & kSmoothOnly) != 0 ? 2 : 8) + multisampled;
}

std::string writeRenderParamsHLSL(const ShaderDescription& params) {
    return "RenderParams rp;rp.omL = " + std::to_string(params.otherModeL) +
           "U;rp.omH = " + std::to_string(params.otherModeH) + "U;rp.ccL = " + std::to_string(params.combine[0]) +
           "U;rp.ccH = " + std::to_string(params.combine[1]) + "U;rp.flags = " + std::to_string(params.flags) + ";";
}

std::pair<std::string, std::string> SpecializedRasterShader::generateHLSL(const ShaderDescription& params) {
    const std::string head =
        "uint select_uint(bool cond, uint val1, uint val2) {\n"
        "    return select(cond, val1, val2);\n"
        "}\n"
        "int select_int(bool cond, int val1, int val2) {\n"
        "    return select(cond, val1, val2);\n"
        "}\n"
        " typedef uint RenderFlags;\n"
        "    struct RenderParams {\n"
        "        uint ccL;\n"
        "        uint ccH;\n"
        "        uint omL;\n"
        "        uint omH;\n"
        "        RenderFlags flags;\n"
        "    };\n"
        "\n"
        "RenderParams getRenderParams() {" +
        writeRenderParamsHLSL(params) + "; return rp; }";
    const bool smoothOnly = (params.flags & kSmoothOnly) != 0;
    std::string vertex = head +
                         "void RasterVS(const RenderParams, in float4, in float2, in float4, out float4, out float2, out "
                         "float4, out float4);[shader(\"vertex\")]void VSMain(   in float4 iPosition : POSITION,   in "
                         "float2 iUV : TEXCOORD,   in float4 iColor : COLOR,   out float4 oPosition : SV_POSITION,   out "
                         "float2 oUV : TEXCOORD,   out float4 oSmoothColor : COLOR0";
    vertex += smoothOnly ? ") { float4 oFlatColor;" : ", out float4 oFlatColor : COLOR1) {";
    vertex += "   RasterVS(getRenderParams(), iPosition, iUV, iColor, oPosition, oUV, oSmoothColor, oFlatColor);}";
    std::string pixel = head +
                        "bool RasterPS(const RenderParams, float4, float2, float4, float4, bool, out float4, out "
                        "float4);[shader(\"pixel\")]void PSMain(  in float4 vertexPosition : SV_POSITION, in float2 "
                        "vertexUV : TEXCOORD, in float4 vertexSmoothColor : COLOR0";
    if (!smoothOnly) pixel += ", nointerpolation in float4 vertexFlatColor : COLOR1";
    pixel += ", out float4 pixelColor : SV_TARGET0, out float4 pixelAlpha : SV_TARGET1) {";
    if (smoothOnly) pixel += "float4 vertexFlatColor = vertexSmoothColor;";
    pixel +=
        "   float4 resultColor;   float4 resultAlpha;   if (!RasterPS(getRenderParams(), vertexPosition, vertexUV, "
        "vertexSmoothColor, vertexFlatColor, false, resultColor, resultAlpha)) discard;   pixelColor = resultColor;   "
        "pixelAlpha = resultAlpha;}";
    return {vertex, pixel};
}

RasterPipelineSetup SpecializedRasterShader::pipelineOptions(const ShaderDescription& params) {
    RasterPipelineSetup setup;
    const uint32_t omL = params.otherModeL;
    const uint32_t flags = params.flags;
    const uint32_t cycleType = (params.otherModeH >> 20) & 3;
    if (cycleType != 2) {
        setup.cullFront = (flags & ShaderFlag::Culling) != 0;
        setup.depthTest = (omL & 0x10) != 0 && ((omL >> 10) & 3) != 3;
        setup.depthWrite = (omL & 0x20) != 0;
        setup.dualSourceBlend = needsDualSourceBlend(omL, cycleType);
    }
    setup.noDepthClip = (flags & ShaderFlag::NoNearClipping) != 0;
    setup.coverageWrapAlpha = (omL & 0x100) != 0;
    setup.highPrecisionColor = (flags & ShaderFlag::HDR) != 0;
    return setup;
}

std::unique_ptr<SpecializedRasterShader> SpecializedRasterShader::build(
    vorne::RenderDevice* device, const ShaderDescription& params, const vorne::RenderPipelineLayout* layout,
    vorne::RenderShaderFormat format, const vorne::RenderMultisampling& multisampling, DxcShaderCompiler&,
    const SpirvTemplates& templates) {
    const auto fail = [&](const char* why) {
        std::fprintf(stderr, "No specialised raster shader for RenderParams {%u, %u, %u, %u, %u}: %s.\n", params.combine[0],
                     params.combine[1], params.otherModeL, params.otherModeH, params.flags, why);
        return std::unique_ptr<SpecializedRasterShader>();
    };
    try {
        if (format != vorne::RenderShaderFormat::SPIRV) return fail("only SPIR-V programs are specialised");
        const SpirvSpecializer* vertexTemplate = templates[vertexTemplateSlot(params.flags)].get();
        const SpirvSpecializer* pixelTemplate = templates[pixelTemplateSlot(params.flags, multisampling.sampleCount)].get();
        if (vertexTemplate == nullptr || pixelTemplate == nullptr || !vertexTemplate->loaded || !pixelTemplate->loaded) {
            return fail("its templates did not load");
        }
        if (device == nullptr || layout == nullptr) return fail("no device or pipeline layout");
        BuildBuffers& buffers = threadBuffers();
        const uint32_t values[5] = {params.otherModeL, params.otherModeH, params.combine[0], params.combine[1],
                                    params.flags};
        for (uint32_t id = 0; id < 5; id++) buffers.constants[id].values[0] = values[id];
        if (!specializeSpirv(*vertexTemplate, buffers.constants.data(), 5, buffers.vertexWords, true) ||
            !specializeSpirv(*pixelTemplate, buffers.constants.data(), 5, buffers.pixelWords, true)) {
            return fail("its templates did not specialise");
        }
        const std::unique_ptr<vorne::RenderShader> vertexShader = device->create_shader(
            buffers.vertexWords.data(), 4 * buffers.vertexWords.size(), "VSMain", vorne::RenderShaderFormat::SPIRV);
        const std::unique_ptr<vorne::RenderShader> pixelShader = device->create_shader(
            buffers.pixelWords.data(), 4 * buffers.pixelWords.size(), "PSMain", vorne::RenderShaderFormat::SPIRV);
        if (vertexShader == nullptr || pixelShader == nullptr) return fail("its programs were refused");
        RasterPipelineSetup setup = pipelineOptions(params);
        setup.device = device;
        setup.pipelineLayout = layout;
        setup.vertexShader = vertexShader.get();
        setup.pixelShader = pixelShader.get();
        setup.multisampling = multisampling;
        auto shader = std::make_unique<SpecializedRasterShader>();
        shader->params = params;
        shader->device = device;
        shader->pipeline = createRasterPipeline(setup);
        if (shader->pipeline == nullptr) return fail("its pipeline was refused");
        return shader;
    } catch (const std::exception& error) {
        return fail(error.what());
    } catch (...) {
        return fail("an unknown error");
    }
}

}  // namespace Vexa
