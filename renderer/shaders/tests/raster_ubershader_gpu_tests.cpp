// The generic raster pipelines on the software Vulkan device, with the
// validation layer watching: every pipeline builds, and slot 0 draws; and the
// specialised pipelines, built on several shader threads at once, draw what
// the generic ones draw.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "descriptor_sets.h"
#include "gpu_images.h"
#include "raster_ubershader.h"
#include "shader_cache.h"
#include "shader_library.h"
#include "specialized_raster_shader.h"
#include "vulkan_test_support.h"

namespace Vexa {
namespace {

using vorne::RenderBufferFlags;
using vorne::RenderFormat;
using vorne::RenderTextureFlags;
using vorne::RenderTextureLayout;

class RasterUbershaderGpuTest : public vorne::test::VulkanTest {
protected:
    static void SetUpTestSuite() {
        VulkanTest::SetUpTestSuite();
        if (device_ == nullptr) return;
        library_ = std::make_unique<ShaderLibrary>(false, false);
        library_->create(interface_.get(), device_.get());
    }
    static void TearDownTestSuite() {
        library_.reset();
        VulkanTest::TearDownTestSuite();
    }

    std::unique_ptr<RasterUbershader> make(const vorne::RenderMultisampling& multisampling, uint32_t threads) {
        auto ubershader = std::make_unique<RasterUbershader>(device_.get(), vorne::RenderShaderFormat::SPIRV, multisampling,
                                                             library_.get(), threads);
        ubershader->stopThreads();
        return ubershader;
    }

    vorne::RenderBuffer* upload(const void* data, size_t bytes, RenderBufferFlags flags) {
        buffers_.push_back(test::makeFilledBuffer(*device_, data, bytes, flags));
        return buffers_.back().get();
    }

