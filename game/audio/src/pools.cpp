// The audio heap's pools: cursor allocation, set-up over a block, and the
// division of the heap into the pools of start-up and of each configuration.
#include "game/audio/pools.h"

#include <cstdio>

#include "game/audio/caches.h"
#include "game/audio/driver.h"
#include "game/audio/reverb.h"
#include "game/block_ops.h"
#include "kestro/errors.h"

namespace game::audio {

namespace {

AudioPool pool_at(const Guest& g, GuestAddr pool) { return g.view<AudioPool>(pool); }

u32 round_up16(u32 size) { return (size + 15u) & ~15u; }

// Takes `size` bytes from `parent` and sets `child` up over them. The blocks of
// a division are used unchecked, so a preset whose sizes do not fit ends here
// with a report instead of setting a pool up over address 0.
void divide(Guest& g, GuestAddr parent, GuestAddr child, u32 size) {
    const GuestAddr block = g.call(fn::audio_pool_alloc, parent, size);
    require_block(g, block, parent, size, g.get(var::reset_preset));
    g.call(fn::audio_pool_init, child, block, size);
}

// Gives up what the common pool held, gives each table kind its area (in kind
// order) and then empties the three areas.
template <class AreaPool, class Clear>
void divide_into_areas(Guest& g, Global<AudioPool> common_pool, GuestAddr sizes, AreaPool area_pool, Clear clear) {
    const KindSizes s = g.view<KindSizes>(sizes);
    const AudioPool common = g.get(common_pool);
    common.set_current(common.start());
    for (u32 kind = 0; kind < kKindCount; ++kind) divide(g, common.addr(), area_pool(table_cache(g, kind)), s.kind(kind));
    for (u32 kind = 0; kind < kKindCount; ++kind) clear(table_cache(g, kind));
}

}  // namespace

void report_heap_shortfall(s32 preset, u64 shortfall) {
    if (preset < 0)
        std::fprintf(stderr, "[AUDIO] The audio start-up sizes do not fit the audio heap: %llu bytes short.\n",
                     static_cast<unsigned long long>(shortfall));
    else
        std::fprintf(stderr, "[AUDIO] Audio configuration preset %d does not fit the audio heap: %llu bytes short.\n",
                     preset, static_cast<unsigned long long>(shortfall));
    std::fflush(stderr);
    KESTRO_FATAL_EXIT();
}

GuestAddr require_block(const Guest& g, GuestAddr block, GuestAddr pool, u32 size, s32 preset) {
    if (block != 0) return block;
    const AudioPool p = pool_at(g, pool);
    const u64 left = u64{p.start()} + p.size() - p.current();
    report_heap_shortfall(preset, u64{round_up16(size)} - left);
}

// Allocates and also writes the block back from the data cache, for memory the
// microcode reads.
static GuestAddr audio_pool_alloc_zeroed_rsp(Guest& g, GuestAddr pool, u32 size) {
    const GuestAddr block = g.call(fn::audio_pool_alloc_zeroed, pool, size);
    if (block != 0) g.call(fn::audio_cache_write_back, block, size);
    return block;
}
GAME_ENTRY(800035B4, audio_pool_alloc_zeroed_rsp)

static GuestAddr audio_pool_alloc_rsp(Guest& g, GuestAddr pool, u32 size) {
    const GuestAddr block = g.call(fn::audio_pool_alloc, pool, size);
    if (block != 0) g.call(fn::audio_cache_write_back, block, size);
    return block;
}
GAME_ENTRY(800035F8, audio_pool_alloc_rsp)

static GuestAddr audio_pool_alloc_zeroed(Guest& g, GuestAddr pool, u32 size) {
    const GuestAddr block = g.call(fn::audio_pool_alloc, pool, size);
    if (block != 0) guest_fill_bytes(g.rdram, block, pool_at(g, pool).current() - block, 0);
    return block;
}
GAME_ENTRY(8000363C, audio_pool_alloc_zeroed)

// Blocks are rounded up to 16 bytes; a request that does not fit changes nothing.
static GuestAddr audio_pool_alloc(Guest& g, GuestAddr pool, u32 size) {
    const AudioPool p = pool_at(g, pool);
    const u32 n = round_up16(size);
    if (p.start() + p.size() < p.current() + n) return 0;
    const GuestAddr block = p.current();
    p.set_current(block + n);
    p.set_count(p.count() + 1);
    return block;
}
GAME_ENTRY(80003698, audio_pool_alloc)

static void audio_pool_init(Guest& g, GuestAddr pool, GuestAddr memory, u32 size) {
    const AudioPool p = pool_at(g, pool);
    const GuestAddr start = (memory + 15u) & ~15u;
    p.set_start(start);
    p.set_current(start);
    p.set_size(size - (memory & 15u));
    p.set_count(0);
}
GAME_ENTRY(800036F0, audio_pool_init)

static void audio_pool_clear(Guest& g, GuestAddr pool) {
    const AudioPool p = pool_at(g, pool);
    p.set_current(p.start());
    p.set_count(0);
}
GAME_ENTRY(8000375C, audio_pool_clear)

// The start-up pool takes the heap's first `startup_size` bytes and the
// configuration pool the rest.
static void audio_main_pools_init(Guest& g, u32 startup_size) {
    const u32 heap_size = g.get(kAudioHeapSize);
    // A start-up pool larger than the heap would leave the configuration pool
    // a negative size.
    if (startup_size > heap_size) report_heap_shortfall(-1, u64{startup_size} - heap_size);
    g.call(fn::audio_pool_init, var::startup_pool.addr, kAudioHeapStart, startup_size);
    g.call(fn::audio_pool_init, var::config_pool.addr, kAudioHeapStart + startup_size, heap_size - startup_size);
    g.get(var::external_pool).set_start(0);
}
GAME_ENTRY(8000376C, audio_main_pools_init)

static void audio_config_pools_init(Guest& g, GuestAddr sizes) {
    const ConfigSizes s = g.view<ConfigSizes>(sizes);
    const AudioPool config = g.get(var::config_pool);
    config.set_current(config.start());
    divide(g, var::config_pool.addr, var::misc_pool.addr, s.misc());
    divide(g, var::config_pool.addr, var::cache_pool.addr, s.cache());
}
GAME_ENTRY(800037CC, audio_config_pools_init)

static void audio_cache_pools_init(Guest& g, GuestAddr sizes) {
    const CacheSizes s = g.view<CacheSizes>(sizes);
    const AudioPool cache = g.get(var::cache_pool);
    cache.set_current(cache.start());
    divide(g, var::cache_pool.addr, var::persistent_common_pool.addr, s.persistent());
    divide(g, var::cache_pool.addr, var::temporary_common_pool.addr, s.temporary());
}
GAME_ENTRY(80003850, audio_cache_pools_init)

static void audio_persistent_areas_init(Guest& g, GuestAddr sizes) {
    divide_into_areas(
        g, var::persistent_common_pool, sizes, [](const TableCache c) { return c.persistent_addr(); },
        [&g](const TableCache c) { g.call(fn::audio_persistent_area_clear, c.addr()); });
}
GAME_ENTRY(800038D4, audio_persistent_areas_init)

static void audio_two_sided_areas_init(Guest& g, GuestAddr sizes) {
    divide_into_areas(
        g, var::temporary_common_pool, sizes, [](const TableCache c) { return c.two_sided().pool_addr(); },
        [&g](const TableCache c) { g.call(fn::audio_two_sided_area_clear, c.two_sided_addr()); });
}
GAME_ENTRY(80003998, audio_two_sided_areas_init)

static void audio_external_pool_init(Guest& g, GuestAddr memory, u32 size) {
    g.call(fn::audio_pool_init, var::external_pool.addr, memory, size);
}
GAME_ENTRY(8000AA48, audio_external_pool_init)

static void audio_external_pool_drop(Guest& g) { g.get(var::external_pool).set_start(0); }
GAME_ENTRY(8000AA78, audio_external_pool_drop)

}  // namespace game::audio
