#pragma once
// The audio frame build: once per tick of the game's audio manager thread it
// decides whether the tick produces audio, hands the buffer finished two
// frames earlier to the audio interface, advances loads, resets and engine
// commands, runs the synthesis and fills the console task that makes the audio
// microcode run the frame's command list.
#include "game/entry.h"
#include "game/os_bridges.h"
#include "game/record.h"

namespace game::audio {

// The console's task record followed by what the audio manager thread copies
// with it.
#define GAME_AUDIO_TASK_FIELDS(FIELD, ARRAY) \
    FIELD(os_task, os::GuestTask, 0x00)      \
    FIELD(done_queue, GuestAddr, 0x40)       \
    FIELD(done_message, u32, 0x44)           \
    FIELD(word48, u32, 0x48)
KESTRO_RECORD(AudioTask, 80, GAME_AUDIO_TASK_FIELDS);

inline constexpr GuestAddr kAudioTasks = 0x800B6AE8u;  // two, one per task index
inline constexpr u32 kTaskTypeAudio = 2;
inline constexpr GuestAddr kAudioUcode = 0x80094260u;
inline constexpr u32 kAudioUcodeSize = 0x1000;
inline constexpr GuestAddr kAudioUcodeData = 0x800B4080u;
inline constexpr u32 kAudioUcodeDataSize = 0x2DF;  // the size of 0x800B4080..0x800B4360, minus one

namespace var {
// Largest command count seen (statistics), the task that waits for the last
// tick of a task's frames, and the read pointer of the noise voices' source.
inline constexpr Global<u32> max_command_count{0x80098650u};
inline constexpr Global<GuestAddr> pending_task{0x80098654u};
inline constexpr Global<GuestAddr> noise_pointer{0x800961D0u};
}  // namespace var

#define GAME_AUDIO_FRAME_FUNCTIONS(X)                  \
    X(80009930, 0x57C, build_audio_frame, GuestAddr()) \
    X(8000AD10, 0x90, audio_ai_set_next_buffer, void(GuestAddr, u32))
GAME_AUDIO_FRAME_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::audio
