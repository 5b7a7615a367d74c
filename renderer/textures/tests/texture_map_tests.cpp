#include <gtest/gtest.h>

#include <vector>

#include "texture_map.h"

namespace Vexa {
namespace {

LoadedTexture* texture(uint32_t width, uint32_t height, uint32_t mipmaps = 1) {
    auto* made = new LoadedTexture;
    made->width = width;
    made->height = height;
    made->mipmaps = mipmaps;
    return made;
}

class TextureMapTest : public ::testing::Test {
protected:
    CountingReplacementReferences& references() { return static_cast<CountingReplacementReferences&>(*map_.replacementMap); }

    TextureMap map_;
    std::vector<uint64_t> evicted_;
};

TEST_F(TextureMapTest, KeepAliveGrowsWithTheSpanATextureWasUsedOver) {
    struct Case {
        uint64_t created;
        uint64_t lastUsed;
        uint64_t stays;
        uint64_t goes;
    };
    const Case cases[] = {
        {100, 102, 109, 110},   // lifetime 2: eight frames
        {0, 1000, 1127, 1128},  // lifetime above 128: 128 frames
        {50, 50, 57, 58},       // lifetime 0: eight frames
        {10, 30, 49, 50},       // lifetime 20: twenty frames
    };
    for (const Case& c : cases) {
        TextureMap map;
        map.add(0xAB, c.created, texture(8, 8));
        TextureMap::UseResult used;
        if (c.lastUsed != c.created) {
            ASSERT_TRUE(map.use(0xAB, c.lastUsed, used));
        }
        EXPECT_FALSE(map.evict(c.stays, evicted_)) << c.created << " " << c.lastUsed;
        EXPECT_TRUE(evicted_.empty());
        EXPECT_TRUE(map.evict(c.goes, evicted_)) << c.created << " " << c.lastUsed;
        EXPECT_EQ(evicted_, std::vector<uint64_t>{0xAB});
        EXPECT_EQ(map.evictedTextures.size(), 1u);
        EXPECT_FALSE(map.use(0xAB, c.goes, used)) << "an evicted hash is not cached";
        EXPECT_EQ(used.index, 0u);
    }
}

TEST_F(TextureMapTest, APassStopsAtATextureUsedInTheCurrentFrame) {
    map_.add(1, 0, texture(8, 8));
    map_.add(2, 0, texture(8, 8));
    TextureMap::UseResult used;
    map_.use(1, 20, used);  // 1 in front, used now; 2 at the back, used at 0
    map_.use(2, 20, used);  // 2 in front
    EXPECT_FALSE(map_.evict(20, evicted_));
    EXPECT_EQ(map_.accessList.size(), 2u);
    EXPECT_EQ(map_.accessList.back().index, 0u);
}

TEST_F(TextureMapTest, AnOlderButLongerLivedTextureStaysBehindAShorterLivedOneThatGoes) {
    map_.add(0x10, 0, texture(8, 8));   // index 0
    map_.add(0x20, 95, texture(8, 8));  // index 1
    TextureMap::UseResult used;
    map_.use(0x10, 90, used);   // lifetime 90: kept 90 frames after 90
    map_.use(0x20, 100, used);  // lifetime 5: kept 8 frames after 100
    EXPECT_TRUE(map_.evict(110, evicted_));
    EXPECT_EQ(evicted_, std::vector<uint64_t>{0x20});
    EXPECT_TRUE(map_.use(0x10, 111, used));
}

TEST_F(TextureMapTest, EvictionsListBackToFrontAndFreedIndicesAreReusedLaterEvictedFirst) {
    map_.add(0xA, 0, texture(8, 8));
    map_.add(0xB, 1, texture(8, 8));
    map_.add(0xC, 2, texture(8, 8));
    TextureMap::UseResult used;
    map_.use(0xC, 30, used);
    EXPECT_TRUE(map_.evict(30, evicted_));
    EXPECT_EQ(evicted_, (std::vector<uint64_t>{0xA, 0xB}));
    EXPECT_EQ(map_.hashes[0], 0u);
    EXPECT_EQ(map_.textures[1], nullptr);
    EXPECT_EQ(map_.freeIndices, (std::vector<uint32_t>{0, 1}));
    const uint32_t versionBefore = map_.versions[1];
    map_.add(0xD, 31, texture(8, 8));
    map_.add(0xE, 31, texture(8, 8));
    map_.use(0xD, 31, used);
    EXPECT_EQ(used.index, 1u) << "the later-evicted index first";
    map_.use(0xE, 31, used);
    EXPECT_EQ(used.index, 0u);
    EXPECT_EQ(map_.versions[1], versionBefore + 1);
    EXPECT_EQ(map_.textures.size(), 3u);
    EXPECT_EQ(map_.globalVersion, 5u);
}

TEST_F(TextureMapTest, UseReportsTheReplacementOnlyWhileReplacementsAreEnabled) {
    map_.add(0x1, 0, texture(16, 8));
    LoadedTexture* replacement = texture(64, 16, 3);
    map_.replace(0x1, replacement, true, false);
    TextureMap::UseResult used;
    ASSERT_TRUE(map_.use(0x1, 1, used));
    EXPECT_TRUE(used.hasReplacement);
    EXPECT_FLOAT_EQ(used.scale.x, 4.0f);
    EXPECT_FLOAT_EQ(used.scale.y, 2.0f);
    EXPECT_FLOAT_EQ(used.size.mipLevels, 3.0f);
    EXPECT_TRUE(used.hasMipmaps);
    EXPECT_TRUE(used.halfShift);
    map_.replacementsEnabled = false;
    ASSERT_TRUE(map_.use(0x1, 2, used));
    EXPECT_FALSE(used.hasReplacement);
    EXPECT_FLOAT_EQ(used.scale.x, 1.0f);
    EXPECT_FLOAT_EQ(used.size.width, 16.0f);
    EXPECT_FLOAT_EQ(used.size.mipLevels, 1.0f);
    EXPECT_FALSE(used.halfShift);
    delete replacement;
}

TEST_F(TextureMapTest, ReplacingWithTheSameReplacementChangesOnlyTheHalfShift) {
    map_.add(0x1, 0, texture(16, 8));
    LoadedTexture* replacement = texture(32, 16);
    map_.replace(0x1, replacement, false, true);
    const uint32_t version = map_.versions[0];
    const uint32_t global = map_.globalVersion;
    EXPECT_EQ(references().references[replacement], 1);
    map_.replace(0x1, replacement, true, false);
    EXPECT_TRUE(map_.hasBit(map_.halfShiftBits, 0));
    EXPECT_TRUE(map_.hasBit(map_.countedUseBits, 0)) << "the counted use stays";
    EXPECT_EQ(map_.versions[0], version);
    EXPECT_EQ(map_.globalVersion, global);
    EXPECT_EQ(references().references[replacement], 1);

    LoadedTexture* other = texture(48, 24);
    map_.replace(0x1, other, false, false);
    EXPECT_EQ(references().references[replacement], 0) << "the counted use is released";
    map_.replace(0x99, other, false, true);  // not cached: nothing
    EXPECT_EQ(references().references.count(other), 0u);
    delete replacement;
    delete other;
}

TEST_F(TextureMapTest, EvictingReleasesACountedReplacementUse) {
    map_.add(0x1, 0, texture(16, 8));
    LoadedTexture* replacement = texture(32, 16);
    map_.replace(0x1, replacement, true, true);
    EXPECT_TRUE(map_.evict(100, evicted_));
    EXPECT_EQ(references().references[replacement], 0);
    EXPECT_EQ(map_.replacementTextures[0], nullptr);
    EXPECT_FALSE(map_.hasBit(map_.halfShiftBits, 0));
    delete replacement;
}

TEST_F(TextureMapTest, ADuplicateAddKeepsTheCachedTexture) {
    LoadedTexture* first = texture(8, 8);
    LoadedTexture* second = texture(16, 16);
    map_.add(0x5, 0, first);
    map_.add(0x5, 3, second);
    EXPECT_EQ(map_.textures.size(), 1u);
    EXPECT_EQ(map_.textures[0], first);
    EXPECT_EQ(map_.evictedTextures, std::vector<LoadedTexture*>{second});
    EXPECT_EQ(map_.accessList.size(), 1u);
    EXPECT_TRUE(map_.evict(100, evicted_));
    EXPECT_EQ(evicted_, std::vector<uint64_t>{0x5}) << "the cached one still leaves by eviction";
}

}  // namespace
}  // namespace Vexa
