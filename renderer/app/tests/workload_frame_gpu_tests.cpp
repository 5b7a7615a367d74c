// One output frame of the workload thread on the software Vulkan device,
// under the validation layer: the frame's uploads reach the GPU and its GPU
// time comes from the two timestamps around its commands; then the idle
// dispatch; the program's services transform the workload's uploaded
// vertices on the GPU, with the transforms the interpolation stages refreshed
// where they ran; and a pair's targets are cleared, filled from the frame's
// RDRAM and recorded through the workload thread's own framebuffer renderer.
#include <cmath>
#include <cstring>

#include "buffer_uploader.h"
#include "command_worker.h"
#include "display_list_harness.h"
#include "framebuffer_renderer.h"
#include "library_gpu_test.h"
#include "rdram_formats.h"
#include "shader_cache.h"
#include "shared_frame_state.h"
#include "vertex_pass.h"
#include "workload_frame.h"
#include "workload_queue.h"
#include "workload_queue_gpu_test.h"

namespace Vexa {
namespace {

constexpr uint32_t kVertices = 70;

class WorkloadFrameGpuTest : public test::LibraryGpuTest {
protected:
    static void SetUpTestSuite() {
        LibraryGpuTest::SetUpTestSuite();
        if (device_ == nullptr) return;
        cache_ = std::make_unique<ShaderCache>(1, 1);
        cache_->setup(device_.get(), vorne::RenderShaderFormat::SPIRV, library_.get(), Multisampling());
        cache_->stopUbershaderThreads();
    }
    static void TearDownTestSuite() {
        cache_.reset();
        LibraryGpuTest::TearDownTestSuite();
    }

    // Slots whose first workload draws into one 320 x 240 framebuffer.
    static std::unique_ptr<WorkloadSlots> onePairSlots() {
        auto slots = std::make_unique<WorkloadSlots>();
        Workload& workload = (*slots)[0];
        workload.addFramebufferPair(0x100000, 0, 2, 320, 0);
        workload.framebufferPairs[0].drawColorRect = FixedRect(0, 0, 320 * 4, 240 * 4);
        return slots;
    }

