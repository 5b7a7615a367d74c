#pragma once
// The sound requests, as the rest of the game calls them.
#include "game/entry.h"

namespace game::sound {

// Initialises the audio engine and the sound handles.
GAME_CALLEE(80010520, sound_system_init, void())

// Forwards music command a0 (0 to 49) to the music player.
GAME_CALLEE(800677F8, music_command, void(u32))
// Sets the sound system's output mode (a0 = the mode word).
GAME_CALLEE(800679D0, sound_set_output_mode, void(u32))
// The per-frame sound update.
GAME_CALLEE(80067AAC, sound_frame_update, void())
// Lets the audio manager thread run (sends its run flag).
GAME_CALLEE(80067B1C, sound_start_audio_thread, void())

} // namespace game::sound
