#pragma once
// The reset sequence: over a few frames the players stop, the notes fade, the
// reverbs die away and the output falls silent before the configuration set-up
// rebuilds the configuration pool.
#include "game/entry.h"

namespace game::audio {

// Reset states: 0 none; a reset runs 5, 4, 3, 2, 1 and ends at 0.
inline constexpr u8 kResetNone = 0;
inline constexpr u8 kResetRebuild = 1;
inline constexpr u8 kResetSilence = 2;
inline constexpr u8 kResetFade = 3;
inline constexpr u8 kResetRelease = 4;
inline constexpr u8 kResetStopPlayers = 5;

#define GAME_AUDIO_RESET_FUNCTIONS(X)                \
    X(80004A6C, 0x6C, audio_ai_buffer_clear, void()) \
    X(80004AD8, 0x2FC, audio_reset_step, s32())
GAME_AUDIO_RESET_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::audio
