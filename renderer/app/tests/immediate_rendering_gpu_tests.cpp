// Frames rendered at once on the software Vulkan device under validation,
// through the program's own services: the interpreter state set up as the
// application sets it up, display lists run through the interpreter and its
// full sync, and the rendered rows written back into guest memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "buffer_uploader.h"
#include "command_worker.h"
#include "configurations.h"
#include "display_list_harness.h"
#include "framebuffer_renderer.h"
#include "gbi_assembler.h"
#include "immediate_rendering.h"
#include "shader_cache.h"
#include "shader_library.h"
#include "user_configuration.h"
#include "vulkan_test_support.h"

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
        BufferUploader* uploaders[3];
        for (size_t i = 0; i < 3; ++i) {
            uploaders_[i] = std::make_unique<BufferUploader>(device_.get());
            uploaders[i] = uploaders_[i].get();
        }
        harness_ = std::make_unique<WalkHarness>(kMemory + kGuard, std::initializer_list<uint32_t>{7});
        InterpreterState& state = harness_->state;
        // Guest memory ends before the harness's buffer does: what lies beyond
        // must never be written.
        state.rdram = RDRAM(harness_->memory.data(), kMemory);
        InterpreterStateSetup parts{};
        parts.device = device_.get();
        parts.worker = worker_.get();
        parts.shaderLibrary = library_.get();
        parts.uploaders = uploaders;
        parts.shaderCache = cache_.get();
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

    // One frame filling rows [0, rows) of the 16-bit image at `address`.
    void drawFrame(uint32_t address, uint32_t rows, const testing::List& prefix = {}) {
        drawFrame({{address, rows}}, prefix);
    }
    // One frame filling rows [0, rows) of each {address, rows} image in turn.
    void drawFrame(std::initializer_list<std::pair<uint32_t, uint32_t>> images, const testing::List& prefix = {}) {
        std::vector<testing::List> parts{prefix, rdp::setOtherMode(kFillMode, 0)};
        for (const auto& [address, rows] : images) {
            parts.push_back(rdp::setColorImage(0, 2, kWidth, address));
            parts.push_back(rdp::fillRect(0, 0, (kWidth - 1) * 4, (rows - 1) * 4));
        }
        parts.push_back(rdp::fullSync());
        parts.push_back(f3dex2::endDisplayList());
        testing::List all;
        for (const testing::List& part : parts) all.insert(all.end(), part.begin(), part.end());
        testing::put(*harness_, kList, all);
        before_ = harness_->memory;
        harness_->task(kList);
    }
    RenderTarget* colorTarget(uint32_t address) const {
        return &harness_->state.renderTargetManager->get(RenderTargetKey(address, kWidth, 2, RenderTarget::Color), false);
    }
    const Framebuffer* framebuffer(uint32_t address) const { return harness_->state.framebufferManager->find(address); }

    static constexpr uint32_t kGuard = 0x1000;
    static inline std::unique_ptr<ShaderLibrary> library_;
    static inline std::unique_ptr<ShaderCache> cache_;
    std::unique_ptr<CommandWorker> worker_;
    std::array<std::unique_ptr<BufferUploader>, 3> uploaders_;
    std::unique_ptr<WalkHarness> harness_;
    EmulatorConfiguration emulator_;
    EnhancementConfiguration enhancement_;
    UserConfiguration user_;
    std::vector<uint8_t> before_;
};

TEST_F(ImmediateRenderingGpuTest, AFrameRenderedAtOnceWritesItsImageBackIntoGuestMemoryAsItWas) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    ASSERT_NE(harness_->state.framebufferRenderer, nullptr);
    emulator_.renderToRAM = true;
    drawFrame(kImage, 48);
    // The image went to the GPU, came back from it and was written over the
    // guest's rows: every byte of guest memory is what the game had there.
    const Framebuffer* image = framebuffer(kImage);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->storage.readbackCount, 1u);
    EXPECT_EQ(image->storage.readbackConsumed, 1u);
    EXPECT_TRUE(harness_->memory == before_);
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
        EXPECT_TRUE(harness_->memory == before_);
    }
}