    // 70 vertices in front of a perspective eye (two groups of the vertex
    // pass, the second partial), their draw data sent to the GPU as the full
    // sync sends it, with the transforms the pass reads in the workload's own
    // buffers; `viewProjOnGpu` takes the recorded view-projection's place
    // there when given.
    void vertexScene(Workload& workload, CommandWorker& worker, const Float4x4* viewProjOnGpu = nullptr) {
        DrawData& d = workload.drawData;
        d.viewTransforms = {Float4x4::identity()};
        d.projectionTransforms = {Float4x4::identity()};
        Float4x4 world = Float4x4::identity();
        world.m[3][2] = -30.0f;
        d.worldTransforms = {world};
        Float4x4 projection = Float4x4::identity();
        projection.m[0][0] = 1.2f;
        projection.m[1][1] = 1.6f;
        projection.m[2][2] = -1.01f;
        projection.m[2][3] = -1.0f;
        projection.m[3][2] = -2.0f;
        projection.m[3][3] = 0.0f;
        d.viewProjTransforms = {projection};
        d.viewports.push_back({{160.0f, 120.0f, 0.5f}, {160.0f, 120.0f, 0.5f}});
        // The pass binds every list, so each holds one unused entry.
        d.fogs.push_back({0.0f, 0.0f});
        d.lights.push_back({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, 0, 0});
        d.lookAts.push_back({{1, 0, 0}, {0, 1, 0}});
        for (uint32_t i = 0; i < kVertices; i++) {
            const float f = float(i);
            d.positions.push_back({f * 0.3f - 10.0f, 8.0f - f * 0.2f, f * 0.1f - 4.0f});
            d.positionDeltas.push_back({0, 0, 0});
            d.texcoords.push_back({f * 4.0f, 32.0f - f});
            d.texcoordDeltas.push_back({0, 0});
            d.colors.push_back({uint8_t(i), uint8_t(40 + i), uint8_t(100), uint8_t(200 - i)});
            d.viewProjIndices.push_back(0);
            d.worldIndices.push_back(0);
            d.fogIndices.push_back(0);
            d.lightIndices.push_back(0);
            d.lightCounts.push_back(0);
            d.lookAtIndices.push_back(0);
        }
        BufferUploader drawUploader(device_.get());
        const auto copy = [&] {
            drawUploader.waitForIdle();
            worker.commandList->begin();
            drawUploader.recordPreCopyBarriers(&worker);
            drawUploader.recordCopies(&worker);
            drawUploader.recordPostCopyBarriers(&worker);
            worker.commandList->end();
            worker.execute();
            worker.wait();
        };
        workload.updateUploadRanges();
        workload.uploadDrawData(&worker, drawUploader);
        copy();
        std::vector<BufferUpload> transforms(2);
        const std::vector<Float4x4> decoy = {viewProjOnGpu != nullptr ? *viewProjOnGpu : Float4x4::identity()};
        const std::vector<Float4x4>* lists[2] = {viewProjOnGpu != nullptr ? &decoy : &d.viewProjTransforms,
                                                 &d.worldTransforms};
        const uint32_t buffers[2] = {DrawBuffer::ViewProjTransforms, DrawBuffer::WorldTransforms};
        for (uint32_t i = 0; i < 2; i++) {
            transforms[i].data = lists[i]->data();
            transforms[i].end = lists[i]->size();
            transforms[i].stride = sizeof(Float4x4);
            transforms[i].bufferFlags = vorne::RenderBufferFlags::STORAGE;
            transforms[i].target = &workload.gpuBuffers[buffers[i]];
        }
        drawUploader.submit(&worker, transforms);
        copy();
        workload.advanceUploadRanges();
    }

    // The first `count` words of a GPU buffer, copied out on the test's list.
    std::vector<uint32_t> readWords(vorne::RenderBuffer& buffer, uint32_t count) {
        vorne::RenderBufferDesc desc;
        desc.size = 4 * count;
        desc.heapType = vorne::RenderHeapType::READBACK;
        std::unique_ptr<vorne::RenderBuffer> readback = device_->create_buffer(desc);
        const vorne::RenderBufferBarrier toCopy = {&buffer, vorne::RenderBufferAccess::READ};
        list().barriers(vorne::RenderBarrierStages::COPY, &toCopy, 1, nullptr, 0);
        list().copy_buffer_region({readback.get(), 0}, {&buffer, 0}, desc.size);
        run();
        return vorne::test::read_words(*readback, count);
    }

    // The four floats per vertex of one of the workload's output buffers.
    std::vector<float> readOutput(Workload& workload, uint32_t output) {
        vorne::RenderBuffer* buffer = workload.outputBuffers[output].buffer.get();
        EXPECT_NE(buffer, nullptr);
        if (buffer == nullptr) return {};
        const std::vector<uint32_t> words = readWords(*buffer, 4 * kVertices);
        std::vector<float> values(words.size());
        std::memcpy(values.data(), words.data(), words.size() * sizeof(float));
        return values;
    }

    // The vertex pass's screen positions match the reference transform of
    // the recorded draw data at the two weights.
    void expectScreenPositions(Workload& workload, float previousWeight = 0.0f, float weight = 1.0f) {
        const std::vector<float> got = readOutput(workload, 0);
        ASSERT_EQ(got.size(), 4u * kVertices);
        const std::vector<test::ProcessedVertex> expected =
            test::processVertices(workload.drawData, 0, kVertices, previousWeight, weight);
        for (uint32_t v = 0; v < kVertices; v++) {
            for (uint32_t i = 0; i < 4; i++) {
                const float e = expected[v].position[i];
                ASSERT_NEAR(got[v * 4 + i], e, 1e-4f * std::max(1.0f, std::fabs(e))) << "vertex " << v << " component " << i;
            }
        }
    }

