// The texture cache on Mesa's software Vulkan device under validation: its
// textures hold the uploaded TMEM and its decoding matches the CPU reference.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "command_worker.h"
#include "gpu_images.h"
#include "shader_library.h"
#include "texture_cache.h"
#include "vertex_pass.h"
#include "vulkan_test_support.h"

namespace Vexa {
namespace {

std::vector<uint8_t> randomTMEM(uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> tmem(4096);
    for (uint8_t& byte : tmem) byte = uint8_t(random());
    return tmem;
}

class TextureCacheGpuTest : public vorne::test::VulkanTest {
protected:
    static void SetUpTestSuite() {
        VulkanTest::SetUpTestSuite();
        if (device_ == nullptr) return;
        library_ = std::make_unique<ShaderLibrary>(false, false);
        library_->create(interface_.get(), device_.get());
        library_->setup(interface_.get(), device_.get(), Multisampling());
    }
    static void TearDownTestSuite() {
        library_.reset();
        VulkanTest::TearDownTestSuite();
    }
    void SetUp() override {
        VulkanTest::SetUp();
        direct_ = std::make_unique<CommandWorker>(device_.get(), "Texture Direct", vorne::RenderCommandListType::DIRECT);
        copy_ = std::make_unique<CommandWorker>(device_.get(), "Texture Copy", vorne::RenderCommandListType::COPY);
        cache_ = std::make_unique<TextureCache>(direct_.get(), copy_.get(), 1, library_.get());
    }
    void TearDown() override {
        cache_.reset();
        copy_.reset();
        direct_.reset();
        VulkanTest::TearDown();
    }

    const LoadedTexture* cached(uint64_t hash) {
        uint32_t index = 0;
        return cache_->useTexture(hash, 0, index) ? cache_->getTexture(index) : nullptr;
    }

    // The texture's first `size` bytes of texels, read back on the GPU.
    std::vector<uint8_t> readBack(const vorne::RenderTexture& texture, uint32_t bytesPerPixel, size_t size) {
        vorne::test::Submitter submitter(*device_);
        submitter.list->begin();
        auto buffer = vorne::test::record_texture_readback(*device_, *submitter.list, texture, bytesPerPixel);
        submitter.run();
        return test::readBytes(*buffer, size);
    }

    static inline std::unique_ptr<ShaderLibrary> library_;
    std::unique_ptr<CommandWorker> direct_;
    std::unique_ptr<CommandWorker> copy_;
    std::unique_ptr<TextureCache> cache_;
};

TEST_F(TextureCacheGpuTest, ABatchIsInTheMapAfterTheWaitWithItsTMEMOnTheGPU) {
    std::vector<std::vector<uint8_t>> tmems;
    for (uint32_t i = 0; i < 3; i++) {
        tmems.push_back(randomTMEM(i + 1));
        cache_->queueTextureUpload(100 + i, 5, tmems.back().data(), 4096, 16, 8, 0, {}, i == 0);
    }
    cache_->waitForUploadQueue();
    for (uint32_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const LoadedTexture* texture = cached(100 + i);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->creationFrame, 5u);
        ASSERT_NE(texture->tmem, nullptr);
        EXPECT_EQ(readBack(*texture->tmem, 1, 4096), tmems[i]);
    }
}

TEST_F(TextureCacheGpuTest, ARequestWithoutTMEMGetsAOneTexelTMEMTexture) {
    cache_->queueTextureUpload(7, 0, nullptr, 0, 4, 4, 0, {}, true);
    cache_->waitForUploadQueue();
    const LoadedTexture* texture = cached(7);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->bytesTMEM.empty());
    ASSERT_NE(texture->tmem, nullptr);
    ASSERT_NE(texture->texture, nullptr) << "decoded as asked";
    EXPECT_EQ(readBack(*texture->tmem, 1, 1).size(), 1u);
}

TEST_F(TextureCacheGpuTest, DecodedTexturesMatchTheCPUDecodeOfTheirTile) {
    struct Case {
        const char* name;
        uint8_t fmt, siz;
        uint16_t tmemWord, line;
        uint32_t width, height, tlut;
        uint8_t palette;
    };
    const Case cases[] = {
        {"RGBA16", 0, 2, 0, 4, 16, 8, 0, 0},
        {"CI4 with an RGBA16 palette", 2, 0, 32, 2, 29, 6, 0x8000, 5},
    };
    uint64_t hash = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> tmem = randomTMEM(uint32_t(hash) * 17);
        LoadTile tile;
        tile.fmt = c.fmt;
        tile.siz = c.siz;
        tile.tmem = c.tmemWord;
        tile.line = c.line;
        tile.palette = c.palette;
        cache_->queueTextureUpload(hash, 0, tmem.data(), 4096, c.width, c.height, c.tlut, tile, true);
        cache_->waitForUploadQueue();
        const LoadedTexture* texture = cached(hash++);
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(texture->texture, nullptr);
        const std::vector<uint8_t> texels = readBack(*texture->texture, 4, size_t(c.width) * c.height * 4);
        for (uint32_t y = 0; y < c.height; y++) {
            for (uint32_t x = 0; x < c.width; x++) {
                const test::Color e =
                    test::decodeTMEMTexel(tmem, x, y, c.fmt, c.siz, c.tmemWord * 8u, c.line * 8u, c.tlut, c.palette);
                for (int i = 0; i < 4; i++) {
                    ASSERT_EQ(texels[(y * c.width + x) * 4 + i], uint8_t(std::lround(e[i] * 255.0f)))
                        << x << "," << y << " channel " << i;
                }
            }
        }
    }
}

TEST_F(TextureCacheGpuTest, RequestsQueuedWhileABatchRunsFormTheNextBatchAndTheWaitCoversThem) {
    const std::vector<uint8_t> tmem = randomTMEM(3);
    {
        // Holding the map keeps the first batch from being published.
        std::unique_lock<std::mutex> map(cache_->textureMapMutex);
        cache_->queueTextureUpload(1, 0, tmem.data(), 4096, 8, 8, 0, {}, true);
        // The batch has started once its upload buffer exists.
        for (;;) {
            std::lock_guard<std::mutex> buffers(cache_->uploadBuffersMutex);
            if (cache_->tmemUploadBuffers.size() == 1) break;
            std::this_thread::yield();
        }
        for (uint64_t hash = 2; hash <= 4; hash++) cache_->queueTextureUpload(hash, 0, tmem.data(), 4096, 8, 8, 0, {}, true);
    }
    cache_->waitForUploadQueue();
    for (uint64_t hash = 1; hash <= 4; hash++) EXPECT_NE(cached(hash), nullptr) << hash;
    std::lock_guard<std::mutex> buffers(cache_->uploadBuffersMutex);
    EXPECT_EQ(cache_->tmemUploadBuffers.size(), 3u) << "the second batch held only the three late requests";
}

}  // namespace
}  // namespace Vexa
