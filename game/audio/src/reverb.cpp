// Where reverbs and their ring items live, and the cache maintenance around
// memory that the microcode shares.
#include "game/audio/reverb.h"

#include "game/audio/driver.h"
#include "game/os_bridges.h"

namespace game::audio {

GuestAddr reverb_record(const Guest& g, u32 j) {
    if (j == 0) return kReverb0;
    return g.get(var::reverb_overflow).records() + SynthesisReverb::kSize * (j - 1);
}

GuestAddr reverb_ring_item(const Guest& g, u32 j, u32 half, u32 tick) {
    if (tick < kReverbRecordTicks)
        return g.view<SynthesisReverb>(reverb_record(g, j)).ring_items_addr(half * kReverbRecordTicks + tick);
    const u32 extra_ticks = static_cast<u32>(g.get(var::updates_per_task)) - kReverbRecordTicks;
    return g.get(var::reverb_overflow).items() +
           ReverbRingItem::kSize * ((2 * j + half) * extra_ticks + tick - kReverbRecordTicks);
}

// Invalidates a range of the data cache with interrupts masked.
static void audio_cache_invalidate(Guest& g, GuestAddr address, u32 bytes) {
    const u32 mask = g.call(game::os::fn::noop_interrupt_mask, 1u);
    g.call(game::os::fn::noop_cache_range_a, address, bytes);
    g.call(game::os::fn::noop_interrupt_mask, mask);
}
GAME_ENTRY(8000AC90, audio_cache_invalidate)

// Writes a range of the data cache back with interrupts masked.
static void audio_cache_write_back(Guest& g, GuestAddr address, u32 bytes) {
    const u32 mask = g.call(game::os::fn::noop_interrupt_mask, 1u);
    g.call(game::os::fn::noop_cache_range_c, address, bytes);
    g.call(game::os::fn::noop_interrupt_mask, mask);
}
GAME_ENTRY(8000ACD0, audio_cache_write_back)

}  // namespace game::audio
