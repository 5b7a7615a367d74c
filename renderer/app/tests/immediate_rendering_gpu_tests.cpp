// Frames ending on the software Vulkan device under validation, through the
// program's own services: the interpreter state set up as the application sets
// it up, display lists run through the interpreter and its full sync, the
// frame's draw data sent to the GPU for the workload thread, and frames
// rendered at once with their rows written back into guest memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "buffer_uploader.h"
#include "command_worker.h"
#include "configurations.h"
#include "display_list_harness.h"
#include "framebuffer_renderer.h"
#include "gbi_assembler.h"
#include "gpu_images.h"
#include "immediate_rendering.h"
#include "shader_cache.h"
#include "shader_library.h"
#include "shared_frame_state.h"
#include "user_configuration.h"
#include "vertex_pass.h"
#include "vulkan_test_support.h"
#include "workload_queue.h"
#include "workload_queue_gpu_test.h"

namespace Vexa {
namespace {

using testing::WalkHarness;
namespace rdp = testing::rdp;
namespace f3dex2 = testing::f3dex2;

constexpr uint32_t kMemory = 0x400000;
constexpr uint32_t kList = 0x8000;
constexpr uint32_t kImage = 0x100000;
constexpr uint32_t kSecondImage = 0x140000;
constexpr uint32_t kWidth = 64;
constexpr uint32_t kRowBytes = kWidth * 2;
constexpr uint32_t kFillMode = 0x00300000;
// The fill colour of every fill, its 16-bit pixel twice: red 3, green 2, blue
// 2, alpha 0. Channels below 4 come back through the write-back's dither
// unchanged, and with its two low bits clear it passes through a depth target
// unchanged too.
constexpr uint16_t kFillPixel = 0x1884;
constexpr uint32_t kFillColor = uint32_t{kFillPixel} << 16 | kFillPixel;
// The renderer's extended commands ride on F3DEX2's no-op; 0x03 is routed to
// them, and number 44 turns on addresses of 31 bits.
constexpr uint32_t kExtendedMagic = 0xE0565861;
constexpr uint32_t kRouted = 0x03;
constexpr uint32_t kSetExtendedRDRAM = 44;

class ImmediateRenderingGpuTest : public vorne::test::VulkanTest {
protected:
    static void SetUpTestSuite() {
        VulkanTest::SetUpTestSuite();
        if (device_ == nullptr) return;
        library_ = std::make_unique<ShaderLibrary>(false, false);
        library_->create(interface_.get(), device_.get());
        library_->setup(interface_.get(), device_.get(), Multisampling());
        cache_ = std::make_unique<ShaderCache>(1, 1);
        cache_->setup(device_.get(), vorne::RenderShaderFormat::SPIRV, library_.get(), Multisampling());
        cache_->stopUbershaderThreads();
    }
    static void TearDownTestSuite() {
        cache_.reset();
        library_.reset();
        VulkanTest::TearDownTestSuite();
    }
    void SetUp() override {
        VulkanTest::SetUp();
        if (device_ == nullptr) return;
        worker_ =
            std::make_unique<CommandWorker>(device_.get(), "Framebuffer Graphics", vorne::RenderCommandListType::DIRECT);
        for (size_t i = 0; i < 3; ++i) {
            uploaders_[i] = std::make_unique<BufferUploader>(device_.get());
            uploaderList_[i] = uploaders_[i].get();
        }
        harness_ = std::make_unique<WalkHarness>(kMemory + kGuard, std::initializer_list<uint32_t>{7});
        InterpreterState& state = harness_->state;
        // Guest memory ends before the harness's buffer does: what lies beyond
        // must never be written.
        state.rdram = RDRAM(harness_->memory.data(), kMemory);
        InterpreterStateSetup parts = stateParts(cache_.get());
        parts.emulatorConfig = &emulator_;
        parts.enhancementConfig = &enhancement_;
        parts.userConfig = &user_;
        state.setup(parts);
        state.immediateRenderer = std::make_unique<ImmediatePairRenderer>(state, makeImmediateServices(state));
        // Everything but the display list holds a pattern of 16-bit pixels
        // (each 5-bit channel and the alpha bit vary).
        for (uint32_t address = 0x10000; address + 2 <= harness_->memory.size(); address += 2) {
            const auto pixel = static_cast<uint16_t>((address / 2) * 0x9E37u + 0x0801u);
            testing::writeHalf(harness_->memory, address, pixel);
        }
    }
    void TearDown() override {
        harness_.reset();
        for (auto& uploader : uploaders_) uploader.reset();
        worker_.reset();
        VulkanTest::TearDown();
    }