    // What the workload thread's renderer is given to render with.
    enum class Services {
        Bare,      // the worker alone
        Vertices,  // the worker and the library: the vertex pass runs
        Program,   // the program's services over the queue's parts
        Matched,   // the same, and matching's uploads among the parts
    };

    // One output frame of the workload thread over `slots` (the frame's
    // workload is slot 0), on a worker of its own with the shared state,
    // framebuffer objects and uploaders the workload queue gives it.
    struct FrameRun {
        explicit FrameRun(std::unique_ptr<WorkloadSlots> workloadSlots)
            : worker(device_.get(), "Workload Graphics", vorne::RenderCommandListType::DIRECT),
              shared(std::make_unique<RenderTargetManager>()),
              objects(device_.get()),
              textures(device_.get()),
              matching(device_.get()),
              slots(std::move(workloadSlots)) {}

        Workload& workload() { return (*slots)[0]; }

        // Makes the renderer; the framebuffer objects and texture uploads are
        // among its parts only with the program's services.
        void start(Services services) {
            FrameRendererParts parts;
            parts.shared = &shared;
            parts.workloads = slots.get();
            parts.worker = &worker;
            parts.library = library_.get();
            FrameServiceParts serviceParts;
            serviceParts.worker = &worker;
            if (services == Services::Vertices) serviceParts.library = library_.get();
            if (services == Services::Program || services == Services::Matched) {
                parts.textureUploader = &textures;
                parts.objectCache = &objects;
                if (services == Services::Matched) parts.matchingUploader = &matching;
                serviceParts.library = library_.get();
                serviceParts.shaderCache = cache_.get();
                serviceParts.shared = &shared;
                serviceParts.objectCache = &objects;
                serviceParts.textureUploader = &textures;
            }
            auto frameServices = std::make_unique<ProgramFrameServices>(serviceParts);
            program = frameServices.get();
            renderer = std::make_unique<WorkloadFrameRenderer>(parts, std::move(frameServices));
        }

        // Renders slot 0's workload as the output frame, with `settings`.
        void process() {
            renderer->setWorkloads(0, 0);
            frame.workload = &workload();
            frame.settings = &settings;
            frame.limits = workload().debuggerLimits;
            renderer->processWorkload(frame);
        }

        CommandWorker worker;
        SharedFrameState shared;
        FramebufferObjectCache objects;
        BufferUploader textures;
        BufferUploader matching;
        std::unique_ptr<WorkloadSlots> slots;
        ProgramFrameServices* program = nullptr;
        std::unique_ptr<WorkloadFrameRenderer> renderer;
        WorkloadSettings settings;
        OutputFrame frame;
    };

    static inline std::unique_ptr<ShaderCache> cache_;
};

TEST_F(WorkloadFrameGpuTest, AFrameIsSubmittedWithItsUploadsAndTimedOnTheGPU) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    FrameRun output(onePairSlots());
    Workload& workload = output.workload();
    Float4x4 viewProj = Float4x4::identity();
    viewProj.m[3][0] = 0.25f;
    workload.drawData.viewTransforms = {Float4x4::identity()};
    workload.drawData.projectionTransforms = {Float4x4::identity()};
    workload.drawData.viewProjTransforms = {viewProj};

    output.start(Services::Bare);
    // A wide screen: the projections are corrected, so their stage uploads.
    output.settings.aspectScale = 4.0f / 3.0f;
    output.process();
    WorkloadFrameRenderer& renderer = *output.renderer;

    ASSERT_EQ(renderer.gpuTimer.index(), 1u);
    const double milliseconds = renderer.gpuTimer.data()[0];
    EXPECT_GE(milliseconds, 0.0);
    EXPECT_LT(milliseconds, 10000.0);  // the end timestamp follows the start

