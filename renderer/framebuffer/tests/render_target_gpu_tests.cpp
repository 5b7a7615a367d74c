// Render targets on the software Vulkan device, with the validation layer
// watching: what their clears, copies, resolves and downsampling leave in the
// textures, checked against pixels worked out on the CPU.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "command_worker.h"
#include "descriptor_sets.h"
#include "gpu_images.h"
#include "raster_ubershader.h"
#include "render_target_manager.h"
#include "shader_library.h"
#include "texture_pool.h"
#include "vulkan_test_support.h"

namespace Vexa {
namespace {

using vorne::RenderFormat;

constexpr uint32_t kClear = 0xFF000000;  // the clear colour (0, 0, 0, 1) as RGBA8 bytes

vorne::RenderMultisampling samples(uint32_t count) {
    vorne::RenderMultisampling multisampling;
    multisampling.sampleCount = count;
    return multisampling;
}

uint32_t channel(uint32_t pixel, int c) { return (pixel >> (8 * c)) & 0xFF; }

// Every channel of every pixel within `tolerance` of the expected one.
void expectPixels(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected, uint32_t width,
                  int tolerance = 0) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); i++) {
        for (int c = 0; c < 4; c++) {
            ASSERT_LE(std::abs(int(channel(actual[i], c)) - int(channel(expected[i], c))), tolerance)
                << "pixel " << i % width << "," << i / width << " channel " << c << ": " << std::hex << actual[i]
                << " expected " << expected[i];
        }
    }
}

class RenderTargetGpuTest : public vorne::test::VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        worker_ =
            std::make_unique<CommandWorker>(device_.get(), "Framebuffer Graphics", vorne::RenderCommandListType::DIRECT);
    }
    void TearDown() override {
        keep_.clear();
        worker_.reset();
        VulkanTest::TearDown();
    }

    std::unique_ptr<ShaderLibrary> library(uint32_t sampleCount, bool hardwareResolve) {
        auto made = std::make_unique<ShaderLibrary>(false, hardwareResolve);
        made->create(interface_.get(), device_.get());
        made->setup(interface_.get(), device_.get(), samples(sampleCount));
        return made;
    }
    vorne::RenderCommandList& list() { return *worker_->commandList; }
    void upload(const vorne::RenderTexture& texture, RenderFormat format, uint32_t width, uint32_t height,
                const void* pixels, uint32_t bytesPerPixel) {
        keep_.push_back(test::recordUpload(*device_, list(), texture, format, width, height, pixels, bytesPerPixel));
    }
    vorne::RenderBuffer* buffer(const void* data, size_t bytes, vorne::RenderBufferFlags flags) {
        keep_.push_back(test::makeFilledBuffer(*device_, data, bytes, flags));
        return keep_.back().get();
    }
    vorne::RenderBuffer* readback(const vorne::RenderTexture& texture, bool depth = false) {
        keep_.push_back(vorne::test::record_texture_readback(*device_, list(), texture, 4, depth));
        return keep_.back().get();
    }

    std::unique_ptr<CommandWorker> worker_;
    std::vector<std::unique_ptr<vorne::RenderBuffer>> keep_;
};

TEST_F(RenderTargetGpuTest, ClearsReadBack) {
    RenderTarget color(1, RenderTarget::Color, samples(1), false);
    color.resize(worker_.get(), 8, 8);
    RenderTarget depth(2, RenderTarget::Depth, samples(1), false);
    depth.resize(worker_.get(), 8, 8);
    vorne::RenderBuffer* colorPixels = nullptr;
    vorne::RenderBuffer* depthPixels = nullptr;
    {
        CommandListScope scope(worker_.get());
        color.clearColor(worker_.get());
        depth.clearDepth(worker_.get());
        colorPixels = readback(*color.texture);
        depthPixels = readback(*depth.texture, true);
    }
    EXPECT_EQ(vorne::test::read_words(*colorPixels, 64), std::vector<uint32_t>(64, kClear));
    const std::vector<uint32_t> depths = vorne::test::read_words(*depthPixels, 64);
    for (uint32_t word : depths) {
        float value;
        std::memcpy(&value, &word, 4);
        ASSERT_EQ(value, 1.0f);
    }
}