    // The parts the application sets the interpreter state up with: the
    // suite's device and library, the test's worker and uploaders, and `cache`.
    InterpreterStateSetup stateParts(ShaderCache* cache) const {
        InterpreterStateSetup parts{};
        parts.device = device_.get();
        parts.worker = worker_.get();
        parts.shaderLibrary = library_.get();
        parts.uploaders = uploaderList_;
        parts.shaderCache = cache;
        return parts;
    }

    // A fill of rows [0, rows) across the image width.
    static testing::List fillRows(uint32_t rows) { return rdp::fillRect(0, 0, (kWidth - 1) * 4, (rows - 1) * 4); }
    // A pair filling rows [0, rows) of the 16-bit image at `address` as colour.
    static testing::List colorFill(uint32_t address, uint32_t rows) {
        return testing::list({rdp::setOtherMode(kFillMode, 0), rdp::setFillColor(kFillColor),
                              rdp::setColorImage(0, 2, kWidth, address), fillRows(rows)});
    }
    // A pair filling rows [0, rows) of the depth image at `depth`, with the
    // 16-bit image at `color` as its colour image.
    static testing::List depthFill(uint32_t depth, uint32_t color, uint32_t rows) {
        return testing::list({rdp::setOtherMode(kFillMode, 0x20),  // the fill writes depth
                              rdp::setFillColor(kFillColor), rdp::setDepthImage(depth),
                              rdp::setColorImage(0, 2, kWidth, color), fillRows(rows)});
    }
    // The frame's end: its full sync and the end of the display list.
    static testing::List frameEnd() { return testing::list({rdp::fullSync(), f3dex2::endDisplayList()}); }