    vorne::RenderBuffer* uploaded = workload.interpolated.viewProjBuffer.gpuBuffer.get();
    ASSERT_NE(uploaded, nullptr);
    const std::vector<uint32_t> words = readWords(*uploaded, 16);
    Float4x4 onGpu;
    std::memcpy(onGpu.m, words.data(), sizeof onGpu.m);
    EXPECT_EQ(onGpu, viewProj);

    // The idle thread's dispatch between frames runs on the same worker.
    renderer.dispatchIdle();
}

TEST_F(WorkloadFrameGpuTest, TheProgramsServicesTransformTheWorkloadsVertices) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    FrameRun output(onePairSlots());
    Workload& workload = output.workload();
    vertexScene(workload, output.worker);

    output.start(Services::Vertices);
    output.process();
    EXPECT_EQ(workload.outputBuffers[0].cursor, 16u * kVertices);
    expectScreenPositions(workload);
}

TEST_F(WorkloadFrameGpuTest, TheVertexPassReadsTheProjectionsTheirStageRefreshedForTheFrame) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    FrameRun output(onePairSlots());
    Workload& workload = output.workload();
    // The workload's own buffer holds a projection nothing should be drawn
    // with: on a wide screen the projection stage runs, and the frame is
    // transformed with what it uploaded (here the recorded projection, as no
    // projection of the frame asks for a correction).
    Float4x4 decoy = Float4x4::identity();
    decoy.m[0][0] = 5.0f;
    decoy.m[3][1] = 7.0f;
    vertexScene(workload, output.worker, &decoy);

    output.start(Services::Program);
    output.settings.aspectScale = 4.0f / 3.0f;
    output.process();
    ProgramFrameServices& program = *output.program;
    // The job went through the workload thread's own renderer.
    ASSERT_NE(program.renderer(), nullptr);
    EXPECT_EQ(program.renderer()->frameCount, 1u);
    EXPECT_EQ(workload.outputBuffers[0].cursor, 16u * kVertices);
    expectScreenPositions(workload);
}

