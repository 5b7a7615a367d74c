#pragma once
// The audio manager thread: once per retrace it hands the audio task built on
// the previous retrace to the scheduler, at the head of its run queue, and has
// the audio engine build the next one, while the audio run flag is set.
#include "game/entry.h"

namespace game::core {

// The manager's retrace client queue and node, and the fixed record of the
// one audio task the scheduler ever sees.
inline constexpr GuestAddr kAudioRetraceQueue = 0x8010A718u;
inline constexpr GuestAddr kAudioRetraceMessages = 0x8010A73Cu;
inline constexpr GuestAddr kAudioClientNode = 0x8010A730u;
// Refreshed from the engine's task every cycle: the console task, the reply
// queue and message, and the state.
inline constexpr GuestAddr kAudioTaskRecord = 0x8010A740u;

#define GAME_CORE_AUDIO_MANAGER_FUNCTIONS(X)               \
    X(80071D40, 0x2C, audio_run_flag_set, void())          \
    X(80071D6C, 0x2C, audio_run_flag_clear, void())        \
    X(80071D98, 0x54, audio_manager_init, void(GuestAddr)) \
    X(80071DEC, 0x40, audio_run_flag_wait, void())         \
    X(80071E2C, 0x1C4, audio_manager_thread, void(u32))
GAME_CORE_AUDIO_MANAGER_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