TEST_F(RenderTargetGpuTest, ColourToDepthToColourKeepsAGradient) {
    constexpr uint32_t kSize = 16;
    const auto shaders = library(1, false);
    // Colours that are console 16-bit depth values in RGBA 5551 form, with the
    // slope bits (blue's lowest bit and alpha) clear, as a depth buffer holds them.
    std::vector<uint32_t> pixels(kSize * kSize);
    for (uint32_t i = 0; i < pixels.size(); i++) {
        const uint32_t v = (i << 8) | ((255 - i) & 0xFC);
        const auto widen = [](uint32_t c) { return (c << 3) | (c >> 2); };
        pixels[i] = widen(v >> 11) | widen((v >> 6) & 31) << 8 | widen((v >> 1) & 31) << 16;
    }
    RenderTarget source(1, RenderTarget::Color, samples(1), false);
    source.resize(worker_.get(), kSize, kSize);
    RenderTarget depth(2, RenderTarget::Depth, samples(1), false);
    depth.resize(worker_.get(), kSize, kSize);
    RenderTarget back(3, RenderTarget::Color, samples(1), false);
    back.resize(worker_.get(), kSize, kSize);
    vorne::RenderBuffer* result = nullptr;
    {
        CommandListScope scope(worker_.get());
        upload(*source.texture, RenderFormat::R8G8B8A8_UNORM, kSize, kSize, pixels.data(), 4);
        depth.copyFromTarget(worker_.get(), &source, 0, 0, kSize, kSize, *shaders);
        back.copyFromTarget(worker_.get(), &depth, 0, 0, kSize, kSize, *shaders);
        result = readback(*back.texture);
    }
    expectPixels(vorne::test::read_words(*result, kSize * kSize), pixels, kSize);
}

TEST_F(RenderTargetGpuTest, ChangesLandOnTheirScaledPixelsWhereTheMaskIsSet) {
    constexpr uint32_t kNative = 8;
    const auto shaders = library(1, false);
    TexturePool pool;
    const PooledTexture& pooled = pool.useTexture(worker_.get(), false, kNative, kNative, false);
    const uint32_t pw = pooled.width;
    const uint32_t ph = pooled.height;
    std::vector<uint32_t> values(pw * ph);
    std::vector<uint8_t> mask(pw * ph);
    for (uint32_t y = 0; y < ph; y++) {
        for (uint32_t x = 0; x < pw; x++) {
            values[y * pw + x] = 0xFF400000 | (y * 8) << 8 | (x * 8 + 4);
            mask[y * pw + x] = (x + y) % 3 != 0 ? 1 : 0;
        }
    }
    const struct {
        float scale[2];
        uint32_t width, height, viewportX;
    } cases[] = {{{2, 2}, 16, 16, 0}, {{3, 2}, 24, 16, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale[0]);
        RenderTarget target(1, RenderTarget::Color, samples(1), false);
        target.resize(worker_.get(), c.width, c.height);
        target.resolutionScale[0] = c.scale[0];
        target.resolutionScale[1] = c.scale[1];
        vorne::RenderBuffer* result = nullptr;
        {
            CommandListScope scope(worker_.get());
            upload(*pooled.valueTexture, RenderFormat::R8G8B8A8_UNORM, pw, ph, values.data(), 4);
            upload(*pooled.maskTexture, RenderFormat::R8_UINT, pw, ph, mask.data(), 1);
            target.clearColor(worker_.get());
            target.copyFromChanges(worker_.get(), pooled, kNative, kNative, 0, *shaders);
            result = readback(*target.texture);
        }
        // The 8 x 8 image at twice its size (the smaller scale), centred across.
        std::vector<uint32_t> expected(c.width * c.height, kClear);
        for (uint32_t y = 0; y < 2 * kNative; y++) {
            for (uint32_t x = 0; x < 2 * kNative; x++) {
                const uint32_t native = (y / 2) * pw + x / 2;
                if (mask[native] != 0) expected[y * c.width + c.viewportX + x] = values[native];
            }
        }
        expectPixels(vorne::test::read_words(*result, c.width * c.height), expected, c.width);
    }
}

