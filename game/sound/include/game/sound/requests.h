#pragma once
// The sound requests, as the rest of the game calls them.
#include "game/entry.h"

namespace game::sound {

// Initialises the audio engine and the sound handles.
GAME_CALLEE(80010520, sound_system_init, void())

// Forwards music command a0 (0 to 49) to the music player.
GAME_CALLEE(800677F8, music_command, void(u32))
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
// Sets the sound scene a0 (0 stops the tracked sounds, 69 resets the handles and the music).
GAME_CALLEE(800679B0, sound_set_scene, void(u32))
// Sets the sound system's output mode (a0 = the mode word).
GAME_CALLEE(800679D0, sound_set_output_mode, void(u32))
// The per-frame sound update.
GAME_CALLEE(80067AAC, sound_frame_update, void())
// Sets the level of the looping sounds of side a0 (0 or 1) to a1.
GAME_CALLEE(80067ACC, sound_level_loops, void(u32, s16))
// Lets the audio manager thread run (sends its run flag).
GAME_CALLEE(80067B1C, sound_start_audio_thread, void())
// Fills the shared sound parameter record from a screen position (a0 = x,
// a1 = y) and answers its address.
GAME_CALLEE(80067BBC, sound_params_at_screen_pos, GuestAddr(s32, s32))
// Plays sound event a0 (ids outside the event tables play nothing) with the
// parameter record a1 (or 0).
GAME_CALLEE(80011D1C, sound_event_dispatch, void(u32, GuestAddr))
// The same for a screen x at a fixed height.
GAME_CALLEE(80067E78, sound_params_at_x, GuestAddr(s32))

}  // namespace game::sound
