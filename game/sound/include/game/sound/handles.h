#pragma once
// Sound handles: every sound effect plays through one. A handle carries its
// sound number, priority, exclusivity group and four ramped parameters; it
// owns a voice (a channel of sequence player 2, which runs the effects
// sequence) while it plays, taking a free voice or stealing one by priority.
#include "game/entry.h"
#include "game/record.h"
#include "game/sound/command_queue.h"

namespace game::sound {

#define GAME_SOUND_HANDLE_FIELDS(FIELD, ARRAY)                                \
    FIELD(voice, s16, 0x00) /* its channel of player 2, in states 2 to 4 */   \
    FIELD(sound, s16, 0x02)                                                   \
    FIELD(group, s16, 0x04) /* -1: none */                                    \
    FIELD(tag, s16, 0x06)   /* -1 when taken; nothing here reads it */        \
    FIELD(volume, SoundRamp, 0x08)                                            \
    FIELD(pan, SoundRamp, 0x14) /* 0 to 127, 63 the centre */                 \
    FIELD(pitch, SoundRamp, 0x20) /* frequency ratio */                       \
    FIELD(effect, SoundRamp, 0x2C) /* effect level 0 to 255 */                \
    FIELD(priority, f32, 0x38) /* a larger one is easier to steal */          \
    FIELD(paused, u8, 0x3C)                                                   \
    FIELD(state, s32, 0x40)                                                   \
    FIELD(tracked, s32, 0x44) /* 1: the caller keeps it; 0: a one-shot */
KESTRO_RECORD(SoundHandle, 72, GAME_SOUND_HANDLE_FIELDS);

inline constexpr GuestAddr kSoundHandlePool = 0x800C0660u;
inline constexpr u32 kSoundHandleCount = 50;

// Handle states.
inline constexpr s32 kHandleFree = 0;
inline constexpr s32 kHandleWaiting = 1;     // tracked, without a voice
inline constexpr s32 kHandleVoiceTaken = 2;  // the voice's release was asked for
inline constexpr s32 kHandleStartSent = 3;
inline constexpr s32 kHandleSounding = 4;

// Sound effects play on this sequence player, one voice per channel.
inline constexpr s16 kEffectsPlayer = 2;
inline constexpr u32 kMaxEffectVoices = 16;

// Game data: how many voices effects may use, the rank of a handle whose
// volume target is 0, and the smallest changes of pitch, volume and effect
// level that are sent.
inline constexpr Global<s16> kSoundEffectVoiceCount{0x80099310u};
inline constexpr Global<f32> kSilentHandlePriority{0x800AFA34u};
inline constexpr Global<f64> kPitchSendThreshold{0x800AFB60u};
inline constexpr Global<f64> kVolumeSendThreshold{0x800AFB68u};
inline constexpr Global<f64> kEffectSendThreshold{0x800AFB70u};

// Pitch targets kept while the handles are paused, one per handle.
#define GAME_SOUND_SAVED_PITCH_FIELDS(FIELD, ARRAY) ARRAY(pitch, f32, 0x00, kSoundHandleCount)
KESTRO_RECORD(SavedPitches, 4 * kSoundHandleCount, GAME_SOUND_SAVED_PITCH_FIELDS);

namespace var {
// The handle the last play took (0: the pool was full).
inline constexpr Global<GuestAddr> sound_last_handle{0x80099314u};
inline constexpr Global<SavedPitches> sound_saved_pitch{0x800C1470u};
}  // namespace var

#define GAME_SOUND_HANDLES_FUNCTIONS(X)                                                \
    X(8001AF80, 0x84, sound_handles_stop_all, void())                                  \
    X(8001B004, 0x13C, sound_handles_update, void())                                   \
    X(8001B140, 0x3C, sound_effects_sequence_start, void())                            \
    X(8001B17C, 0x84, sound_handle_set_pan_volume_now, void(GuestAddr, s16, f32))      \
    X(8001B200, 0x3C, sound_handle_take_voice, void(GuestAddr))                        \
    X(8001B23C, 0xA4, sound_handle_start_on_voice, void(GuestAddr))                    \
    X(8001B2E0, 0x8C, sound_handle_alloc, GuestAddr())                                 \
    X(8001B36C, 0x40, sound_handle_reset_sent, void(GuestAddr))                        \
    X(8001B3AC, 0x230, sound_voice_choose, s32(GuestAddr))                             \
    X(8001B5DC, 0x3C, sound_handles_clear_states, void())                              \
    X(8001B618, 0x54, sound_voice_busy, s32(s16))                                      \
    X(8001B66C, 0x88, sound_voice_owner, GuestAddr(s16))                               \
    X(8001B6F4, 0x3C, sound_handle_effective_priority, f32(GuestAddr))                 \
    X(8001B730, 0x40, sound_handle_play_default, void(s16))                            \
    X(8001B770, 0x40, sound_handle_play_tracked_default, GuestAddr(s16))               \
    X(8001B7B0, 0x9C, sound_handle_play, void(s16, s16, s16, s16, f32))                \
    X(8001B84C, 0xB0, sound_handle_play_tracked, GuestAddr(s16, s16, s16, s16, f32))   \
    X(8001B8FC, 0x64, sound_handle_stop, void(GuestAddr))                              \
    X(8001B960, 0xF0, sound_handles_pause, void(s32))                                  \
    X(8001BA50, 0x40, sound_handle_is_sounding, s32(GuestAddr))                        \
    X(8001BA90, 0x2C, sound_abs, f32(f32))                                             \
    X(8001BABC, 0x48, sound_cmd_queue_for_handle, GuestAddr(GuestAddr))                \
    X(8001BB04, 0x164, sound_handle_push_params, void(GuestAddr))                      \
    X(8001BC68, 0x24, sound_handle_set_volume, void(GuestAddr, f32, s16))              \
    X(8001BC8C, 0x44, sound_handle_set_pan, void(GuestAddr, u8, s16))                  \
    X(8001BCD0, 0x24, sound_handle_set_pitch, void(GuestAddr, f32, s16))               \
    X(8001BCF4, 0x4C, sound_handle_set_effect, void(GuestAddr, u8, s16))               \
    X(8001BD40, 0x74, sound_ramp_step, void(GuestAddr))
GAME_SOUND_HANDLES_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::sound
