#pragma once
// The sound requests, as the rest of the game calls them.
#include "game/entry.h"

namespace game::sound {

// The per-frame sound update.
GAME_CALLEE(80067AAC, sound_frame_update, void())
// Lets the audio manager thread run (sends its run flag).
GAME_CALLEE(80067B1C, sound_start_audio_thread, void())

} // namespace game::sound
