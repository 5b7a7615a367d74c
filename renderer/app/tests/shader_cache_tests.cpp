// The specialised-shader cache with a builder that makes records at once, or
// holds every build until the test releases it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>

#include "shader_cache.h"

namespace Vexa {
namespace {

using namespace std::chrono_literals;

class FakeShader final : public SpecializedRasterShader {
public:
    explicit FakeShader(uint64_t hash) : hash(hash) {}
    uint64_t hash;
};

class FakeBuilder final : public RasterShaderBuilder {
public:
    std::unique_ptr<RasterUbershader> createUbershader(vorne::RenderDevice*, vorne::RenderShaderFormat, const Multisampling&,
                                                       ShaderLibrary*, uint32_t) override {
        // No device: an ubershader without pipelines.
        return std::make_unique<RasterUbershader>(nullptr, vorne::RenderShaderFormat::SPIRV, Multisampling(), nullptr, 1);
    }
    void parseSpirvTemplates(SpirvTemplates&) override {}
    std::unique_ptr<SpecializedRasterShader> buildSpecialized(vorne::RenderDevice*, const ShaderDescription& d,
                                                              const RasterUbershader&, vorne::RenderShaderFormat,
                                                              const Multisampling&, DxcShaderCompiler&,
                                                              const SpirvTemplates&) override {
        std::unique_lock lock(mutex);
        builds[d.combine[0]]++;
        building++;
        changed.notify_all();
        changed.wait(lock, [&] { return !hold; });
        building--;
        return std::make_unique<FakeShader>(d.hash());
    }

    void release() {
        std::lock_guard lock(mutex);
        hold = false;
        changed.notify_all();
    }
    // Waits until `count` builds are under way.
    bool waitForBuilding(int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return building >= count; });
    }
    int buildsOf(uint32_t ccL) {
        std::lock_guard lock(mutex);
        return builds[ccL];
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool hold = false;
    int building = 0;
    std::map<uint32_t, int> builds;
};

ShaderDescription description(uint32_t n) { return {n, 0x11, 0x22, 0x33, 0x44}; }

// Polls until the cache has stored `count` shaders (the builds finish on the
// compiler threads).
bool waitForCompiled(ShaderCache& cache, uint32_t count) {
    for (int i = 0; i < 500 && cache.compiledShaderCount() < count; i++) std::this_thread::sleep_for(10ms);
    return cache.compiledShaderCount() == count;
}

struct ShaderCacheTest : testing::Test {
    FakeBuilder builder;
};

TEST(ShaderCacheThreads, CountsFollowTheHardwareThreads) {
    const struct {
        uint32_t hardware, compilers, pipelines;
    } cases[] = {{0, 1, 1}, {1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 2, 2}, {16, 8, 14}};
    for (const auto& c : cases) {
        EXPECT_EQ(ShaderCache::threadCounts(c.hardware), std::make_pair(c.compilers, c.pipelines)) << c.hardware;
    }
}

TEST_F(ShaderCacheTest, SameDescriptionIsQueuedOnceUntilClear) {
    ShaderCache cache(2, 1, builder);
    cache.setup(nullptr, vorne::RenderShaderFormat::SPIRV, nullptr, Multisampling());
    cache.submitShaderDescription(description(1));
    cache.submitShaderDescription(description(1));
    ASSERT_TRUE(waitForCompiled(cache, 1));
    cache.waitForIdle();
    EXPECT_EQ(builder.buildsOf(1), 1);

    cache.clear();
    EXPECT_EQ(cache.compiledShaderCount(), 0u);
    EXPECT_EQ(cache.findSpecializedShader(description(1)), nullptr);
    cache.submitShaderDescription(description(1));
    ASSERT_TRUE(waitForCompiled(cache, 1));
    EXPECT_EQ(builder.buildsOf(1), 2);
}

TEST_F(ShaderCacheTest, ShaderIsFoundOnlyOnceStored) {
    builder.hold = true;
    ShaderCache cache(1, 1, builder);
    cache.setup(nullptr, vorne::RenderShaderFormat::SPIRV, nullptr, Multisampling());
    cache.submitShaderDescription(description(1));
    cache.submitShaderDescription(description(2));
    ASSERT_TRUE(builder.waitForBuilding(1));
    EXPECT_EQ(cache.findSpecializedShader(description(1)), nullptr);  // building
    EXPECT_EQ(cache.findSpecializedShader(description(2)), nullptr);  // queued
    builder.release();
    ASSERT_TRUE(waitForCompiled(cache, 2));
    const auto* shader = static_cast<const FakeShader*>(cache.findSpecializedShader(description(2)));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->hash, description(2).hash());
}

TEST_F(ShaderCacheTest, WaitForIdleWaitsForTheBuildAndDropsTheQueue) {
    builder.hold = true;
    ShaderCache cache(1, 1, builder);
    cache.setup(nullptr, vorne::RenderShaderFormat::SPIRV, nullptr, Multisampling());
    cache.submitShaderDescription(description(1));
    ASSERT_TRUE(builder.waitForBuilding(1));
    cache.submitShaderDescription(description(2));  // queued behind the held build
    std::future<void> idle = std::async(std::launch::async, [&] { cache.waitForIdle(); });
    EXPECT_EQ(idle.wait_for(100ms), std::future_status::timeout);
    builder.release();
    ASSERT_EQ(idle.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(cache.compiledShaderCount(), 1u);

    // The dropped description stays submitted: it is not queued again...
    cache.submitShaderDescription(description(2));
    cache.submitShaderDescription(description(3));
    ASSERT_TRUE(waitForCompiled(cache, 2));
    cache.waitForIdle();
    EXPECT_EQ(builder.buildsOf(2), 0);
    // ...until the cache is cleared.
    cache.clear();
    cache.submitShaderDescription(description(2));
    ASSERT_TRUE(waitForCompiled(cache, 1));
    EXPECT_EQ(builder.buildsOf(2), 1);
}

TEST_F(ShaderCacheTest, DestroyingEndsEveryThread) {
    // Right after construction, while threads may still be starting.
    for (int i = 0; i < 100; i++) ShaderCache cache(4, 1, builder);
    // While every thread waits for work, after some.
    ShaderCache cache(8, 1, builder);
    cache.setup(nullptr, vorne::RenderShaderFormat::SPIRV, nullptr, Multisampling());
    for (uint32_t i = 0; i < 20; i++) cache.submitShaderDescription(description(i));
    EXPECT_TRUE(waitForCompiled(cache, 20));
    cache.waitForIdle();
}

TEST_F(ShaderCacheTest, WithoutSetupNothingIsBuilt) {
    ShaderCache cache(1, 1, builder);
    cache.submitShaderDescription(description(1));
    cache.waitForIdle();
    EXPECT_EQ(builder.buildsOf(1), 0);
    EXPECT_EQ(cache.getUbershader(), nullptr);
}

}  // namespace
}  // namespace Vexa
