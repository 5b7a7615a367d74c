#pragma once
// Loading sequences, fonts and samples: synchronous, asynchronous and slow
// loads, and the preloading of marked samples.
#include "game/entry.h"

namespace game::audio {

// a1 flags: bit 1 the sequence's fonts, bit 0 its data.
GAME_CALLEE(800068F8, audio_load_sequence_assets, void(u32, u32))
// v0 = -1 when the font has no such instrument (a1) or drum (a1 = 127, a2).
GAME_CALLEE(80006A44, audio_load_instrument_samples, s32(u32, u32, u32))
// Asynchronous loads: (id, chunk count, return byte, reply queue).
GAME_CALLEE(80006B14, audio_load_bank_async, void(u32, u32, u32, GuestAddr))
GAME_CALLEE(80006B78, audio_load_sequence_fonts_async, void(u32, u32, u32, GuestAddr))
// Discards the fonts of a sequence that the permanent cache does not hold.
GAME_CALLEE(80006CA8, audio_discard_sequence_fonts, void(u32))
// Starts sequence a1 on player a0 (a2 unused); 0 when refused.
GAME_CALLEE(80006E0C, seq_start, s32(u32, u32, u32))
// Starts sequence a1 on player a0 and runs a2 of its ticks at once; 0 when refused.
GAME_CALLEE(80006E5C, seq_start_skip_ticks, s32(u32, u32, u32))
// The loads' work of one frame; a0 = the reset state.
GAME_CALLEE(80007B44, audio_load_step, void(u32))
GAME_CALLEE(800080D4, audio_slow_loads_idle, void())
GAME_CALLEE(800097F0, audio_preload_permanent_fonts, void())

}  // namespace game::audio
