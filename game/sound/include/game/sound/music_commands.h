#pragma once
// The music commands: numbered requests that start, stop and steer songs.
#include "game/entry.h"

namespace game::sound {

namespace var {
// Set: sound effects play with a raised effect level.
inline constexpr Global<u8> sound_effect_level_flag{0x80099280u};
// Set: the scene's music is locked, and several events stay silent.
inline constexpr Global<u8> music_lock_flag{0x80099288u};
// The songs the music commands hold (music slots, or 0).
inline constexpr Global<GuestAddr> music_main_slot{0x80099290u};
inline constexpr Global<GuestAddr> music_second_slot{0x80099294u};
// The main song's channel mode, 0 to 3, which follows the hero's health.
inline constexpr Global<s32> music_channel_mode{0x800992D0u};
}  // namespace var

// Runs music command a0 (0 to 49).
GAME_CALLEE(80010A74, func_80010A74, void(u32))
// Stops the main song over a0 frames; the main slot becomes 0.
GAME_CALLEE(8001137C, music_stop_main, void(s16))
// Starts song a0 at once with a fade-in of a1 frames as the second song.
GAME_CALLEE(800113B0, music_play_second, void(s16, s16))

// Forwards music command a0 (0 to 49) to the music player.
GAME_CALLEE(800677F8, music_command, void(u32))

}  // namespace game::sound