    // Runs `list` as the frame's display list, keeping guest memory as it was before.
    void runFrame(const testing::List& list) {
        testing::put(*harness_, kList, list);
        before_ = harness_->memory;
        harness_->task(kList);
    }
    // One frame filling rows [0, rows) of the 16-bit image at `address`.
    void drawFrame(uint32_t address, uint32_t rows, const testing::List& prefix = {}) {
        drawFrame({{address, rows}}, prefix);
    }
    // One frame filling rows [0, rows) of each {address, rows} image in turn
    // (with kFillColor, unless `prefix` sets another).
    void drawFrame(std::initializer_list<std::pair<uint32_t, uint32_t>> images, const testing::List& prefix = {}) {
        std::vector<testing::List> parts{rdp::setFillColor(kFillColor), prefix, rdp::setOtherMode(kFillMode, 0)};
        for (const auto& [address, rows] : images) {
            parts.push_back(rdp::setColorImage(0, 2, kWidth, address));
            parts.push_back(fillRows(rows));
        }
        parts.push_back(frameEnd());
        testing::List all;
        for (const testing::List& part : parts) all.insert(all.end(), part.begin(), part.end());
        runFrame(all);
    }
    // One frame of two triangles over four vertices, seen through a
    // perspective camera, into the 16-bit image at kImage.
    void drawTriangles() {
        testing::putMatrix(harness_->memory, kProjection, perspective());
        Float4x4 modelView = Float4x4::identity();
        modelView.m[3][0] = 2.0f;  // a step to the right
        testing::putMatrix(harness_->memory, kModelView, modelView);
        testing::putVertices(harness_->memory, kVertices,
                             {{-10, 10, -20, 0, 0, 255, 0, 0, 255},
                              {10, 12, -25, 1024, 0, 0, 255, 0, 255},
                              {13, -10, -15, 1024, 1024, 0, 0, 255, 255},
                              {-10, -7, -30, 0, 1024, 255, 255, 255, 255}});
        // The viewport covers the image (quarter pixels): scale, then translation.
        const int16_t viewport[8] = {kWidth * 2, kRows * 2, 511, 0, kWidth * 2, kRows * 2, 511, 0};
        for (uint32_t i = 0; i < 8; ++i) testing::writeHalf(harness_->memory, kViewport + i * 2, uint16_t(viewport[i]));
        testing::put(*harness_, kList,
                     testing::list({rdp::setColorImage(0, 2, kWidth, kImage), rdp::setOtherMode(0, 0),
                                    rdp::setScissor(0, 0, kWidth * 4, kRows * 4), f3dex2::viewport(kViewport),
                                    f3dex2::matrix(kProjection, 4 | 2), f3dex2::matrix(kModelView, 2),
                                    f3dex2::vertex(kVertices, 4, 0), f3dex2::triangles(0, 1, 2, 0, 2, 3), rdp::fullSync(),
                                    f3dex2::endDisplayList()}));
        harness_->state.resetRSP();
        harness_->task(kList);
    }
    static Float4x4 perspective() {
        Float4x4 m = Float4x4::identity();  // w = -z
        m.m[0][0] = 1.2f;
        m.m[1][1] = 1.6f;
        m.m[2][2] = -1.01f;
        m.m[2][3] = -1.0f;
        m.m[3][2] = -2.0f;
        m.m[3][3] = 0.0f;
        return m;
    }
    // Guest memory as it was before the frame, with rows [0, rows) of each
    // {address, rows} 16-bit image filled with kFillPixel, those of them that
    // lie wholly in guest memory.
    std::vector<uint8_t> filled(std::initializer_list<std::pair<uint32_t, uint32_t>> images) const {
        std::vector<uint8_t> expected = before_;
        for (const auto& [address, rows] : images) {
            const uint32_t physical = address & 0x7FFFFFFF;
            for (uint32_t row = physical; row < physical + rows * kRowBytes && row + kRowBytes <= kMemory;
                 row += kRowBytes) {
                for (uint32_t offset = 0; offset < kRowBytes; offset += 2)
                    testing::writeHalf(expected, row + offset, kFillPixel);
            }
        }
        return expected;
    }
    // Guest memory is `expected`; else where it first differs.
    void expectMemory(const std::vector<uint8_t>& expected) const {
        const std::vector<uint8_t>& memory = harness_->memory;
        ASSERT_EQ(memory.size(), expected.size());
        const auto [got, wanted] = std::mismatch(memory.begin(), memory.end(), expected.begin());
        EXPECT_TRUE(got == memory.end()) << "guest memory differs first at 0x" << std::hex << (got - memory.begin())
                                         << ": 0x" << int(*got) << " instead of 0x" << int(*wanted);
    }
    // The workload the last full sync handed over.
    Workload& handedOver() const { return harness_->state.workloads->workloads[harness_->state.screenWorkloadIndex]; }

    // The first `size` bytes of a GPU buffer, copied out on the test's own worker.
    std::vector<uint8_t> read(vorne::RenderBuffer* source, uint64_t size) {
        EXPECT_NE(source, nullptr);
        if (source == nullptr || size == 0) return {};
        CommandWorker reader(device_.get(), "Reader", vorne::RenderCommandListType::DIRECT);
        vorne::RenderBufferDesc desc;
        desc.size = size;
        desc.heapType = vorne::RenderHeapType::READBACK;
        std::unique_ptr<vorne::RenderBuffer> readback = device_->create_buffer(desc);
        vorne::RenderCommandList& list = *reader.commandList;
        list.begin();
        const vorne::RenderBufferBarrier toCopy = {source, vorne::RenderBufferAccess::READ};
        list.barriers(vorne::RenderBarrierStages::COPY, &toCopy, 1, nullptr, 0);
        list.copy_buffer_region({readback.get(), 0}, {source, 0}, size);
        const vorne::RenderBufferBarrier toHost = {readback.get(), vorne::RenderBufferAccess::READ};
        list.barriers(vorne::RenderBarrierStages::COPY, &toHost, 1, nullptr, 0);
        list.end();
        reader.execute();
        reader.wait();
        return test::readBytes(*readback, size);
    }
    template <typename T>
    static std::vector<uint8_t> bytesOf(const std::vector<T>& list) {
        std::vector<uint8_t> bytes(list.size() * sizeof(T));
        if (!bytes.empty()) std::memcpy(bytes.data(), list.data(), bytes.size());
        return bytes;
    }
    // The workload's screen positions on the GPU against the reference of
    // the vertex pass over its recorded vertices, as they are without
    // interpolation.
    void expectScreenPositions(Workload& w) {
        const DrawData& d = w.drawData;
        ASSERT_EQ(d.vertexCount(), 4u);
        const std::vector<test::ProcessedVertex> expected = test::processVertices(d, 0, 4, 0.0f, 1.0f);
        const std::vector<uint8_t> positions = read(w.outputBuffers[0].buffer.get(), 16 * 4);
        ASSERT_EQ(positions.size(), 16u * 4);
        for (uint32_t v = 0; v < 4; ++v) {
            float p[4];
            std::memcpy(p, &positions[v * 16], 16);
            for (int i = 0; i < 4; ++i) {
                const float e = expected[v].position[i];
                EXPECT_NEAR(p[i], e, 1e-4f * std::max(1.0f, std::fabs(e))) << "vertex " << v << " component " << i;
            }
            // And where the interpreter put them on screen.
            EXPECT_NEAR(p[0], d.screenPositions[v][0], 1e-3f * std::max(1.0f, std::fabs(p[0]))) << "vertex " << v;
            EXPECT_NEAR(p[1], d.screenPositions[v][1], 1e-3f * std::max(1.0f, std::fabs(p[1]))) << "vertex " << v;
        }
    }

