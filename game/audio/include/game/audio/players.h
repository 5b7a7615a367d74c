#pragma once
// Sequence players, their channels and layers: the records, their set-up,
// start and stop, the layers' free list, and the list operations the note
// code shares.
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
// A script's variable n of the eight at `variables`: numbers 8 to 15 name
// bytes past them, where a write does nothing and a read finds an unset one.
inline s8 read_script_variable(const Guest& g, GuestAddr variables, u32 n) {
    return n < kScriptVariables ? static_cast<s8>(g.read_u8(variables + n)) : s8{-1};
}
inline void write_script_variable(Guest& g, GuestAddr variables, u32 n, s8 value) {
    if (n < kScriptVariables) g.write_u8(variables + n, static_cast<u8>(value));
}

// A list head or item: an item whose prev is 0 is in no list; a head whose
// prev and next point to itself is empty.
#define GAME_AUDIO_LIST_ITEM_FIELDS(FIELD, ARRAY)                       \
    FIELD(prev, GuestAddr, 0x0)                                         \
    FIELD(next, GuestAddr, 0x4)                                         \
    FIELD(value, u32, 0x8) /* item: its record; head: the item count */ \
    FIELD(pool, GuestAddr, 0xC)
KESTRO_RECORD(AudioListItem, 16, GAME_AUDIO_LIST_ITEM_FIELDS);

// The script interpreter state of a player, a channel or a layer.
inline constexpr u32 kScriptStackDepth = 4;
#define GAME_AUDIO_SEQ_SCRIPT_STATE_FIELDS(FIELD, ARRAY)                                        \
    FIELD(pc, GuestAddr, 0x00)                                                                  \
    ARRAY(return_stack, GuestAddr, 0x04, kScriptStackDepth) /* returns of calls, loop starts */ \
    ARRAY(loop_count, u8, 0x14, kScriptStackDepth)                                              \
    FIELD(depth, u8, 0x18)                                                                      \
    FIELD(value, s8, 0x19)
KESTRO_RECORD(SeqScriptState, 28, GAME_AUDIO_SEQ_SCRIPT_STATE_FIELDS);

#define GAME_AUDIO_ADSR_SETTINGS_FIELDS(FIELD, ARRAY) \
    FIELD(release_rate, u8, 0x0)                      \
    FIELD(sustain, u8, 0x1)                           \
    FIELD(envelope, GuestAddr, 0x4)
KESTRO_RECORD(AdsrSettings, 8, GAME_AUDIO_ADSR_SETTINGS_FIELDS);

#define GAME_AUDIO_PORTAMENTO_STATE_FIELDS(FIELD, ARRAY)               \
    FIELD(mode, u8, 0x0) /* bits 0-6 the mode, bit 7 speed by tempo */ \
    FIELD(position, u16, 0x2)                                          \
    FIELD(speed, u16, 0x4)                                             \
    FIELD(extent, f32, 0x8)
KESTRO_RECORD(PortamentoState, 12, GAME_AUDIO_PORTAMENTO_STATE_FIELDS);

// A note pool: its four lists (disabled, decaying, releasing, active).
#define GAME_AUDIO_NOTE_POOL_FIELDS(FIELD, ARRAY) ARRAY(lists, AudioListItem, 0x0, 4)
KESTRO_RECORD(NotePool, 64, GAME_AUDIO_NOTE_POOL_FIELDS);

#define GAME_AUDIO_SEQUENCE_PLAYER_FIELDS(FIELD, ARRAY)                                \
    FIELD(flags, u8, 0x00) /* kPlayerEnabled, kPlayerMuted, kPlayerVolumePending */    \
    FIELD(fade_state, u8, 0x01)                                                        \
    FIELD(allocation_policy, u8, 0x02)                                                 \
    FIELD(mute_behaviour, u8, 0x03)                                                    \
    FIELD(sequence_id, u8, 0x04)                                                       \
    FIELD(default_font, u8, 0x05) /* 255: channels name fonts directly */              \
    FIELD(tempo, u16, 0x08)       /* beats per minute x 48 */                          \
    FIELD(tempo_accumulator, u16, 0x0A)                                                \
    FIELD(tempo_change, s16, 0x0C)                                                     \
    FIELD(transposition, s16, 0x0E)                                                    \
    FIELD(delay, u16, 0x10) /* player steps before the script runs again */            \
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
    FIELD(velocity_table, GuestAddr, 0x90)                                             \
    FIELD(gate_table, GuestAddr, 0x94)                                                 \
    FIELD(note_pool, NotePool, 0x98)                                                   \
    FIELD(skip_ticks, s32, 0xD8) /* updates a skip request runs at once */             \
    FIELD(script_counter, u32, 0xDC)                                                   \
    ARRAY(variable, s8, 0x154, kScriptVariables)
KESTRO_RECORD(SequencePlayer, kSequencePlayerSize, GAME_AUDIO_SEQUENCE_PLAYER_FIELDS);