TEST_F(WorkloadFrameGpuTest, APairsTargetsAreClearedFilledFromTheFramesRDRAMAndRecordedThroughTheRenderer) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    constexpr uint32_t kImage = 0x100000;
    constexpr uint32_t kDepthImage = 0x180000;
    constexpr uint32_t kWidth = 64;
    constexpr uint32_t kHeight = 16;
    constexpr uint32_t kSavedRows = 10;
    FrameRun output(std::make_unique<WorkloadSlots>());
    Workload& workload = output.workload();
    // One depth-tested pair over a 64 x 16 16-bit image that clears its depth.
    workload.addFramebufferPair(kImage, 0, 2, kWidth, kDepthImage);
    FramebufferPair& pair = workload.framebufferPairs[0];
    pair.drawColorRect = FixedRect(0, 0, kWidth * 4, kHeight * 4);
    pair.drawDepthRect = pair.drawColorRect;
    pair.depthCompare = true;
    pair.depthUpdate = true;
    pair.depthClear = true;
    // The frame saved the image's first ten rows of RDRAM before the pair.
    std::vector<uint8_t> memory(kImage + kWidth * kHeight * 2);
    std::vector<uint16_t> values(kWidth * kSavedRows);
    for (uint32_t i = 0; i < values.size(); i++) {
        values[i] = uint16_t(((i * 7) % 32) << 11 | ((i / kWidth * 3) % 32) << 6 | (31 - i % 29) << 1 | 1);
        testing::writeHalf(memory, kImage + 2 * i, values[i]);
    }
    workload.rdramSnapshots.append(0, kImage, memory.data() + kImage, kWidth * kSavedRows * 2);

    output.start(Services::Program);
    output.process();
    ProgramFrameServices& program = *output.program;
    SharedFrameState& shared = output.shared;
    const FramebufferObjectCache& objects = output.objects;

    // The pair was prepared and recorded by the workload thread's renderer
    // into the framebuffer objects of its two targets.
    ASSERT_NE(program.renderer(), nullptr);
    EXPECT_EQ(program.renderer()->preparedPairCount, 1u);
    EXPECT_EQ(program.renderer()->frameCount, 1u);
    RenderTargetManager& targets = *shared.renderTargetManager;
    RenderTarget& color = targets.get({kImage, kWidth, 2, RenderTarget::Color}, true);
    RenderTarget& depth = targets.get({kDepthImage, kWidth, 2, RenderTarget::Depth}, true);
    ASSERT_FALSE(color.isEmpty());
    ASSERT_FALSE(depth.isEmpty());
    EXPECT_EQ(color.width, kWidth);
    EXPECT_EQ(color.height, kHeight);
    ASSERT_EQ(objects.entries.size(), 1u);
    EXPECT_EQ(objects.entries.begin()->second.colorTarget, &color);
    EXPECT_EQ(objects.entries.begin()->second.depthTarget, &depth);
    EXPECT_EQ(program.renderer()->pairRecords[0].targets, &objects.entries.begin()->second);
    const Framebuffer* image = shared.framebufferManager.find(kImage);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->rowsLoaded, kHeight);
    EXPECT_EQ(image->lastUse, Framebuffer::Color);
    EXPECT_EQ(shared.framebufferManager.find(kDepthImage)->lastUse, Framebuffer::Depth);

    // On the GPU: the saved rows hold the image, the rows the frame did not
    // save the colour target's clear, and the depth target its clear.
    std::unique_ptr<vorne::RenderBuffer> colorPixels =
        vorne::test::record_texture_readback(*device_, list(), *color.texture);
    std::unique_ptr<vorne::RenderBuffer> depthPixels =
        vorne::test::record_texture_readback(*device_, list(), *depth.texture, 4, true);
    run();
    const std::vector<uint32_t> pixels = vorne::test::read_words(*colorPixels, kWidth * kHeight);
    for (uint32_t y = 0; y < kHeight; y++) {
        for (uint32_t x = 0; x < kWidth; x++) {
            const test::Color expected =
                y < kSavedRows ? test::rgba16ToFloat4(values[y * kWidth + x]) : test::Color{0.0f, 0.0f, 0.0f, 1.0f};
            const uint32_t pixel = pixels[y * kWidth + x];
            for (uint32_t c = 0; c < 4; c++) {
                const float channel = float((pixel >> (8 * c)) & 0xFF) / 255.0f;
                ASSERT_NEAR(channel, expected[c], 1.0f / 255.0f) << "pixel " << x << "," << y << " channel " << c;
            }
        }
    }
    const std::vector<uint32_t> depths = vorne::test::read_words(*depthPixels, kWidth * kHeight);
    for (uint32_t i = 0; i < depths.size(); i++) {
        float value;
        std::memcpy(&value, &depths[i], sizeof value);
        ASSERT_EQ(value, 1.0f) << "depth " << i;
    }
}