    RenderTarget* colorTarget(uint32_t address) const {
        return &harness_->state.renderTargetManager->get(RenderTargetKey(address, kWidth, 2, RenderTarget::Color), false);
    }
    const Framebuffer* framebuffer(uint32_t address) const { return harness_->state.framebufferManager->find(address); }

    static constexpr uint32_t kGuard = 0x1000;
    // The camera, the viewport and the vertices of drawTriangles, below the
    // patterned memory.
    static constexpr uint32_t kProjection = 0xA000;
    static constexpr uint32_t kModelView = 0xA100;
    static constexpr uint32_t kVertices = 0xA200;
    static constexpr uint32_t kViewport = 0xA300;
    static constexpr int16_t kRows = 48;
    static inline std::unique_ptr<ShaderLibrary> library_;
    static inline std::unique_ptr<ShaderCache> cache_;
    std::unique_ptr<CommandWorker> worker_;
    std::array<std::unique_ptr<BufferUploader>, 3> uploaders_;
    BufferUploader* uploaderList_[3] = {};
    std::unique_ptr<WalkHarness> harness_;
    EmulatorConfiguration emulator_;
    EnhancementConfiguration enhancement_;
    UserConfiguration user_;
    std::vector<uint8_t> before_;
};

TEST_F(ImmediateRenderingGpuTest, AFrameRenderedAtOnceWritesItsFilledImageBackIntoGuestMemory) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    ASSERT_NE(harness_->state.framebufferRenderer, nullptr);
    emulator_.renderToRAM = true;
    drawFrame(kImage, 48);
    // The image went to the GPU, was filled there, came back and was written
    // over the guest's rows: they hold the fill, every other byte is as it was.
    const Framebuffer* image = framebuffer(kImage);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->storage.readbackCount, 1u);
    EXPECT_EQ(image->storage.readbackConsumed, 1u);
    expectMemory(filled({{kImage, 48}}));
    EXPECT_EQ(harness_->state.checkFramebuffers, 1);
}

TEST_F(ImmediateRenderingGpuTest, EachGroupsPairsArePreparedAndRecordedByTheFramebufferRenderer) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    const FramebufferRenderer* renderer = harness_->state.framebufferRenderer.get();
    ASSERT_NE(renderer, nullptr);
    struct Case {
        bool copyWithGPU;
        std::vector<uint32_t> lastGroup;  // the images of the last group's prepared pairs
    };
    const Case cases[] = {{true, {kImage, kSecondImage}}, {false, {kSecondImage}}};
    emulator_.renderToRAM = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copyWithGPU);
        emulator_.copyWithGPU = c.copyWithGPU;
        // Twice: a new image waits for the pairs before it.
        drawFrame({{kImage, 48}, {kSecondImage, 32}});
        drawFrame({{kImage, 48}, {kSecondImage, 32}});
        ASSERT_EQ(renderer->preparedPairCount, c.lastGroup.size());
        for (size_t i = 0; i < c.lastGroup.size(); ++i) {
            // Each record draws into its pair's own target through a framebuffer object.
            const FramebufferPairRecord& record = renderer->pairRecords[i];
            ASSERT_NE(record.targets, nullptr);
            EXPECT_EQ(record.targets->colorTarget, colorTarget(c.lastGroup[i]));
            EXPECT_EQ(record.targets->depthTarget, harness_->state.renderTarget.get());
            EXPECT_NE(record.targets->framebuffer, nullptr);
            EXPECT_EQ(record.viewport.width, float(kWidth));
        }
        // Both images went through the GPU and came back as the game had them.
        for (uint32_t address : {kImage, kSecondImage}) EXPECT_GE(framebuffer(address)->storage.readbackConsumed, 1u);
        EXPECT_TRUE(harness_->memory == before_);
    }
}