inline constexpr u8 kPlayerEnabled = 0x80;
inline constexpr u8 kPlayerFinished = 0x40;
inline constexpr u8 kPlayerMuted = 0x20;
inline constexpr u8 kPlayerVolumePending = 0x04;
inline constexpr u8 kPlayerScriptStopped = 0x02;
// Player mute behaviour: freeze the player while muted.
inline constexpr u8 kMuteFreezes = 0x80;

// Fade states: a fade-in waits for the sequence's volume command; a fade-out
// disables the player when it ends.
inline constexpr u8 kFadeNone = 0;
inline constexpr u8 kFadeInWaiting = 1;
inline constexpr u8 kFadeOutStop = 2;

inline constexpr u32 kSequenceChannelSize = 216;
#define GAME_AUDIO_SEQUENCE_CHANNEL_FIELDS(FIELD, ARRAY)                                \
    FIELD(flags, u8, 0x00) /* 0x80 enabled; bit 0x10 set by the engine's operation 8 */ \
    FIELD(change_flags, u8, 0x01)                                                       \
    FIELD(allocation_policy, u8, 0x02)                                                  \
    FIELD(mute_behaviour, u8, 0x03)                                                     \
    FIELD(reverb, u8, 0x04)                                                             \
    FIELD(note_priority, u8, 0x05)                                                      \
    FIELD(release_priority, u8, 0x06)                                                   \
    FIELD(font, u8, 0x07)                                                               \
    FIELD(reverb_index, u8, 0x08)                                                       \
    FIELD(book_variant, u8, 0x09)                                                       \
    FIELD(pan, u8, 0x0A)                                                                \
    FIELD(pan_weight, u8, 0x0B)                                                         \
    FIELD(gain, u8, 0x0C)                                                               \
    FIELD(velocity_variance, u8, 0x0D)                                                  \
    FIELD(gate_variance, u8, 0x0E)                                                      \
    FIELD(bb_byte, u8, 0x0F)                                                            \
    FIELD(vibrato_rate_start, u16, 0x10)                                                \
    FIELD(vibrato_extent_start, u16, 0x12)                                              \
    FIELD(vibrato_rate_target, u16, 0x14)                                               \
    FIELD(vibrato_extent_target, u16, 0x16)                                             \
    FIELD(vibrato_rate_delay, u16, 0x18)                                                \
    FIELD(vibrato_extent_delay, u16, 0x1A)                                              \
    FIELD(vibrato_delay, u16, 0x1C)                                                     \
    FIELD(delay, u16, 0x1E)                                                             \
    FIELD(bb_word, u16, 0x20)                                                           \
    FIELD(register16, u16, 0x22)                                                        \
    FIELD(instrument_or_tone, s16, 0x24)                                                \
    FIELD(transposition, s16, 0x26)                                                     \
    FIELD(volume_scale, f32, 0x28)                                                      \
    FIELD(volume, f32, 0x2C)                                                            \
    FIELD(weighted_pan, s32, 0x30)                                                      \
    FIELD(applied_volume, f32, 0x34)                                                    \
    FIELD(frequency_scale, f32, 0x38)                                                   \
    FIELD(dynamic_table, GuestAddr, 0x3C)                                               \
    FIELD(given_note, GuestAddr, 0x40)                                                  \
    FIELD(given_layer, GuestAddr, 0x44)                                                 \
    FIELD(instrument, GuestAddr, 0x48)                                                  \
    FIELD(player, GuestAddr, 0x4C)                                                      \
    ARRAY(layer, GuestAddr, 0x50, kLayersPerChannel)                                    \
    FIELD(script, SeqScriptState, 0x68)                                                 \
    FIELD(adsr, AdsrSettings, 0x84)                                                     \
    FIELD(note_pool, NotePool, 0x8C)                                                    \
    ARRAY(variable, s8, 0xCC, kScriptVariables)                                         \
    FIELD(filter, GuestAddr, 0xD4)
KESTRO_RECORD(SequenceChannel, kSequenceChannelSize, GAME_AUDIO_SEQUENCE_CHANNEL_FIELDS);

inline constexpr u8 kChannelEnabled = 0x80;
inline constexpr u8 kChannelFinished = 0x40;
inline constexpr u8 kChannelScriptStopped = 0x20;
inline constexpr u8 kChannelFlag10 = 0x10;
// Change flags: what the next volume update recomputes.
inline constexpr u8 kChannelFrequencyChanged = 0x80;
inline constexpr u8 kChannelVolumeChanged = 0x40;
inline constexpr u8 kChannelPanChanged = 0x20;
// Mute behaviour: freeze (kMuteFreezes), scale by the player's mute volume
// while muted; end the channel's notes on an unmute that asks for it.
inline constexpr u8 kMuteScalesVolume = 0x20;
inline constexpr u8 kMuteEndsNotes = 0x08;

