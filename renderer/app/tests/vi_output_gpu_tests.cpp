// The VI output on the software Vulkan device, drawn into an off-screen BGRA8
// image of a 1280 x 720 window with the validation layer watching.
#include <memory>
#include <vector>

#include "command_worker.h"
#include "framebuffer.h"
#include "library_gpu_test.h"
#include "render_target.h"
#include "texture_pool.h"
#include "vi_output.h"
#include "vi_pictures.h"

namespace Vexa {
namespace {

constexpr uint32_t kWindowWidth = 1280;
constexpr uint32_t kWindowHeight = 720;
constexpr uint32_t kImageWidth = 320;
constexpr uint32_t kImageHeight = 240;
// BGRA8 words: what the clear leaves, and the two halves of the picture.
constexpr uint32_t kCleared = 0xFF0000FF;  // blue
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;

class VIOutputGpuTest : public test::LibraryGpuTest {
protected:
    void SetUp() override {
        LibraryGpuTest::SetUp();
        if (IsSkipped() || device_ == nullptr) return;
        worker_ = std::make_unique<CommandWorker>(device_.get(), "Present Graphics", vorne::RenderCommandListType::DIRECT);
        vorne::RenderTextureDesc desc;
        desc.dimension = vorne::RenderTextureDimension::TEXTURE_2D;
        desc.width = kWindowWidth;
        desc.height = kWindowHeight;
        desc.format = vorne::RenderFormat::B8G8R8A8_UNORM;
        desc.flags = vorne::RenderTextureFlags::RENDER_TARGET;
        output_ = device_->create_texture(desc);
        const vorne::RenderTexture* attachment = output_.get();
        vorne::RenderFramebufferDesc framebufferDesc;
        framebufferDesc.colorAttachments = &attachment;
        framebufferDesc.colorAttachmentsCount = 1;
        framebuffer_ = device_->create_framebuffer(framebufferDesc);
        source_ = std::make_unique<RenderTarget>(0x100000, RenderTarget::Color, vorne::RenderMultisampling(), false);
        paintSource();
    }
    void TearDown() override {
        source_.reset();
        framebuffer_.reset();
        output_.reset();
        pool_.reset();
        worker_.reset();
        LibraryGpuTest::TearDown();
    }

    // The 16-bit picture: red on the left half, green on the right.
    void paintSource() {
        std::vector<uint8_t> image(kImageWidth * kImageHeight * 2);
        for (uint32_t y = 0; y < kImageHeight; ++y) {
            for (uint32_t x = 0; x < kImageWidth; ++x) {
                const uint16_t pixel = x < kImageWidth / 2 ? 0xF801 : 0x07C1;
                const size_t at = ((y * kImageWidth + x) * 2) ^ 2;  // halfwords in host word order
                image[at] = static_cast<uint8_t>(pixel);
                image[at + 1] = static_cast<uint8_t>(pixel >> 8);
            }
        }
        Framebuffer framebuffer;
        framebuffer.address = 0x100000;
        framebuffer.width = kImageWidth;
        framebuffer.height = kImageHeight;
        framebuffer.siz = 2;
        pool_ = std::make_unique<TexturePool>();
        CommandListScope scope(worker_.get());
        source_->setupColor(worker_.get(), kImageWidth, kImageHeight);
        source_->clearColor(worker_.get());
        const PooledTexture* uploaded = framebuffer.uploadRDRAM(worker_.get(), *pool_, RenderTarget::Color, 0, image.data(),
                                                                image.size(), 0, kImageHeight, *library_);
        ASSERT_NE(uploaded, nullptr);
        source_->copyFromChanges(worker_.get(), *uploaded, kImageWidth, kImageHeight, 0, *library_);
    }

    // Clears the window image, draws the VI output into it and reads it back.
    std::vector<uint32_t> drawOutput(const VI& vi) {
        VIOutput output;
        vorne::RenderCommandList* list = worker_->commandList.get();
        list->begin();
        const vorne::RenderTextureBarrier barriers[] = {
            {output_.get(), vorne::RenderTextureLayout::COLOR_WRITE},
            {source_->getResolvedTexture(), vorne::RenderTextureLayout::SHADER_READ}};
        list->barriers(vorne::RenderBarrierStages::GRAPHICS, nullptr, 0, barriers, 2);
        list->set_framebuffer(framebuffer_.get());
        list->clear_color(0, vorne::RenderColor{0.0f, 0.0f, 1.0f, 1.0f});
        OutputDrawContext context;
        context.device = device_.get();
        context.commandList = list;
        context.texture = source_->getResolvedTexture();
        context.outputWidth = kWindowWidth;
        context.outputHeight = kWindowHeight;
        context.shaderLibrary = library_.get();
        context.textureWidth = source_->width;
        context.textureHeight = source_->height;
        context.filtering = 0;
        context.vi = &vi;
        output.draw(context);
        std::unique_ptr<vorne::RenderBuffer> readback = vorne::test::record_texture_readback(*device_, *list, *output_);
        list->end();
        worker_->execute();
        worker_->wait();
        return vorne::test::read_words(*readback, size_t{kWindowWidth} * kWindowHeight);
    }

    std::unique_ptr<CommandWorker> worker_;
    std::unique_ptr<TexturePool> pool_;
    std::unique_ptr<vorne::RenderTexture> output_;
    std::unique_ptr<vorne::RenderFramebuffer> framebuffer_;
    std::unique_ptr<RenderTarget> source_;
};

TEST_F(VIOutputGpuTest, ThePictureFillsTheViewportInsideTheScissor) {
    // Viewport (160, 0, 960, 720), scissor (163, 6, 1120, 720): the picture's
    // first column and first two lines stay hidden.
    const std::vector<uint32_t> pixels = drawOutput(testing::visiblePicture(0x100000));
    ASSERT_EQ(pixels.size(), size_t{kWindowWidth} * kWindowHeight);
    auto at = [&](uint32_t x, uint32_t y) { return pixels[size_t{y} * kWindowWidth + x]; };
    struct Case {
        uint32_t x, y, expected;
    };
    const Case cases[] = {
        {159, 360, kCleared}, {162, 360, kCleared}, {163, 360, kRed},      {639, 360, kRed},
        {640, 360, kGreen},   {1119, 719, kGreen},  {1120, 360, kCleared}, {1279, 0, kCleared},
        {400, 5, kCleared},   {400, 6, kRed},       {0, 719, kCleared},
    };
    for (const Case& c : cases) EXPECT_EQ(at(c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST_F(VIOutputGpuTest, AnInvisibleVIDrawsNothing) {
    VI invisible = testing::visiblePicture(0x100000);
    invisible.status = 0;  // blank pixels
    const std::vector<uint32_t> pixels = drawOutput(invisible);
    ASSERT_FALSE(pixels.empty());
    for (size_t i = 0; i < pixels.size(); ++i) {
        ASSERT_EQ(pixels[i], kCleared) << i;
    }
}

}  // namespace
}  // namespace Vexa
