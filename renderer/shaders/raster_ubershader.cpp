#include "raster_ubershader.h"

#include <algorithm>
#include <exception>

#include "descriptor_sets.h"
#include "raster/post_blend_add.h"
#include "raster/post_blend_subtract.h"
#include "raster/post_blend_subtract_alt.h"
#include "raster/raster_pixel.h"
#include "raster/raster_pixel_ms.h"
#include "raster/raster_vertex.h"
#include "shader_library.h"
#include "vorne/render_builders.h"

namespace Vexa {

namespace {

struct Blob {
    const uint32_t* words;
    size_t bytes;
};

#define VEXA_RASTER_BLOB(name) \
    Blob { k_##name, sizeof(k_##name) }

std::unique_ptr<vorne::RenderShader> makeShader(vorne::RenderDevice* device, Blob blob, const char* entry) {
    return device->create_shader(blob.words, blob.bytes, entry, vorne::RenderShaderFormat::SPIRV);
}

std::unique_ptr<vorne::RenderPipelineLayout> createRasterLayout(vorne::RenderDevice* device, const ShaderLibrary& library) {
    // The holders only describe their sets here; none is created.
    const RasterDrawDescriptorSet drawSet(library, device->get_capabilities().raytracing, nullptr);
    const TextureArrayDescriptorSet textureSet(nullptr, 0);
    const FramebufferPairDescriptorSet pairSet(nullptr);
    vorne::PipelineLayoutBuilder builder;
    builder.begin(false, true);
    builder.add_push_constant(0, 0, 0, 32, vorne::RenderShaderStageFlags::VERTEX | vorne::RenderShaderStageFlags::PIXEL);
    builder.add_descriptor_set(drawSet.description());
    builder.add_descriptor_set(textureSet.description());
    builder.add_descriptor_set(textureSet.description());
    builder.add_descriptor_set(pairSet.description());
    builder.end();
    return device->create_pipeline_layout(builder.layoutDesc);
}

}  // namespace

vorne::RenderGraphicsPipelineDesc describePostBlendPipeline(const RasterPipelineSetup& setup,
                                                            vorne::RenderBlendOperation operation) {
    RasterPipelineSetup plain = setup;
    plain.dualSourceBlend = false;
    plain.cullFront = false;
    plain.noDepthClip = true;
    plain.depthTest = false;
    plain.depthWrite = false;
    plain.coverageWrapAlpha = false;
    plain.specConstants.clear();
    vorne::RenderGraphicsPipelineDesc desc = describeRasterPipeline(plain);
    desc.depthFunction = vorne::RenderComparisonFunction::NEVER;
    desc.specConstants = nullptr;
    desc.specConstantsCount = 0;
    vorne::RenderBlendDesc& blend = desc.renderTargetBlend[0];
    blend.blendEnabled = true;
    blend.srcBlend = vorne::RenderBlend::ONE;
    blend.dstBlend = vorne::RenderBlend::ONE;
    blend.blendOp = operation;
    // The target's alpha (its coverage) is kept.
    blend.srcBlendAlpha = vorne::RenderBlend::ZERO;
    blend.dstBlendAlpha = vorne::RenderBlend::ONE;
    blend.blendOpAlpha = vorne::RenderBlendOperation::ADD;
    return desc;
}

std::vector<std::vector<uint32_t>> RasterUbershader::jobSlots(uint32_t threadCount) {
    const uint32_t count = std::clamp(threadCount, 1u, MaxThreads);
    std::vector<std::vector<uint32_t>> lists(count);
    uint32_t list = 0;
    for (uint32_t slot = 0; slot < PipelineCount; slot++) {
        lists[list].push_back(slot);
        list = (list + 1) % count;
    }
    return lists;
}

RasterUbershader::RasterUbershader(vorne::RenderDevice* device, vorne::RenderShaderFormat shaderFormat,
                                   const vorne::RenderMultisampling& multisampling, const ShaderLibrary* library,
                                   uint32_t threadCount) {
    // Only SPIR-V programs are embedded; any other format leaves the object empty.
    if (shaderFormat != vorne::RenderShaderFormat::SPIRV || device == nullptr || library == nullptr) {
        stopped = true;
        return;
    }
    const bool multisampled = multisampling.sampleCount >= 2;
    vertexShader = makeShader(device, VEXA_RASTER_BLOB(raster_vertex), "VSMain");
    pixelShader =
        makeShader(device, multisampled ? VEXA_RASTER_BLOB(raster_pixel_ms) : VEXA_RASTER_BLOB(raster_pixel), "PSMain");
    pipelineLayout = createRasterLayout(device, *library);

    RasterPipelineSetup setup;
    setup.device = device;
    setup.pipelineLayout = pipelineLayout.get();
    setup.vertexShader = vertexShader.get();
    setup.pixelShader = pixelShader.get();
    setup.dualSourceBlend = true;
    setup.noDepthClip = true;
    setup.highPrecisionColor = library->usesHDR;
    setup.multisampling = multisampling;
    for (const std::vector<uint32_t>& slots : jobSlots(threadCount)) {
        std::vector<RasterPipelineSetup>& jobs = jobLists.emplace_back();
        for (const uint32_t slot : slots) {
            RasterPipelineSetup& job = jobs.emplace_back(setup);
            job.depthTest = (slot & 1) != 0;
            job.depthWrite = (slot & 2) != 0;
            job.coverageWrapAlpha = (slot & 4) != 0;
        }
    }
    threads.reserve(jobLists.size());
    try {
        for (uint32_t k = 0; k < jobLists.size(); k++) threads.emplace_back(&RasterUbershader::pipelineThread, this, k);
    } catch (...) {
        // No thread may outlive the object that the constructor fails to make.
        stopThreads();
        throw;
    }

    // The post-blend pipelines are built here while the threads work.
    struct PostBlend {
        Blob blob;
        vorne::RenderBlendOperation operation;
        std::unique_ptr<vorne::RenderPipeline>* pipeline;
    };
    const PostBlend postBlends[] = {
        {VEXA_RASTER_BLOB(post_blend_add), vorne::RenderBlendOperation::ADD, &postBlendAddPipeline},
        {VEXA_RASTER_BLOB(post_blend_subtract), vorne::RenderBlendOperation::REV_SUBTRACT, &postBlendSubtractPipeline},
        {VEXA_RASTER_BLOB(post_blend_subtract_alt), vorne::RenderBlendOperation::REV_SUBTRACT,
         &postBlendSubtractAltPipeline},
    };
    for (const PostBlend& postBlend : postBlends) {
        const std::unique_ptr<vorne::RenderShader> shader = makeShader(device, postBlend.blob, "PSMain");
        RasterPipelineSetup postSetup = setup;
        postSetup.pixelShader = shader.get();
        *postBlend.pipeline = device->create_graphics_pipeline(describePostBlendPipeline(postSetup, postBlend.operation));
    }
}

RasterUbershader::~RasterUbershader() {
    stopThreads();
    pixelShader.reset();
    vertexShader.reset();
    threads.clear();
    jobLists.clear();
    postBlendSubtractAltPipeline.reset();
    postBlendSubtractPipeline.reset();
    postBlendAddPipeline.reset();
    for (std::unique_ptr<vorne::RenderPipeline>& pipeline : pipelines) pipeline.reset();
    pipelineLayout.reset();
}

void RasterUbershader::stopThreads() {
    if (stopped) return;
    for (std::thread& thread : threads) {
        if (thread.joinable()) thread.join();
    }
    threads.clear();
    jobLists.clear();
    // The pipelines keep what they need of the programs.
    pixelShader.reset();
    vertexShader.reset();
    stopped = true;
}

void RasterUbershader::pipelineThread(uint32_t index) {
    if (index != 0) {
        // The first pipeline is compiled alone; the others follow once it exists.
        std::unique_lock lock(pipelineMutex);
        pipelineReady.wait(lock, [this] { return firstPipelineDone_; });
    }
    for (const RasterPipelineSetup& job : jobLists[index]) {
        const uint32_t slot = pipelineSlot(job.depthTest, job.depthWrite, job.coverageWrapAlpha);
        if (slot != 0) {
            pipelines[slot] = createRasterPipeline(job);
            continue;
        }
        {
            std::lock_guard lock(pipelineMutex);
            pipelines[0] = createRasterPipeline(job);
            // Set even when the device gave no object, so that no thread waits forever.
            firstPipelineDone_ = true;
        }
        pipelineReady.notify_all();
    }
}

}  // namespace Vexa
