// The audio heap's pools: rounding, exact fits, set-up over a block, the
// write-back variants, and the division of the configuration pool.
#include <gtest/gtest.h>

#include "audio_world.h"
#include "game/os_bridges.h"

namespace {

using namespace game;
using namespace game::audio;
namespace fn = game::audio::fn;  // the engine's callees, not the OS routines of game::fn
using game::audio::testing::AudioWorld;

constexpr GuestAddr kPool = 0x80300000u;
constexpr GuestAddr kBlock = 0x80200000u;

struct PoolTest : ::testing::Test {
    AudioWorld w;
    Guest& g = w.g;
    AudioPool pool = g.view<AudioPool>(kPool);
    PoolTest() { w.fx.call(fn::audio_pool_init, kPool, kBlock, 64u); }
    GuestAddr alloc(u32 size) { return w.fx.call(fn::audio_pool_alloc, kPool, size); }
};

TEST_F(PoolTest, BlocksAreRoundedUpTo16Bytes) {
    const struct { u32 size, advance; } cases[] = {{17, 32}, {16, 16}, {1, 16}, {0, 0}};
    for (const auto& c : cases) {
        w.fx.call(fn::audio_pool_clear, kPool);
        EXPECT_EQ(alloc(c.size), kBlock) << c.size;
        EXPECT_EQ(pool.current(), kBlock + c.advance) << c.size;
        EXPECT_EQ(pool.count(), 1) << "a size of 0 still counts";
    }
}

TEST_F(PoolTest, AnExactFitSucceedsAndTheNextRequestFailsWithoutChange) {
    alloc(16);
    EXPECT_EQ(alloc(48), kBlock + 16);
    EXPECT_EQ(alloc(1), 0u);
    EXPECT_EQ(pool.current(), kBlock + 64);
    EXPECT_EQ(pool.count(), 2);
    EXPECT_EQ(alloc(0), kBlock + 64);  // nothing left, but 0 bytes still fit
}

TEST_F(PoolTest, AZeroedBlockClearsEveryRoundedByte) {
    w.fx.plant_bytes(kBlock, std::vector<u8>(64, 0xEE));
    EXPECT_EQ(w.fx.call(fn::audio_pool_alloc_zeroed, kPool, 17u), kBlock);
    const std::vector<u8> bytes = w.fx.bytes(kBlock, 33);
    EXPECT_EQ(std::vector<u8>(bytes.begin(), bytes.begin() + 32), std::vector<u8>(32, 0));
    EXPECT_EQ(bytes[32], 0xEE);
    EXPECT_EQ(w.fx.call(fn::audio_pool_alloc_zeroed, kPool, 48u), 0u);
    EXPECT_EQ(w.fx.bytes(kBlock + 32, 32), std::vector<u8>(32, 0xEE));
}

TEST_F(PoolTest, TheWriteBackVariantsWriteBackOnlyWhatTheyObtained) {
    auto& write_back = w.fx.fake(fn::audio_cache_write_back);
    EXPECT_EQ(w.fx.call(fn::audio_pool_alloc_rsp, kPool, 20u), kBlock);
    EXPECT_EQ(w.fx.call(fn::audio_pool_alloc_zeroed_rsp, kPool, 5u), kBlock + 32);
    EXPECT_EQ(w.fx.call(fn::audio_pool_alloc_rsp, kPool, 64u), 0u);
    EXPECT_EQ(w.fx.call(fn::audio_pool_alloc_zeroed_rsp, kPool, 64u), 0u);
    EXPECT_EQ(write_back.calls(), (std::vector<std::tuple<GuestAddr, u32>>{{kBlock, 20}, {kBlock + 32, 5}}));
}

TEST_F(PoolTest, TheCacheWriteBackMasksInterruptsAroundIt) {
    auto& cache = w.fx.fake(game::os::fn::noop_cache_range_c);
    w.fx.call(fn::audio_cache_write_back, kBlock, 20u);
    EXPECT_EQ(cache.calls(), (std::vector<std::tuple<GuestAddr, u32>>{{kBlock, 20}}));
    EXPECT_EQ(w.log, (std::vector<std::string>{"interrupt_mask", "interrupt_mask"}));
}

TEST_F(PoolTest, SetUpOverAnUnalignedBlockStartsAtTheNext16) {
    w.fx.call(fn::audio_pool_init, kPool, kBlock + 8, 100u);
    EXPECT_EQ(pool.start(), kBlock + 16);
    EXPECT_EQ(pool.current(), kBlock + 16);
    EXPECT_EQ(pool.size(), 92u);
    EXPECT_EQ(pool.count(), 0);
}

TEST_F(PoolTest, TheExternalPoolIsSetUpAndDropped) {
    w.fx.call(fn::audio_external_pool_init, kBlock, 0x400u);
    EXPECT_EQ(g.get(var::external_pool).start(), kBlock);
    EXPECT_EQ(g.get(var::external_pool).size(), 0x400u);
    w.fx.call(fn::audio_external_pool_drop);
    EXPECT_EQ(g.get(var::external_pool).start(), 0u);
}

TEST(PoolDivision, TheHeapSplitsIntoStartupAndConfigurationPools) {
    AudioWorld w;
    Guest& g = w.g;
    g.set(kAudioHeapSize, 0x10000);
    g.get(var::external_pool).set_start(kBlock);
    w.fx.call(fn::audio_main_pools_init, 0x3000u);
    EXPECT_EQ(g.get(var::startup_pool).start(), kAudioHeapStart);
    EXPECT_EQ(g.get(var::startup_pool).size(), 0x3000u);
    EXPECT_EQ(g.get(var::config_pool).start(), kAudioHeapStart + 0x3000);
    EXPECT_EQ(g.get(var::config_pool).size(), 0xD000u);
    EXPECT_EQ(g.get(var::external_pool).start(), 0u);
}

// After a configuration set-up: the miscellaneous pool at the configuration
// pool's start, the cache pool right after it, the caches' areas inside, and
// the last 256 bytes of the configuration pool free.
TEST(PoolDivision, TheConfigurationPoolLeaves256BytesFree) {
    AudioWorld w;
    Guest& g = w.g;
    w.plant_startup_data();
    w.start();
    const AudioPool config = g.get(var::config_pool);
    const AudioPool misc = g.get(var::misc_pool);
    const AudioPool cache = g.get(var::cache_pool);
    EXPECT_EQ(misc.start(), config.start());
    EXPECT_EQ(cache.start(), misc.start() + misc.size());
    EXPECT_EQ(config.start() + config.size() - config.current(), 256u);
    EXPECT_EQ(cache.size(), 0x3000u + 0x800 + 16 + 0x6000 + 0x800 + 16);

    const AudioPool persistent = g.get(var::persistent_common_pool);
    const AudioPool temporary = g.get(var::temporary_common_pool);
    EXPECT_EQ(persistent.start(), cache.start());
    EXPECT_EQ(persistent.size(), 0x3000u + 0x800 + 16);
    EXPECT_EQ(temporary.start(), persistent.start() + persistent.size());
    for (u32 kind = 0; kind < 3; ++kind) {
        const TableCache c = table_cache(g, kind);
        EXPECT_EQ(c.persistent().start(), persistent.start() + 0x1000 * kind);
        EXPECT_EQ(c.persistent().size(), 0x1000u);
        EXPECT_EQ(c.persistent().current(), c.persistent().start());
        EXPECT_EQ(c.persistent_count(), 0);
        const TwoSidedArea area = c.two_sided();
        EXPECT_EQ(area.pool().start(), temporary.start() + 0x2000 * kind);
        EXPECT_EQ(area.side0().address(), area.pool().start());
        EXPECT_EQ(area.side1().address(), area.pool().start() + 0x2000);
        EXPECT_EQ(area.side0().id(), -1);
        EXPECT_EQ(area.side1().id(), -1);
        EXPECT_EQ(area.next_side(), 0u);
    }
}

TEST(LoadStatus, EveryStatusButPermanentIsForgotten) {
    AudioWorld w;
    Guest& g = w.g;
    const GuestAddr arrays[] = {kBankLoadStatus, kFontLoadStatus, kSequenceLoadStatus};
    for (const GuestAddr a : arrays)
        for (u32 id = 0; id < 70; ++id) g.write_u8(a + id, static_cast<u8>(id % 6));
    g.write_u8(kSequenceLoadStatus + 70, 3);  // past the last sequence: left alone
    w.fx.call(fn::audio_load_status_reset);
    for (const GuestAddr a : arrays)
        for (u32 id = 0; id < 70; ++id) EXPECT_EQ(g.read_u8(a + id), id % 6 == 5 ? 5 : 0) << std::hex << a << " " << id;
    EXPECT_EQ(g.read_u8(kSequenceLoadStatus + 70), 3);
}

}  // namespace
