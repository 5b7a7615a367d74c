#pragma once
// The sound command queue: the sound layer's requests to the audio engine wait
// here, in the order they were made, until the per-frame walk turns them into
// commands of the engine's ring. A command stays while its value ramps over
// several frames, while the handle or music slot it belongs to is not ready,
// while the channel it addresses is not enabled, or while an engine reset
// waits for its answer.
#include "game/entry.h"
#include "game/record.h"

namespace game::sound {

// A parameter that moves toward its target one step per frame: the value last
// sent to the engine, the target and the frames the ramp has left (0: the
// target is sent at once). Sound handles and music slots keep theirs inline.
#define GAME_SOUND_RAMP_FIELDS(FIELD, ARRAY) \
    FIELD(sent, f32, 0x00)                   \
    FIELD(target, f32, 0x04)                 \
    FIELD(frames, s16, 0x08)
KESTRO_RECORD(SoundRamp, 12, GAME_SOUND_RAMP_FIELDS);

// A new target, reached over `frames` frames (0: at once).
inline void aim_sound_ramp(const SoundRamp r, f32 target, s16 frames) {
    r.set_target(target);
    r.set_frames(frames);
}

// One step of a ramp: the sent value moves by (target - sent) / frames and a
// frame is used, or becomes the target when no frames are left. Answers the
// new sent value.
inline f32 step_sound_ramp(const SoundRamp r) {
    f32 value = r.target();
    if (r.frames() != 0) {
        value = r.sent() + (r.target() - r.sent()) / static_cast<f32>(r.frames());
        r.set_frames(static_cast<s16>(r.frames() - 1));
    }
    r.set_sent(value);
    return value;
}

#define GAME_SOUND_CMD_FIELDS(FIELD, ARRAY)                                                         \
    FIELD(type, s32, 0x00)                                                                          \
    FIELD(key_kind, s32, 0x04) /* kKeyNone, kKeySlot, kKeyHandle */                                 \
    FIELD(slot, GuestAddr, 0x08)                                                                    \
    FIELD(handle, GuestAddr, 0x0C)                                                                  \
    FIELD(player, s16, 0x10)                                                                        \
    FIELD(channel, s16, 0x12) /* a handle's: its voice when the command was made */                 \
    FIELD(arg, s16, 0x14)     /* sequence, port, output mode or reset value */                      \
    FIELD(value, f32, 0x18)   /* a keyed command's value, stepped when it was made */               \
    FIELD(count, s32, 0x1C)   /* fade frames of a start or stop, ramp frames of a port write */     \
    FIELD(step_source, GuestAddr, 0x20) /* the owner's SoundRamp */                                 \
    FIELD(mask, GuestAddr, 0x24)        /* a music slot's u16 channel mask (pitch ramp 4 later) */  \
    FIELD(ramp_start, f32, 0x28)                                                                    \
    FIELD(ramp_current, f32, 0x2C)                                                                  \
    FIELD(ramp_target, f32, 0x30)                                                                   \
    FIELD(ramp_step, f32, 0x34)                                                                     \
    FIELD(ramp_elapsed, s32, 0x38)                                                                  \
    FIELD(in_use, s32, 0x3C)                                                                        \
    FIELD(prev, GuestAddr, 0x40)                                                                    \
    FIELD(next, GuestAddr, 0x44)
KESTRO_RECORD(SoundCmd, 72, GAME_SOUND_CMD_FIELDS);

inline constexpr GuestAddr kSoundCmdPool = 0x800BB7E0u;
inline constexpr u32 kSoundCmdCount = 256;

// Command types.
inline constexpr s32 kCmdSeqStart = 0;
inline constexpr s32 kCmdSeqStop = 1;
inline constexpr s32 kCmdMuteAll = 2;
inline constexpr s32 kCmdUnmuteAll = 3;
inline constexpr s32 kCmdUnmuteAllNotes = 4;
inline constexpr s32 kCmdOutputMode = 5;
inline constexpr s32 kCmdVolume = 6;
inline constexpr s32 kCmdPan = 7;
inline constexpr s32 kCmdPitch = 8;
inline constexpr s32 kCmdEffect = 10;
inline constexpr s32 kCmdChannelMute = 11;
inline constexpr s32 kCmdChannelPort = 12;
inline constexpr s32 kCmdPlayerVolume = 13;
inline constexpr s32 kCmdTempo = 15;
inline constexpr s32 kCmdPlayerPort = 17;
inline constexpr s32 kCmdAwaitReset = 18;
inline constexpr s32 kCmdReset = 19;

// Owners of keyed commands.
inline constexpr s32 kKeyNone = 0;
inline constexpr s32 kKeySlot = 1;
inline constexpr s32 kKeyHandle = 2;

namespace var {
// The oldest queued command (0: the queue is empty).
inline constexpr Global<GuestAddr> sound_cmd_head{0x800BFFE0u};
// Set from sending an engine reset until its answer came: nothing else is
// sent, the ring is not flushed and no one-shot sound starts.
inline constexpr Global<u8> sound_reset_pending{0x80099300u};
}  // namespace var

#define GAME_SOUND_COMMAND_QUEUE_FUNCTIONS(X)                                                  \
    X(80019040, 0x64, audio_preset_change, void(s16))                                          \
    X(800190A4, 0x2C, sound_cmd_queue_mute_all, void())                                        \
    X(800190D0, 0x2C, sound_cmd_queue_unmute_all, void())                                      \
    X(800190FC, 0x2C, sound_cmd_queue_unmute_all_notes, void())                                \
    X(80019128, 0x38, sound_cmd_queue_output_mode, void(s16))                                  \
    X(80019160, 0x24, sound_cmd_system_clear, void())                                          \
    X(80019184, 0x82C, sound_cmd_process, void())                                              \
    X(800199B0, 0x40, sound_cmd_queue_clear, void())                                           \
    X(800199F0, 0x88, sound_cmd_ramp_advance, s32(GuestAddr))                                  \
    X(80019A78, 0x4C, sound_cmd_unlink, void(GuestAddr))                                       \
    X(80019AC4, 0x98, sound_cmd_alloc, GuestAddr())                                            \
    X(80019B5C, 0x38, sound_cmd_ramp_prepare, void(GuestAddr))                                 \
    X(80019B94, 0x0C, sound_cmd_first, GuestAddr())                                            \
    X(80019BA0, 0x40, sound_cmd_tail, GuestAddr())                                             \
    X(80019BE0, 0x6C, sound_cmd_remove_for_slot, void(GuestAddr))                              \
    X(80019C4C, 0x6C, sound_cmd_remove_for_handle, void(GuestAddr))                            \
    X(80019CB8, 0x78, sound_cmd_exists_for_slot, s32(s32, GuestAddr))                          \
    X(80019D30, 0x48, sound_cmd_queue_seq_start, void(s16, s16, s16))                          \
    X(80019D78, 0x40, sound_cmd_queue_seq_stop, void(s16, s16))                                \
    X(80019DB8, 0x48, sound_cmd_queue_player_port, void(s16, s16, s16))                        \
    X(80019E00, 0x98, sound_cmd_queue_player_port_ramp, void(s16, s16, s16, s16, s16))         \
    X(80019E98, 0x54, sound_cmd_queue_channel_port, void(s16, s16, s16, s16))                  \
    X(80019EEC, 0xA4, sound_cmd_queue_channel_port_ramp, void(s16, s16, s16, s16, s16, s16))   \
    X(8001AB9C, 0x44, sound_cmd_queue_for_slot, GuestAddr(GuestAddr))
GAME_SOUND_COMMAND_QUEUE_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::sound
