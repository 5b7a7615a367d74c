#pragma once
// Sequence players, their channels and layers.
#include "game/entry.h"
#include "game/record.h"

namespace game::audio {

inline constexpr GuestAddr kSequencePlayers = 0x800B7740u;
inline constexpr u32 kSequencePlayerSize = 352;
inline constexpr s16 kMaxSequencePlayers = 3;

inline constexpr GuestAddr sequence_player(u32 n) { return kSequencePlayers + kSequencePlayerSize * n; }

inline constexpr u32 kChannelsPerPlayer = 16;
inline constexpr u32 kLayersPerChannel = 6;
inline constexpr u32 kScriptVariables = 8;

// The script interpreter state of a player, a channel or a layer.
#define GAME_AUDIO_SEQ_SCRIPT_STATE_FIELDS(FIELD, ARRAY)                        \
    FIELD(pc, GuestAddr, 0x00)                                                  \
    ARRAY(return_stack, GuestAddr, 0x04, 4) /* returns of calls, loop starts */ \
    ARRAY(loop_count, u8, 0x14, 4)                                              \
    FIELD(depth, u8, 0x18)                                                      \
    FIELD(value, s8, 0x19)
KESTRO_RECORD(SeqScriptState, 28, GAME_AUDIO_SEQ_SCRIPT_STATE_FIELDS);

// The fields of a sequence player that the command processing, the loads and
// the volume updates use.
#define GAME_AUDIO_SEQUENCE_PLAYER_FIELDS(FIELD, ARRAY)                                \
    FIELD(flags, u8, 0x00) /* kPlayerEnabled, kPlayerMuted, kPlayerVolumePending */    \
    FIELD(fade_state, u8, 0x01)                                                        \
    FIELD(sequence_id, u8, 0x04)                                                       \
    FIELD(default_font, u8, 0x05) /* 255: channels name fonts directly */              \
    FIELD(tempo, u16, 0x08)       /* beats per minute x 48 */                          \
    FIELD(tempo_change, s16, 0x0C)                                                     \
    FIELD(transposition, s16, 0x0E)                                                    \
    FIELD(delay, u16, 0x10) /* updates before the script runs again */                 \
    FIELD(fade_timer, u16, 0x12)                                                       \
    FIELD(fade_time, u16, 0x14) /* the fade-in the sequence's volume command starts */ \
    FIELD(sequence_data, GuestAddr, 0x18)                                              \
    FIELD(fade_volume, f32, 0x1C)                                                      \
    FIELD(fade_step, f32, 0x20)                                                        \
    FIELD(saved_fade_volume, f32, 0x24)                                                \
    FIELD(mute_volume_scale, f32, 0x28)                                                \
    FIELD(volume, f32, 0x2C)                                                           \
    FIELD(applied_volume, f32, 0x30)                                                   \
    ARRAY(channel, GuestAddr, 0x34, kChannelsPerPlayer)                                \
    FIELD(script, SeqScriptState, 0x74)                                                \
    FIELD(skip_ticks, s32, 0xD8) /* updates a skip request runs at once */             \
    ARRAY(variable, s8, 0x154, kScriptVariables)
KESTRO_RECORD(SequencePlayer, kSequencePlayerSize, GAME_AUDIO_SEQUENCE_PLAYER_FIELDS);

inline constexpr u8 kPlayerEnabled = 0x80;
inline constexpr u8 kPlayerFinished = 0x40;
inline constexpr u8 kPlayerMuted = 0x20;
inline constexpr u8 kPlayerVolumePending = 0x04;

// Fade states: a fade-in waits for the sequence's volume command; a fade-out
// disables the player when it ends.
inline constexpr u8 kFadeNone = 0;
inline constexpr u8 kFadeInWaiting = 1;
inline constexpr u8 kFadeOutStop = 2;

#define GAME_AUDIO_SEQUENCE_CHANNEL_FIELDS(FIELD, ARRAY)                                \
    FIELD(flags, u8, 0x00) /* 0x80 enabled; bit 0x10 set by the engine's operation 8 */ \
    FIELD(change_flags, u8, 0x01)                                                       \
    FIELD(mute_behaviour, u8, 0x03)                                                     \
    FIELD(reverb, u8, 0x04)                                                             \
    FIELD(pan, u8, 0x0A)                                                                \
    FIELD(pan_weight, u8, 0x0B)                                                         \
    FIELD(vibrato_rate_target, u16, 0x14)                                               \
    FIELD(vibrato_extent_target, u16, 0x16)                                             \
    FIELD(vibrato_rate_delay, u16, 0x18)                                                \
    FIELD(vibrato_extent_delay, u16, 0x1A)                                              \
    FIELD(volume_scale, f32, 0x28)                                                      \
    FIELD(volume, f32, 0x2C)                                                            \
    FIELD(frequency_scale, f32, 0x38)                                                   \
    FIELD(player, GuestAddr, 0x4C)                                                      \
    ARRAY(layer, GuestAddr, 0x50, kLayersPerChannel)                                    \
    ARRAY(variable, s8, 0xCC, kScriptVariables)
KESTRO_RECORD(SequenceChannel, 0xD4, GAME_AUDIO_SEQUENCE_CHANNEL_FIELDS);

inline constexpr u8 kChannelEnabled = 0x80;
inline constexpr u8 kChannelFlag10 = 0x10;
// Change flags: what the next volume update recomputes.
inline constexpr u8 kChannelFrequencyChanged = 0x80;
inline constexpr u8 kChannelVolumeChanged = 0x40;
inline constexpr u8 kChannelPanChanged = 0x20;
// Mute behaviour: scale by the player's mute volume while muted; end the
// channel's notes on an unmute that asks for it.
inline constexpr u8 kMuteScalesVolume = 0x20;
inline constexpr u8 kMuteEndsNotes = 0x08;

#define GAME_AUDIO_SEQUENCE_LAYER_FIELDS(FIELD, ARRAY) \
    FIELD(flags, u8, 0x00)                             \
    FIELD(channel, GuestAddr, 0x50)
KESTRO_RECORD(SequenceLayer, 0x54, GAME_AUDIO_SEQUENCE_LAYER_FIELDS);

inline constexpr u8 kLayerEnabled = 0x80;
inline constexpr u8 kLayerFinished = 0x40;

GAME_CALLEE(8000DAE8, seq_player_disable, void(GuestAddr))
// (list head, item): appends the item unless it is in a list already.
GAME_CALLEE(8000DB94, audio_list_push_back, void(GuestAddr, GuestAddr))
// Advances every enabled player by one update; a0 = updates left in the frame after this one.
GAME_CALLEE(8001012C, seq_players_tick, void(s32))
// Runs as many updates of the player at once as its skip-tick word says.
GAME_CALLEE(800101E0, seq_player_skip_ticks, void(GuestAddr))
GAME_CALLEE(80010230, seq_player_reset, void(GuestAddr))
GAME_CALLEE(80010300, seq_player_alloc_channels, void(s32))
GAME_CALLEE(800104A4, seq_players_init, void())

}  // namespace game::audio
