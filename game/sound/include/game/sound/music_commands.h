#pragma once
// The music commands: numbered requests that start, stop and steer songs.
#include "game/entry.h"

namespace game::sound {

// Forwards music command a0 (0 to 49) to the music player.
GAME_CALLEE(800677F8, music_command, void(u32))

}  // namespace game::sound
