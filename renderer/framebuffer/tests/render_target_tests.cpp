#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "command_worker.h"
#include "recording_device.h"
#include "render_target.h"
#include "shader_library.h"
#include "texture_pool.h"

namespace Vexa {
namespace {

class RenderTargetTest : public ::testing::Test {
protected:
    RenderTargetTest()
        : log_(std::make_shared<test::RecordingLog>()),
          device_(test::makeRecordingDevice(log_)),
          worker_(device_.get(), "Framebuffer Graphics", vorne::RenderCommandListType::DIRECT) {
        log_->clear();
    }

    static vorne::RenderMultisampling samples(uint32_t count) {
        vorne::RenderMultisampling multisampling;
        multisampling.sampleCount = count;
        return multisampling;
    }

    std::string id(const void* object) const {
        return "#" + std::to_string(test::recordedId(static_cast<const vorne::RenderTexture*>(object)));
    }
    template <class T>
    static std::string ref(const T* object) {
        return "#" + std::to_string(test::recordedId(object));
    }
    bool logged(const std::string& line) const {
        const std::vector<std::string> lines = log_->lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::shared_ptr<test::RecordingLog> log_;
    std::unique_ptr<vorne::RenderDevice> device_;
    CommandWorker worker_;
};

TEST_F(RenderTargetTest, ResizeOnlyGrowsAndRecreatesTheTextures) {
    RenderTarget target(1, RenderTarget::Color, samples(1), false);
    EXPECT_TRUE(target.isEmpty());
    EXPECT_TRUE(target.resize(&worker_, 320, 240));
    const uint64_t generation = target.textureGeneration;
    const vorne::RenderTexture* first = target.texture.get();
    EXPECT_FALSE(target.resize(&worker_, 300, 200));
    EXPECT_EQ(target.texture.get(), first) << "kept";
    EXPECT_TRUE(target.resize(&worker_, 256, 480));
    EXPECT_EQ(target.width, 320u);
    EXPECT_EQ(target.height, 480u);
    EXPECT_EQ(target.textureGeneration, generation + 1);
    EXPECT_EQ(log_->linesStartingWith("create_texture #").back(),
              "create_texture " + id(target.texture.get()) + " 2d 320x480 depth 1 mips 1 samples 1 format 20 flags 0x1");
}

TEST_F(RenderTargetTest, NamesCarryTheIdInDecimal) {
    RenderTarget color(3145728, RenderTarget::Color, samples(4), true);
    color.setupColor(&worker_, 64, 32);
    RenderTarget depth(3145728, RenderTarget::Depth, samples(1), false);
    depth.resize(&worker_, 64, 32);
    EXPECT_EQ(
        log_->linesStartingWith("set_name"),
        (std::vector<std::string>{"set_name " + id(color.texture.get()) + " Render Target Color #3145728",
                                  "set_name " + id(color.resolvedTexture.get()) + " Render Target Color Resolved #3145728",
                                  "set_name " + id(depth.texture.get()) + " Render Target Depth #3145728"}));
    EXPECT_EQ(color.format, vorne::RenderFormat::R16G16B16A16_UNORM);
    EXPECT_EQ(depth.format, vorne::RenderFormat::D32_FLOAT);
    EXPECT_EQ(color.getResolvedTexture(), color.resolvedTexture.get());
}

TEST_F(RenderTargetTest, ASingleSampledColourTargetHasNoResolvedTexture) {
    RenderTarget target(1, RenderTarget::Color, samples(1), false);
    target.setupColor(&worker_, 16, 16);
    EXPECT_EQ(target.resolvedTexture, nullptr);
    EXPECT_EQ(target.getResolvedTexture(), target.texture.get());
    EXPECT_EQ(target.getResolvedTextureView(), target.textureView.get());
}

TEST_F(RenderTargetTest, ClearsRecordIntoTheTargetsFramebuffer) {
    RenderTarget color(1, RenderTarget::Color, samples(1), false);
    color.setupColor(&worker_, 16, 16);
    RenderTarget depth(2, RenderTarget::Depth, samples(1), false);
    depth.setupDepth(&worker_, 16, 16);
    log_->clear();
    color.clearColor(&worker_);
    depth.clearDepth(&worker_);
    depth.clearDepth(&worker_);
    const std::string colorTexture = id(color.texture.get());
    const std::string depthTexture = id(depth.texture.get());
    const std::string dummy = id(depth.dummyTexture.get());
    const std::string colorFramebuffer = "#" + std::to_string(test::recordedId(color.textureFramebuffer.get()));
    const std::string depthFramebuffer = "#" + std::to_string(test::recordedId(depth.textureFramebuffer.get()));
    EXPECT_EQ(log_->lines(),
              (std::vector<std::string>{
                  "create_framebuffer " + colorFramebuffer + " color " + colorTexture + " readonly 0",
                  "barriers stages 0x1 texture " + colorTexture + " 3",
                  "set_framebuffer " + colorFramebuffer,
                  "clear_color 0 0 0 0 1",
                  "create_texture " + dummy + " 2d 16x16 depth 1 mips 1 samples 1 format 20 flags 0x1",
                  "set_name " + dummy + " Render Target Dummy",
                  "create_framebuffer " + depthFramebuffer + " color " + dummy + " depth " + depthTexture + " readonly 0",
                  "barriers stages 0x1 texture " + depthTexture + " 4 texture " + dummy + " 3",
                  "set_framebuffer " + depthFramebuffer,
                  "clear_depth 1 0 1 0",
                  "barriers stages 0x1 texture " + depthTexture + " 4 texture " + dummy + " 3",
                  "set_framebuffer " + depthFramebuffer,
                  "clear_depth 1 0 1 0",
              }));
    EXPECT_TRUE(depth.resolvePending);
}

TEST_F(RenderTargetTest, CopiesConvertOnlyBetweenColourAndDepth) {
    const ShaderLibrary library(false, false);
    RenderTarget color(1, RenderTarget::Color, samples(1), false);
    color.setupColor(&worker_, 64, 32);
    RenderTarget otherColor(2, RenderTarget::Color, samples(1), false);
    otherColor.setupColor(&worker_, 64, 32);
    RenderTarget depth(3, RenderTarget::Depth, samples(1), false);
    depth.setupDepth(&worker_, 64, 32);
    RenderTarget otherDepth(4, RenderTarget::Depth, samples(1), false);
    otherDepth.setupDepth(&worker_, 64, 32);
    log_->clear();
    color.copyFromTarget(&worker_, &otherColor, 0, 0, 64, 32, library);
    otherDepth.copyFromTarget(&worker_, &depth, 0, 0, 64, 32, library);
    EXPECT_TRUE(log_->lines().empty()) << "two colour or two depth targets: nothing to convert";
    EXPECT_FALSE(color.resolvePending);

    color.copyFromTarget(&worker_, &depth, 8, 4, 16, 8, library);
    ASSERT_NE(depth.copyDescriptorSet, nullptr);
    const std::string set = ref(depth.copyDescriptorSet->set.get());
    EXPECT_TRUE(
        logged("barriers stages 0x1 texture " + id(color.texture.get()) + " 3 texture " + id(depth.texture.get()) + " 2"));
    EXPECT_TRUE(logged("set_viewports 8 4 16 8 0 1"));
    EXPECT_TRUE(logged("set_scissors 8 4 24 12"));
    EXPECT_TRUE(logged("set_graphics_descriptor_set " + set + " 0"));
    EXPECT_TRUE(logged("set_graphics_push_constants 0 0 4 [0x0]"));
    EXPECT_TRUE(logged("draw_instanced 3 1 0 0"));
    EXPECT_TRUE(color.resolvePending);

    // Colour into depth draws through the dummy; the source's set is made once.
    log_->clear();
    depth.copyFromTarget(&worker_, &color, 0, 0, 64, 32, library);
    depth.copyFromTarget(&worker_, &color, 0, 0, 64, 32, library);
    ASSERT_NE(depth.dummyTexture, nullptr);
    EXPECT_TRUE(logged("barriers stages 0x1 texture " + id(depth.texture.get()) + " 4 texture " +
                       id(depth.dummyTexture.get()) + " 3 texture " + id(color.texture.get()) + " 2"));
    EXPECT_EQ(log_->linesStartingWith("set_texture").size(), 1u);
    EXPECT_EQ(log_->linesStartingWith("draw_instanced").size(), 2u);
}

TEST_F(RenderTargetTest, ChangesKeepTheirAspectAtTheSmallerScale) {
    const struct {
        float scale[2];
        uint32_t width, height, firstRow;
        float x, y, w, h;
    } cases[] = {
        {{2, 2}, 320, 240, 0, 0, 0, 640, 480},
        {{3, 2}, 320, 240, 0, 160, 0, 640, 480},
        {{2, 3}, 320, 240, 10, 0, 150, 640, 480},
        {{1.5f, 1.5f}, 5, 4, 0, 0, 0, 7.5f, 6},
    };
    for (const auto& c : cases) {
        const vorne::RenderViewport v = RenderTarget::changesViewport(c.scale, c.width, c.height, c.firstRow);
        EXPECT_EQ((std::vector<float>{v.x, v.y, v.width, v.height, v.minDepth, v.maxDepth}),
                  (std::vector<float>{c.x, c.y, c.w, c.h, 0.0f, 1.0f}))
            << c.scale[0] << "x" << c.scale[1];
    }

    const ShaderLibrary library(false, false);
    TexturePool pool;
    const PooledTexture& pooled = pool.useTexture(&worker_, false, 320, 240, false);
    RenderTarget color(1, RenderTarget::Color, samples(1), false);
    color.setupColor(&worker_, 960, 480);
    color.resolutionScale[0] = 3.0f;
    color.resolutionScale[1] = 2.0f;
    RenderTarget depth(2, RenderTarget::Depth, samples(1), false);
    depth.setupDepth(&worker_, 960, 480);
    log_->clear();
    color.copyFromChanges(&worker_, pooled, 320, 240, 0, library);
    EXPECT_TRUE(logged("barriers stages 0x1 texture " + id(color.texture.get()) + " 3 texture " +
                       id(pooled.valueTexture.get()) + " 2 texture " + id(pooled.maskTexture.get()) + " 2"));
    EXPECT_TRUE(logged("set_viewports 160 0 640 480 0 1"));
    EXPECT_TRUE(logged("set_scissors 160 0 800 480"));
    EXPECT_TRUE(logged("set_graphics_push_constants 0 0 8 [0x140 0xf0]"));
    EXPECT_TRUE(logged("set_graphics_descriptor_set " + ref(pooled.readDescriptorSet->set.get()) + " 0"));
    EXPECT_TRUE(color.resolvePending);
    log_->clear();
    depth.copyFromChanges(&worker_, pooled, 320, 240, 0, library);
    ASSERT_NE(depth.dummyTexture, nullptr);
    EXPECT_TRUE(logged("barriers stages 0x1 texture " + id(depth.texture.get()) + " 4 texture " +
                       id(depth.dummyTexture.get()) + " 3 texture " + id(pooled.valueTexture.get()) + " 2 texture " +
                       id(pooled.maskTexture.get()) + " 2"));
}

TEST_F(RenderTargetTest, ResolvesRunOnlyWhenPendingAndOnlyWithAResolvedTexture) {
    for (const bool hardware : {true, false}) {
        SCOPED_TRACE(hardware ? "hardware" : "shader");
        const ShaderLibrary library(false, hardware);
        RenderTarget single(1, RenderTarget::Color, samples(1), false);
        single.setupColor(&worker_, 16, 16);
        RenderTarget multi(2, RenderTarget::Color, samples(4), false);
        multi.setupColor(&worker_, 16, 16);
        single.markForResolve();
        log_->clear();
        single.resolveTarget(&worker_, library);
        multi.resolveTarget(&worker_, library);
        EXPECT_TRUE(log_->lines().empty()) << "nothing to resolve";

        multi.markForResolve();
        multi.resolveTarget(&worker_, library);
        multi.resolveTarget(&worker_, library);
        const std::string texture = id(multi.texture.get());
        const std::string resolved = id(multi.resolvedTexture.get());
        if (hardware) {
            EXPECT_EQ(log_->lines(), (std::vector<std::string>{
                                         "barriers stages 0x4 texture " + texture + " 8 texture " + resolved + " 9",
                                         "resolve_texture " + resolved + " " + texture,
                                     }));
        } else {
            ASSERT_NE(multi.resolvedFramebuffer, nullptr);
            EXPECT_TRUE(logged("barriers stages 0x1 texture " + texture + " 2 texture " + resolved + " 3"));
            EXPECT_TRUE(logged("set_framebuffer " + ref(multi.resolvedFramebuffer.get())));
            EXPECT_TRUE(logged("set_graphics_descriptor_set " + ref(multi.resolveDescriptorSet->set.get()) + " 0"));
            EXPECT_TRUE(logged("set_viewports 0 0 16 16 0 1"));
            EXPECT_TRUE(logged("set_graphics_push_constants 0 0 16 [0x0 0x0 0x3f800000 0x3f800000]"));
            EXPECT_EQ(log_->linesStartingWith("draw_instanced").size(), 1u);
        }
        EXPECT_FALSE(multi.resolvePending);
    }
}

TEST_F(RenderTargetTest, ResolvingFromAnotherTargetCoversBothAndTakesItsScale) {
    for (const bool hardware : {true, false}) {
        SCOPED_TRACE(hardware ? "hardware" : "shader");
        const ShaderLibrary library(false, hardware);
        RenderTarget source(1, RenderTarget::Color, samples(4), false);
        source.setupColor(&worker_, 640, 480);
        const float scale[4] = {2.0f, 2.0f, 0.5f, 0.25f};
        std::copy_n(scale, 4, source.resolutionScale);
        source.downsampleMultiplier = 2;
        source.misalignX = 1;
        source.invMisalignX = 1;
        RenderTarget target(2, RenderTarget::Color, samples(1), false);
        target.setupColor(&worker_, 320, 480);
        log_->clear();
        target.resolveFromTarget(&worker_, &source, library);
        if (hardware) {
            EXPECT_TRUE(logged("resolve_texture_region " + id(target.texture.get()) + " 0 0 " + id(source.texture.get()) +
                               " 0 0 320 480 mode 2"));
        } else {
            EXPECT_TRUE(logged("set_viewports 0 0 320 480 0 1"));
            EXPECT_TRUE(logged("set_framebuffer " + ref(target.textureFramebuffer.get())));
            EXPECT_TRUE(logged("set_graphics_push_constants 0 0 16 [0x0 0x0 0x3f000000 0x3f800000]"));
        }
        EXPECT_EQ((std::vector<float>(target.resolutionScale, target.resolutionScale + 4)),
                  (std::vector<float>{2.0f, 2.0f, 0.5f, 0.25f}));
        EXPECT_EQ(target.downsampleMultiplier, 2u);
        EXPECT_EQ(target.misalignX, 1);
        EXPECT_EQ(target.invMisalignX, 1u);
    }
}

TEST_F(RenderTargetTest, DownsamplingDispatchesOneGroupPerEightByEightOutputPixels) {
    const struct {
        uint32_t width, height, multiplier;
        std::string size, dispatch;
    } cases[] = {
        {5, 3, 4, "1x1", "dispatch 1 1 1"},
        {640, 480, 2, "320x240", "dispatch 40 30 1"},
    };
    const ShaderLibrary library(false, false);
    for (const auto& c : cases) {
        RenderTarget target(1, RenderTarget::Color, samples(1), false);
        target.setupColor(&worker_, c.width, c.height);
        target.downsampleMultiplier = c.multiplier;
        target.invMisalignX = 3;
        log_->clear();
        target.downsampleTarget(&worker_, library);
        ASSERT_NE(target.downsampledTexture, nullptr);
        EXPECT_EQ(target.downsampledFactor, c.multiplier);
        EXPECT_EQ(log_->linesStartingWith("create_texture").front(),
                  "create_texture " + id(target.downsampledTexture.get()) + " 2d " + c.size +
                      " depth 1 mips 1 samples 1 format 20 flags 0xc");
        EXPECT_TRUE(logged("set_name " + id(target.downsampledTexture.get()) + " Render Target Downsampled"));
        EXPECT_TRUE(logged(c.dispatch)) << c.size;
        const std::string m = "0x" + std::to_string(c.multiplier);
        EXPECT_TRUE(logged("set_compute_push_constants 0 0 24 [" + std::string(c.width == 5 ? "0x5 0x3" : "0x280 0x1e0") +
                           " " + m + " " + m + " 0x3 0x0]"));

        // Kept while the multiplier stays; made anew when it changes.
        const vorne::RenderTexture* first = target.downsampledTexture.get();
        target.downsampleTarget(&worker_, library);
        EXPECT_EQ(target.downsampledTexture.get(), first);
        target.downsampleMultiplier = 1;
        log_->clear();
        target.downsampleTarget(&worker_, library);
        EXPECT_EQ(target.downsampledFactor, 1u);
        EXPECT_EQ(log_->linesStartingWith("create_texture").size(), 1u);
    }
}

}  // namespace
}  // namespace Vexa
