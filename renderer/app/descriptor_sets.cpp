#include "descriptor_sets.h"

#include "shader_library.h"

namespace Vexa {

using Kind = vorne::RenderDescriptorRangeType;

DescriptorSetHolder::DescriptorSetHolder() { composer.reset(); }

// The set goes first: it may hold the composer's immutable samplers in its layout.
DescriptorSetHolder::~DescriptorSetHolder() { set.reset(); }

uint32_t DescriptorSetHolder::addRange(Kind type, uint32_t binding, uint32_t count) {
    return composer.add_range(type, count, binding);
}

uint32_t DescriptorSetHolder::addSampler(uint32_t binding, const vorne::RenderSampler* sampler) {
    return composer.add_immutable_sampler(binding, &sampler, 1);
}

void DescriptorSetHolder::finish(vorne::RenderDevice* device, bool lastRangeIsBoundless, uint32_t boundlessSize) {
    composer.end(lastRangeIsBoundless, boundlessSize);
    if (device != nullptr) set = device->create_descriptor_set(composer.setDesc);
}

BicubicDescriptorSet::BicubicDescriptorSet(const ShaderLibrary& library, vorne::RenderDevice* device) {
    gInput = addRange(Kind::TEXTURE, 1);
    gOutput = addRange(Kind::READ_WRITE_TEXTURE, 2);
    gSampler = addSampler(3, library.nearestSamplers.clampClamp.get());
    finish(device);
}

DownsampleDescriptorSet::DownsampleDescriptorSet(vorne::RenderDevice* device) {
    gInput = addRange(Kind::TEXTURE, 1);
    gOutput = addRange(Kind::READ_WRITE_TEXTURE, 2);
    finish(device);
}

LightingComposeDescriptorSet::LightingComposeDescriptorSet(const ShaderLibrary& library, vorne::RenderDevice* device) {
    gSampler = addSampler(0, library.linearSamplers.clampClamp.get());
    gDiffuse = addRange(Kind::TEXTURE, 1);
    gDirectLight = addRange(Kind::TEXTURE, 2);
    gIndirectLight = addRange(Kind::TEXTURE, 3);
    gReflection = addRange(Kind::TEXTURE, 4);
    gRefraction = addRange(Kind::TEXTURE, 5);
    gTransparent = addRange(Kind::TEXTURE, 6);
    gDepth = addRange(Kind::TEXTURE, 7);
    finish(device);
}

RDRAMUploadBufferDescriptorSet::RDRAMUploadBufferDescriptorSet(vorne::RenderDevice* device) {
    gOutputCount = addRange(Kind::READ_WRITE_STRUCTURED_BUFFER, 0);
    finish(device);
}

RDRAMUploadDecodeDescriptorSet::RDRAMUploadDecodeDescriptorSet(vorne::RenderDevice* device) {
    gNewInput = addRange(Kind::FORMATTED_BUFFER, 1);
    gCurInput = addRange(Kind::FORMATTED_BUFFER, 2);
    gOutputCount = addRange(Kind::READ_WRITE_STRUCTURED_BUFFER, 3);
    finish(device);
}

RDRAMUploadOutputDescriptorSet::RDRAMUploadOutputDescriptorSet(vorne::RenderDevice* device) {
    gOutputChangeColor = addRange(Kind::READ_WRITE_TEXTURE, 0);
    gOutputChangeDepth = addRange(Kind::READ_WRITE_TEXTURE, 1);
    gOutputChangeBoolean = addRange(Kind::READ_WRITE_TEXTURE, 2);
    finish(device);
}

ReinterpretTileDescriptorSet::ReinterpretTileDescriptorSet(vorne::RenderDevice* device) {
    gInputColor = addRange(Kind::TEXTURE, 1);
    gInputTLUT = addRange(Kind::TEXTURE, 2);
    gOutput = addRange(Kind::READ_WRITE_TEXTURE, 3);
    finish(device);
}

RDRAMReadbackBufferDescriptorSet::RDRAMReadbackBufferDescriptorSet(vorne::RenderDevice* device) {
    gOutput = addRange(Kind::READ_WRITE_FORMATTED_BUFFER, 1);
    finish(device);
}

RDRAMReadbackTextureDescriptorSet::RDRAMReadbackTextureDescriptorSet(vorne::RenderDevice* device) {
    gInput = addRange(Kind::TEXTURE, 0);
    finish(device);
}

TextureResampleDescriptorSet::TextureResampleDescriptorSet(const ShaderLibrary& library, vorne::RenderDevice* device) {
    gInput = addRange(Kind::TEXTURE, 1);
    gOutput = addRange(Kind::READ_WRITE_TEXTURE, 2);
    gSampler = addSampler(3, library.nearestSamplers.clampClamp.get());
    finish(device);
}

HistogramAverageDescriptorSet::HistogramAverageDescriptorSet(vorne::RenderDevice* device) {
    gHistogram = addRange(Kind::BYTE_ADDRESS_BUFFER, 1);
    gOutput = addRange(Kind::READ_WRITE_TEXTURE, 2);
    finish(device);
}

HistogramClearDescriptorSet::HistogramClearDescriptorSet(vorne::RenderDevice* device) {
    gHistogram = addRange(Kind::READ_WRITE_BYTE_ADDRESS_BUFFER, 0);
    finish(device);
}

HistogramSetDescriptorSet::HistogramSetDescriptorSet(vorne::RenderDevice* device) {
    gOutput = addRange(Kind::READ_WRITE_TEXTURE, 1);
    finish(device);
}

LuminanceHistogramDescriptorSet::LuminanceHistogramDescriptorSet(vorne::RenderDevice* device) {
    gInput = addRange(Kind::TEXTURE, 1);
    gHistogram = addRange(Kind::READ_WRITE_BYTE_ADDRESS_BUFFER, 2);
    finish(device);
}

VertexProcessorOutputDescriptorSet::VertexProcessorOutputDescriptorSet(vorne::RenderDevice* device) {
    srcModifyPos = addRange(Kind::FORMATTED_BUFFER, 1);
    screenPos = addRange(Kind::READ_WRITE_STRUCTURED_BUFFER, 2);
    finish(device);
}

VertexProcessorInputDescriptorSet::VertexProcessorInputDescriptorSet(vorne::RenderDevice* device) {
    uint32_t* formatted[] = {
        &srcPos,          &srcVel,        &srcTc,           &srcTcVel,       &srcCol,          &srcNorm, &srcViewProjIndices,
        &srcWorldIndices, &srcFogIndices, &srcLightIndices, &srcLightCounts, &srcLookAtIndices};
    uint32_t binding = 1;
    for (uint32_t* index : formatted) *index = addRange(Kind::FORMATTED_BUFFER, binding++);
    uint32_t* structured[] = {&rspViewportVector, &rspFogVector,       &rspLightVector,
                              &rspLookAtVector,   &viewProjTransforms, &worldTransforms};
    for (uint32_t* index : structured) *index = addRange(Kind::STRUCTURED_BUFFER, binding++);
    for (uint32_t* index : {&dstPos, &dstTc, &dstCol}) *index = addRange(Kind::READ_WRITE_STRUCTURED_BUFFER, binding++);
    finish(device);
}

SmoothNormalDescriptorSet::SmoothNormalDescriptorSet(vorne::RenderDevice* device) {
    srcPos = addRange(Kind::STRUCTURED_BUFFER, 1);
    srcNorm = addRange(Kind::STRUCTURED_BUFFER, 2);
    srcIndices = addRange(Kind::STRUCTURED_BUFFER, 3);
    dstNorm = addRange(Kind::READ_WRITE_STRUCTURED_BUFFER, 4);
    finish(device);
}

VertexInterpolationDescriptorSet::VertexInterpolationDescriptorSet(vorne::RenderDevice* device) {
    uint32_t binding = 1;
    for (uint32_t* index : {&srcPos, &srcVel, &srcNorm, &srcIndices}) *index = addRange(Kind::FORMATTED_BUFFER, binding++);
    for (uint32_t* index : {&worldMats, &invTWorldMats, &prevWorldMats}) {
        *index = addRange(Kind::STRUCTURED_BUFFER, binding++);
    }
    for (uint32_t* index : {&dstPos, &dstNorm, &dstVel}) *index = addRange(Kind::READ_WRITE_STRUCTURED_BUFFER, binding++);
    finish(device);
}

TextureDescriptorSet::TextureDescriptorSet(vorne::RenderDevice* device) {
    gInput = addRange(Kind::TEXTURE, 1);
    finish(device);
}

RDRAMUploadDrawDescriptorSet::RDRAMUploadDrawDescriptorSet(vorne::RenderDevice* device) {
    gColor = addRange(Kind::TEXTURE, 1);
    gDepth = addRange(Kind::TEXTURE, 2);
    gBoolean = addRange(Kind::TEXTURE, 3);
    finish(device);
}

TargetCopyDescriptorSet::TargetCopyDescriptorSet(vorne::RenderDevice* device) {
    gInput = addRange(Kind::TEXTURE, 1);
    finish(device);
}

PostProcessDescriptorSet::PostProcessDescriptorSet(const ShaderLibrary& library, vorne::RenderDevice* device) {
    RaytracingParams = addRange(Kind::CONSTANT_BUFFER, 0);
    gInput = addRange(Kind::TEXTURE, 1);
    gFlow = addRange(Kind::TEXTURE, 2);
    gLumaAvg = addRange(Kind::TEXTURE, 3);
    gSampler = addSampler(4, library.linearSamplers.clampClamp.get());
    finish(device);
}

RasterDrawDescriptorSet::RasterDrawDescriptorSet(const ShaderLibrary& library, bool rayTracing,
                                                 vorne::RenderDevice* device) {
    FrParams = addRange(Kind::CONSTANT_BUFFER, 1);
    uint32_t binding = 2;
    for (uint32_t* index : {&instanceRDPParams, &RDPTiles, &GPUTiles, &instanceRenderIndices, &DynamicRenderParams}) {
        *index = addRange(Kind::STRUCTURED_BUFFER, binding++);
    }
    const auto linear = library.linearSamplers.addressed();
    const auto nearest = library.nearestSamplers.addressed();
    for (size_t i = 0; i < linear.size(); i++) linearSamplers[i] = addSampler(binding++, linear[i]);
    for (size_t i = 0; i < nearest.size(); i++) nearestSamplers[i] = addSampler(binding++, nearest[i]);
    RtParams = addRange(Kind::CONSTANT_BUFFER, 25);
    gRtScene = rayTracing ? addRange(Kind::ACCELERATION_STRUCTURE, 26) : 0;
    binding = 27;
    for (uint32_t& index : byteAddressBuffers) index = addRange(Kind::BYTE_ADDRESS_BUFFER, binding++);
    for (uint32_t& index : structuredBuffers) index = addRange(Kind::STRUCTURED_BUFFER, binding++);
    for (uint32_t& index : formattedOutputs) index = addRange(Kind::READ_WRITE_FORMATTED_BUFFER, binding++);
    for (uint32_t& index : shadingTextures) index = addRange(Kind::READ_WRITE_TEXTURE, binding++);
    gBlueNoise = addRange(Kind::TEXTURE, binding);
    finish(device);
}

TextureArrayDescriptorSet::TextureArrayDescriptorSet(vorne::RenderDevice* device, uint32_t boundlessSize)
    : boundlessSize(boundlessSize) {
    gTextures = addRange(Kind::TEXTURE, 0, MaxTextures);
    gTMEM = gTextures;
    finish(device, true, boundlessSize);
}

FramebufferPairDescriptorSet::FramebufferPairDescriptorSet(vorne::RenderDevice* device) {
    FbParams = addRange(Kind::CONSTANT_BUFFER, 0);
    gBackgroundColor = addRange(Kind::TEXTURE, 1);
    gBackgroundDepth = addRange(Kind::TEXTURE, 2);
    finish(device);
}

VertexTestZDescriptorSet::VertexTestZDescriptorSet(vorne::RenderDevice* device) {
    screenPos = addRange(Kind::STRUCTURED_BUFFER, 1);
    srcFaceIndices = addRange(Kind::STRUCTURED_BUFFER, 2);
    dstFaceIndices = addRange(Kind::READ_WRITE_STRUCTURED_BUFFER, 3);
    finish(device);
}

TextureDecodeDescriptorSet::TextureDecodeDescriptorSet(vorne::RenderDevice* device) {
    TMEM = addRange(Kind::TEXTURE, 1);
    gOutput = addRange(Kind::READ_WRITE_TEXTURE, 2);
    finish(device);
}

VIOutputDescriptorSet::VIOutputDescriptorSet(const vorne::RenderSampler* sampler, vorne::RenderDevice* device) {
    gInput = addRange(Kind::TEXTURE, 1);
    gSampler = addSampler(2, sampler);
    finish(device);
}

}  // namespace Vexa