TEST_F(ImmediateRenderingGpuTest, ATargetGrownByTheSyncIsRecordedThroughFramebufferObjectsOfItsNewSize) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    const FramebufferRenderer* renderer = harness_->state.framebufferRenderer.get();
    ASSERT_NE(renderer, nullptr);
    emulator_.renderToRAM = true;
    for (uint32_t rows : {16u, 48u}) {
        SCOPED_TRACE(rows);
        drawFrame(kImage, rows);
        ASSERT_EQ(renderer->preparedPairCount, 1u);
        const FramebufferObjectCache::Entry* objects = renderer->pairRecords[0].targets;
        ASSERT_NE(objects, nullptr);
        ASSERT_NE(objects->framebuffer, nullptr);
        EXPECT_EQ(objects->framebuffer->get_height(), rows);
        EXPECT_EQ(objects->colorTarget->height, rows);
        expectMemory(filled({{kImage, rows}}));
    }
}

TEST_F(ImmediateRenderingGpuTest, AnImageDrawnAsDepthAndAsColourPassesItsPixelsBetweenItsTargets) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    emulator_.renderToRAM = true;
    constexpr uint32_t kRows = 24;
    const testing::List depthPair = depthFill(kImage, kSecondImage, kRows);
    const testing::List colorPair = colorFill(kImage, kRows);
    // A frame that draws the image only as depth: its rows come back as the
    // depth target holds them (the fill fills the colour image).
    runFrame(testing::list({depthPair, frameEnd()}));
    // Then as depth and as colour in one frame: the colour target takes the
    // depth target's pixels and is filled, so the image comes back filled.
    runFrame(testing::list({depthPair, colorPair, frameEnd()}));
    const Framebuffer* image = framebuffer(kImage);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->lastUse, static_cast<uint32_t>(Framebuffer::Color));
    EXPECT_EQ(image->storage.readbackConsumed, 2u);  // as depth, then as colour
    expectMemory(filled({{kSecondImage, kRows}, {kImage, kRows}}));

    // And back, as games clear their depth image: the CPU writes new pixels
    // (depth values without their two low bits round-trip exactly), which the
    // next frame takes into the colour target, fills as colour and then draws
    // as depth from the colour target.
    for (uint32_t offset = 0; offset < kRows * kRowBytes; offset += 2) {
        testing::writeHalf(harness_->memory, kImage + offset, static_cast<uint16_t>((offset * 0x3F1Du + 0x5004u) & ~3u));
    }
    runFrame(testing::list({colorPair, depthPair, frameEnd()}));
    image = framebuffer(kImage);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->lastUse, static_cast<uint32_t>(Framebuffer::Depth));
    EXPECT_EQ(image->storage.readbackConsumed, 2u);  // as colour, then as depth
    expectMemory(filled({{kImage, kRows}, {kSecondImage, kRows}}));
}

TEST_F(ImmediateRenderingGpuTest, AFrameWithoutDrawsRenderedAtOnceEndsCleanly) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    emulator_.renderToRAM = true;
    const uint64_t frame = harness_->state.frameCounter;
    drawFrame(std::initializer_list<std::pair<uint32_t, uint32_t>>{});
    drawFrame(kImage, 8);  // and the next frame renders as usual
    EXPECT_EQ(harness_->state.frameCounter, frame + 2);
    EXPECT_EQ(framebuffer(kImage)->storage.readbackConsumed, 1u);
    expectMemory(filled({{kImage, 8}}));
}

