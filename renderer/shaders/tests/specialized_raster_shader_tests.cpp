// Specialised raster shaders without a device: the HLSL entry texts, the
// pipeline options a draw state needs, the template a build takes, and the
// embedded templates themselves, specialised and validated by SPIRV-Tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "specialized_raster_shader.h"
#include "spirv-tools/libspirv.hpp"

namespace Vexa {
namespace {

ShaderDescription describe(uint32_t ccL, uint32_t ccH, uint32_t omL, uint32_t omH, uint32_t flags) {
    ShaderDescription d;
    d.combine[0] = ccL;
    d.combine[1] = ccH;
    d.otherModeL = omL;
    d.otherModeH = omH;
    d.flags = flags;
    return d;
}

constexpr uint32_t kSmoothOnly = 1u << 3;

TEST(SpecializedRasterShaderText, TheGetterWritesTheValuesInItsOrder) {
    EXPECT_EQ(writeRenderParamsHLSL(describe(1, 2, 3, 4, 5)),
              "RenderParams rp;rp.omL = 3U;rp.omH = 4U;rp.ccL = 1U;rp.ccH = 2U;rp.flags = 5;");
    EXPECT_EQ(writeRenderParamsHLSL(describe(4294967295u, 0, 10, 4294967295u, 4294967295u)),
              "RenderParams rp;rp.omL = 10U;rp.omH = 4294967295U;rp.ccL = 4294967295U;rp.ccH = 0U;rp.flags = 4294967295;");
    const auto [vertex, pixel] = SpecializedRasterShader::generateHLSL(describe(1, 2, 3, 4, 5));
    const std::string getter =
        "RenderParams getRenderParams() {RenderParams rp;rp.omL = 3U;rp.omH = 4U;rp.ccL = 1U;rp.ccH = 2U;rp.flags = 5;; "
        "return rp; }";
    for (const std::string& text : {vertex, pixel}) {
        const size_t at = text.find("RenderParams getRenderParams() {");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(at, 338u) << "after the head text";
        EXPECT_EQ(text.compare(at, getter.size(), getter), 0) << text.substr(at);
        EXPECT_EQ(text.find('\n', at), std::string::npos) << "no line feed after the head";
        EXPECT_EQ(std::count(text.begin(), text.begin() + long(at), '\n'), 15);
    }
}

TEST(SpecializedRasterShaderText, TheFlatColourFollowsFlagsBit3) {
    const auto [smoothVertex, smoothPixel] = SpecializedRasterShader::generateHLSL(describe(0, 0, 0, 0, kSmoothOnly));
    const auto [flatVertex, flatPixel] = SpecializedRasterShader::generateHLSL(describe(0, 0, 0, 0, 0));
    EXPECT_NE(smoothVertex.find("out float4 oSmoothColor : COLOR0) { float4 oFlatColor;   RasterVS("), std::string::npos);
    EXPECT_EQ(smoothPixel.find("COLOR1"), std::string::npos);
    EXPECT_NE(smoothPixel.find("SV_TARGET1) {float4 vertexFlatColor = vertexSmoothColor;   float4 resultColor;"),
              std::string::npos);
    EXPECT_NE(flatVertex.find("out float4 oSmoothColor : COLOR0, out float4 oFlatColor : COLOR1) {   RasterVS("),
              std::string::npos);
    EXPECT_NE(flatPixel.find(", nointerpolation in float4 vertexFlatColor : COLOR1, out float4 pixelColor"),
              std::string::npos);
    EXPECT_EQ(flatPixel.find("float4 vertexFlatColor = vertexSmoothColor;"), std::string::npos);
    EXPECT_NE(flatVertex.find("[shader(\"vertex\")]void VSMain("), std::string::npos);
    EXPECT_NE(flatPixel.find("[shader(\"pixel\")]void PSMain("), std::string::npos);
    EXPECT_EQ(flatPixel.substr(flatPixel.size() - 29), "   pixelAlpha = resultAlpha;}");
}

TEST(SpecializedRasterShaderOptions, FollowTheCycleTypeBlenderAndFlags) {
    constexpr uint32_t kCopy = 2u << 20, kFill = 3u << 20, kTwoCycle = 1u << 20;
    constexpr uint32_t kForceBlend = 1u << 14;
    constexpr uint32_t kDepth = 0x10 | 0x20 | 0x100;  // compare, update, coverage wrap
    struct Case {
        const char* name;
        uint32_t omL, omH, flags;
        bool blend, cull, depthTest, depthWrite, coverageWrap, noDepthClip;
    };
    const Case cases[] = {
        {"copy mode", kDepth | (1u << 30), kCopy, 0x6, false, false, false, false, true, true},
        {"one cycle, P = 1", 1u << 30, 0, 0, true, false, false, false, false, false},
        {"one cycle forced, A = 3, M = 2", kForceBlend | (3u << 26) | (2u << 22) | (1u << 30), 0, 0, false, false, false,
         false, false, false},
        {"one cycle forced, M = 1, B = 0", kForceBlend | (1u << 22), 0, 0, true, false, false, false, false, false},
        {"two cycles, second P = 1", 1u << 28, kTwoCycle, 0, true, false, false, false, false, false},
        {"two cycles forced, second reads nothing", kForceBlend | (1u << 28) | (3u << 24), kTwoCycle, 0, false, false, false,
         false, false, false},
        {"fill", 1u << 30, kFill, 0, false, false, false, false, false, false},
        {"depth and culling", kDepth, 0, 0x4, false, true, true, true, true, false},
        {"decal depth is not tested", kDepth | (3u << 10), 0, 0, false, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        const RasterPipelineSetup setup = SpecializedRasterShader::pipelineOptions(describe(0, 0, c.omL, c.omH, c.flags));
        EXPECT_EQ(setup.dualSourceBlend, c.blend) << c.name;
        EXPECT_EQ(setup.cullFront, c.cull) << c.name;
        EXPECT_EQ(setup.depthTest, c.depthTest) << c.name;
        EXPECT_EQ(setup.depthWrite, c.depthWrite) << c.name;
        EXPECT_EQ(setup.coverageWrapAlpha, c.coverageWrap) << c.name;
        EXPECT_EQ(setup.noDepthClip, c.noDepthClip) << c.name;
    }
    EXPECT_TRUE(SpecializedRasterShader::pipelineOptions(describe(0, 0, 0, 0, 1u << 29)).highPrecisionColor);
}

TEST(SpecializedRasterShaderTemplates, AreChosenByFlagsBit3AndTheSampleCount) {
    EXPECT_EQ(pixelTemplateSlot(0, 4), 9u);
    EXPECT_EQ(pixelTemplateSlot(0, 1), 8u);
    EXPECT_EQ(pixelTemplateSlot(kSmoothOnly, 1), 2u);
    EXPECT_EQ(pixelTemplateSlot(kSmoothOnly, 2), 3u);
    EXPECT_EQ(vertexTemplateSlot(kSmoothOnly), 0u);
    EXPECT_EQ(vertexTemplateSlot(0), 1u);
}

TEST(SpecializedRasterShaderTemplates, EveryTemplateLoadsAndSpecialisesIntoValidPrograms) {
    SpirvTemplates templates;
    loadRasterTemplates(templates);
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_0);
    std::string messages;
    tools.SetMessageConsumer(
        [&](spv_message_level_t, const char*, const spv_position_t&, const char* message) { messages += message; });
    const ShaderDescription descriptions[] = {describe(0, 0, 0, 0, 0),
                                              describe(0xFFFFFFFF, 0x12345678, 0x0C184B50, 0x00302C30, 0x1FF),
                                              describe(1, 2, 3, 4, kSmoothOnly | 1)};
    for (uint32_t slot = 0; slot < templates.size(); slot++) {
        const bool used = slot <= 3 || slot >= 8;
        ASSERT_EQ(templates[slot] != nullptr, used) << slot;
        if (!used) continue;
        EXPECT_TRUE(templates[slot]->loaded) << slot;
        for (const ShaderDescription& d : descriptions) {
            const uint32_t values[5] = {d.otherModeL, d.otherModeH, d.combine[0], d.combine[1], d.flags};
            std::vector<SpirvSpecConstant> constants;
            for (uint32_t id = 0; id < 5; id++) constants.push_back({id, {values[id]}});
            std::vector<uint32_t> words;
            ASSERT_TRUE(specializeSpirv(*templates[slot], constants.data(), 5, words, true)) << slot;
            messages.clear();
            EXPECT_TRUE(tools.Validate(words)) << slot << ": " << messages;
            EXPECT_LE(words.size(), templates[slot]->wordCount) << slot;
        }
    }
}

TEST(SpecializedRasterShaderBuild, ADamagedTemplateGivesNoShaderAndOneMessage) {
    SpirvTemplates templates;
    loadRasterTemplates(templates);
    const uint32_t garbage[8] = {0x07230203, 0x10000, 0, 100, 0, 0, 0, 0};
    ::testing::internal::CaptureStderr();
    templates[8]->load(garbage, sizeof(garbage));
    ::testing::internal::GetCapturedStderr();
    DxcShaderCompiler compiler;
    // The build stops at the template, before it needs a device.
    ::testing::internal::CaptureStderr();
    const auto shader = SpecializedRasterShader::build(nullptr, describe(1, 2, 3, 4, 0), nullptr,
                                                       vorne::RenderShaderFormat::SPIRV, {}, compiler, templates);
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(shader, nullptr);
    EXPECT_EQ(message, "No specialised raster shader for RenderParams {1, 2, 3, 4, 0}: its templates did not load.\n");
}

}  // namespace
}  // namespace Vexa
