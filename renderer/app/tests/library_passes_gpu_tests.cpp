// The library's copy, downsampling, video-output and idle passes run on Mesa's
// software Vulkan device under validation, their results read back.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "descriptor_sets.h"
#include "gpu_images.h"
#include "library_gpu_test.h"
#include "shader_library.h"

namespace Vexa {
namespace {

using vorne::RenderFormat;
using vorne::RenderTextureFlags;
using vorne::RenderTextureLayout;

class LibraryPassTest : public test::LibraryGpuTest {
protected:
    void barrier(const vorne::RenderTexture* texture, RenderTextureLayout layout,
                 vorne::RenderBarrierStages stages = vorne::RenderBarrierStages::GRAPHICS) {
        const vorne::RenderTextureBarrier b = {texture, layout};
        list().barriers(stages, nullptr, 0, &b, 1);
    }

    // Draws a library graphics entry over the whole framebuffer of w x h pixels.
    void drawFullScreen(const ShaderRecord& entry, vorne::RenderFramebuffer* framebuffer, uint32_t w, uint32_t h,
                        vorne::RenderDescriptorSet* set, const void* constants, uint32_t size) {
        list().set_framebuffer(framebuffer);
        const vorne::RenderViewport viewport = {0, 0, float(w), float(h), 0, 1};
        const vorne::RenderRect scissor = {0, 0, int32_t(w), int32_t(h)};
        list().set_viewports(&viewport);
        list().set_scissors(&scissor);
        list().set_pipeline(entry.pipeline.get());
        list().set_graphics_pipeline_layout(entry.layout.get());
        list().set_graphics_descriptor_set(set, 0);
        if (size != 0) list().set_graphics_push_constants(0, constants, 0, size);
        list().draw_instanced(3, 1, 0, 0);
    }
};

std::vector<uint8_t> pattern(uint32_t pixels, uint32_t seed) {
    std::vector<uint8_t> bytes(pixels * 4);
    uint32_t state = seed;
    for (uint8_t& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = uint8_t(state >> 24);
    }
    return bytes;
}

TEST_F(LibraryPassTest, TextureCopyScrollsAndScales) {
    constexpr uint32_t N = 8;
    const std::vector<uint8_t> source = pattern(N * N, 7);
    auto input = test::makeTexture(*device_, N, N, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::NONE);
    auto target = test::makeTexture(*device_, N, N, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::RENDER_TARGET);
    auto framebuffer = test::makeFramebuffer(*device_, target.get());
    TextureDescriptorSet set(device_.get());
    set.set->set_texture(set.gInput, input.get(), RenderTextureLayout::SHADER_READ);

    auto upload = test::recordUpload(*device_, list(), *input, RenderFormat::R8G8B8A8_UNORM, N, N, source.data(), 4);
    barrier(input.get(), RenderTextureLayout::SHADER_READ);
    barrier(target.get(), RenderTextureLayout::COLOR_WRITE);
    const TextureCopyCB constants = {{0.25f, 0.5f}, {0.5f, 0.5f}};
    drawFullScreen(library_->textureCopy, framebuffer.get(), N, N, set.set.get(), &constants, sizeof constants);
    auto readback = vorne::test::record_texture_readback(*device_, list(), *target, 4);
    submitter_->run();

    const std::vector<uint8_t> result = test::readBytes(*readback, N * N * 4);
    ASSERT_EQ(result.size(), N * N * 4);
    // Pixel (x, y) reads the source at uv = ((x + 0.5) / 8, (y + 0.5) / 8) x 0.5 + (0.25, 0.5).
    for (uint32_t y = 0; y < N; y++) {
        for (uint32_t x = 0; x < N; x++) {
            const uint32_t sx = x / 2 + 2, sy = y / 2 + 4;
            EXPECT_EQ(0, std::memcmp(&result[(y * N + x) * 4], &source[(sy * N + sx) * 4], 4)) << x << "," << y;
        }
    }
}

// RGBA8 bytes of the console's RGBA 5551 colour whose bits are a 16-bit depth.
std::array<uint8_t, 4> depthAsColor(uint16_t z) {
    auto widen = [](uint32_t c) { return uint8_t((c << 3) | (c >> 2)); };
    return {widen(z >> 11 & 31), widen(z >> 6 & 31), widen(z >> 1 & 31), uint8_t(z & 1 ? 255 : 0)};
}

TEST_F(LibraryPassTest, ColourToDepthToColourKeepsTheDepthValues) {
    constexpr uint32_t W = 16, H = 4;
    // Every exponent of the console's depth with several mantissas; the two
    // slope bits are not part of a depth value.
    std::vector<uint8_t> source;
    for (uint32_t i = 0; i < W * H; i++) {
        const uint32_t exponent = i % 8, mantissa = (i * 397) % 2048;
        const auto color = depthAsColor(uint16_t(exponent << 13 | mantissa << 2));
        source.insert(source.end(), color.begin(), color.end());
    }
    auto colorIn = test::makeTexture(*device_, W, H, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::RENDER_TARGET);
    auto depth = test::makeTexture(*device_, W, H, RenderFormat::D32_FLOAT, RenderTextureFlags::DEPTH_TARGET);
    auto dummy = test::makeTexture(*device_, W, H, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::RENDER_TARGET);
    auto colorOut = test::makeTexture(*device_, W, H, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::RENDER_TARGET);
    auto depthFramebuffer = test::makeFramebuffer(*device_, dummy.get(), depth.get());
    auto colorFramebuffer = test::makeFramebuffer(*device_, colorOut.get());
    TargetCopyDescriptorSet fromColor(device_.get());
    fromColor.set->set_texture(fromColor.gInput, colorIn.get(), RenderTextureLayout::SHADER_READ);
    TargetCopyDescriptorSet fromDepth(device_.get());
    fromDepth.set->set_texture(fromDepth.gInput, depth.get(), RenderTextureLayout::DEPTH_READ);

    auto upload = test::recordUpload(*device_, list(), *colorIn, RenderFormat::R8G8B8A8_UNORM, W, H, source.data(), 4);
    barrier(colorIn.get(), RenderTextureLayout::SHADER_READ);
    barrier(depth.get(), RenderTextureLayout::DEPTH_WRITE);
    barrier(dummy.get(), RenderTextureLayout::COLOR_WRITE);
    const RenderTargetCopyCB constants = {0};
    drawFullScreen(library_->renderTargetCopyDepth, depthFramebuffer.get(), W, H, fromColor.set.get(), &constants,
                   sizeof constants);
    barrier(depth.get(), RenderTextureLayout::DEPTH_READ);
    barrier(colorOut.get(), RenderTextureLayout::COLOR_WRITE);
    drawFullScreen(library_->renderTargetCopyColor, colorFramebuffer.get(), W, H, fromDepth.set.get(), &constants,
                   sizeof constants);
    auto readback = vorne::test::record_texture_readback(*device_, list(), *colorOut, 4);
    submitter_->run();

    EXPECT_EQ(test::readBytes(*readback, W * H * 4), source);
}

TEST_F(LibraryPassTest, BoxFilterHalvingEqualsTheAverage) {
    constexpr uint32_t N = 8, M = 4;
    const std::vector<uint8_t> source = pattern(N * N, 3);
    auto input = test::makeTexture(*device_, N, N, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::NONE);
    auto output = test::makeTexture(*device_, M, M, RenderFormat::R8G8B8A8_UNORM,
                                    RenderTextureFlags::STORAGE | RenderTextureFlags::UNORDERED_ACCESS);
    DownsampleDescriptorSet set(device_.get());
    set.set->set_texture(set.gInput, input.get(), RenderTextureLayout::SHADER_READ);
    set.set->set_texture(set.gOutput, output.get(), RenderTextureLayout::GENERAL);

    auto upload = test::recordUpload(*device_, list(), *input, RenderFormat::R8G8B8A8_UNORM, N, N, source.data(), 4);
    barrier(input.get(), RenderTextureLayout::SHADER_READ, vorne::RenderBarrierStages::COMPUTE);
    barrier(output.get(), RenderTextureLayout::GENERAL, vorne::RenderBarrierStages::COMPUTE);
    const BoxFilterCB constants = {{int32_t(N), int32_t(N)}, {2, 2}, {0, 0}};
    list().set_pipeline(library_->boxFilter.pipeline.get());
    list().set_compute_pipeline_layout(library_->boxFilter.layout.get());
    list().set_compute_descriptor_set(set.set.get(), 0);
    list().set_compute_push_constants(0, &constants, 0, sizeof constants);
    list().dispatch(1, 1, 1);
    auto readback = vorne::test::record_texture_readback(*device_, list(), *output, 4);
    submitter_->run();

    const std::vector<uint8_t> result = test::readBytes(*readback, M * M * 4);
    ASSERT_EQ(result.size(), M * M * 4);
    for (uint32_t y = 0; y < M; y++) {
        for (uint32_t x = 0; x < M; x++) {
            for (uint32_t c = 0; c < 4; c++) {
                uint32_t sum = 0;
                for (uint32_t dy = 0; dy < 2; dy++) {
                    for (uint32_t dx = 0; dx < 2; dx++) sum += source[((2 * y + dy) * N + 2 * x + dx) * 4 + c];
                }
                EXPECT_NEAR(result[(y * M + x) * 4 + c], sum / 4.0, 0.51) << x << "," << y << " channel " << c;
            }
        }
    }
}

class VideoInterfaceTest : public LibraryPassTest {
protected:
    // Draws the linear VI pipeline from a w x h RGBA8 image into a tw x th BGRA8
    // target and returns the target's pixels as RGBA bytes.
    std::vector<uint8_t> drawVideo(const std::vector<uint8_t>& image, uint32_t w, uint32_t h, uint32_t tw, uint32_t th,
                                   float centerFraction, float sideBrightness) {
        auto input = test::makeTexture(*device_, w, h, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::NONE);
        auto target = test::makeTexture(*device_, tw, th, RenderFormat::B8G8R8A8_UNORM, RenderTextureFlags::RENDER_TARGET);
        auto framebuffer = test::makeFramebuffer(*device_, target.get());
        VIOutputDescriptorSet set(library_->linearSamplers.borderBorder.get(), device_.get());
        set.set->set_texture(set.gInput, input.get(), RenderTextureLayout::SHADER_READ);
        auto upload = test::recordUpload(*device_, list(), *input, RenderFormat::R8G8B8A8_UNORM, w, h, image.data(), 4);
        barrier(input.get(), RenderTextureLayout::SHADER_READ);
        barrier(target.get(), RenderTextureLayout::COLOR_WRITE);
        const VideoInterfaceCB constants = {
            {float(w), float(h)}, {float(w), float(h)}, 1.0f, centerFraction, sideBrightness, 0, {float(w), float(h)}};
        drawFullScreen(library_->videoInterfaceLinear, framebuffer.get(), tw, th, set.set.get(), &constants,
                       sizeof constants);
        auto readback = vorne::test::record_texture_readback(*device_, list(), *target, 4);
        submitter_->run();
        std::vector<uint8_t> pixels = test::readBytes(*readback, tw * th * 4);
        for (size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
        return pixels;
    }
};

TEST_F(VideoInterfaceTest, GammaOneDrawsTheImageUnchanged) {
    std::vector<uint8_t> image = {200, 10, 30, 255, 0, 255, 128, 255, 64, 64, 64, 255, 1, 2, 250, 255};
    EXPECT_EQ(drawVideo(image, 2, 2, 2, 2, 1.0f, 1.0f), image);
}

TEST_F(VideoInterfaceTest, SideBrightnessDarkensOnlyOutsideTheCentre) {
    // One texel per pixel, so that filtering leaves the values as they are.
    const std::vector<uint8_t> image(8 * 2 * 4, 200);
    const std::vector<uint8_t> pixels = drawVideo(image, 8, 2, 8, 2, 0.5f, 0.5f);
    ASSERT_EQ(pixels.size(), 8u * 2 * 4);
    for (uint32_t y = 0; y < 2; y++) {
        for (uint32_t x = 0; x < 8; x++) {
            const bool side = x < 2 || x >= 6;
            EXPECT_NEAR(pixels[(y * 8 + x) * 4], side ? 100 : 200, 1) << x;
            EXPECT_EQ(pixels[(y * 8 + x) * 4 + 3], 255);  // the window is opaque
        }
    }
}

TEST_F(LibraryPassTest, IdleDispatchCompletes) {
    list().set_pipeline(library_->idle.pipeline.get());
    list().set_compute_pipeline_layout(library_->idle.layout.get());
    list().dispatch(1, 1, 1);
    submitter_->run();
    // A second round on the same list proves the first one finished and was waited for.
    list().begin();
    list().set_pipeline(library_->idle.pipeline.get());
    list().set_compute_pipeline_layout(library_->idle.layout.get());
    list().dispatch(1, 1, 1);
    submitter_->run();
}

}  // namespace
}  // namespace Vexa
