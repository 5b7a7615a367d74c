#include <gtest/gtest.h>

#include <memory>

#include "command_worker.h"
#include "recording_device.h"
#include "texture_pool.h"
#include "vulkan_test_support.h"

namespace Vexa {
namespace {

class TexturePoolRecordingTest : public ::testing::Test {
protected:
    TexturePoolRecordingTest()
        : log_(std::make_shared<test::RecordingLog>()),
          device_(test::makeRecordingDevice(log_)),
          worker_(device_.get(), "Framebuffer Graphics", vorne::RenderCommandListType::DIRECT) {
        log_->clear();
    }

    size_t texturesCreated() const { return log_->linesStartingWith("create_texture").size(); }

    std::shared_ptr<test::RecordingLog> log_;
    std::unique_ptr<vorne::RenderDevice> device_;
    CommandWorker worker_;
    TexturePool pool_;
};

TEST(TexturePool, SizesRoundUpToMultiplesOf32) {
    struct Case {
        uint32_t size;
        uint32_t rounded;
    };
    const Case cases[] = {{0, 0}, {1, 32}, {32, 32}, {33, 64}, {200, 224}, {240, 256}, {300, 320}};
    for (const Case& c : cases) EXPECT_EQ(TexturePool::roundedSize(c.size), c.rounded) << c.size;
}

TEST_F(TexturePoolRecordingTest, EntriesInUseAreNotSharedAndFreeOnesAreReusedLowestIdFirst) {
    PooledTexture& first = pool_.useTexture(&worker_, false, 320, 240, false);
    PooledTexture& second = pool_.useTexture(&worker_, false, 320, 240, false);
    EXPECT_EQ(first.id, 1u) << "ids start at 1";
    EXPECT_EQ(second.id, 2u);
    EXPECT_EQ(first.width, 320u);
    EXPECT_EQ(first.height, 256u);
    EXPECT_EQ(texturesCreated(), 4u) << "a value and a mask texture each";
    EXPECT_EQ(pool_.find(0), nullptr);

    pool_.clearUsage();
    log_->clear();
    EXPECT_EQ(pool_.useTexture(&worker_, false, 310, 250, false).id, 1u);
    EXPECT_EQ(pool_.useTexture(&worker_, false, 320, 240, false).id, 2u);
    EXPECT_EQ(texturesCreated(), 0u) << "no creation when a free entry fits";

    pool_.release(2);
    pool_.release(99);  // never handed out: nothing
    EXPECT_EQ(pool_.useTexture(&worker_, false, 320, 240, false).id, 2u);
    EXPECT_EQ(pool_.entries.size(), 2u);
}

TEST_F(TexturePoolRecordingTest, ADifferentRoundedSizeKindOrFormatMakesANewEntry) {
    pool_.useTexture(&worker_, false, 320, 240, false);
    pool_.clearUsage();
    log_->clear();
    const PooledTexture& smaller = pool_.useTexture(&worker_, false, 300, 200, false);
    EXPECT_EQ(smaller.id, 2u) << "320 x 224 does not take the free 320 x 256 entry";
    EXPECT_EQ(smaller.height, 224u);
    pool_.clearUsage();
    const PooledTexture& depth = pool_.useTexture(&worker_, true, 320, 240, false);
    EXPECT_EQ(depth.id, 3u) << "depth never reuses colour";
    pool_.clearUsage();
    EXPECT_EQ(pool_.useTexture(&worker_, false, 320, 240, false).id, 1u) << "nor colour depth";
    pool_.clearUsage();
    const PooledTexture& precise = pool_.useTexture(&worker_, false, 320, 240, true);
    EXPECT_EQ(precise.id, 4u) << "after a switch of the colour precision";
    EXPECT_EQ(log_->linesStartingWith("create_texture"),
              (std::vector<std::string>{
                  "create_texture #" + std::to_string(test::recordedId(smaller.valueTexture.get())) +
                      " 2d 320x224 depth 1 mips 1 samples 1 format 20 flags 0xc",
                  "create_texture #" + std::to_string(test::recordedId(smaller.maskTexture.get())) +
                      " 2d 320x224 depth 1 mips 1 samples 1 format 51 flags 0xc",
                  "create_texture #" + std::to_string(test::recordedId(depth.valueTexture.get())) +
                      " 2d 320x256 depth 1 mips 1 samples 1 format 34 flags 0xc",
                  "create_texture #" + std::to_string(test::recordedId(depth.maskTexture.get())) +
                      " 2d 320x256 depth 1 mips 1 samples 1 format 51 flags 0xc",
                  "create_texture #" + std::to_string(test::recordedId(precise.valueTexture.get())) +
                      " 2d 320x256 depth 1 mips 1 samples 1 format 11 flags 0xc",
                  "create_texture #" + std::to_string(test::recordedId(precise.maskTexture.get())) +
                      " 2d 320x256 depth 1 mips 1 samples 1 format 51 flags 0xc",
              }));
}

TEST_F(TexturePoolRecordingTest, TheReadSetSamplesAndTheWriteSetStoresTheValueTwiceAndTheMask) {
    const PooledTexture& entry = pool_.useTexture(&worker_, false, 32, 32, false);
    const std::string value = "#" + std::to_string(test::recordedId(entry.valueTexture.get()));
    const std::string mask = "#" + std::to_string(test::recordedId(entry.maskTexture.get()));
    const std::string read = "#" + std::to_string(test::recordedId(entry.readDescriptorSet->set.get()));
    const std::string write = "#" + std::to_string(test::recordedId(entry.writeDescriptorSet->set.get()));
    EXPECT_EQ(log_->linesStartingWith("set_texture"), (std::vector<std::string>{
                                                          "set_texture " + read + " 0 " + value + " layout 2 view none",
                                                          "set_texture " + read + " 1 " + value + " layout 2 view none",
                                                          "set_texture " + read + " 2 " + mask + " layout 2 view none",
                                                          "set_texture " + write + " 0 " + value + " layout 1 view none",
                                                          "set_texture " + write + " 1 " + value + " layout 1 view none",
                                                          "set_texture " + write + " 2 " + mask + " layout 1 view none",
                                                      }));
}

TEST(TexturePool, WithoutAWorkerEntriesAreKeptWithoutGpuObjects) {
    TexturePool pool;
    const PooledTexture& entry = pool.useTexture(nullptr, false, 64, 64, false);
    EXPECT_EQ(entry.id, 1u);
    EXPECT_EQ(entry.valueTexture, nullptr);
}

class TexturePoolGpuTest : public vorne::test::VulkanTest {};

TEST_F(TexturePoolGpuTest, PooledTexturesOfEveryKindAreValid) {
    CommandWorker worker(device_.get(), "Framebuffer Graphics", vorne::RenderCommandListType::DIRECT);
    TexturePool pool;
    const PooledTexture& color = pool.useTexture(&worker, false, 320, 240, false);
    const PooledTexture& precise = pool.useTexture(&worker, false, 320, 240, true);
    const PooledTexture& depth = pool.useTexture(&worker, true, 64, 48, false);
    for (const PooledTexture* texture : {&color, &precise, &depth}) {
        ASSERT_NE(texture->valueTexture, nullptr);
        ASSERT_NE(texture->maskTexture, nullptr);
        ASSERT_NE(texture->readDescriptorSet->set, nullptr);
        ASSERT_NE(texture->writeDescriptorSet->set, nullptr);
    }
    // Every texture can move to the layouts the decode pass writes and the draws read.
    CommandListScope scope(&worker);
    for (const PooledTexture* texture : {&color, &precise, &depth}) {
        const vorne::RenderTextureBarrier general[] = {{texture->valueTexture.get(), vorne::RenderTextureLayout::GENERAL},
                                                       {texture->maskTexture.get(), vorne::RenderTextureLayout::GENERAL}};
        worker.commandList->barriers(vorne::RenderBarrierStages::COMPUTE, nullptr, 0, general, 2);
        const vorne::RenderTextureBarrier read[] = {{texture->valueTexture.get(), vorne::RenderTextureLayout::SHADER_READ},
                                                    {texture->maskTexture.get(), vorne::RenderTextureLayout::SHADER_READ}};
        worker.commandList->barriers(vorne::RenderBarrierStages::GRAPHICS, nullptr, 0, read, 2);
    }
}

}  // namespace
}  // namespace Vexa
