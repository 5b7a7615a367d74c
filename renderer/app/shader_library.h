#pragma once
// The renderer's built-in pipelines: copies between render targets, the passes
// that move framebuffers between RDRAM and render targets, the GPU vertex passes,
// texture decoding, downsampling, the idle dispatch and the video output. Also the
// two fixed sets of samplers that descriptor-set layouts embed. Every shader is
// compiled into the program as SPIR-V; `create` builds what never changes,
// `setup` what depends on multisampling (again whenever that changes).
//
// Users read the entries directly and bind both halves of one: the pipeline and
// its layout.
#include <array>
#include <cstdint>
#include <memory>

#include "multisampling.h"
#include "vorne/render_interface.h"

namespace Vexa {

// Ten samplers of one filter, named by their address modes for U and V.
struct SamplerLibrary {
    // Creates the ten samplers; each replaces (and releases) the one held before.
    // Anisotropic filtering, when asked for, applies to all but `borderBorder`.
    void setup(vorne::RenderDevice* device, vorne::RenderFilter filter, bool anisotropyEnabled);

    // The nine samplers with wrap, mirror and clamp modes, in member order (the
    // shaders' "g...WrapWrapSampler" to "g...ClampClampSampler").
    std::array<const vorne::RenderSampler*, 9> addressed() const;

    // Declared in creation order; released from the last back to the first.
    std::unique_ptr<vorne::RenderSampler> wrapWrap, wrapMirror, wrapClamp, mirrorWrap, mirrorMirror, mirrorClamp, clampWrap,
        clampMirror, clampClamp, borderBorder;
};

// One pipeline and the layout it was made with; the layout goes first.
struct ShaderRecord {
    std::unique_ptr<vorne::RenderPipeline> pipeline;
    std::unique_ptr<vorne::RenderPipelineLayout> layout;
};

class ShaderLibrary {
public:
    ShaderLibrary(bool usesHDR, bool usesHardwareResolve);
    virtual ~ShaderLibrary();
    ShaderLibrary(const ShaderLibrary&) = delete;
    ShaderLibrary& operator=(const ShaderLibrary&) = delete;

    // The samplers and the pipelines that never change. Called once.
    virtual void create(vorne::RenderInterface* renderInterface, vorne::RenderDevice* device);
    // The pipelines that take the multisampling description. With 2, 4 or 8
    // samples the multisampled copies are made for that count; with any other
    // count they are left as they are.
    virtual void setup(vorne::RenderInterface* renderInterface, vorne::RenderDevice* device,
                       const Multisampling& multisampling);

    // The colour format of render targets: 16 bits per channel with `usesHDR`.
    vorne::RenderFormat renderTargetFormat() const;

    SamplerLibrary linearSamplers;
    SamplerLibrary nearestSamplers;
    bool usesHDR;
    bool usesHardwareResolve;

    ShaderRecord bicubicScaling;
    ShaderRecord boxFilter;
    ShaderRecord lightingCompose;
    ShaderRecord rayTracingCompose;
    ShaderRecord fbChangesClear;
    ShaderRecord fbChangesDrawColor;
    ShaderRecord fbChangesDrawDepth;
    ShaderRecord fbChangesCompare;
    ShaderRecord fbChangesFull;
    ShaderRecord fbReinterpret;
    ShaderRecord rdramWrite;
    ShaderRecord rdramWriteDirect;
    ShaderRecord rdramWriteDirectMS;
    ShaderRecord textureResample;
    ShaderRecord histogramAverage;
    ShaderRecord histogramClear;
    ShaderRecord histogramSet;
    ShaderRecord idle;
    ShaderRecord luminanceHistogram;
    ShaderRecord rayTracingPostProcess;
    ShaderRecord rspModify;
    ShaderRecord rspProcess;
    ShaderRecord rspSmoothNormal;
    ShaderRecord rspVertexTestZ;
    ShaderRecord rspVertexTestZMS;
    ShaderRecord rspWorld;
    ShaderRecord renderTargetCopyDepth;
    ShaderRecord renderTargetCopyColor;
    ShaderRecord renderTargetCopyDepthMS;
    ShaderRecord renderTargetCopyColorMS;
    ShaderRecord textureDecode;
    ShaderRecord textureCopy;
    ShaderRecord textureCopyMS;
    ShaderRecord videoInterfaceLinear;
    ShaderRecord videoInterfaceNearest;
    ShaderRecord videoInterfacePixelScaling;
};

// Push-constant blocks of the library's shaders, byte for byte.
struct BoxFilterCB {
    int32_t Resolution[2];
    int32_t ResolutionScale[2];
    int32_t Misalignment[2];
};

struct FbCommonCB {
    uint32_t offset[2];
    uint32_t resolution[2];
    uint32_t fmt;
    uint32_t siz;
    uint32_t ditherPattern;
    uint32_t ditherRandomSeed;
    uint32_t usesHDR;
};

struct FbReinterpretCB {
    uint32_t resolution[2];
    float sampleScale;
    uint32_t srcSiz;
    uint32_t srcFmt;
    uint32_t dstSiz;
    uint32_t dstFmt;
    uint32_t tlutFormat;
    uint32_t ditherPattern;
    uint32_t ditherRandomSeed;
    uint32_t ditherOffset[2];
    uint32_t usesHDR;
};

struct FbChangesDrawCommonCB {
    uint32_t Resolution[2];
};

struct RenderTargetCopyCB {
    uint32_t usesHDR;
};

struct TextureCopyCB {
    float uvScroll[2];
    float uvScale[2];
};

struct RSPProcessCB {
    uint32_t vertexStart;
    uint32_t vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
};

struct RSPModifyCB {
    uint32_t modifyCount;
};

struct RSPVertexTestZCB {
    float resolutionScale[2];
    uint32_t vertexIndex;
    uint32_t srcIndexStart;
    uint32_t dstIndexStart;
    uint32_t indexCount;
};

struct TextureDecodeCB {
    uint32_t Resolution[2];
    uint32_t fmt;
    uint32_t siz;
    uint32_t address;
    uint32_t stride;
    uint32_t tlut;
    uint32_t palette;
};

struct VideoInterfaceCB {
    float videoResolution[2];
    float textureResolution[2];
    float gamma;
    float centerFraction;
    float sideBrightness;
    uint32_t screenFilter;
    float sourceResolution[2];
};

static_assert(sizeof(BoxFilterCB) == 24 && sizeof(FbCommonCB) == 36 && sizeof(FbReinterpretCB) == 52);
static_assert(sizeof(TextureDecodeCB) == 32 && sizeof(VideoInterfaceCB) == 40 && sizeof(RSPVertexTestZCB) == 24);

}  // namespace Vexa