TEST_F(ImmediateRenderingGpuTest, WithoutRenderToRAMOnlyTheEightBitImageMakesTheRoundTrip) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    emulator_.renderToRAM = false;
    constexpr uint32_t kRows = 20;
    runFrame(testing::list({
        colorFill(kImage, kRows),
        rdp::setColorImage(4, 1, kWidth, kSecondImage),  // 8-bit intensity
        fillRows(kRows),
        frameEnd(),
    }));
    EXPECT_EQ(framebuffer(kImage)->storage.readbackCount, 0u);
    EXPECT_EQ(framebuffer(kSecondImage)->storage.readbackConsumed, 1u);
    // The 16-bit image is left alone; the 8-bit one holds the fill's red
    // channel (3, widened to 0x18) as its intensity.
    std::vector<uint8_t> expected = before_;
    std::fill_n(expected.begin() + kSecondImage, kRows * kWidth, uint8_t{0x18});
    expectMemory(expected);
    EXPECT_EQ(harness_->state.checkFramebuffers, 1);
}

TEST_F(ImmediateRenderingGpuTest, AFrameNotRenderedAtOnceLeavesGuestMemoryAlone) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    emulator_.renderToRAM = false;
    drawFrame(kImage, 48);
    const Framebuffer* image = framebuffer(kImage);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->storage.readbackCount, 0u);
    EXPECT_TRUE(harness_->memory == before_);
}

TEST_F(ImmediateRenderingGpuTest, AnImageRunningPastTheEndOfGuestMemoryWritesOnlyTheRowsInside) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    emulator_.renderToRAM = true;
    // Ten whole rows fit; the eleventh starts inside and ends past the end.
    const uint32_t nearEnd = kMemory - kRowBytes * 10 - kRowBytes / 2;
    drawFrame(nearEnd, 40);
    const Framebuffer* image = framebuffer(nearEnd);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->storage.readbackConsumed, 1u);
    // The rows inside hold the fill, and the bytes past the end of guest
    // memory were not touched.
    expectMemory(filled({{nearEnd, 40}}));
}

TEST_F(ImmediateRenderingGpuTest, AnExtendedAddressPastTheEndOfGuestMemoryWritesNothing) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    emulator_.renderToRAM = true;
    const testing::List extended =
        testing::list({{{kExtendedMagic, 0x10000000 | kRouted}}, {{kRouted << 24 | kSetExtendedRDRAM, 1}}});
    struct Case {
        uint32_t address;
        uint32_t consumed;  // readbacks written into guest memory
    };
    // Half a row inside guest memory; and an image wholly beyond it, at an
    // address only 31 bits reach.
    const Case cases[] = {{kMemory - kRowBytes / 2, 0}, {0x1000000, 0}, {kMemory - kRowBytes * 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        drawFrame(0x80000000 | c.address, 16, extended);
        const Framebuffer* image = framebuffer(c.address);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->storage.readbackConsumed, c.consumed);
        expectMemory((c.consumed != 0 ? filled({{c.address, 16}}) : before_));
    }
}

TEST_F(ImmediateRenderingGpuTest, AHandedOverFrameCarriesItsDrawDataOnTheGpuForTheWorkloadThread) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    emulator_.renderToRAM = false;
    drawTriangles();
    Workload& w = handedOver();
    const DrawData& d = w.drawData;
    ASSERT_EQ(d.vertexCount(), 4u);
    ASSERT_EQ(d.faceIndices.size(), 6u);
    // What the vertex pass and the draws read is on the GPU as recorded.
    struct Case {
        const char* name;
        uint32_t buffer;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"positions", DrawBuffer::Positions, bytesOf(d.positions)},
        {"colours", DrawBuffer::Colors, bytesOf(d.colors)},
        {"world indices", DrawBuffer::WorldIndices, bytesOf(d.worldIndices)},
        {"face indices", DrawBuffer::FaceIndices, bytesOf(d.faceIndices)},
        {"viewports", DrawBuffer::Viewports, bytesOf(d.viewports)},
        {"view-projection transforms", DrawBuffer::ViewProjTransforms, bytesOf(d.viewProjTransforms)},
        {"world transforms", DrawBuffer::WorldTransforms, bytesOf(d.worldTransforms)},
        {"shader descriptions", DrawBuffer::ShaderDescriptions, bytesOf(w.shaderDescriptions)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(w.gpuBuffers[c.buffer].gpuBuffer.get(), c.bytes.size()), c.bytes);
    }
    // The vertex outputs hold every vertex.
    EXPECT_GE(w.outputBuffers[0].capacity, 16u * 4);
    EXPECT_GE(w.outputBuffers[1].capacity, 8u * 4);
    EXPECT_GE(w.outputBuffers[2].capacity, 16u * 4);
}

