#pragma once
// The sound requests, as the rest of the game calls them.
#include "game/entry.h"

namespace game::sound {

// Plays sound event a0 with the parameter record a1 (or 0).
GAME_CALLEE(80067818, sound_event_play, void(u32, GuestAddr))
// Starts tracked sound a0 (kind 0 to 118), instance a1 (0 to 9), with the
// parameter record a2 or 0.
GAME_CALLEE(80067838, tracked_sound_start, void(u32, u32, GuestAddr))
// Stops tracked sound a0, instance a1.
GAME_CALLEE(80067878, tracked_sound_stop, void(u32, u32))
// Stops every sound and the music.
GAME_CALLEE(800678D0, sound_stop_everything, void())
// Answers 1 while tracked sound a0, instance a1 plays.
GAME_CALLEE(80067930, tracked_sound_is_active, u32(u32, u32))
// Sets the level of the looping sounds of side a0 (0 or 1) to a1.
GAME_CALLEE(80067ACC, sound_level_loops, void(u32, s16))
// Fills the shared sound parameter record from a screen position (a0 = x,
// a1 = y) and answers its address.
GAME_CALLEE(80067BBC, sound_params_at_screen_pos, GuestAddr(s32, s32))
// The same for a screen x at a fixed height.
GAME_CALLEE(80067E78, sound_params_at_x, GuestAddr(s32))

}  // namespace game::sound
