#pragma once
// The stages of a layer's step: its script up to a note, and the note's
// timing, pitch and start.
#include "game/entry.h"

namespace game::audio {

// (layer); the last three also take the previous stage's result.
GAME_CALLEE(8000DE44, seq_layer_step_begin, void(GuestAddr))
GAME_CALLEE(8000DED0, seq_layer_note_start, void(GuestAddr, s32))
GAME_CALLEE(8000E02C, seq_layer_run_script, s32(GuestAddr))
GAME_CALLEE(8000E398, seq_layer_note_pitch, s32(GuestAddr, s32))
GAME_CALLEE(8000E804, seq_layer_note_timing, s32(GuestAddr, s32))

}  // namespace game::audio
