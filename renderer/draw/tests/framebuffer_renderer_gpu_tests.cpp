// A hand-prepared pair recorded by the framebuffer renderer and run on Mesa's
// software Vulkan device under validation: an RSP triangle transformed by the
// real vertex pass, a rectangle and a clear, read back as pixels, drawn at
// once and in the interpreter's chunks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "command_worker.h"
#include "framebuffer_renderer.h"
#include "gpu_vertex_processor.h"
#include "raster_ubershader.h"
#include "shader_library.h"
#include "vulkan_test_support.h"

namespace Vexa {
namespace {

constexpr uint32_t kWidth = 32;
constexpr uint32_t kHeight = 32;

class FramebufferRendererGpuTest : public vorne::test::VulkanTest {
protected:
    static void SetUpTestSuite() {
        VulkanTest::SetUpTestSuite();
        if (device_ == nullptr) return;
        library_ = std::make_unique<ShaderLibrary>(false, false);
        library_->create(interface_.get(), device_.get());
        library_->setup(interface_.get(), device_.get(), Multisampling());
        ubershader_ = std::make_unique<RasterUbershader>(device_.get(), vorne::RenderShaderFormat::SPIRV, Multisampling(),
                                                         library_.get(), 2);
        ubershader_->stopThreads();
    }
    static void TearDownTestSuite() {
        ubershader_.reset();
        library_.reset();
        VulkanTest::TearDownTestSuite();
    }
    void SetUp() override {
        VulkanTest::SetUp();
        worker_ = std::make_unique<CommandWorker>(device_.get(), "Frame", vorne::RenderCommandListType::DIRECT);
        uploader_ = std::make_unique<BufferUploader>(device_.get());
        transformUploader_ = std::make_unique<BufferUploader>(device_.get());
        objects_ = std::make_unique<FramebufferObjectCache>(device_.get());
        color_ = std::make_unique<RenderTarget>(1, RenderTarget::Color, Multisampling(), false);
        depth_ = std::make_unique<RenderTarget>(2, RenderTarget::Depth, Multisampling(), false);
        color_->resize(worker_.get(), kWidth, kHeight);
        depth_->resize(worker_.get(), kWidth, kHeight);
    }
    void TearDown() override {
        objects_.reset();
        color_.reset();
        depth_.reset();
        transformUploader_.reset();
        uploader_.reset();
        worker_.reset();
        VulkanTest::TearDown();
    }

    // The frame's draw data: one RSP triangle over the upper left half in
    // green under a pixel viewport, and a red rectangle over the lower right
    // quarter in raw vertices.
    static void fill(Workload& w) {
        w.begin(1);
        DrawData& d = w.drawData;
        d.viewProjTransforms.push_back(Float4x4::identity());
        d.viewports.push_back({{kWidth / 2.0f, kHeight / 2.0f, 0.5f}, {kWidth / 2.0f, kHeight / 2.0f, 0.5f}});
        // Clip space; the viewport flips y, so -y is the top.
        const float corners[3][3] = {{-1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {-1.0f, -1.0f, 0.0f}};
        for (const auto& corner : corners) {
            d.positions.push_back({corner[0], corner[1], corner[2]});
            d.positionDeltas.push_back({});
            d.texcoords.push_back({});
            d.texcoordDeltas.push_back({});
            d.colors.push_back({0, 255, 0, 255});
            d.viewProjIndices.push_back(1);
            d.worldIndices.push_back(0);
            d.fogIndices.push_back(0);
            d.lightIndices.push_back(0);
            d.lightCounts.push_back(0);
            d.lookAtIndices.push_back(0);
            d.faceIndices.push_back(uint32_t(d.faceIndices.size()));
        }
        const float x0 = kWidth / 2.0f, y0 = kHeight / 2.0f, x1 = kWidth, y1 = kHeight;
        const float quad[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}};
        for (const auto& corner : quad) {
            d.rectPositions.push_back({corner[0], corner[1], 0.5f, 1.0f});
            d.rectTexcoords.push_back({});
            d.rectColors.push_back({1.0f, 0.0f, 0.0f, 1.0f});
        }
        w.shaderDescriptions.resize(2);
        w.drawParameters.resize(2);
    }

