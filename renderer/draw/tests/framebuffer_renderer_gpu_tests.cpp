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

    // A green RSP vertex at clip position (x, y) under transform and viewport
    // 1, with the next face index.
    static void addGreenVertex(DrawData& d, float x, float y) {
        d.positions.push_back({x, y, 0.0f});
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
            addGreenVertex(d, corner[0], corner[1]);
        }
        const float x0 = kWidth / 2.0f, y0 = kHeight / 2.0f, x1 = kWidth, y1 = kHeight;
        const float quad[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}};
        for (const auto& corner : quad) {
            d.rectPositions.push_back({corner[0], corner[1], 0.5f, 1.0f});
            d.rectTexcoords.push_back({});
            d.rectColors.push_back({1.0f, 0.0f, 0.0f, 1.0f});
        }
        // One per instruction of instructionsOf: the clear, the triangle, the rectangle.
        w.shaderDescriptions.resize(3);
        w.drawParameters.resize(3);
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
        // Both draw in native pixels as they are (the pair's resolution is the target's).
        DrawInstruction triangle;
        triangle.kind = DrawInstructionKind::RSPDraw;
        triangle.pipeline = pipeline;
        triangle.scissor[2] = kWidth;
        triangle.scissor[3] = kHeight;
        triangle.triangleCount = 1;
        DrawInstruction rectangle = triangle;
        rectangle.kind = DrawInstructionKind::Rectangle;
        rectangle.triangleCount = 2;
        return {{clear, triangle}, {rectangle}};
    }

    // Runs the worker's list with a readback of the colour target; its pixels.
    std::vector<uint32_t> finish(FramebufferRenderer& renderer) { return finish(renderer, *color_); }
    std::vector<uint32_t> finish(FramebufferRenderer& renderer, const RenderTarget& target) {
        vorne::RenderCommandList& list = *worker_->commandList;
        std::unique_ptr<vorne::RenderBuffer> readback =
            vorne::test::record_texture_readback(*device_, list, *target.texture);
        list.end();
        renderer.waitForUploaders();
        worker_->execute();
        worker_->wait();
        return vorne::test::read_words(*readback, target.width * target.height);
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

// A native 32 x 24 picture drawn for a 16:9 output at resolution scale
// (2, 1.5): the 64 x 36 target is a third wider than the picture scaled.
TEST_F(FramebufferRendererGpuTest, APreparedPairPlacesItsDrawsForAWideOutput) {
    constexpr uint32_t kNativeWidth = 32, kNativeHeight = 24, kTargetWidth = 64, kTargetHeight = 36;
    const auto pixels = [](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        return FixedRect(left * 4, top * 4, right * 4, bottom * 4);
    };
    Workload w;
    w.begin(1);
    DrawData& d = w.drawData;
    // The RSP projection: a green quad over the whole picture, under a
    // viewport centred on the screen (origin 512).
    d.viewProjTransforms.push_back(Float4x4::identity());
    d.viewports.push_back(
        {{kNativeWidth / 2.0f, kNativeHeight / 2.0f, 0.5f}, {kNativeWidth / 2.0f, kNativeHeight / 2.0f, 0.5f}});
    d.clipRatios.push_back({1, 1, -1, -1});
    d.viewportOrigins.push_back(512);
    const float corners[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, -1}};
    for (const auto& corner : corners) {
        addGreenVertex(d, corner[0], corner[1]);
        // And a red rectangle's corners, placed by its screen transform.
        d.rectPositions.push_back({corner[0], corner[1], 0.0f, 1.0f});
        d.rectTexcoords.push_back({});
        d.rectColors.push_back({1.0f, 0.0f, 0.0f, 1.0f});
    }
    w.addFramebufferPair(0x100000, 0, 2, kNativeWidth, 0x200000);
    FramebufferPair& pair = w.framebufferPairs[0];
    const FixedRect picture = pixels(0, 0, kNativeWidth, kNativeHeight);
    pair.scissor = picture;
    DrawCall fill;
    fill.rect = picture;
    fill.scissor = picture;
    fill.otherModeH = fill.shaderDescription.otherModeH = 3u << 20;
    fill.fillColor = 0x003F;  // blue
    DrawCall quad;
    quad.scissor = picture;
    quad.triangleCount = 2;
    // The rectangle over native [0, 8) x [0, 12), anchored at the left edge, its
    // scissor reaching both edges of the output.
    DrawCall rectangle;
    rectangle.rect = pixels(0, 0, 8, 12);
    rectangle.rectLeftOrigin = rectangle.rectRightOrigin = 0;
    rectangle.scissor = picture;
    rectangle.scissorLeftOrigin = 0;
    rectangle.scissorRightOrigin = 1024;
    rectangle.triangleCount = 2;
    rectangle.shaderDescription.flags = ShaderFlag::Rectangle;
    const std::pair<uint32_t, DrawCall*> draws[] = {
        {Projection::Rectangle, &fill}, {Projection::Perspective, &quad}, {Projection::Rectangle, &rectangle}};
    for (const auto& [kind, call] : draws) {
        pair.addProjection(kind, kind == Projection::Perspective ? 1 : 0);
        call->callIndex = w.drawCallCount++;
        pair.addDrawCall(*call);
        w.shaderDescriptions.push_back(call->shaderDescription);
        w.drawParameters.emplace_back();
    }

    RenderTarget color(3, RenderTarget::Color, Multisampling(), false);
    RenderTarget depth(4, RenderTarget::Depth, Multisampling(), false);
    color.resize(worker_.get(), kTargetWidth, kTargetHeight);
    depth.resize(worker_.get(), kTargetWidth, kTargetHeight);
    GpuVertexProcessor processor(device_.get());
    FramebufferRenderer renderer(device_.get(), *library_, *ubershader_);
    renderer.resetFrame(worker_.get(), false, 1.0f, Multisampling());
    upload(w, processor);
    FramebufferPairInputs inputs;
    inputs.worker = worker_.get();
    inputs.targets = &objects_->get({}, &color, &depth);
    inputs.workload = &w;
    inputs.nativeWidth = kNativeWidth;
    inputs.targetWidth = kTargetWidth;
    inputs.targetHeight = kTargetHeight;
    inputs.resolutionScale[0] = 2.0f;
    inputs.resolutionScale[1] = 1.5f;
    inputs.nativeAspect = 4.0f / 3.0f;
    inputs.targetAspect = 16.0f / 9.0f;
    inputs.extensionWeight = 1.0f;
    EXPECT_EQ(renderer.prepareFramebufferPair(inputs), 3u);

    worker_->commandList->begin();
    renderer.submitBufferUploads(worker_.get(), w);
    renderer.recordUploads(worker_.get(), {uploader_.get(), transformUploader_.get()}, &processor, w);
    renderer.recordFramebufferPair(worker_.get(), 0);
    const std::vector<uint32_t> pixelsRead = finish(renderer, color);
    ASSERT_EQ(pixelsRead.size(), kTargetWidth * kTargetHeight);
    const auto at = [&](uint32_t x, uint32_t y) { return pixelsRead[y * kTargetWidth + x] & 0x00FFFFFF; };
    constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;
    // The picture's 32 columns take 48 of the 64, centred: [8, 56).
    struct Probe {
        uint32_t x, y, color;
        const char* what;
    };
    const Probe probes[] = {
        {4, 27, kBlue, "left of the compressed picture"},
        {12, 27, kGreen, "the picture's left side"},
        {52, 27, kGreen, "the picture's right side"},
        {60, 27, kBlue, "right of the compressed picture"},
        {2, 9, kRed, "the rectangle at the left edge"},
        {10, 9, kRed, "the rectangle, three quarters as wide"},
        {14, 9, kGreen, "past the rectangle"},
        {60, 9, kBlue, "right of the picture"},
        {4, 20, kBlue, "below the rectangle"},
    };
    for (const Probe& p : probes) EXPECT_EQ(at(p.x, p.y), p.color) << p.what << " at " << p.x << ", " << p.y;
}

}  // namespace
}  // namespace Vexa