TEST_F(RenderTargetGpuTest, AFourSampleTargetResolvesToTheAverageOfItsSamples) {
    constexpr uint32_t kWidth = 16;
    constexpr uint32_t kHeight = 8;
    // One triangle, corners (0, 0), (13.3, 0) and (0, 8) in pixels: its
    // slanted edge covers some of the four standard sample positions of the
    // pixels it crosses and passes through none of them.
    const float corner = 13.3f;
    const float samplePositions[4][2] = {{0.375f, 0.125f}, {0.875f, 0.375f}, {0.125f, 0.625f}, {0.625f, 0.875f}};
    const uint8_t shade[4] = {204, 102, 51, 255};
    std::vector<uint32_t> expected(kWidth * kHeight);
    for (uint32_t y = 0; y < kHeight; y++) {
        for (uint32_t x = 0; x < kWidth; x++) {
            uint32_t covered = 0;
            for (const auto& s : samplePositions) covered += (x + s[0]) / corner + (y + s[1]) / kHeight < 1.0f;
            uint32_t pixel = 0xFF000000;  // alpha is 1 in the shade and in the clear colour
            for (int c = 0; c < 3; c++) pixel |= uint32_t(std::lround(covered * shade[c] / 4.0)) << (8 * c);
            expected[y * kWidth + x] = pixel;
        }
    }
    // In pixels of the target, which the pair's parameters give as its resolution.
    const std::array<float, 4> positions[3] = {{0, 0, 0.5f, 1}, {corner, 0, 0.5f, 1}, {0, kHeight, 0.5f, 1}};
    const float pairParams[5] = {float(kWidth), float(kHeight), 1.0f, 1.0f, 0.0f};
    const float texcoords[3][2] = {};
    float colors[3][4];
    for (auto& color : colors) {
        for (int c = 0; c < 4; c++) color[c] = shade[c] / 255.0f;
    }
    const uint32_t renderIndices[5] = {};
    const uint32_t renderParams[5] = {};

    for (const bool hardware : {true, false}) {
        SCOPED_TRACE(hardware ? "hardware" : "shader");
        const auto shaders = library(4, hardware);
        vorne::RenderMultisampling fourSamples;  // passed as it is: no custom positions
        fourSamples.sampleCount = 4;
        RasterUbershader ubershader(device_.get(), vorne::RenderShaderFormat::SPIRV, fourSamples, shaders.get(), 1);
        ubershader.stopThreads();
        RenderTarget color(1, RenderTarget::Color, fourSamples, false);
        color.resize(worker_.get(), kWidth, kHeight);
        RenderTarget depth(2, RenderTarget::Depth, fourSamples, false);
        depth.resize(worker_.get(), kWidth, kHeight);
        ASSERT_NE(color.resolvedTexture, nullptr);
        FramebufferObjectCache framebuffers(device_.get());
        const FramebufferObjectCache::Entry& pair = framebuffers.get(
            {{0x100, kWidth, 2, RenderTarget::Color}, {0x200, kWidth, 2, RenderTarget::Depth}, 0}, &color, &depth);

        RasterDrawDescriptorSet drawSet(*shaders, false, device_.get());
        const vorne::RenderBufferStructuredView indicesView{20, 0};
        const vorne::RenderBufferStructuredView paramsView{20, 0};
        drawSet.set->set_buffer(drawSet.instanceRenderIndices,
                                buffer(renderIndices, sizeof renderIndices, vorne::RenderBufferFlags::STORAGE),
                                sizeof renderIndices, &indicesView);
        drawSet.set->set_buffer(drawSet.DynamicRenderParams,
                                buffer(renderParams, sizeof renderParams, vorne::RenderBufferFlags::STORAGE),
                                sizeof renderParams, &paramsView);
        TextureArrayDescriptorSet textures(device_.get(), 1);
        TextureArrayDescriptorSet tmem(device_.get(), 1);
        FramebufferPairDescriptorSet pairSet(device_.get());
        pairSet.set->set_buffer(pairSet.FbParams, buffer(pairParams, sizeof pairParams, vorne::RenderBufferFlags::CONSTANT),
                                sizeof pairParams);
        const vorne::RenderVertexBufferView views[] = {
            {{buffer(positions, sizeof positions, vorne::RenderBufferFlags::VERTEX), 0}, sizeof positions},
            {{buffer(texcoords, sizeof texcoords, vorne::RenderBufferFlags::VERTEX), 0}, sizeof texcoords},
            {{buffer(colors, sizeof colors, vorne::RenderBufferFlags::VERTEX), 0}, sizeof colors},
        };

        vorne::RenderBuffer* result = nullptr;
        {
            CommandListScope scope(worker_.get());
            color.clearColor(worker_.get());
            depth.clearDepth(worker_.get());
            list().set_framebuffer(pair.framebuffer.get());
            list().set_pipeline(ubershader.getPipeline(false, false, false));
            list().set_graphics_pipeline_layout(ubershader.pipelineLayout.get());
            list().set_graphics_descriptor_set(drawSet.set.get(), 0);
            list().set_graphics_descriptor_set(textures.set.get(), 1);
            list().set_graphics_descriptor_set(tmem.set.get(), 2);
            list().set_graphics_descriptor_set(pairSet.set.get(), 3);
            const float rasterParams[8] = {0, 0, 0, 0, 1.0f, 1.0f, 0.0f, 0.0f};  // render index 0, identity
            list().set_graphics_push_constants(0, rasterParams);
            const vorne::RenderViewport viewport{0.0f, 0.0f, float(kWidth), float(kHeight), 0.0f, 1.0f};
            list().set_viewports(&viewport, 1);
            const vorne::RenderRect scissor{0, 0, int32_t(kWidth), int32_t(kHeight)};
            list().set_scissors(&scissor, 1);
            list().set_vertex_buffers(0, views, 3, nullptr);
            list().draw_instanced(3, 1, 0, 0);
            color.markForResolve();
            color.resolveTarget(worker_.get(), *shaders);
            result = readback(*color.resolvedTexture);
        }
        expectPixels(vorne::test::read_words(*result, kWidth * kHeight), expected, kWidth, 1);
    }
}