    // The workload thread's side of the frame's uploads: the draw data, the
    // vertex job's buffers and the (empty) texture samplings.
    void upload(Workload& w, GpuVertexProcessor& processor) {
        w.updateUploadRanges();
        w.uploadDrawData(worker_.get(), *uploader_);
        uploader_->waitForIdle();
        // The full sync sends the two transform arrays on its own.
        const vorne::RenderBufferFlags structured =
            vorne::RenderBufferFlags::STORAGE | vorne::RenderBufferFlags::UNORDERED_ACCESS;
        const DrawData& d = w.drawData;
        transformUploader_->submit(worker_.get(), {{d.viewProjTransforms.data(),
                                                    0,
                                                    d.viewProjTransforms.size(),
                                                    sizeof(Float4x4),
                                                    structured,
                                                    {},
                                                    &w.gpuBuffers[DrawBuffer::ViewProjTransforms]},
                                                   {d.worldTransforms.data(),
                                                    0,
                                                    d.worldTransforms.size(),
                                                    sizeof(Float4x4),
                                                    structured,
                                                    {},
                                                    &w.gpuBuffers[DrawBuffer::WorldTransforms]}});
        transformUploader_->waitForIdle();
        w.growOutputBuffers(device_.get());
        uploader_->waitForIdle();
        w.advanceUploadRanges();
        processor.setupJob(w, 0.0f, 1.0f);
        w.drawData.textureSamplings.resize(2, TextureSampling{});
    }

    void prepare(FramebufferRenderer& renderer, const std::vector<DrawInstruction>& list) {
        FramebufferPairRecord& pair = renderer.addPreparedPair();
        pair.targets = &objects_->get({}, color_.get(), depth_.get());
        pair.viewport = {0.0f, 0.0f, float(kWidth), float(kHeight), 0.0f, 1.0f};
        const float params[8] = {float(kWidth), float(kHeight), 1.0f, 1.0f, 0.0f};
        std::memcpy(pair.paramsBuffer->map(), params, sizeof(params));
        pair.paramsBuffer->unmap();
        for (FramebufferPairDescriptorSet* set : {pair.depthReadSet.get(), pair.depthWriteSet.get()}) {
            set->set->set_buffer(set->FbParams, pair.paramsBuffer.get(), sizeof(params));
            set->set->set_texture(set->gBackgroundColor, renderer.colorDummy.get(), vorne::RenderTextureLayout::SHADER_READ,
                                  renderer.colorDummyView.get());
            set->set->set_texture(set->gBackgroundDepth, renderer.depthDummy.get(), vorne::RenderTextureLayout::DEPTH_READ,
                                  renderer.depthDummyView.get());
        }
        if (pair.instructionLists.empty()) pair.instructionLists.emplace_back();
        for (const DrawInstruction& instruction : list) {
            pair.instructionLists[0].push_back(uint32_t(renderer.instructions.size()));
            renderer.instructions.push_back(instruction);
            renderer.renderIndices.push_back({uint32_t(renderer.renderIndices.size()), 0, 0, 0, 0});
        }
        pair.listEntries.push_back(0);
    }

    // The three instructions: clear to blue, the triangle, the rectangle.
    std::vector<std::vector<DrawInstruction>> instructionsOf() const {
        vorne::RenderPipeline* pipeline = ubershader_->getPipeline(false, false, false);
        DrawInstruction clear;
        clear.kind = DrawInstructionKind::Clear;
        clear.payload.clear = {{0, 0, int32_t(kWidth), int32_t(kHeight)}, {0.0f, 0.0f, 1.0f, 1.0f}};
        DrawInstruction triangle;
        triangle.kind = DrawInstructionKind::RSPDraw;
        triangle.pipeline = pipeline;
        triangle.screenScale[0] = 2.0f / kWidth;
        triangle.screenScale[1] = 2.0f / kHeight;
        triangle.screenOffset[0] = triangle.screenOffset[1] = -1.0f;
        triangle.scissor[2] = kWidth;
        triangle.scissor[3] = kHeight;
        triangle.triangleCount = 1;
        DrawInstruction rectangle = triangle;
        rectangle.kind = DrawInstructionKind::Rectangle;
        rectangle.triangleCount = 2;
        return {{clear, triangle}, {rectangle}};
    }

