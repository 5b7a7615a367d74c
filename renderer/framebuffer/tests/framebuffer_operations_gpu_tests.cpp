// Framebuffer operations on the software Vulkan device, with the validation
// layer watching: tile copies read back as the region of their render target,
// CPU writes painted into a target, and reinterpretations of a copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "command_worker.h"
#include "framebuffer_manager.h"
#include "gpu_images.h"
#include "kestro/guest_memory.h"
#include "rdram_snapshot_buffer.h"
#include "render_target_manager.h"
#include "shader_library.h"
#include "vulkan_test_support.h"

namespace Vexa {
namespace {

using vorne::RenderFormat;

constexpr uint32_t kAddress = 0x1000;
constexpr uint32_t kNoDither = 3;

uint32_t widen(uint32_t c) { return (c << 3) | (c >> 2); }

// An RGBA 5551 value as the RGBA8 pixel the GPU makes of it.
uint32_t rgba16ToPixel(uint16_t value) {
    return widen(value >> 11) | widen((value >> 6) & 31) << 8 | widen((value >> 1) & 31) << 16 |
           ((value & 1) != 0 ? 0xFF000000u : 0u);
}

void expectPixel(uint32_t actual, uint32_t expected, int tolerance, uint32_t x, uint32_t y) {
    for (int c = 0; c < 4; c++) {
        const int a = int((actual >> (8 * c)) & 0xFF);
        const int e = int((expected >> (8 * c)) & 0xFF);
        ASSERT_LE(std::abs(a - e), tolerance)
            << "pixel " << x << "," << y << ": " << std::hex << actual << " expected " << expected;
    }
}

class FramebufferOperationsGpuTest : public vorne::test::VulkanTest {
protected:
    static void SetUpTestSuite() {
        VulkanTest::SetUpTestSuite();
        if (device_ == nullptr) return;
        library_ = std::make_unique<ShaderLibrary>(false, false);
        library_->create(interface_.get(), device_.get());
        library_->setup(interface_.get(), device_.get(), vorne::RenderMultisampling());
    }
    static void TearDownTestSuite() {
        library_.reset();
        VulkanTest::TearDownTestSuite();
    }
    void SetUp() override {
        VulkanTest::SetUp();
        worker_ =
            std::make_unique<CommandWorker>(device_.get(), "Framebuffer Graphics", vorne::RenderCommandListType::DIRECT);
    }
    void TearDown() override {
        keep_.clear();
        manager_.reset();
        targets_.reset();
        pool_.reset();
        worker_.reset();
        VulkanTest::TearDown();
    }

    // A 16-bit colour framebuffer last drawn as colour, never fetched as depth.
    Framebuffer& framebuffer(uint32_t width, uint32_t height) {
        Framebuffer& f = manager_->get(kAddress, 2, width, height);
        f.lastUse = Framebuffer::Color;
        f.ditherCounts[kNoDither] = 1;
        return f;
    }
    RenderTarget& colorTarget(const Framebuffer& f) {
        return targets_->get({f.address, f.width, f.siz, RenderTarget::Color}, false);
    }
    void perform(const std::vector<FramebufferOperation>& operations, float scale) {
        const float scales[4] = {scale, scale, 0.0f, 0.0f};
        CommandListScope scope(worker_.get());
        manager_->performOperations(worker_.get(), *pool_, snapshots_, library_.get(), nullptr, operations, *targets_, 0, 0,
                                    scales, nullptr);
    }
    std::vector<uint32_t> readTexture(const vorne::RenderTexture& texture, size_t pixels) {
        std::unique_ptr<vorne::RenderBuffer> buffer;
        {
            CommandListScope scope(worker_.get());
            buffer = vorne::test::record_texture_readback(*device_, *worker_->commandList, texture, 4, false);
        }
        return vorne::test::read_words(*buffer, pixels);
    }
    // Pixels of 16-bit RGBA values, as the target holds them, in a grown target.
    std::vector<uint32_t> fillTarget(RenderTarget& target, uint32_t width, uint32_t height) {
        std::vector<uint32_t> pixels(width * height);
        for (uint32_t y = 0; y < height; y++) {
            for (uint32_t x = 0; x < width; x++) {
                pixels[y * width + x] = rgba16ToPixel(uint16_t((x * 2) << 11 | (y * 2) << 6 | ((x + y) % 32) << 1 | 1));
            }
        }
        target.resize(worker_.get(), width, height);
        CommandListScope scope(worker_.get());
        keep_.push_back(test::recordUpload(*device_, *worker_->commandList, *target.texture, RenderFormat::R8G8B8A8_UNORM,
                                           width, height, pixels.data(), 4));
        return pixels;
    }