TEST_F(ImmediateRenderingGpuTest, AnImageDrawnAsDepthAndAsColourPassesItsPixelsBetweenItsTargets) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    emulator_.renderToRAM = true;
    constexpr uint32_t kRows = 24;
    const testing::List depthPair = testing::list({
        rdp::setOtherMode(kFillMode, 0x20),  // the fill writes depth
        rdp::setDepthImage(kImage),
        rdp::setColorImage(0, 2, kWidth, kSecondImage),
        rdp::fillRect(0, 0, (kWidth - 1) * 4, (kRows - 1) * 4),
    });
    const testing::List colorPair = testing::list({
        rdp::setOtherMode(kFillMode, 0),
        rdp::setColorImage(0, 2, kWidth, kImage),
        rdp::fillRect(0, 0, (kWidth - 1) * 4, (kRows - 1) * 4),
    });
    const testing::List end = testing::list({rdp::fullSync(), f3dex2::endDisplayList()});
    // A frame that draws the image only as depth: its rows come back as the
    // depth target holds them.
    testing::put(*harness_, kList, testing::list({depthPair, end}));
    harness_->task(kList);
    const std::vector<uint8_t> asDepth = harness_->memory;
    // Then as depth and as colour in one frame: the colour target takes the
    // depth target's pixels, so the image comes back the same.
    testing::put(*harness_, kList, testing::list({depthPair, colorPair, end}));
    before_ = harness_->memory;
    harness_->task(kList);
    const Framebuffer* image = framebuffer(kImage);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->lastUse, static_cast<uint32_t>(Framebuffer::Color));
    EXPECT_EQ(image->storage.readbackConsumed, 2u);  // as depth, then as colour
    EXPECT_TRUE(harness_->memory == before_);
    EXPECT_TRUE(std::equal(asDepth.begin() + kImage, asDepth.begin() + kImage + kRows * kRowBytes,
                           harness_->memory.begin() + kImage));

    // And back, as games clear their depth image: the CPU writes new pixels
    // (depth values without their two low bits round-trip exactly), which the
    // next frame takes into the colour target, fills as colour and then draws
    // as depth from the colour target.
    for (uint32_t offset = 0; offset < kRows * kRowBytes; offset += 2) {
        testing::writeHalf(harness_->memory, kImage + offset, static_cast<uint16_t>((offset * 0x3F1Du + 0x5004u) & ~3u));
    }
    testing::put(*harness_, kList, testing::list({colorPair, depthPair, end}));
    before_ = harness_->memory;
    harness_->task(kList);
    image = framebuffer(kImage);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->lastUse, static_cast<uint32_t>(Framebuffer::Depth));
    EXPECT_EQ(image->storage.readbackConsumed, 2u);  // as colour, then as depth
    EXPECT_TRUE(harness_->memory == before_);
}

TEST_F(ImmediateRenderingGpuTest, AFrameWithoutDrawsRenderedAtOnceEndsCleanly) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    emulator_.renderToRAM = true;
    const uint64_t frame = harness_->state.frameCounter;
    drawFrame(std::initializer_list<std::pair<uint32_t, uint32_t>>{});
    drawFrame(kImage, 8);  // and the next frame renders as usual
    EXPECT_EQ(harness_->state.frameCounter, frame + 2);
    EXPECT_EQ(framebuffer(kImage)->storage.readbackConsumed, 1u);
    EXPECT_TRUE(harness_->memory == before_);
}

TEST_F(ImmediateRenderingGpuTest, WithoutRenderToRAMOnlyTheEightBitImageMakesTheRoundTrip) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    emulator_.renderToRAM = false;
    constexpr uint32_t kRows = 20;
    const testing::List list = testing::list({
        rdp::setOtherMode(kFillMode, 0),
        rdp::setColorImage(0, 2, kWidth, kImage),
        rdp::fillRect(0, 0, (kWidth - 1) * 4, (kRows - 1) * 4),
        rdp::setColorImage(4, 1, kWidth, kSecondImage),  // 8-bit intensity
        rdp::fillRect(0, 0, (kWidth - 1) * 4, (kRows - 1) * 4),
        rdp::fullSync(),
        f3dex2::endDisplayList(),
    });
    testing::put(*harness_, kList, list);
    before_ = harness_->memory;
    harness_->task(kList);
    EXPECT_EQ(framebuffer(kImage)->storage.readbackCount, 0u);
    EXPECT_EQ(framebuffer(kSecondImage)->storage.readbackConsumed, 1u);
    EXPECT_TRUE(harness_->memory == before_);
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
    // The rows inside kept their pixels, and the bytes past the end of guest
    // memory (which the target holds only as its clear) were not touched.
    EXPECT_TRUE(harness_->memory == before_);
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
        EXPECT_TRUE(harness_->memory == before_);
    }
}

}  // namespace
}  // namespace Vexa