#define GAME_AUDIO_SEQUENCE_LAYER_FIELDS(FIELD, ARRAY)                              \
    FIELD(flags, u8, 0x00)                                                          \
    FIELD(stereo, u8, 0x01)                                                         \
    FIELD(instrument_or_tone, u8, 0x02) /* 255: the channel's */                    \
    FIELD(gate_time, u8, 0x03)                                                      \
    FIELD(portamento_target, u8, 0x04)                                              \
    FIELD(pan, u8, 0x05)                                                            \
    FIELD(note_pan, u8, 0x06)                                                       \
    FIELD(delay, s16, 0x08)                                                         \
    FIELD(duration, s16, 0x0A) /* the note is released when the delay reaches it */ \
    FIELD(delay_copy, s16, 0x0C)                                                    \
    FIELD(portamento_time, u16, 0x0E)                                               \
    FIELD(transposition, s16, 0x10)                                                 \
    FIELD(short_delay, u16, 0x12)                                                   \
    FIELD(last_delay, u16, 0x14)                                                    \
    FIELD(adsr, AdsrSettings, 0x18)                                                 \
    FIELD(portamento, PortamentoState, 0x20)                                        \
    FIELD(note, GuestAddr, 0x2C)                                                    \
    FIELD(frequency_scale, f32, 0x30)                                               \
    FIELD(bend, f32, 0x34)                                                          \
    FIELD(velocity, f32, 0x38)                                                      \
    FIELD(velocity_squared, f32, 0x3C)                                              \
    FIELD(note_velocity, f32, 0x40)                                                 \
    FIELD(note_frequency_scale, f32, 0x44)                                          \
    FIELD(instrument, GuestAddr, 0x48)                                              \
    FIELD(sound, GuestAddr, 0x4C)                                                   \
    FIELD(channel, GuestAddr, 0x50)                                                 \
    FIELD(script, SeqScriptState, 0x54)                                             \
    FIELD(item, AudioListItem, 0x70)
KESTRO_RECORD(SequenceLayer, 128, GAME_AUDIO_SEQUENCE_LAYER_FIELDS);

inline constexpr u8 kLayerEnabled = 0x80;
inline constexpr u8 kLayerFinished = 0x40;
inline constexpr u8 kLayerNoteStopped = 0x20;
inline constexpr u8 kLayerLegato = 0x10;
inline constexpr u8 kLayerNoteProperties = 0x01;

inline constexpr GuestAddr kSequenceLayers = 0x800B7B60u;
inline constexpr u32 kSequenceLayerCount = 64;
// Channel slots that own no record point to it.
inline constexpr GuestAddr kPlaceholderChannel = 0x800B9B60u;
inline constexpr GuestAddr kFreeLayerList = 0x800B9C3Cu;

// The game's default short-note tables and envelope.
inline constexpr GuestAddr kDefaultVelocityTable = 0x80096BD4u;
inline constexpr GuestAddr kDefaultGateTable = 0x80096BE4u;
inline constexpr GuestAddr kDefaultEnvelope = 0x80096BF4u;

// - seq_channel_set_layer (channel, slot 0-5): v0 = -1 when no layer is free.
// - seq_layer_free (channel, slot); seq_channel_start (player, channel slot, script);
//   seq_player_setup_channels (player, 16-bit mask).
// - audio_list_push_back (list head, item): appends the item unless it is in
//   a list already; audio_list_pop_back (head): v0 = the last item's value, 0
//   for an empty list.
// - seq_player_alloc_channels (player number).
#define GAME_AUDIO_PLAYERS_FUNCTIONS(X)                                   \
    X(8000D574, 0x148, seq_channel_init, void(GuestAddr))                 \
    X(8000D6BC, 0x124, seq_channel_set_layer, s32(GuestAddr, u32))        \
    X(8000D7E0, 0x3C, seq_layer_disable, void(GuestAddr))                 \
    X(8000D81C, 0x50, seq_layer_free, void(GuestAddr, u32))               \
    X(8000D86C, 0x6C, seq_channel_disable, void(GuestAddr))               \
    X(8000D8D8, 0xF8, seq_player_setup_channels, void(GuestAddr, u32))    \
    X(8000D9D0, 0x80, seq_player_disable_channels, void(GuestAddr))       \
    X(8000DA50, 0x98, seq_channel_start, void(GuestAddr, u32, GuestAddr)) \
    X(8000DAE8, 0xAC, seq_player_disable, void(GuestAddr))                \
    X(8000DB94, 0x40, audio_list_push_back, void(GuestAddr, GuestAddr))   \
    X(8000DBD4, 0x40, audio_list_pop_back, u32(GuestAddr))                \
    X(8000DC14, 0xA0, seq_layer_free_list_init, void())                   \
    X(80010230, 0xD0, seq_player_reset, void(GuestAddr))                  \
    X(80010300, 0xEC, seq_player_alloc_channels, void(s32))               \
    X(800103EC, 0xB8, seq_player_init, void(GuestAddr))                   \
    X(800104A4, 0x7C, seq_players_init, void())
GAME_AUDIO_PLAYERS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::audio
