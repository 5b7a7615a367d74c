#pragma once
// The synthesis driver: one frame becomes one command list. The frame is cut
// into update ticks; the players and notes advance once per tick, then every
// tick's reverbs and voices are synthesised and its samples interleaved into
// the output buffer.
#include "game/entry.h"

namespace game::audio {

// DMEM addresses of the driver (bytes).
inline constexpr u32 kDmemDryLeft = 0x0940;
inline constexpr u32 kDmemDryRight = 0x0AE0;
inline constexpr u32 kDmemDryPairBytes = 0x340;
inline constexpr u32 kDmemInterleaved = 0x03C0;

// The most commands each step of a tick can write. The command list has room
// for what the configuration set-up computed; a step that might not fit is
// left out of the tick (see audio_tick_commands), so the per-voice synthesis
// and the reverb steps must never write more than these.
inline constexpr u32 kVoiceCommandsMax = 64;
inline constexpr u32 kReverbLoadCommandsMax = 13;
inline constexpr u32 kReverbFilterCommandsMax = 4;
inline constexpr u32 kReverbSaveCommandsMax = 4;
inline constexpr u32 kReverbFeedCommandsMax = 9;
// What every tick writes besides its voices and reverbs: the clear of the dry
// pair, then the interleave and the save.
inline constexpr u32 kTickCommands = 3;

// The voice synthesis of one note and tick: (note index, its record of the
// tick, its synthesis state, output address, samples of the tick, command
// pointer, tick) -> command pointer.
GAME_CALLEE(80001B28, audio_voice_synthesize, GuestAddr(s32, GuestAddr, GuestAddr, GuestAddr, s32, GuestAddr, s32))

#define GAME_AUDIO_SYNTHESIS_FUNCTIONS(X)                                                       \
    X(80000724, 0x8C, audio_notes_tick_start, void(s32))                                        \
    X(800007B0, 0x1FC, audio_synthesize_frame, GuestAddr(GuestAddr, GuestAddr, GuestAddr, s32)) \
    X(800016A8, 0x480, audio_tick_commands, GuestAddr(GuestAddr, s32, GuestAddr, s32))
GAME_AUDIO_SYNTHESIS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::audio
