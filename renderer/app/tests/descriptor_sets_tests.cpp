// The descriptor-set layouts of the renderer's shaders, built without a device:
// each holder's ranges in binding order and the index member of every range.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "descriptor_sets.h"
#include "shader_library.h"

namespace Vexa {
namespace {

using Kind = vorne::RenderDescriptorRangeType;

struct Range {
    Kind kind;
    uint32_t count;
    uint32_t binding;
    bool operator==(const Range&) const = default;
};

// `count` ranges of one kind and one descriptor each, from `firstBinding` on.
std::vector<Range> ranges(Kind kind, uint32_t firstBinding, uint32_t count = 1) {
    std::vector<Range> result;
    for (uint32_t i = 0; i < count; i++) result.push_back({kind, 1, firstBinding + i});
    return result;
}

std::vector<Range> join(std::initializer_list<std::vector<Range>> parts) {
    std::vector<Range> result;
    for (const auto& part : parts) result.insert(result.end(), part.begin(), part.end());
    return result;
}

struct HolderCase {
    const char* name;
    std::function<std::unique_ptr<DescriptorSetHolder>(const ShaderLibrary&)> make;
    std::vector<Range> expected;
    // The holder's index members in range order.
    std::function<std::vector<uint32_t>(const DescriptorSetHolder&)> indices;
};

template <typename T>
const T& as(const DescriptorSetHolder& holder) {
    return static_cast<const T&>(holder);
}

std::vector<uint32_t> rasterIndices(const RasterDrawDescriptorSet& s, bool rayTracing) {
    std::vector<uint32_t> result = {s.FrParams, s.instanceRDPParams,     s.RDPTiles,
                                    s.GPUTiles, s.instanceRenderIndices, s.DynamicRenderParams};
    result.insert(result.end(), std::begin(s.linearSamplers), std::end(s.linearSamplers));
    result.insert(result.end(), std::begin(s.nearestSamplers), std::end(s.nearestSamplers));
    result.push_back(s.RtParams);
    if (rayTracing) result.push_back(s.gRtScene);
    result.insert(result.end(), std::begin(s.byteAddressBuffers), std::end(s.byteAddressBuffers));
    result.insert(result.end(), std::begin(s.structuredBuffers), std::end(s.structuredBuffers));
    result.insert(result.end(), std::begin(s.formattedOutputs), std::end(s.formattedOutputs));
    result.insert(result.end(), std::begin(s.shadingTextures), std::end(s.shadingTextures));
    result.push_back(s.gBlueNoise);
    return result;
}

std::vector<Range> rasterRanges(bool rayTracing) {
    return join({{{Kind::CONSTANT_BUFFER, 1, 1}},
                 ranges(Kind::STRUCTURED_BUFFER, 2, 5),
                 ranges(Kind::SAMPLER, 7, 18),
                 {{Kind::CONSTANT_BUFFER, 1, 25}},
                 rayTracing ? std::vector<Range>{{Kind::ACCELERATION_STRUCTURE, 1, 26}} : std::vector<Range>{},
                 ranges(Kind::BYTE_ADDRESS_BUFFER, 27, 9),
                 ranges(Kind::STRUCTURED_BUFFER, 36, 5),
                 ranges(Kind::READ_WRITE_FORMATTED_BUFFER, 41, 4),
                 ranges(Kind::READ_WRITE_TEXTURE, 45, 22),
                 {{Kind::TEXTURE, 1, 67}}});
}

std::vector<HolderCase> holderCases() {
    using L = const ShaderLibrary&;
    using H = const DescriptorSetHolder&;
    return {
        {"Bicubic",
         [](L l) { return std::make_unique<BicubicDescriptorSet>(l, nullptr); },
         {{Kind::TEXTURE, 1, 1}, {Kind::READ_WRITE_TEXTURE, 1, 2}, {Kind::SAMPLER, 1, 3}},
         [](H h) {
             auto& s = as<BicubicDescriptorSet>(h);
             return std::vector<uint32_t>{s.gInput, s.gOutput, s.gSampler};
         }},
        {"Downsample",
         [](L) { return std::make_unique<DownsampleDescriptorSet>(nullptr); },
         {{Kind::TEXTURE, 1, 1}, {Kind::READ_WRITE_TEXTURE, 1, 2}},
         [](H h) {
             auto& s = as<DownsampleDescriptorSet>(h);
             return std::vector<uint32_t>{s.gInput, s.gOutput};
         }},
        {"LightingCompose", [](L l) { return std::make_unique<LightingComposeDescriptorSet>(l, nullptr); },
         join({{{Kind::SAMPLER, 1, 0}}, ranges(Kind::TEXTURE, 1, 7)}),
         [](H h) {
             auto& s = as<LightingComposeDescriptorSet>(h);
             return std::vector<uint32_t>{s.gSampler,    s.gDiffuse,    s.gDirectLight, s.gIndirectLight,
                                          s.gReflection, s.gRefraction, s.gTransparent, s.gDepth};
         }},
        {"RDRAMUploadBuffer",
         [](L) { return std::make_unique<RDRAMUploadBufferDescriptorSet>(nullptr); },
         {{Kind::READ_WRITE_STRUCTURED_BUFFER, 1, 0}},
         [](H h) { return std::vector<uint32_t>{as<RDRAMUploadBufferDescriptorSet>(h).gOutputCount}; }},
        {"RDRAMUploadDecode",
         [](L) { return std::make_unique<RDRAMUploadDecodeDescriptorSet>(nullptr); },
         {{Kind::FORMATTED_BUFFER, 1, 1}, {Kind::FORMATTED_BUFFER, 1, 2}, {Kind::READ_WRITE_STRUCTURED_BUFFER, 1, 3}},
         [](H h) {
             auto& s = as<RDRAMUploadDecodeDescriptorSet>(h);
             return std::vector<uint32_t>{s.gNewInput, s.gCurInput, s.gOutputCount};
         }},
        {"RDRAMUploadOutput", [](L) { return std::make_unique<RDRAMUploadOutputDescriptorSet>(nullptr); },
         ranges(Kind::READ_WRITE_TEXTURE, 0, 3),
         [](H h) {
             auto& s = as<RDRAMUploadOutputDescriptorSet>(h);
             return std::vector<uint32_t>{s.gOutputChangeColor, s.gOutputChangeDepth, s.gOutputChangeBoolean};
         }},
        {"ReinterpretTile",
         [](L) { return std::make_unique<ReinterpretTileDescriptorSet>(nullptr); },
         {{Kind::TEXTURE, 1, 1}, {Kind::TEXTURE, 1, 2}, {Kind::READ_WRITE_TEXTURE, 1, 3}},
         [](H h) {
             auto& s = as<ReinterpretTileDescriptorSet>(h);
             return std::vector<uint32_t>{s.gInputColor, s.gInputTLUT, s.gOutput};
         }},
        {"RDRAMReadbackBuffer",
         [](L) { return std::make_unique<RDRAMReadbackBufferDescriptorSet>(nullptr); },
         {{Kind::READ_WRITE_FORMATTED_BUFFER, 1, 1}},
         [](H h) { return std::vector<uint32_t>{as<RDRAMReadbackBufferDescriptorSet>(h).gOutput}; }},
        {"RDRAMReadbackTexture",
         [](L) { return std::make_unique<RDRAMReadbackTextureDescriptorSet>(nullptr); },
         {{Kind::TEXTURE, 1, 0}},
         [](H h) { return std::vector<uint32_t>{as<RDRAMReadbackTextureDescriptorSet>(h).gInput}; }},
        {"TextureResample",
         [](L l) { return std::make_unique<TextureResampleDescriptorSet>(l, nullptr); },
         {{Kind::TEXTURE, 1, 1}, {Kind::READ_WRITE_TEXTURE, 1, 2}, {Kind::SAMPLER, 1, 3}},
         [](H h) {
             auto& s = as<TextureResampleDescriptorSet>(h);
             return std::vector<uint32_t>{s.gInput, s.gOutput, s.gSampler};
         }},
        {"HistogramAverage",
         [](L) { return std::make_unique<HistogramAverageDescriptorSet>(nullptr); },
         {{Kind::BYTE_ADDRESS_BUFFER, 1, 1}, {Kind::READ_WRITE_TEXTURE, 1, 2}},
         [](H h) {
             auto& s = as<HistogramAverageDescriptorSet>(h);
             return std::vector<uint32_t>{s.gHistogram, s.gOutput};
         }},
        {"HistogramClear",
         [](L) { return std::make_unique<HistogramClearDescriptorSet>(nullptr); },
         {{Kind::READ_WRITE_BYTE_ADDRESS_BUFFER, 1, 0}},
         [](H h) { return std::vector<uint32_t>{as<HistogramClearDescriptorSet>(h).gHistogram}; }},
        {"HistogramSet",
         [](L) { return std::make_unique<HistogramSetDescriptorSet>(nullptr); },
         {{Kind::READ_WRITE_TEXTURE, 1, 1}},
         [](H h) { return std::vector<uint32_t>{as<HistogramSetDescriptorSet>(h).gOutput}; }},
        {"LuminanceHistogram",
         [](L) { return std::make_unique<LuminanceHistogramDescriptorSet>(nullptr); },
         {{Kind::TEXTURE, 1, 1}, {Kind::READ_WRITE_BYTE_ADDRESS_BUFFER, 1, 2}},
         [](H h) {
             auto& s = as<LuminanceHistogramDescriptorSet>(h);
             return std::vector<uint32_t>{s.gInput, s.gHistogram};
         }},
        {"VertexProcessorOutput",
         [](L) { return std::make_unique<VertexProcessorOutputDescriptorSet>(nullptr); },
         {{Kind::FORMATTED_BUFFER, 1, 1}, {Kind::READ_WRITE_STRUCTURED_BUFFER, 1, 2}},
         [](H h) {
             auto& s = as<VertexProcessorOutputDescriptorSet>(h);
             return std::vector<uint32_t>{s.srcModifyPos, s.screenPos};
         }},
        {"VertexProcessorInput", [](L) { return std::make_unique<VertexProcessorInputDescriptorSet>(nullptr); },
         join({ranges(Kind::FORMATTED_BUFFER, 1, 12), ranges(Kind::STRUCTURED_BUFFER, 13, 6),
               ranges(Kind::READ_WRITE_STRUCTURED_BUFFER, 19, 3)}),
         [](H h) {
             auto& s = as<VertexProcessorInputDescriptorSet>(h);
             return std::vector<uint32_t>{s.srcPos,
                                          s.srcVel,
                                          s.srcTc,
                                          s.srcTcVel,
                                          s.srcCol,
                                          s.srcNorm,
                                          s.srcViewProjIndices,
                                          s.srcWorldIndices,
                                          s.srcFogIndices,
                                          s.srcLightIndices,
                                          s.srcLightCounts,
                                          s.srcLookAtIndices,
                                          s.rspViewportVector,
                                          s.rspFogVector,
                                          s.rspLightVector,
                                          s.rspLookAtVector,
                                          s.viewProjTransforms,
                                          s.worldTransforms,
                                          s.dstPos,
                                          s.dstTc,
                                          s.dstCol};
         }},
        {"SmoothNormal", [](L) { return std::make_unique<SmoothNormalDescriptorSet>(nullptr); },
         join({ranges(Kind::STRUCTURED_BUFFER, 1, 3), {{Kind::READ_WRITE_STRUCTURED_BUFFER, 1, 4}}}),
         [](H h) {
             auto& s = as<SmoothNormalDescriptorSet>(h);
             return std::vector<uint32_t>{s.srcPos, s.srcNorm, s.srcIndices, s.dstNorm};
         }},
        {"VertexInterpolation", [](L) { return std::make_unique<VertexInterpolationDescriptorSet>(nullptr); },
         join({ranges(Kind::FORMATTED_BUFFER, 1, 4), ranges(Kind::STRUCTURED_BUFFER, 5, 3),
               ranges(Kind::READ_WRITE_STRUCTURED_BUFFER, 8, 3)}),
         [](H h) {
             auto& s = as<VertexInterpolationDescriptorSet>(h);
             return std::vector<uint32_t>{s.srcPos,        s.srcVel,        s.srcNorm, s.srcIndices, s.worldMats,
                                          s.invTWorldMats, s.prevWorldMats, s.dstPos,  s.dstNorm,    s.dstVel};
         }},
        {"Texture",
         [](L) { return std::make_unique<TextureDescriptorSet>(nullptr); },
         {{Kind::TEXTURE, 1, 1}},
         [](H h) { return std::vector<uint32_t>{as<TextureDescriptorSet>(h).gInput}; }},
        {"RDRAMUploadDraw", [](L) { return std::make_unique<RDRAMUploadDrawDescriptorSet>(nullptr); },
         ranges(Kind::TEXTURE, 1, 3),
         [](H h) {
             auto& s = as<RDRAMUploadDrawDescriptorSet>(h);
             return std::vector<uint32_t>{s.gColor, s.gDepth, s.gBoolean};
         }},
        {"TargetCopy",
         [](L) { return std::make_unique<TargetCopyDescriptorSet>(nullptr); },
         {{Kind::TEXTURE, 1, 1}},
         [](H h) { return std::vector<uint32_t>{as<TargetCopyDescriptorSet>(h).gInput}; }},
        {"PostProcess", [](L l) { return std::make_unique<PostProcessDescriptorSet>(l, nullptr); },
         join({{{Kind::CONSTANT_BUFFER, 1, 0}}, ranges(Kind::TEXTURE, 1, 3), {{Kind::SAMPLER, 1, 4}}}),
         [](H h) {
             auto& s = as<PostProcessDescriptorSet>(h);
             return std::vector<uint32_t>{s.RaytracingParams, s.gInput, s.gFlow, s.gLumaAvg, s.gSampler};
         }},
        {"RasterDraw", [](L l) { return std::make_unique<RasterDrawDescriptorSet>(l, false, nullptr); }, rasterRanges(false),
         [](H h) { return rasterIndices(as<RasterDrawDescriptorSet>(h), false); }},
        {"RasterDrawRayTracing", [](L l) { return std::make_unique<RasterDrawDescriptorSet>(l, true, nullptr); },
         rasterRanges(true), [](H h) { return rasterIndices(as<RasterDrawDescriptorSet>(h), true); }},
        {"TextureArray",
         [](L) { return std::make_unique<TextureArrayDescriptorSet>(nullptr, 0); },
         {{Kind::TEXTURE, 8192, 0}},
         [](H h) { return std::vector<uint32_t>{as<TextureArrayDescriptorSet>(h).gTextures}; }},
        {"FramebufferPair",
         [](L) { return std::make_unique<FramebufferPairDescriptorSet>(nullptr); },
         {{Kind::CONSTANT_BUFFER, 1, 0}, {Kind::TEXTURE, 1, 1}, {Kind::TEXTURE, 1, 2}},
         [](H h) {
             auto& s = as<FramebufferPairDescriptorSet>(h);
             return std::vector<uint32_t>{s.FbParams, s.gBackgroundColor, s.gBackgroundDepth};
         }},
        {"VertexTestZ",
         [](L) { return std::make_unique<VertexTestZDescriptorSet>(nullptr); },
         {{Kind::STRUCTURED_BUFFER, 1, 1}, {Kind::STRUCTURED_BUFFER, 1, 2}, {Kind::READ_WRITE_STRUCTURED_BUFFER, 1, 3}},
         [](H h) {
             auto& s = as<VertexTestZDescriptorSet>(h);
             return std::vector<uint32_t>{s.screenPos, s.srcFaceIndices, s.dstFaceIndices};
         }},
        {"TextureDecode",
         [](L) { return std::make_unique<TextureDecodeDescriptorSet>(nullptr); },
         {{Kind::TEXTURE, 1, 1}, {Kind::READ_WRITE_TEXTURE, 1, 2}},
         [](H h) {
             auto& s = as<TextureDecodeDescriptorSet>(h);
             return std::vector<uint32_t>{s.TMEM, s.gOutput};
         }},
        {"VIOutput",
         [](L l) { return std::make_unique<VIOutputDescriptorSet>(l.linearSamplers.borderBorder.get(), nullptr); },
         {{Kind::TEXTURE, 1, 1}, {Kind::SAMPLER, 1, 2}},
         [](H h) {
             auto& s = as<VIOutputDescriptorSet>(h);
             return std::vector<uint32_t>{s.gInput, s.gSampler};
         }},
    };
}

TEST(DescriptorSetHolders, RangesAndIndicesFollowTheLayoutTable) {
    const ShaderLibrary library(false, false);
    const std::vector<HolderCase> cases = holderCases();
    EXPECT_EQ(cases.size(), 29u);  // 28 holders, the raster set twice
    for (const HolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<DescriptorSetHolder> holder = c.make(library);
        const vorne::RenderDescriptorSetDesc& desc = holder->description();
        ASSERT_EQ(desc.descriptorRangesCount, c.expected.size());
        std::vector<Range> actual;
        for (uint32_t i = 0; i < desc.descriptorRangesCount; i++) {
            const vorne::DescriptorRangeDesc& r = desc.descriptorRanges[i];
            actual.push_back({r.type, r.count, r.binding});
            EXPECT_EQ(r.immutableSampler != nullptr, r.type == Kind::SAMPLER) << "range " << i;
        }
        EXPECT_EQ(actual, c.expected);
        // Index members count descriptors: each is the total of the ranges before it.
        std::vector<uint32_t> expectedIndices;
        uint32_t total = 0;
        for (const Range& r : c.expected) {
            expectedIndices.push_back(total);
            total += r.count;
        }
        EXPECT_EQ(c.indices(*holder), expectedIndices);
        EXPECT_EQ(holder->set, nullptr);
    }
}

TEST(DescriptorSetHolders, RasterSetWithoutRayTracingSkipsItsAccelerationStructure) {
    const ShaderLibrary library(false, false);
    const RasterDrawDescriptorSet plain(library, false, nullptr);
    const RasterDrawDescriptorSet rayTraced(library, true, nullptr);
    // After the eighteen samplers.
    EXPECT_EQ(plain.RtParams, 24u);
    EXPECT_EQ(rayTraced.RtParams, 24u);
    EXPECT_EQ(plain.gRtScene, 0u);
    EXPECT_EQ(rayTraced.gRtScene, 25u);
    EXPECT_EQ(plain.byteAddressBuffers[0], plain.RtParams + 1);
    EXPECT_EQ(rayTraced.byteAddressBuffers[0], rayTraced.RtParams + 2);
    for (uint32_t i = 0; i < plain.description().descriptorRangesCount; i++) {
        EXPECT_NE(plain.description().descriptorRanges[i].binding, 26u);
    }
}

TEST(DescriptorSetHolders, TextureArrayIsBoundlessWithTheGivenSize) {
    const TextureArrayDescriptorSet layoutOnly(nullptr, 0);
    const TextureArrayDescriptorSet sized(nullptr, 300);
    EXPECT_TRUE(sized.description().lastRangeIsBoundless);
    EXPECT_EQ(sized.description().boundlessRangeSize, 300u);
    EXPECT_EQ(sized.boundlessSize, 300u);
    EXPECT_EQ(layoutOnly.description().boundlessRangeSize, 0u);
    EXPECT_EQ(sized.gTextures, 0u);
    EXPECT_EQ(sized.gTMEM, 0u);
}

}  // namespace
}  // namespace Vexa
