#pragma once
// Engine command processing: the batches of commands that the game flushed
// through the command ring change players, channels, volumes and modes.
#include "game/entry.h"

namespace game::audio {

// a0: one flush message (the batch's end index | its first index << 8).
GAME_CALLEE(8000A480, audio_process_command_batch, void(u32))

} // namespace game::audio
