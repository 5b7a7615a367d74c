#include "shader_library.h"

#include <cfloat>
#include <cstdio>
#include <initializer_list>

#include "descriptor_sets.h"
#include "vorne/render_builders.h"

#include "shaders/bicubic_scaling_cs.h"
#include "shaders/box_filter_cs.h"
#include "shaders/fb_changes_clear_cs.h"
#include "shaders/fb_changes_compare_cs.h"
#include "shaders/fb_changes_draw_color_ps.h"
#include "shaders/fb_changes_draw_depth_ps.h"
#include "shaders/fb_changes_full_cs.h"
#include "shaders/fb_reinterpret_cs.h"
#include "shaders/fullscreen_vs.h"
#include "shaders/histogram_average_cs.h"
#include "shaders/histogram_clear_cs.h"
#include "shaders/histogram_set_cs.h"
#include "shaders/idle_cs.h"
#include "shaders/lighting_compose_ps.h"
#include "shaders/luminance_histogram_cs.h"
#include "shaders/ray_tracing_compose_ps.h"
#include "shaders/ray_tracing_post_process_ps.h"
#include "shaders/rdram_write_cs.h"
#include "shaders/rdram_write_direct_cs.h"
#include "shaders/rdram_write_direct_ms_cs.h"
#include "shaders/render_target_copy_color_ms2_ps.h"
#include "shaders/render_target_copy_color_ms4_ps.h"
#include "shaders/render_target_copy_color_ms8_ps.h"
#include "shaders/render_target_copy_color_ps.h"
#include "shaders/render_target_copy_depth_ms2_ps.h"
#include "shaders/render_target_copy_depth_ms4_ps.h"
#include "shaders/render_target_copy_depth_ms8_ps.h"
#include "shaders/render_target_copy_depth_ps.h"
#include "shaders/rsp_modify_cs.h"
#include "shaders/rsp_process_cs.h"
#include "shaders/rsp_smooth_normal_cs.h"
#include "shaders/rsp_vertex_test_z_cs.h"
#include "shaders/rsp_vertex_test_z_ms_cs.h"
#include "shaders/rsp_world_cs.h"
#include "shaders/texture_copy_ms2_ps.h"
#include "shaders/texture_copy_ms4_ps.h"
#include "shaders/texture_copy_ms8_ps.h"
#include "shaders/texture_copy_ps.h"
#include "shaders/texture_decode_cs.h"
#include "shaders/texture_resample_cs.h"
#include "shaders/video_interface_pixel_scaling_ps.h"
#include "shaders/video_interface_ps.h"
namespace Vexa {

using vorne::RenderFormat;
using vorne::RenderShaderStageFlags;

namespace {

struct Blob {
    const uint32_t* words;
    size_t bytes;
};

#define VEXA_BLOB(name) \
    Blob { k_##name, sizeof(k_##name) }

std::unique_ptr<vorne::RenderShader> makeShader(vorne::RenderDevice* device, Blob blob, const char* entry) {
    return device->create_shader(blob.words, blob.bytes, entry, vorne::RenderShaderFormat::SPIRV);
}

// A pipeline-layout description built once from holders made without a device;
// entries that share it each create their own layout object from it.
class LayoutDescription {
public:
    LayoutDescription(uint32_t pushConstantSize, RenderShaderStageFlags stage,
                      std::initializer_list<const DescriptorSetHolder*> sets) {
        builder_.begin(false, false);
        if (pushConstantSize != 0) builder_.add_push_constant(0, 0, 0, pushConstantSize, stage);
        for (const DescriptorSetHolder* set : sets) builder_.add_descriptor_set(set->description());
        builder_.end();
    }

    std::unique_ptr<vorne::RenderPipelineLayout> create(vorne::RenderDevice* device) const {
        return device->create_pipeline_layout(builder_.layoutDesc);
    }

private:
    vorne::PipelineLayoutBuilder builder_;
};

void buildCompute(vorne::RenderDevice* device, ShaderRecord& entry, const LayoutDescription& layout, Blob blob) {
    entry.layout = layout.create(device);
    const auto shader = makeShader(device, blob, "CSMain");
    vorne::RenderComputePipelineDesc desc;
    desc.pipelineLayout = entry.layout.get();
    desc.computeShader = shader.get();
    entry.pipeline = device->create_compute_pipeline(desc);
}

// What differs between the library's graphics pipelines; everything else is the
// fixed full-screen state.
struct GraphicsTarget {
    RenderFormat color = RenderFormat::UNKNOWN;
    bool blend = false;
    RenderFormat depth = RenderFormat::UNKNOWN;  // with a depth target: test and write, always passing
    vorne::RenderMultisampling multisampling;
};

std::unique_ptr<vorne::RenderPipeline> makeGraphics(vorne::RenderDevice* device, const vorne::RenderPipelineLayout* layout,
                                                    const vorne::RenderShader* vertexShader, Blob pixelBlob,
                                                    const GraphicsTarget& target) {
    const auto pixelShader = makeShader(device, pixelBlob, "PSMain");
    vorne::RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = layout;
    desc.vertexShader = vertexShader;
    desc.pixelShader = pixelShader.get();
    desc.depthClipEnabled = false;
    desc.primitiveTopology = vorne::RenderPrimitiveTopology::TRIANGLE_LIST;
    desc.cullMode = vorne::RenderCullMode::NONE;
    desc.multisampling = target.multisampling;
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] = target.color;
    vorne::RenderBlendDesc& blend = desc.renderTargetBlend[0];
    blend.renderTargetWriteMask = vorne::RenderColorWriteEnable::ALL;
    if (target.blend) {
        blend.blendEnabled = true;
        blend.srcBlend = vorne::RenderBlend::SRC_ALPHA;
        blend.dstBlend = vorne::RenderBlend::INV_SRC_ALPHA;
        blend.srcBlendAlpha = vorne::RenderBlend::ONE;
        blend.dstBlendAlpha = vorne::RenderBlend::INV_SRC_ALPHA;
    }
    if (target.depth != RenderFormat::UNKNOWN) {
        desc.depthTargetFormat = target.depth;
        desc.depthEnabled = true;
        desc.depthWriteEnabled = true;
        desc.depthFunction = vorne::RenderComparisonFunction::ALWAYS;
    }
    return device->create_graphics_pipeline(desc);
}

void buildGraphics(vorne::RenderDevice* device, ShaderRecord& entry, const LayoutDescription& layout,
                   const vorne::RenderShader* vertexShader, Blob pixelBlob, const GraphicsTarget& target) {
    entry.layout = layout.create(device);
    entry.pipeline = makeGraphics(device, entry.layout.get(), vertexShader, pixelBlob, target);
}

// The shaders that exist once per sample count.
struct MultisampledBlobs {
    Blob textureCopy, copyColor, copyDepth;
};

bool multisampledBlobs(uint32_t sampleCount, MultisampledBlobs* blobs) {
    switch (sampleCount) {
    case 2:
        *blobs = {VEXA_BLOB(texture_copy_ms2_ps), VEXA_BLOB(render_target_copy_color_ms2_ps),
                  VEXA_BLOB(render_target_copy_depth_ms2_ps)};
        return true;
    case 4:
        *blobs = {VEXA_BLOB(texture_copy_ms4_ps), VEXA_BLOB(render_target_copy_color_ms4_ps),
                  VEXA_BLOB(render_target_copy_depth_ms4_ps)};
        return true;
    case 8:
        *blobs = {VEXA_BLOB(texture_copy_ms8_ps), VEXA_BLOB(render_target_copy_color_ms8_ps),
                  VEXA_BLOB(render_target_copy_depth_ms8_ps)};
        return true;
    default: return false;
    }
}

// Only SPIR-V is compiled into this program.
bool spirvInterface(vorne::RenderInterface* renderInterface) {
    if (renderInterface->get_capabilities().shaderFormat == vorne::RenderShaderFormat::SPIRV) return true;
    std::fprintf(stderr, "The shader library has no shaders in the graphics API's format.\n");
    return false;
}

constexpr RenderShaderStageFlags Compute = RenderShaderStageFlags::COMPUTE;
constexpr RenderShaderStageFlags Pixel = RenderShaderStageFlags::PIXEL;

}  // namespace

void SamplerLibrary::setup(vorne::RenderDevice* device, vorne::RenderFilter filter, bool anisotropyEnabled) {
    using Mode = vorne::RenderTextureAddressMode;
    const Mode modes[3] = {Mode::WRAP, Mode::MIRROR, Mode::CLAMP};
    std::unique_ptr<vorne::RenderSampler>* members[9] = {&wrapWrap,    &wrapMirror, &wrapClamp,   &mirrorWrap, &mirrorMirror,
                                                         &mirrorClamp, &clampWrap,  &clampMirror, &clampClamp};
    vorne::RenderSamplerDesc desc;
    desc.minFilter = filter;
    desc.magFilter = filter;
    desc.mipmapMode = vorne::RenderMipmapMode::LINEAR;
    desc.addressW = Mode::CLAMP;
    desc.mipLODBias = -0.25f;
    desc.maxAnisotropy = 16;
    desc.anisotropyEnabled = anisotropyEnabled;
    desc.comparisonFunc = vorne::RenderComparisonFunction::NEVER;
    desc.comparisonEnabled = false;
    desc.borderColor = vorne::RenderBorderColor::OPAQUE_BLACK;
    desc.minLOD = 0.0f;
    desc.maxLOD = FLT_MAX;
    desc.shaderVisibility = vorne::RenderShaderVisibility::ALL;
    for (int i = 0; i < 9; i++) {
        desc.addressU = modes[i / 3];
        desc.addressV = modes[i % 3];
        *members[i] = device->create_sampler(desc);
    }
    // The border pair serves only the video output, a screen-aligned copy of a
    // single-level image: anisotropic filtering cannot improve it, and some
    // drivers (Mesa's software one) widen its footprint even when magnifying,
    // blurring the whole picture.
    desc.addressU = Mode::BORDER;
    desc.addressV = Mode::BORDER;
    desc.anisotropyEnabled = false;
    borderBorder = device->create_sampler(desc);
}

std::array<const vorne::RenderSampler*, 9> SamplerLibrary::addressed() const {
    return {wrapWrap.get(),    wrapMirror.get(), wrapClamp.get(),   mirrorWrap.get(), mirrorMirror.get(),
            mirrorClamp.get(), clampWrap.get(),  clampMirror.get(), clampClamp.get()};
}

ShaderLibrary::ShaderLibrary(bool usesHDR, bool usesHardwareResolve)
    : usesHDR(usesHDR), usesHardwareResolve(usesHardwareResolve) {}

ShaderLibrary::~ShaderLibrary() = default;

RenderFormat ShaderLibrary::renderTargetFormat() const {
    return usesHDR ? RenderFormat::R16G16B16A16_UNORM : RenderFormat::R8G8B8A8_UNORM;
}

void ShaderLibrary::create(vorne::RenderInterface* renderInterface, vorne::RenderDevice* device) {
    if (!spirvInterface(renderInterface)) return;
    auto vertexShader = makeShader(device, VEXA_BLOB(fullscreen_vs), "VSMain");
    nearestSamplers.setup(device, vorne::RenderFilter::NEAREST, false);
    linearSamplers.setup(device, vorne::RenderFilter::LINEAR, true);
    const RenderFormat targetFormat = renderTargetFormat();

    {
        BicubicDescriptorSet set(*this, nullptr);
        buildCompute(device, bicubicScaling, LayoutDescription(16, Compute, {&set}), VEXA_BLOB(bicubic_scaling_cs));
    }
    {
        DownsampleDescriptorSet set(nullptr);
        buildCompute(device, boxFilter, LayoutDescription(sizeof(BoxFilterCB), Compute, {&set}), VEXA_BLOB(box_filter_cs));
    }
    {
        LightingComposeDescriptorSet set(*this, nullptr);
        buildGraphics(device, lightingCompose, LayoutDescription(0, Pixel, {&set}), vertexShader.get(),
                      VEXA_BLOB(lighting_compose_ps), {RenderFormat::R32G32B32A32_FLOAT, true});
    }
    buildCompute(device, idle, LayoutDescription(0, Compute, {}), VEXA_BLOB(idle_cs));
    {
        RDRAMUploadBufferDescriptorSet set(nullptr);
        buildCompute(device, fbChangesClear, LayoutDescription(0, Compute, {&set}), VEXA_BLOB(fb_changes_clear_cs));
    }
    {
        RDRAMUploadDecodeDescriptorSet decode(nullptr);
        RDRAMUploadOutputDescriptorSet output(nullptr);
        const LayoutDescription layout(sizeof(FbCommonCB), Compute, {&decode, &output});
        buildCompute(device, fbChangesCompare, layout, VEXA_BLOB(fb_changes_compare_cs));
        buildCompute(device, fbChangesFull, layout, VEXA_BLOB(fb_changes_full_cs));
    }
    {
        ReinterpretTileDescriptorSet set(nullptr);
        buildCompute(device, fbReinterpret, LayoutDescription(sizeof(FbReinterpretCB), Compute, {&set}),
                     VEXA_BLOB(fb_reinterpret_cs));
    }
    {
        RDRAMReadbackBufferDescriptorSet buffer(nullptr);
        RDRAMReadbackTextureDescriptorSet texture(nullptr);
        const LayoutDescription layout(sizeof(FbCommonCB), Compute, {&buffer, &texture});
        buildCompute(device, rdramWrite, layout, VEXA_BLOB(rdram_write_cs));
        buildCompute(device, rdramWriteDirect, layout, VEXA_BLOB(rdram_write_direct_cs));
        buildCompute(device, rdramWriteDirectMS, layout, VEXA_BLOB(rdram_write_direct_ms_cs));
    }
    {
        TextureResampleDescriptorSet set(*this, nullptr);
        buildCompute(device, textureResample, LayoutDescription(16, Compute, {&set}), VEXA_BLOB(texture_resample_cs));
    }
    {
        HistogramAverageDescriptorSet set(nullptr);
        buildCompute(device, histogramAverage, LayoutDescription(20, Compute, {&set}), VEXA_BLOB(histogram_average_cs));
    }
    {
        HistogramClearDescriptorSet set(nullptr);
        buildCompute(device, histogramClear, LayoutDescription(0, Compute, {&set}), VEXA_BLOB(histogram_clear_cs));
    }
    {
        HistogramSetDescriptorSet set(nullptr);
        buildCompute(device, histogramSet, LayoutDescription(4, Compute, {&set}), VEXA_BLOB(histogram_set_cs));
    }
    {
        LuminanceHistogramDescriptorSet set(nullptr);
        buildCompute(device, luminanceHistogram, LayoutDescription(16, Compute, {&set}), VEXA_BLOB(luminance_histogram_cs));
    }
    {
        VertexProcessorOutputDescriptorSet set(nullptr);
        buildCompute(device, rspModify, LayoutDescription(sizeof(RSPModifyCB), Compute, {&set}), VEXA_BLOB(rsp_modify_cs));
    }
    {
        VertexProcessorInputDescriptorSet set(nullptr);
        buildCompute(device, rspProcess, LayoutDescription(sizeof(RSPProcessCB), Compute, {&set}),
                     VEXA_BLOB(rsp_process_cs));
    }
    {
        SmoothNormalDescriptorSet set(nullptr);
        buildCompute(device, rspSmoothNormal, LayoutDescription(8, Compute, {&set}), VEXA_BLOB(rsp_smooth_normal_cs));
    }
    {
        VertexInterpolationDescriptorSet set(nullptr);
        buildCompute(device, rspWorld, LayoutDescription(16, Compute, {&set}), VEXA_BLOB(rsp_world_cs));
    }
    {
        TextureDescriptorSet set(nullptr);
        buildGraphics(device, textureCopy, LayoutDescription(sizeof(TextureCopyCB), Pixel, {&set}), vertexShader.get(),
                      VEXA_BLOB(texture_copy_ps), {targetFormat});
    }
    {
        TextureDecodeDescriptorSet set(nullptr);
        buildCompute(device, textureDecode, LayoutDescription(sizeof(TextureDecodeCB), Compute, {&set}),
                     VEXA_BLOB(texture_decode_cs));
    }
    {
        const GraphicsTarget output{RenderFormat::B8G8R8A8_UNORM};
        VIOutputDescriptorSet nearest(nearestSamplers.borderBorder.get(), nullptr);
        buildGraphics(device, videoInterfaceNearest, LayoutDescription(sizeof(VideoInterfaceCB), Pixel, {&nearest}),
                      vertexShader.get(), VEXA_BLOB(video_interface_ps), output);
        VIOutputDescriptorSet linear(linearSamplers.borderBorder.get(), nullptr);
        const LayoutDescription linearLayout(sizeof(VideoInterfaceCB), Pixel, {&linear});
        buildGraphics(device, videoInterfaceLinear, linearLayout, vertexShader.get(), VEXA_BLOB(video_interface_ps), output);
        buildGraphics(device, videoInterfacePixelScaling, linearLayout, vertexShader.get(),
                      VEXA_BLOB(video_interface_pixel_scaling_ps), output);
    }
}

void ShaderLibrary::setup(vorne::RenderInterface* renderInterface, vorne::RenderDevice* device,
                          const Multisampling& multisampling) {
    if (!spirvInterface(renderInterface)) return;
    const vorne::RenderDeviceCapabilities& capabilities = device->get_capabilities();
    auto vertexShader = makeShader(device, VEXA_BLOB(fullscreen_vs), "VSMain");
    const RenderFormat targetFormat = renderTargetFormat();
    const vorne::RenderMultisampling& samples = multisampling;
    MultisampledBlobs msBlobs;
    const bool multisampled = multisampledBlobs(multisampling.sampleCount, &msBlobs);

    {
        RDRAMUploadDrawDescriptorSet set(nullptr);
        const LayoutDescription layout(sizeof(FbChangesDrawCommonCB), Pixel, {&set});
        buildGraphics(device, fbChangesDrawColor, layout, vertexShader.get(), VEXA_BLOB(fb_changes_draw_color_ps),
                      {targetFormat, false, RenderFormat::UNKNOWN, samples});
        buildGraphics(device, fbChangesDrawDepth, layout, vertexShader.get(), VEXA_BLOB(fb_changes_draw_depth_ps),
                      {targetFormat, false, RenderFormat::D32_FLOAT, samples});
    }
    {
        TargetCopyDescriptorSet set(nullptr);
        const LayoutDescription layout(sizeof(RenderTargetCopyCB), Pixel, {&set});
        const GraphicsTarget colorTarget{targetFormat};
        const GraphicsTarget depthTarget{targetFormat, false, RenderFormat::D32_FLOAT};
        // The multisampled copies are made with their single-sampled partner's
        // layout (the same description) and bound with their own.
        auto buildMultisampled = [&](ShaderRecord& entry, const ShaderRecord& partner, Blob blob, GraphicsTarget target) {
            if (!multisampled) return;
            target.multisampling = samples;
            entry.layout = layout.create(device);
            entry.pipeline = makeGraphics(device, partner.layout.get(), vertexShader.get(), blob, target);
        };
        buildGraphics(device, renderTargetCopyColor, layout, vertexShader.get(), VEXA_BLOB(render_target_copy_color_ps),
                      colorTarget);
        buildMultisampled(renderTargetCopyColorMS, renderTargetCopyColor, msBlobs.copyColor, colorTarget);
        buildGraphics(device, renderTargetCopyDepth, layout, vertexShader.get(), VEXA_BLOB(render_target_copy_depth_ps),
                      depthTarget);
        buildMultisampled(renderTargetCopyDepthMS, renderTargetCopyDepth, msBlobs.copyDepth, depthTarget);
    }
    {
        PostProcessDescriptorSet set(*this, nullptr);
        buildGraphics(device, rayTracingPostProcess, LayoutDescription(0, Pixel, {&set}), vertexShader.get(),
                      VEXA_BLOB(ray_tracing_post_process_ps), {targetFormat, true, RenderFormat::UNKNOWN, samples});
    }
    // Its texture arrays need descriptor indexing; no pass binds it, so a device
    // without it simply goes without.
    if (capabilities.descriptorIndexing) {
        RasterDrawDescriptorSet draw(*this, capabilities.raytracing, nullptr);
        TextureArrayDescriptorSet textures(nullptr, 0);
        FramebufferPairDescriptorSet pair(nullptr);
        buildGraphics(device, rayTracingCompose, LayoutDescription(0, Pixel, {&draw, &textures, &textures, &pair}),
                      vertexShader.get(), VEXA_BLOB(ray_tracing_compose_ps),
                      {targetFormat, true, RenderFormat::UNKNOWN, samples});
    }
    {
        VertexTestZDescriptorSet test(nullptr);
        FramebufferPairDescriptorSet pair(nullptr);
        const LayoutDescription layout(sizeof(RSPVertexTestZCB), Compute, {&test, &pair});
        buildCompute(device, rspVertexTestZ, layout, VEXA_BLOB(rsp_vertex_test_z_cs));
        buildCompute(device, rspVertexTestZMS, layout, VEXA_BLOB(rsp_vertex_test_z_ms_cs));
    }
    if (multisampled) {
        TextureDescriptorSet set(nullptr);
        buildGraphics(device, textureCopyMS, LayoutDescription(sizeof(TextureCopyCB), Pixel, {&set}), vertexShader.get(),
                      msBlobs.textureCopy, {targetFormat});
    }
}

}  // namespace Vexa
