#pragma once
// The looping cue sounds of the counters, as other subsystems call them.
#include "game/entry.h"

namespace game::objects {

// Stops the two looping cue sounds when they play.
GAME_CALLEE(800493F4, counter_cues_stop, void())

}  // namespace game::objects