    static inline std::unique_ptr<ShaderLibrary> library_;
    std::unique_ptr<CommandWorker> worker_;
    std::unique_ptr<FramebufferManager> manager_ = std::make_unique<FramebufferManager>();
    std::unique_ptr<RenderTargetManager> targets_ = std::make_unique<RenderTargetManager>();
    std::unique_ptr<TexturePool> pool_ = std::make_unique<TexturePool>();
    RDRAMSnapshotBuffer snapshots_;
    std::vector<std::unique_ptr<vorne::RenderBuffer>> keep_;
};

LoadRegion regionOf(const Framebuffer& f, uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
    LoadRegion region{};
    region.address = f.address;
    region.siz = f.siz;
    region.left = left;
    region.top = top;
    region.right = left + width;
    region.bottom = top + height;
    region.lineWidth = width;
    region.ditherPattern = kNoDither;
    return region;
}

TEST_F(FramebufferOperationsGpuTest, ATileCopyAtScaleTwoHoldsTheTargetsRegion) {
    Framebuffer& f = framebuffer(32, 16);
    RenderTarget& target = colorTarget(f);
    const std::vector<uint32_t> pixels = fillTarget(target, 64, 32);
    FramebufferOperation copy;
    makeCreateTileCopyOperation(copy, 1, regionOf(f, 4, 2, 8, 6));
    perform({copy}, 2.0f);
    const TileCopy& entry = manager_->tileCopies[1];
    ASSERT_EQ(entry.width, 16u);
    ASSERT_EQ(entry.height, 12u);
    ASSERT_EQ(entry.colorPrepared, 0) << "the target was big enough already: its pixels stay";
    const std::vector<uint32_t> copied = readTexture(*entry.texture, 32 * 32);
    for (uint32_t y = 0; y < entry.height; y++) {
        for (uint32_t x = 0; x < entry.width; x++) {
            expectPixel(copied[y * 32 + x], pixels[(4 + y) * 64 + 8 + x], 0, x, y);
        }
    }
}

TEST_F(FramebufferOperationsGpuTest, WriteChangesPaintsUploadedRdramIntoTheTarget) {
    constexpr uint32_t kWidth = 8;
    constexpr uint32_t kHeight = 4;
    std::vector<uint8_t> memory(0x4000);
    std::vector<uint16_t> values(kWidth * kHeight);
    for (uint32_t i = 0; i < values.size(); i++) {
        values[i] = uint16_t(((i * 5) % 32) << 11 | ((i * 3) % 32) << 6 | (31 - i % 32) << 1 | (i & 1));
        kestro::mem_u8_ref(memory.data(), kestro::kGuestBase + kAddress + 2 * i) = uint8_t(values[i] >> 8);
        kestro::mem_u8_ref(memory.data(), kestro::kGuestBase + kAddress + 2 * i + 1) = uint8_t(values[i]);
    }
    Framebuffer* f = &framebuffer(kWidth, kHeight);
    RenderTarget& target = colorTarget(*f);
    target.resize(worker_.get(), kWidth, kHeight);
    std::vector<FramebufferOperation> operations;
    std::vector<uint32_t> erased;
    {
        CommandListScope scope(worker_.get());
        target.clearColor(worker_.get());
        manager_->uploadRDRAM(worker_.get(), &f, 1, *pool_, RDRAM(memory.data(), memory.size()), false, operations, erased,
                              false, library_.get());
    }
    ASSERT_EQ(operations.size(), 1u);
    ASSERT_EQ(operations[0].kind, FramebufferOperation::WriteChanges);
    perform(operations, 1.0f);
    const std::vector<uint32_t> painted = readTexture(*target.texture, kWidth * kHeight);
    for (uint32_t i = 0; i < values.size(); i++)
        expectPixel(painted[i], rgba16ToPixel(values[i]), 0, i % kWidth, i / kWidth);
}

TEST_F(FramebufferOperationsGpuTest, AReinterpretationRunsOverTheCopy) {
    Framebuffer& f = framebuffer(16, 8);
    const std::vector<uint32_t> pixels = fillTarget(colorTarget(f), 16, 8);
    FramebufferOperation copy;
    makeCreateTileCopyOperation(copy, 1, regionOf(f, 0, 0, 16, 8));
    // The copy read again as the same 16-bit RGBA texels: every value it holds
    // is one of them, so it comes back unchanged; and as 8-bit texels.
    ReinterpretTileFields same;
    same.srcTileId = 1;
    same.srcSiz = same.dstSiz = 2;
    same.dstTileId = 2;
    ReinterpretTileFields narrower = same;
    narrower.dstTileId = 3;
    narrower.dstSiz = 1;
    narrower.dstFmt = 4;
    FramebufferOperation first;
    FramebufferOperation second;
    makeReinterpretTileOperation(first, same);
    makeReinterpretTileOperation(second, narrower);
    perform({copy}, 1.0f);
    perform({first, second}, 1.0f);
    EXPECT_EQ(manager_->tileCopies[3].width, 32u);
    const std::vector<uint32_t> result = readTexture(*manager_->tileCopies[2].texture, 32 * 32);
    for (uint32_t y = 0; y < 8; y++) {
        for (uint32_t x = 0; x < 16; x++) expectPixel(result[y * 32 + x], pixels[y * 16 + x], 0, x, y);
    }
}

}  // namespace
}  // namespace Vexa