TEST_F(ImmediateRenderingGpuTest, TheWorkloadThreadTransformsTheVerticesOfAFrameTheInterpreterHandedOver) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    emulator_.renderToRAM = false;
    // The workload queue with its thread, as the application sets it up, and
    // the interpreter filling its workloads.
    InterpreterState& state = harness_->state;
    {
        test::WorkloadQueueOnDevice onDevice(device_.get(), library_.get(), cache_.get());
        RenderWorkloadQueue& queue = onDevice.queue;
        state.workloads = &queue.workloads;
        drawTriangles();
        queue.waitForWorkloadId(state.lastWorkloadId());
        queue.waitForIdle();
        // The thread's vertex pass found the frame's draw data on the GPU.
        expectScreenPositions(handedOver());
    }
    state.workloads = &state.ownWorkloads;
}

TEST_F(ImmediateRenderingGpuTest, AFrameRenderedAtOnceRunsTheVertexPassOverItsVertices) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    emulator_.renderToRAM = true;
    drawTriangles();
    Workload& w = handedOver();
    ASSERT_EQ(framebuffer(kImage)->storage.readbackConsumed, 1u);
    expectScreenPositions(w);
}

TEST_F(ImmediateRenderingGpuTest, TheFirstFrameHandedOverFindsEveryPipelineOfTheUbershader) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    // A shader cache as the application sets it up: its ubershader's
    // pipelines are still being made on their own threads.
    ShaderCache cache(1, 4);
    cache.setup(device_.get(), vorne::RenderShaderFormat::SPIRV, library_.get(), Multisampling());
    ASSERT_NE(cache.getUbershader(), nullptr);
    testing::WalkHarness harness(kMemory, {7});
    harness.state.setup(stateParts(&cache));
    testing::put(harness, kList, testing::list({colorFill(kImage, 8), frameEnd()}));
    harness.task(kList);
    ASSERT_EQ(harness.state.workloadCounter, 1u);
    const RasterUbershader& ubershader = *cache.getUbershader();
    EXPECT_TRUE(ubershader.stopped);
    for (const auto& pipeline : ubershader.pipelines) EXPECT_NE(pipeline, nullptr);
}

// The real ubershader, and a record of the descriptions handed to the
// specialised-shader compiler threads.
class RecordingShaderBuilder final : public RasterShaderBuilder {
public:
    std::unique_ptr<RasterUbershader> createUbershader(vorne::RenderDevice* device, vorne::RenderShaderFormat format,
                                                       const Multisampling& multisampling, ShaderLibrary* library,
                                                       uint32_t threadCount) override {
        return defaultRasterShaderBuilder().createUbershader(device, format, multisampling, library, threadCount);
    }
    void parseSpirvTemplates(SpirvTemplates&) override {}
    std::unique_ptr<SpecializedRasterShader> buildSpecialized(vorne::RenderDevice*, const ShaderDescription& description,
                                                              const RasterUbershader&, vorne::RenderShaderFormat,
                                                              const Multisampling&, DxcShaderCompiler&,
                                                              const SpirvTemplates&) override {
        std::lock_guard lock(mutex);
        built.push_back(description);
        changed.notify_all();
        return nullptr;
    }
    // The descriptions built so far, once there are `count` of them (or after a long wait).
    std::vector<ShaderDescription> waitFor(size_t count) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(60), [&] { return built.size() >= count; });
        return built;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<ShaderDescription> built;
};

