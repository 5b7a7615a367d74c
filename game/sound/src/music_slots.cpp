// Music slots: the songs on sequence players 0 and 1.
#include "game/sound/music_slots.h"

namespace game::sound {

// A slot's settings reach the engine only while its song may be playing.
static s32 music_slot_is_active(Guest& g, GuestAddr slot) {
    if (slot == 0) return 0;
    const s32 state = g.view<MusicSlot>(slot).state();
    return state == kSlotPlaying || state == kSlotFadingOut || state == kSlotUnused5 ? 1 : 0;
}
GAME_ENTRY(8001AA08, music_slot_is_active)

}  // namespace game::sound
