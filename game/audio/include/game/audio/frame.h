#pragma once
// The audio engine's frame builder, as the rest of the game calls it.
#include "game/entry.h"

namespace game::audio {

// Builds the next audio command list into the driver's task and returns that
// task (a console task, then reply queue +0x40, reply message +0x44, state
// +0x48), or 0 when there is nothing to run this time.
GAME_CALLEE(80009930, build_audio_frame, GuestAddr())

} // namespace game::audio