TEST_F(ImmediateRenderingGpuTest, EachDrawsShaderReachesTheCompilerThreadsOfTheStatesShaderCache) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    RecordingShaderBuilder builder;
    ShaderCache cache(1, 1, builder);
    cache.setup(device_.get(), vorne::RenderShaderFormat::SPIRV, library_.get(), Multisampling());
    testing::WalkHarness harness(kMemory, {7});
    harness.state.setup(stateParts(&cache));
    // A one-cycle rectangle, then the same again and a fill rectangle, which
    // is drawn without a shader of its own.
    constexpr uint32_t kOneCycle = 0x00000000;
    constexpr uint32_t kCombine = 0x00FFFFFF;
    testing::put(harness, kList,
                 testing::list({rdp::setColorImage(0, 2, kWidth, kImage), rdp::setCombine(kCombine, 0xFFFFFFFF),
                                rdp::setOtherMode(kOneCycle, 0), rdp::fillRect(0, 0, 8 * 4, 8 * 4),
                                rdp::fillRect(8 * 4, 0, 16 * 4, 8 * 4), rdp::setOtherMode(kFillMode, 0),
                                rdp::fillRect(0, 8 * 4, 16 * 4, 16 * 4), frameEnd()}));
    harness.task(kList);
    ASSERT_EQ(harness.state.workloadCounter, 1u);
    const std::vector<ShaderDescription> built = builder.waitFor(1);
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0].combine[0] & 0xFFFFFF, kCombine);
    EXPECT_EQ(built[0].otherModeH & 0x00300000, kOneCycle);
    cache.waitForIdle();
    EXPECT_EQ(builder.waitFor(1).size(), 1u);
}

TEST_F(ImmediateRenderingGpuTest, AnImageCutByTheEndOfGuestMemoryLeavesTheRowsPastItClear) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    emulator_.renderToRAM = true;
    constexpr uint32_t kImageRows = 32;
    constexpr uint32_t kInside = 10;
    // A whole image first, filled with another colour: its rows pass through
    // the pooled upload texture that the next image of its size uses again.
    drawFrame(kImage, kImageRows, rdp::setFillColor(0x00010001));
    // Then one of which only the first rows lie in guest memory.
    const uint32_t nearEnd = kMemory - kRowBytes * kInside;
    drawFrame(nearEnd, kImageRows);
    const Framebuffer* image = framebuffer(nearEnd);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->storage.readbackCount, 1u);
    expectMemory(filled({{nearEnd, kImageRows}}));
    // What the target holds, as it was read back (console byte order): the
    // rows past the end of guest memory are its fill, not rows of the earlier
    // image.
    const FramebufferStorage::ReadbackItem& readback = image->storage.readbackItems[0];
    ASSERT_NE(readback.readbackBuffer, nullptr);
    ASSERT_GE(readback.size, kImageRows * kRowBytes);
    const auto* rows = static_cast<const uint8_t*>(readback.readbackBuffer->map());
    const std::vector<uint8_t> past(rows + kInside * kRowBytes, rows + kImageRows * kRowBytes);
    readback.readbackBuffer->unmap();
    std::vector<uint8_t> fill(past.size());
    for (size_t i = 0; i < fill.size(); i++) fill[i] = uint8_t(i % 2 == 0 ? kFillPixel >> 8 : kFillPixel & 0xFF);
    EXPECT_TRUE(past == fill);
}

TEST_F(ImmediateRenderingGpuTest, ADepthImageWhoseTargetGrewIsLoadedAgainFromGuestMemory) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    emulator_.renderToRAM = true;
    constexpr uint32_t kTallRows = 48;
    // Depth values without their two low bits pass through the depth target unchanged.
    for (uint32_t offset = 0; offset < kTallRows * kRowBytes; offset += 2) {
        testing::writeHalf(harness_->memory, kImage + offset, static_cast<uint16_t>((offset * 0x3F1Du + 0x5004u) & ~3u));
    }
    const auto depthFrame = [&](uint32_t rows) {
        runFrame(testing::list({depthFill(kImage, kSecondImage, rows), frameEnd()}));
    };
    // A short frame loads the first rows; a taller one grows the depth
    // target, whose new textures hold none of them: every row is loaded
    // again, and all of them come back as the game had them.
    depthFrame(16);
    depthFrame(kTallRows);
    const Framebuffer* depth = framebuffer(kImage);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->height, kTallRows);
    EXPECT_EQ(depth->storage.readbackConsumed, 1u);
    EXPECT_TRUE(std::equal(before_.begin() + kImage, before_.begin() + kImage + kTallRows * kRowBytes,
                           harness_->memory.begin() + kImage));
    // The fill filled the colour image.
    expectMemory(filled({{kSecondImage, kTallRows}}));
}

}  // namespace
}  // namespace Vexa
