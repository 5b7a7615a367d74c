#pragma once
// The persistent and temporary caches of single samples.
#include "game/entry.h"

namespace game::audio {

// (size, owner id, home device address, home medium): v0 = RAM for a copy of
// the sample in the persistent sample cache, or 0.
GAME_CALLEE(8000576C, audio_persistent_sample_alloc, GuestAddr(u32, u32, GuestAddr, u32))
GAME_CALLEE(800057BC, audio_sample_caches_init, void(u32, u32))
GAME_CALLEE(80005D78, audio_permanent_fonts_samples_restore, void())

}  // namespace game::audio