TEST_F(RenderTargetGpuTest, DownsamplingByTwoIsTheBoxAverage) {
    constexpr uint32_t kWidth = 16;
    constexpr uint32_t kHeight = 8;
    const auto shaders = library(1, false);
    std::vector<uint32_t> pixels(kWidth * kHeight);
    for (uint32_t y = 0; y < kHeight; y++) {
        for (uint32_t x = 0; x < kWidth; x++) {
            pixels[y * kWidth + x] =
                ((x * 13 + y * 7) & 0xFF) | ((x * 5 + y * 29) & 0xFF) << 8 | ((x * x + y) & 0xFF) << 16 | 0xFF000000;
        }
    }
    RenderTarget target(1, RenderTarget::Color, samples(1), false);
    target.resize(worker_.get(), kWidth, kHeight);
    target.downsampleMultiplier = 2;
    vorne::RenderBuffer* result = nullptr;
    {
        CommandListScope scope(worker_.get());
        upload(*target.texture, RenderFormat::R8G8B8A8_UNORM, kWidth, kHeight, pixels.data(), 4);
        target.downsampleTarget(worker_.get(), *shaders);
        result = readback(*target.downsampledTexture);
    }
    std::vector<uint32_t> expected(kWidth / 2 * kHeight / 2);
    for (uint32_t y = 0; y < kHeight / 2; y++) {
        for (uint32_t x = 0; x < kWidth / 2; x++) {
            uint32_t pixel = 0;
            for (int c = 0; c < 4; c++) {
                const uint32_t sum =
                    channel(pixels[2 * y * kWidth + 2 * x], c) + channel(pixels[2 * y * kWidth + 2 * x + 1], c) +
                    channel(pixels[(2 * y + 1) * kWidth + 2 * x], c) + channel(pixels[(2 * y + 1) * kWidth + 2 * x + 1], c);
                pixel |= ((sum + 2) / 4) << (8 * c);
            }
            expected[y * kWidth / 2 + x] = pixel;
        }
    }
    expectPixels(vorne::test::read_words(*result, expected.size()), expected, kWidth / 2, 1);
}

}  // namespace
}  // namespace Vexa
