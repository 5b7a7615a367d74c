#pragma once
// Envelopes: the decay-rate table of note releases.
#include "game/entry.h"

namespace game::audio {

GAME_CALLEE(80002FF0, audio_decay_table_init, void())

}  // namespace game::audio
