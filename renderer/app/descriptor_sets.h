#pragma once
// The descriptor-set layouts of the renderer's shaders. Each layout is one small
// class: its constructor lists the ranges in binding order and remembers where
// each range starts inside the set (the index members, which count descriptors,
// not bindings). Built without a device a holder only describes the layout, which
// is what pipeline layouts are made from; built with a device it also owns a set
// into which the pass writes its resources at those indices. A pipeline and the
// sets bound with it therefore always come from the same class.
#include <cstdint>
#include <memory>

#include "vorne/render_builders.h"
#include "vorne/render_interface.h"

namespace Vexa {

class ShaderLibrary;

class DescriptorSetHolder {
public:
    DescriptorSetHolder();
    virtual ~DescriptorSetHolder();
    DescriptorSetHolder(const DescriptorSetHolder&) = delete;
    DescriptorSetHolder& operator=(const DescriptorSetHolder&) = delete;

    // The layout, read by pipeline-layout builders.
    const vorne::RenderDescriptorSetDesc& description() const { return composer.setDesc; }

    vorne::DescriptorSetComposer composer;
    // Empty when the holder was built without a device.
    std::unique_ptr<vorne::RenderDescriptorSet> set;

protected:
    // Appends a range and returns the index of its first descriptor.
    uint32_t addRange(vorne::RenderDescriptorRangeType type, uint32_t binding, uint32_t count = 1);
    // Appends a range of one immutable sampler.
    uint32_t addSampler(uint32_t binding, const vorne::RenderSampler* sampler);
    // Publishes the description and, with a device, creates the set.
    void finish(vorne::RenderDevice* device, bool lastRangeIsBoundless = false, uint32_t boundlessSize = 0);
};

class BicubicDescriptorSet final : public DescriptorSetHolder {
public:
    BicubicDescriptorSet(const ShaderLibrary& library, vorne::RenderDevice* device);
    uint32_t gInput, gOutput, gSampler;
};

class DownsampleDescriptorSet final : public DescriptorSetHolder {
public:
    explicit DownsampleDescriptorSet(vorne::RenderDevice* device);
    uint32_t gInput, gOutput;
};

class LightingComposeDescriptorSet final : public DescriptorSetHolder {
public:
    LightingComposeDescriptorSet(const ShaderLibrary& library, vorne::RenderDevice* device);
    uint32_t gSampler, gDiffuse, gDirectLight, gIndirectLight, gReflection, gRefraction, gTransparent, gDepth;
};

class RDRAMUploadBufferDescriptorSet final : public DescriptorSetHolder {
public:
    explicit RDRAMUploadBufferDescriptorSet(vorne::RenderDevice* device);
    uint32_t gOutputCount;
};

class RDRAMUploadDecodeDescriptorSet final : public DescriptorSetHolder {
public:
    explicit RDRAMUploadDecodeDescriptorSet(vorne::RenderDevice* device);
    uint32_t gNewInput, gCurInput, gOutputCount;
};

class RDRAMUploadOutputDescriptorSet final : public DescriptorSetHolder {
public:
    explicit RDRAMUploadOutputDescriptorSet(vorne::RenderDevice* device);
    uint32_t gOutputChangeColor, gOutputChangeDepth, gOutputChangeBoolean;
};

class ReinterpretTileDescriptorSet final : public DescriptorSetHolder {
public:
    explicit ReinterpretTileDescriptorSet(vorne::RenderDevice* device);
    uint32_t gInputColor, gInputTLUT, gOutput;
};

class RDRAMReadbackBufferDescriptorSet final : public DescriptorSetHolder {
public:
    explicit RDRAMReadbackBufferDescriptorSet(vorne::RenderDevice* device);
    uint32_t gOutput;
};

class RDRAMReadbackTextureDescriptorSet final : public DescriptorSetHolder {
public:
    explicit RDRAMReadbackTextureDescriptorSet(vorne::RenderDevice* device);
    uint32_t gInput;
};

class TextureResampleDescriptorSet final : public DescriptorSetHolder {
public:
    TextureResampleDescriptorSet(const ShaderLibrary& library, vorne::RenderDevice* device);
    uint32_t gInput, gOutput, gSampler;
};

class HistogramAverageDescriptorSet final : public DescriptorSetHolder {
public:
    explicit HistogramAverageDescriptorSet(vorne::RenderDevice* device);
    uint32_t gHistogram, gOutput;
};

class HistogramClearDescriptorSet final : public DescriptorSetHolder {
public:
    explicit HistogramClearDescriptorSet(vorne::RenderDevice* device);
    uint32_t gHistogram;
};

class HistogramSetDescriptorSet final : public DescriptorSetHolder {
public:
    explicit HistogramSetDescriptorSet(vorne::RenderDevice* device);
    uint32_t gOutput;
};

class LuminanceHistogramDescriptorSet final : public DescriptorSetHolder {
public:
    explicit LuminanceHistogramDescriptorSet(vorne::RenderDevice* device);
    uint32_t gInput, gHistogram;
};

class VertexProcessorOutputDescriptorSet final : public DescriptorSetHolder {
public:
    explicit VertexProcessorOutputDescriptorSet(vorne::RenderDevice* device);
    uint32_t srcModifyPos, screenPos;
};

class VertexProcessorInputDescriptorSet final : public DescriptorSetHolder {
public:
    explicit VertexProcessorInputDescriptorSet(vorne::RenderDevice* device);
    uint32_t srcPos, srcVel, srcTc, srcTcVel, srcCol, srcNorm, srcViewProjIndices, srcWorldIndices, srcFogIndices,
        srcLightIndices, srcLightCounts, srcLookAtIndices;
    uint32_t rspViewportVector, rspFogVector, rspLightVector, rspLookAtVector, viewProjTransforms, worldTransforms;
    uint32_t dstPos, dstTc, dstCol;
};

class SmoothNormalDescriptorSet final : public DescriptorSetHolder {
public:
    explicit SmoothNormalDescriptorSet(vorne::RenderDevice* device);
    uint32_t srcPos, srcNorm, srcIndices, dstNorm;
};

class VertexInterpolationDescriptorSet final : public DescriptorSetHolder {
public:
    explicit VertexInterpolationDescriptorSet(vorne::RenderDevice* device);
    uint32_t srcPos, srcVel, srcNorm, srcIndices;
    uint32_t worldMats, invTWorldMats, prevWorldMats;
    uint32_t dstPos, dstNorm, dstVel;
};

class TextureDescriptorSet final : public DescriptorSetHolder {
public:
    explicit TextureDescriptorSet(vorne::RenderDevice* device);
    uint32_t gInput;
};

class RDRAMUploadDrawDescriptorSet final : public DescriptorSetHolder {
public:
    explicit RDRAMUploadDrawDescriptorSet(vorne::RenderDevice* device);
    uint32_t gColor, gDepth, gBoolean;
};

class TargetCopyDescriptorSet final : public DescriptorSetHolder {
public:
    explicit TargetCopyDescriptorSet(vorne::RenderDevice* device);
    uint32_t gInput;
};

class PostProcessDescriptorSet final : public DescriptorSetHolder {
public:
    PostProcessDescriptorSet(const ShaderLibrary& library, vorne::RenderDevice* device);
    uint32_t RaytracingParams, gInput, gFlow, gLumaAvg, gSampler;
};

// The set of the raster draws: parameters and per-draw records, the eighteen
// immutable samplers (bindings 7 to 24), an optional acceleration structure and
// the shading buffers that only the ray-tracing passes use.
class RasterDrawDescriptorSet final : public DescriptorSetHolder {
public:
    RasterDrawDescriptorSet(const ShaderLibrary& library, bool rayTracing, vorne::RenderDevice* device);
    uint32_t FrParams, instanceRDPParams, RDPTiles, GPUTiles, instanceRenderIndices, DynamicRenderParams;
    uint32_t linearSamplers[9];
    uint32_t nearestSamplers[9];
    uint32_t RtParams;
    uint32_t gRtScene;               // 0 when the set has no acceleration structure
    uint32_t byteAddressBuffers[9];  // bindings 27 to 35
    uint32_t structuredBuffers[5];   // bindings 36 to 40
    uint32_t formattedOutputs[4];    // bindings 41 to 44
    uint32_t shadingTextures[22];    // bindings 45 to 66
    uint32_t gBlueNoise;             // binding 67
};

// Every texture of a frame, by index, in one boundless range.
class TextureArrayDescriptorSet final : public DescriptorSetHolder {
public:
    static constexpr uint32_t MaxTextures = 8192;
    TextureArrayDescriptorSet(vorne::RenderDevice* device, uint32_t boundlessSize);
    uint32_t boundlessSize;
    uint32_t gTextures, gTMEM;
};

class FramebufferPairDescriptorSet final : public DescriptorSetHolder {
public:
    explicit FramebufferPairDescriptorSet(vorne::RenderDevice* device);
    uint32_t FbParams, gBackgroundColor, gBackgroundDepth;
};

class VertexTestZDescriptorSet final : public DescriptorSetHolder {
public:
    explicit VertexTestZDescriptorSet(vorne::RenderDevice* device);
    uint32_t screenPos, srcFaceIndices, dstFaceIndices;
};

class TextureDecodeDescriptorSet final : public DescriptorSetHolder {
public:
    explicit TextureDecodeDescriptorSet(vorne::RenderDevice* device);
    uint32_t TMEM, gOutput;
};

class VIOutputDescriptorSet final : public DescriptorSetHolder {
public:
    VIOutputDescriptorSet(const vorne::RenderSampler* sampler, vorne::RenderDevice* device);
    uint32_t gInput, gSampler;
};

}  // namespace Vexa