TEST_F(WorkloadFrameGpuTest, AnInterpolatedFrameMovesTheVerticesAlongMatchingsDeltasOnScreenAndInTheWorld) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    FrameRun output(onePairSlots());
    Workload& workload = output.workload();
    // The full sync sent the vertices without deltas; matching then found
    // how far each moved since the game frame before and sent those.
    vertexScene(workload, output.worker);
    DrawData& d = workload.drawData;
    for (uint32_t i = 0; i < kVertices; i++) d.positionDeltas[i] = {0.5f + 0.01f * float(i), -0.25f, 0.125f * float(i % 5)};
    std::vector<BufferUpload> deltas(1);
    deltas[0].data = d.positionDeltas.data();
    deltas[0].end = d.positionDeltas.size() * 3;
    deltas[0].stride = sizeof(float);
    deltas[0].bufferFlags = vorne::RenderBufferFlags::FORMATTED;
    deltas[0].viewFormats = {vorne::RenderFormat::R32_FLOAT};
    deltas[0].target = &workload.interpolated.positionDeltaBuffer;
    output.matching.submit(&output.worker, deltas);

    output.start(Services::Matched);
    // The game frame before (slot 1, record 1) was matched; this one is record 0.
    output.renderer->setWorkloads(1, 1);
    output.renderer->match(1, 0);
    OutputFrame& frame = output.frame;
    frame.workloadIndex = 0;
    frame.currentGameFrame = 0;
    frame.previousGameFrame = 1;
    frame.previousWeight = 0.25f;
    frame.weight = 0.5f;
    frame.matching.vertexDeltasUploaded = true;
    frame.matching.positionDeltasUploaded = true;
    output.process();

    // On screen: halfway back along the deltas.
    expectScreenPositions(workload, frame.previousWeight, frame.weight);
    // In the world (the scene's world transform moves z by -30): the same
    // place, and the motion since the frame before at its weight.
    const std::vector<float> world = readOutput(workload, 3);
    const std::vector<float> motion = readOutput(workload, 5);
    ASSERT_EQ(world.size(), 4u * kVertices);
    ASSERT_EQ(motion.size(), 4u * kVertices);
    for (uint32_t v = 0; v < kVertices; v++) {
        const std::array<float, 3>& p = d.positions[v];
        const std::array<float, 3>& delta = d.positionDeltas[v];
        const float now[4] = {p[0] - delta[0] * 0.5f, p[1] - delta[1] * 0.5f, p[2] - delta[2] * 0.5f - 30.0f, 1.0f};
        const float moved[4] = {delta[0] * 0.25f, delta[1] * 0.25f, delta[2] * 0.25f, 0.0f};
        for (uint32_t c = 0; c < 4; c++) {
            ASSERT_NEAR(world[v * 4 + c], now[c], 1e-4f * std::max(1.0f, std::fabs(now[c]))) << "vertex " << v << " " << c;
            ASSERT_NEAR(motion[v * 4 + c], moved[c], 1e-4f) << "vertex " << v << " " << c;
        }
    }
}

TEST_F(WorkloadFrameGpuTest, TheQueuesWorkloadThreadRendersThroughTheProgramsServicesOverItsParts) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    constexpr uint32_t kImage = 0x100000;
    {
        test::WorkloadQueueOnDevice onDevice(device_.get(), library_.get(), cache_.get());
        RenderWorkloadQueue& queue = onDevice.queue;
        SharedFrameState& shared = onDevice.shared;

        // A game frame drawing one 16-bit 320 x 240 image.
        Workload& w = queue.workloads.writeWorkload();
        w.addFramebufferPair(kImage, 0, 2, 320, 0);
        w.framebufferPairs[0].drawColorRect = FixedRect(0, 0, 320 * 4, 240 * 4);
        w.gameFrameRate = 30;
        w.workloadId = 1;
        w.presentId = 1;
        queue.workloads.advanceToNextWorkload();
        queue.waitForWorkloadId(1);
        queue.waitForIdle();

        // The workload thread drew the pair into a real target through the
        // framebuffer objects of the queue, which only the program's
        // services make.
        std::lock_guard lock(shared.renderTargetMutex);
        const Framebuffer* image = shared.framebufferManager.find(kImage);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->lastUse, Framebuffer::Color);
        EXPECT_EQ(image->rowsLoaded, 240u);
        RenderTarget& color = shared.renderTargetManager->get({kImage, 320, 2, RenderTarget::Color}, true);
        EXPECT_FALSE(color.isEmpty());
        EXPECT_GE(color.width, 320u);
        EXPECT_GE(color.height, 240u);
        ASSERT_NE(queue.framebufferObjectCache, nullptr);
        ASSERT_EQ(queue.framebufferObjectCache->entries.size(), 1u);
        EXPECT_EQ(queue.framebufferObjectCache->entries.begin()->second.colorTarget, &color);
    }
}

}  // namespace
}  // namespace Vexa
