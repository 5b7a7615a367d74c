#pragma once
// The persistent and temporary caches of single samples.
#include "game/entry.h"

namespace game::audio {

GAME_CALLEE(800057BC, audio_sample_caches_init, void(u32, u32))
GAME_CALLEE(80005D78, audio_permanent_fonts_samples_restore, void())

}  // namespace game::audio
