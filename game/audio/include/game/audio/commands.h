#pragma once
// Engine command processing: the batches of commands that the game flushed
// through the command ring change players, channels, volumes and modes.
#include "game/entry.h"

namespace game::audio {

namespace var {
// The next ring slot the engine reads.
inline constexpr Global<u8> command_read_position{0x8009884Cu};
}  // namespace var

// The batch stop: the rest of the batch runs with the next one.
inline constexpr u8 kOpBatchStop = 0xF8;

// audio_process_command_batch: a0 = one flush message (the batch's end index |
// its first index << 8). The channel command takes the channel and the
// command's address, the global one the command's address; the fades take a
// player index and a time in ticks.
#define GAME_AUDIO_COMMANDS_FUNCTIONS(X)                              \
    X(80009EAC, 0x314, audio_process_global_command, void(GuestAddr)) \
    X(8000A1C0, 0x54, seq_player_fade_out_stop, void(u32, u32))       \
    X(8000A214, 0xE0, seq_player_fade_in, void(u32, u32))             \
    X(8000A480, 0x348, audio_process_command_batch, void(u32))        \
    X(8000AA84, 0x168, audio_process_channel_command, void(GuestAddr, GuestAddr))
GAME_AUDIO_COMMANDS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::audio