    // One triangle over the whole target in one shade colour, drawn with
    // `pipeline` under the draw's render parameters `renderParams`; the
    // 16 x 16 target's pixels.
    std::vector<uint32_t> drawShade(vorne::RenderPipeline* pipeline, const vorne::RenderPipelineLayout* layout,
                                    const uint32_t (&renderParams)[5]) {
        auto color =
            test::makeTexture(*device_, kSize, kSize, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::RENDER_TARGET);
        auto depth = test::makeTexture(*device_, kSize, kSize, RenderFormat::D32_FLOAT, RenderTextureFlags::DEPTH_TARGET);
        auto framebuffer = test::makeFramebuffer(*device_, color.get(), depth.get());

        // One triangle over the whole target, each vertex the same colour.
        const float positions[3][4] = {{-1, -1, 0.5f, 1}, {3, -1, 0.5f, 1}, {-1, 3, 0.5f, 1}};
        const float texcoords[3][2] = {};
        const float colors[3][4] = {{0.25f, 0.5f, 0.75f, 1}, {0.25f, 0.5f, 0.75f, 1}, {0.25f, 0.5f, 0.75f, 1}};
        const vorne::RenderVertexBufferView views[] = {
            {{upload(positions, sizeof(positions), RenderBufferFlags::VERTEX), 0}, sizeof(positions)},
            {{upload(texcoords, sizeof(texcoords), RenderBufferFlags::VERTEX), 0}, sizeof(texcoords)},
            {{upload(colors, sizeof(colors), RenderBufferFlags::VERTEX), 0}, sizeof(colors)},
        };

        // The draw's render index 1 names record 0 of the render parameters.
        const uint32_t renderIndices[2][5] = {{7, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
        RasterDrawDescriptorSet drawSet(*library_, false, device_.get());
        const vorne::RenderBufferStructuredView indicesView{20, 0};
        const vorne::RenderBufferStructuredView paramsView{20, 0};
        drawSet.set->set_buffer(drawSet.instanceRenderIndices,
                                upload(renderIndices, sizeof(renderIndices), RenderBufferFlags::STORAGE),
                                sizeof(renderIndices), &indicesView);
        drawSet.set->set_buffer(drawSet.DynamicRenderParams,
                                upload(renderParams, sizeof(renderParams), RenderBufferFlags::STORAGE), sizeof(renderParams),
                                &paramsView);
        TextureArrayDescriptorSet textures(device_.get(), 1);
        TextureArrayDescriptorSet tmem(device_.get(), 1);
        FramebufferPairDescriptorSet pairSet(device_.get());
        const float pairParams[5] = {float(kSize), float(kSize), 1.0f, 1.0f, 0.0f};
        pairSet.set->set_buffer(pairSet.FbParams, upload(pairParams, sizeof(pairParams), RenderBufferFlags::CONSTANT),
                                sizeof(pairParams));

        vorne::test::Submitter submitter(*device_);
        vorne::RenderCommandList& list = *submitter.list;
        list.begin();
        const vorne::RenderTextureBarrier toTarget[] = {{color.get(), RenderTextureLayout::COLOR_WRITE},
                                                        {depth.get(), RenderTextureLayout::DEPTH_WRITE}};
        list.barriers(vorne::RenderBarrierStages::GRAPHICS, nullptr, 0, toTarget, 2);
        list.set_framebuffer(framebuffer.get());
        list.clear_color(0, {0.0f, 0.0f, 0.0f, 0.0f});
        list.set_pipeline(pipeline);
        list.set_graphics_pipeline_layout(layout);
        list.set_graphics_descriptor_set(drawSet.set.get(), 0);
        list.set_graphics_descriptor_set(textures.set.get(), 1);
        list.set_graphics_descriptor_set(tmem.set.get(), 2);
        list.set_graphics_descriptor_set(pairSet.set.get(), 3);
        struct {
            uint32_t renderIndex;
            uint32_t padding[3];
            float screenScale[2];
            float screenOffset[2];
        } const rasterParams = {1, {}, {1.0f, 1.0f}, {0.0f, 0.0f}};
        static_assert(sizeof(rasterParams) == 32);
        list.set_graphics_push_constants(0, &rasterParams);
        const vorne::RenderViewport viewport = {0.0f, 0.0f, float(kSize), float(kSize), 0.0f, 1.0f};
        list.set_viewports(&viewport, 1);
        const vorne::RenderRect scissor = {0, 0, int32_t(kSize), int32_t(kSize)};
        list.set_scissors(&scissor, 1);
        list.set_vertex_buffers(0, views, 3, nullptr);
        list.draw_instanced(3, 1, 0, 0);
        std::unique_ptr<vorne::RenderBuffer> readback = vorne::test::record_texture_readback(*device_, list, *color);
        submitter.run();

        return vorne::test::read_words(*readback, kSize * kSize);
    }

    static constexpr uint32_t kSize = 16;
    static inline std::unique_ptr<ShaderLibrary> library_;
    std::vector<std::unique_ptr<vorne::RenderBuffer>> buffers_;
};

TEST_F(RasterUbershaderGpuTest, EveryPipelineBuildsWithOneOrEightThreadsAndFourSamples) {
    vorne::RenderMultisampling fourSamples;  // without custom positions, which the device lacks
    fourSamples.sampleCount = 4;
    const struct {
        vorne::RenderMultisampling multisampling;
        uint32_t threads;
    } cases[] = {{{}, 1}, {{}, 8}, {fourSamples, 3}};
    for (const auto& c : cases) {
        const std::unique_ptr<RasterUbershader> ubershader = make(c.multisampling, c.threads);
        for (const auto& pipeline : ubershader->pipelines) EXPECT_NE(pipeline, nullptr) << c.threads;
        EXPECT_NE(ubershader->postBlendAddPipeline, nullptr);
        EXPECT_NE(ubershader->postBlendSubtractPipeline, nullptr);
        EXPECT_NE(ubershader->postBlendSubtractAltPipeline, nullptr);
    }
}

TEST_F(RasterUbershaderGpuTest, SlotZeroDrawsTheShadeColour) {
    const std::unique_ptr<RasterUbershader> ubershader = make({}, 2);
    // Flags bit 0: the vertices are clip positions (a rectangle's).
    const std::vector<uint32_t> pixels = drawShade(ubershader->getPipeline(false, false, false),
                                                   ubershader->pipelineLayout.get(), {0x11, 0x22, 0x33, 0x44, 0x55});
    ASSERT_EQ(pixels.size(), kSize * kSize);
    for (uint32_t i = 0; i < kSize * kSize; i++) {
        const uint32_t pixel = pixels[i];
        ASSERT_NEAR(pixel & 0xFF, 64, 1) << i;
        ASSERT_NEAR((pixel >> 8) & 0xFF, 128, 1) << i;
        ASSERT_NEAR((pixel >> 16) & 0xFF, 191, 1) << i;
        ASSERT_EQ(pixel >> 24, 255u) << i;
    }
}

TEST_F(RasterUbershaderGpuTest, SpecializedPipelinesDrawWhatTheUbershaderDraws) {
    const std::unique_ptr<RasterUbershader> ubershader = make({}, 2);
    SpirvTemplates templates;
    loadRasterTemplates(templates);
    DxcShaderCompiler compiler;
    // {ccL, ccH, omL, omH, flags}: a rectangle's clip corners in one cycle;
    // vertices in pixels in copy mode with blender bits; a two-cycle draw
    // with flags bit 3.
    const uint32_t rows[][5] = {{0x11, 0x22, 0, 0, 0x55},
                                {0xFFFFFFFF, 0x12345678, 0xC8400000, 2u << 20, 0},
                                {0x00FFFFFF, 0, 0x0C084000, 1u << 20, 0x9}};
    for (const auto& row : rows) {
        ShaderDescription description;
        description.combine[0] = row[0];
        description.combine[1] = row[1];
        description.otherModeL = row[2];
        description.otherModeH = row[3];
        description.flags = row[4];
        const std::unique_ptr<SpecializedRasterShader> shader =
            SpecializedRasterShader::build(device_.get(), description, ubershader->pipelineLayout.get(),
                                           vorne::RenderShaderFormat::SPIRV, {}, compiler, templates);
        ASSERT_NE(shader, nullptr) << row[4];
        ASSERT_NE(shader->pipeline, nullptr);
        const std::vector<uint32_t> generic =
            drawShade(ubershader->getPipeline(false, false, false), ubershader->pipelineLayout.get(), row);
        const std::vector<uint32_t> specialized = drawShade(shader->pipeline.get(), ubershader->pipelineLayout.get(), row);
        EXPECT_EQ(specialized, generic) << row[4];
        EXPECT_NE(std::count(generic.begin(), generic.end(), 0u), long(generic.size())) << "something is drawn";
    }
}

TEST_F(RasterUbershaderGpuTest, SeveralShaderThreadsBuildSpecializedPipelinesAtOnce) {
    ShaderCache cache(4, 1);
    cache.setup(device_.get(), vorne::RenderShaderFormat::SPIRV, library_.get(), {});
    cache.stopUbershaderThreads();
    constexpr uint32_t kCount = 8;
    std::vector<ShaderDescription> descriptions(kCount);
    for (uint32_t i = 0; i < kCount; i++) {
        descriptions[i].combine[0] = i;
        descriptions[i].otherModeL = (i & 1) != 0 ? 0x30 : 0;  // half of them test and write depth
        descriptions[i].flags = (i & 2) != 0 ? 0x8 : 0;
        cache.submitShaderDescription(descriptions[i]);
    }
    using namespace std::chrono_literals;
    for (int i = 0; i < 1200 && cache.compiledShaderCount() < kCount; i++) std::this_thread::sleep_for(50ms);
    ASSERT_EQ(cache.compiledShaderCount(), kCount);
    for (const ShaderDescription& d : descriptions) {
        const SpecializedRasterShader* shader = cache.findSpecializedShader(d);
        ASSERT_NE(shader, nullptr);
        EXPECT_NE(shader->pipeline, nullptr);
        EXPECT_EQ(shader->params, d);
    }
    cache.waitForIdle();
}

}  // namespace
}  // namespace Vexa
