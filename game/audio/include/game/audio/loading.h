#pragma once
// Loading sequences, fonts and samples: synchronous, asynchronous and slow
// loads, and the preloading of marked samples.
#include "game/entry.h"

namespace game::audio {

// The loads' work of one frame; a0 = the reset state.
GAME_CALLEE(80007B44, audio_load_step, void(u32))
GAME_CALLEE(800080D4, audio_slow_loads_idle, void())
GAME_CALLEE(800097F0, audio_preload_permanent_fonts, void())

} // namespace game::audio
