#include <gtest/gtest.h>

#include <memory>

#include "command_worker.h"
#include "recording_device.h"
#include "render_target.h"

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

}  // namespace
}  // namespace Vexa
