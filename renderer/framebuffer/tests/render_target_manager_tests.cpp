#include <gtest/gtest.h>

#include <memory>

#include "command_worker.h"
#include "recording_device.h"
#include "render_target_manager.h"

namespace Vexa {
namespace {

const RenderTargetKey kColor(0x100000, 320, 2, RenderTarget::Color);
const RenderTargetKey kDepth(0x100000, 320, 2, RenderTarget::Depth);

TEST(RenderTargetKey, IsEmptyWithoutWidthOrUsage) {
    struct Case {
        RenderTargetKey key;
        bool empty;
    };
    const Case cases[] = {{{0x1000, 0, 2, 1}, true}, {{0x1000, 320, 3, 0}, true}, {{0, 320, 0, 2}, false}, {{}, true}};
    for (const Case& c : cases) EXPECT_EQ(c.key.isEmpty(), c.empty) << c.key.width << " " << c.key.usage;
}

TEST(RenderTargetManager, TargetsByKeyAndLoans) {
    RenderTargetManager manager;
    RenderTarget& color = manager.get(kColor, false);
    EXPECT_EQ(&manager.get(kColor, false), &color);
    RenderTarget& depth = manager.get(kDepth, false);
    EXPECT_NE(&depth, &color) << "keys differing only in usage";
    EXPECT_EQ(depth.usage, uint32_t{RenderTarget::Depth});
    EXPECT_EQ(color.id, 0x100000u);
    EXPECT_TRUE(color.isEmpty()) << "sized by the caller";

    RenderTarget lent(7, RenderTarget::Color, {}, false);
    manager.insert(kColor, &lent);
    EXPECT_EQ(&manager.get(kColor, false), &lent);
    EXPECT_EQ(&manager.get(kColor, true), &color) << "owned only";
    const RenderTargetKey other(0x200000, 64, 2, RenderTarget::Color);
    manager.insert(other, &lent);
    EXPECT_NE(&manager.get(other, true), &lent) << "made when missing";
    manager.destroyAll();
    EXPECT_TRUE(manager.targets.empty());
    EXPECT_EQ(&manager.get(kColor, false), &lent) << "loans survive";
    manager.erase(kColor);
    EXPECT_NE(&manager.get(kColor, false), &lent);
    EXPECT_EQ(&manager.get(kColor, false), &manager.get(kColor, true));
}

TEST(RenderTargetManager, SettingsApplyToTargetsMadeAfterwards) {
    RenderTargetManager manager;
    RenderTarget& before = manager.get(kColor, false);
    vorne::RenderMultisampling four;
    four.sampleCount = 4;
    manager.setMultisampling(four);
    manager.setUsesHDR(true);
    RenderTarget& after = manager.get(kDepth, false);
    EXPECT_EQ(before.multisampling.sampleCount, 1u);
    EXPECT_FALSE(before.usesHDR);
    EXPECT_EQ(after.multisampling.sampleCount, 4u);
    EXPECT_TRUE(after.usesHDR);
}

class FramebufferObjectCacheTest : public ::testing::Test {
protected:
    FramebufferObjectCacheTest()
        : log_(std::make_shared<test::RecordingLog>()),
          device_(test::makeRecordingDevice(log_)),
          worker_(device_.get(), "Framebuffer Graphics", vorne::RenderCommandListType::DIRECT),
          cache_(device_.get()) {}

    RenderTarget& target(const RenderTargetKey& key) {
        RenderTarget& made = manager_.get(key, false);
        made.resize(&worker_, 64, 32);
        return made;
    }
    static std::string ref(const void* texture) {
        return "#" + std::to_string(test::recordedId(static_cast<const vorne::RenderTexture*>(texture)));
    }

    std::shared_ptr<test::RecordingLog> log_;
    std::unique_ptr<vorne::RenderDevice> device_;
    CommandWorker worker_;
    RenderTargetManager manager_;
    FramebufferObjectCache cache_;
};

TEST_F(FramebufferObjectCacheTest, EntriesBindTheirTargetsOnceAcrossFrames) {
    RenderTarget& color = target(kColor);
    RenderTarget& depth = target(kDepth);
    log_->clear();
    const FramebufferObjectKey pairKey{kColor, kDepth, 0};
    FramebufferObjectCache::Entry& pair = cache_.get(pairKey, &color, &depth);
    EXPECT_EQ(&cache_.get(pairKey, &color, &depth), &pair);
    EXPECT_EQ(&cache_.get(pairKey, nullptr, nullptr), &pair) << "an existing entry is returned unchanged";
    const FramebufferObjectCache::Entry& colorOnly = cache_.get({kColor, {}, 0}, &color, nullptr);
    const FramebufferObjectCache::Entry& depthOnly = cache_.get({{}, kDepth, 0}, nullptr, &depth);
    EXPECT_EQ(colorOnly.readOnlyDepthFramebuffer, nullptr);
    ASSERT_NE(depthOnly.readOnlyDepthFramebuffer, nullptr);
    EXPECT_EQ(pair.colorGeneration, color.textureGeneration);
    EXPECT_EQ(log_->linesStartingWith("create_framebuffer"),
              (std::vector<std::string>{
                  "create_framebuffer #" + std::to_string(test::recordedId(pair.framebuffer.get())) + " color " +
                      ref(color.texture.get()) + " depth " + ref(depth.texture.get()) + " readonly 0",
                  "create_framebuffer #" + std::to_string(test::recordedId(pair.readOnlyDepthFramebuffer.get())) +
                      " color " + ref(color.texture.get()) + " depth " + ref(depth.texture.get()) + " readonly 1",
                  "create_framebuffer #" + std::to_string(test::recordedId(colorOnly.framebuffer.get())) + " color " +
                      ref(color.texture.get()) + " readonly 0",
                  "create_framebuffer #" + std::to_string(test::recordedId(depthOnly.framebuffer.get())) + " depth " +
                      ref(depth.texture.get()) + " readonly 0",
                  "create_framebuffer #" + std::to_string(test::recordedId(depthOnly.readOnlyDepthFramebuffer.get())) +
                      " depth " + ref(depth.texture.get()) + " readonly 1",
              }));
}

TEST_F(FramebufferObjectCacheTest, ErasingATargetDropsEveryEntryBindingIt) {
    RenderTarget& shared = target(kColor);
    RenderTarget& depth = target(kDepth);
    const RenderTargetKey otherKey(0x300000, 64, 2, RenderTarget::Color);
    RenderTarget& other = target(otherKey);
    cache_.get({kColor, kDepth, 0}, &shared, &depth);
    cache_.get({otherKey, kColor, 0}, &other, &shared);  // the same target as depth here
    cache_.get({otherKey, {}, 0}, &other, nullptr);
    cache_.eraseTarget(&shared);
    ASSERT_EQ(cache_.entries.size(), 1u);
    EXPECT_EQ(cache_.entries.begin()->second.colorTarget, &other);

    // A resize that recreated the target makes its framebuffer objects anew.
    log_->clear();
    EXPECT_TRUE(other.resize(&worker_, 128, 32));
    cache_.eraseTarget(&other);
    cache_.get({otherKey, {}, 0}, &other, nullptr);
    EXPECT_EQ(log_->linesStartingWith("create_framebuffer").size(), 1u);
    cache_.clear();
    EXPECT_TRUE(cache_.entries.empty());
}

}  // namespace
}  // namespace Vexa