    // Runs the worker's list with a readback of the colour target; its pixels.
    std::vector<uint32_t> finish(FramebufferRenderer& renderer) {
        vorne::RenderCommandList& list = *worker_->commandList;
        std::unique_ptr<vorne::RenderBuffer> readback =
            vorne::test::record_texture_readback(*device_, list, *color_->texture);
        list.end();
        renderer.waitForUploaders();
        worker_->execute();
        worker_->wait();
        return vorne::test::read_words(*readback, kWidth * kHeight);
    }

    static void expectPicture(const std::vector<uint32_t>& pixels, const char* name) {
        ASSERT_EQ(pixels.size(), kWidth * kHeight) << name;
        const auto at = [&](uint32_t x, uint32_t y) { return pixels[y * kWidth + x] & 0x00FFFFFF; };
        EXPECT_EQ(at(4, 4), 0x00FF00u) << name << ": the triangle";
        EXPECT_EQ(at(28, 28), 0x0000FFu) << name << ": the rectangle";
        EXPECT_EQ(at(28, 4), 0xFF0000u) << name << ": the clear";
        EXPECT_EQ(at(4, 28), 0xFF0000u) << name << ": the clear";
    }

    static inline std::unique_ptr<ShaderLibrary> library_;
    static inline std::unique_ptr<RasterUbershader> ubershader_;
    std::unique_ptr<CommandWorker> worker_;
    std::unique_ptr<BufferUploader> uploader_;
    std::unique_ptr<BufferUploader> transformUploader_;
    std::unique_ptr<FramebufferObjectCache> objects_;
    std::unique_ptr<RenderTarget> color_;
    std::unique_ptr<RenderTarget> depth_;
};

TEST_F(FramebufferRendererGpuTest, APreparedPairDrawsItsTriangleRectangleAndClear) {
    Workload workload;
    fill(workload);
    GpuVertexProcessor processor(device_.get());
    FramebufferRenderer renderer(device_.get(), *library_, *ubershader_);
    renderer.resetFrame(worker_.get(), false, 1.0f, Multisampling());
    upload(workload, processor);
    const std::vector<std::vector<DrawInstruction>> lists = instructionsOf();
    std::vector<DrawInstruction> all = lists[0];
    all.insert(all.end(), lists[1].begin(), lists[1].end());
    prepare(renderer, all);

    worker_->commandList->begin();
    renderer.submitBufferUploads(worker_.get(), workload);
    renderer.recordUploads(worker_.get(), {uploader_.get(), transformUploader_.get()}, &processor, workload);
    renderer.recordFramebufferPair(worker_.get(), 0);
    expectPicture(finish(renderer), "at once");
    renderer.nextFrame();
    EXPECT_EQ(renderer.frameCount, 1u);
}

TEST_F(FramebufferRendererGpuTest, ChunksOfTheFrameDrawTheSamePicture) {
    Workload workload;
    fill(workload);
    GpuVertexProcessor processor(device_.get());
    FramebufferRenderer renderer(device_.get(), *library_, *ubershader_);
    const std::vector<std::vector<DrawInstruction>> lists = instructionsOf();
    std::vector<uint32_t> pixels;
    for (size_t chunk = 0; chunk < lists.size(); chunk++) {
        renderer.resetFrame(worker_.get(), false, 1.0f, Multisampling());
        upload(workload, processor);
        prepare(renderer, lists[chunk]);
        worker_->commandList->begin();
        renderer.submitBufferUploads(worker_.get(), workload);
        renderer.recordUploads(worker_.get(), {uploader_.get(), transformUploader_.get()}, &processor, workload);
        renderer.recordFramebufferPair(worker_.get(), 0);
        pixels = finish(renderer);
    }
    renderer.nextFrame();
    expectPicture(pixels, "in chunks");
}

}  // namespace
}  // namespace Vexa
