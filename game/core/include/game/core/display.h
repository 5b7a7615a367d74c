#pragma once
// The display thread, as the rest of the game calls it.
#include "game/entry.h"

namespace game::core {

// The display thread's queue of frames to show: a frame record, or 0 to blank.
inline constexpr GuestAddr kFramesToShowQueue = 0x8010A1F8u;

// Starts the display thread (id 6) as a retrace client of the event manager at a0.
GAME_CALLEE(80071B0C, start_display_thread, void(GuestAddr))

} // namespace game::core
