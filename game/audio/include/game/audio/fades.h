#pragma once
// Player fades and the volumes, pans and frequency scales that players and
// channels carry down to their layers each update.
#include "game/entry.h"

namespace game::audio {

// Player and channel sound updates: fades, volumes and pans carried down to
// the layers (channel, 1 when the player's volume changed).
#define GAME_AUDIO_FADES_FUNCTIONS(X)                                  \
    X(8000C910, 0x1A8, seq_channel_sound_update, void(GuestAddr, u32)) \
    X(8000CAB8, 0x144, seq_player_sound_update, void(GuestAddr))
GAME_AUDIO_FADES_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::audio
