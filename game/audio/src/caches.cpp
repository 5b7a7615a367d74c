// Emptying the caches' areas and forgetting what the caches held.
#include "game/audio/caches.h"

namespace game::audio {

// Every load status becomes "not loaded" except the permanent ones: fonts,
// sample banks, then sequences.
static void audio_load_status_reset(Guest& g) {
    for (const GuestAddr statuses : {kFontLoadStatus, kBankLoadStatus, kSequenceLoadStatus}) {
        for (u32 id = 0; id < kLoadStatusCount; ++id)
            if (g.read_u8(statuses + id) != kLoadStatusPermanent) g.write_u8(statuses + id, 0);
    }
}
GAME_ENTRY(8000335C, audio_load_status_reset)

static void audio_persistent_area_clear(Guest& g, GuestAddr cache) {
    const TableCache c = g.view<TableCache>(cache);
    const AudioPool area = c.persistent();
    area.set_count(0);
    c.set_persistent_count(0);
    area.set_current(area.start());
}
GAME_ENTRY(80003718, audio_persistent_area_clear)

// Both sides empty: side 0's item sits at the area's start, side 1's at its end.
static void audio_two_sided_area_clear(Guest& g, GuestAddr area_addr) {
    const TwoSidedArea area = g.view<TwoSidedArea>(area_addr);
    const AudioPool pool = area.pool();
    pool.set_count(0);
    area.set_next_side(0);
    pool.set_current(pool.start());
    area.side0().set_address(pool.start());
    area.side1().set_address(pool.start() + pool.size());
    area.side0().set_id(-1);
    area.side1().set_id(-1);
}
GAME_ENTRY(8000372C, audio_two_sided_area_clear)

}  // namespace game::audio
