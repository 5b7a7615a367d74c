#pragma once
// Music slots: one song's life on sequence player 0 or 1, from its request
// to its end, with its volume, tempo, pitch group and channel mutes.
#include "game/entry.h"
#include "game/record.h"
#include "game/sound/command_queue.h"

namespace game::sound {

#define GAME_SOUND_MUSIC_SLOT_FIELDS(FIELD, ARRAY)                                    \
    FIELD(player, s16, 0x00) /* 0 or 1, set when the slot is bound */                 \
    FIELD(song, s16, 0x02)                                                            \
    FIELD(fade_in, s16, 0x04)                                                         \
    FIELD(start_delay, s16, 0x06)                                                     \
    FIELD(volume, SoundRamp, 0x08)                                                    \
    FIELD(tempo, SoundRamp, 0x14)                                                     \
    FIELD(mute_mask, u16, 0x20)                                                       \
    FIELD(observed_mute_mask, u16, 0x22)                                              \
    FIELD(pitch_mask, u16, 0x30) /* the channels the pitch ramp below applies to */   \
    FIELD(sent_pitch_mask, u16, 0x32)                                                 \
    FIELD(pitch, SoundRamp, 0x34)                                                     \
    ARRAY(channel_volume, f32, 0x40, 16)                                              \
    FIELD(effect, f32, 0x80)                                                          \
    FIELD(state, s32, 0x84)                                                           \
    FIELD(kind, s32, 0x88)                                                            \
    FIELD(held, s32, 0x8C)
KESTRO_RECORD(MusicSlot, 144, GAME_SOUND_MUSIC_SLOT_FIELDS);

inline constexpr GuestAddr kMusicSlots = 0x800BFFF0u;
inline constexpr u32 kMusicSlotCount = 10;

// Slot states; a slot is active (its settings are sent) while playing,
// fading out or in the state 5 nothing enters.
inline constexpr s32 kSlotPlaying = 0;
inline constexpr s32 kSlotBound = 1;
inline constexpr s32 kSlotStartSent = 2;
inline constexpr s32 kSlotFadingOut = 3;
inline constexpr s32 kSlotRequested = 4;
inline constexpr s32 kSlotUnused5 = 5;
inline constexpr s32 kSlotHeld = 6;
inline constexpr s32 kSlotFree = 7;

// A node of the request stack: slots that wait for a player, the newest on top.
#define GAME_SOUND_MUSIC_REQUEST_FIELDS(FIELD, ARRAY) \
    FIELD(in_use, u8, 0x00)                           \
    FIELD(slot, GuestAddr, 0x04)                      \
    FIELD(above, GuestAddr, 0x08) /* 0 for the top */ \
    FIELD(below, GuestAddr, 0x0C)
KESTRO_RECORD(MusicRequest, 16, GAME_SOUND_MUSIC_REQUEST_FIELDS);

inline constexpr GuestAddr kMusicRequests = 0x800C05B0u;
inline constexpr u32 kMusicRequestCount = 10;

// The slot that owns each of sequence players 0 and 1 (0: free).
#define GAME_SOUND_MUSIC_BINDINGS_FIELDS(FIELD, ARRAY) ARRAY(slot, GuestAddr, 0x00, 2)
KESTRO_RECORD(MusicBindings, 8, GAME_SOUND_MUSIC_BINDINGS_FIELDS);

// Kinds of song: a background song gives way to a song on the other player
// and waits on the request stack; a kind-1 song displaces only its partner.
inline constexpr s32 kSongBackground = 0;
inline constexpr s32 kSongForeground = 1;

// Game data: the smallest change of a slot's volume that is sent.
inline constexpr Global<f64> kMusicVolumeSendThreshold{0x800AF9D0u};

namespace var {
// The foreground slot: the last one seen starting to play.
inline constexpr Global<GuestAddr> music_current_slot{0x800C0590u};
inline constexpr Global<MusicBindings> music_player_binding{0x800C05A0u};
// The top of the request stack (0: empty).
inline constexpr Global<GuestAddr> music_request_head{0x800C0650u};
}  // namespace var

#define GAME_SOUND_MUSIC_SLOTS_FUNCTIONS(X)                                            \
    X(80019F90, 0x98, music_slots_reset, void())                                       \
    X(8001A028, 0x308, music_slots_update, void())                                     \
    X(8001A330, 0x44, music_slots_clear_states, void())                                \
    X(8001A374, 0x74, music_slot_alloc, GuestAddr())                                   \
    X(8001A3E8, 0x38, music_slot_reset_sent, void(GuestAddr))                          \
    X(8001A420, 0x4C, music_binding_free_index, s32())                                 \
    X(8001A46C, 0x68, music_slot_bind, s32(GuestAddr))                                 \
    X(8001A4D4, 0x20, music_binding_clear, void(s32))                                  \
    X(8001A4F4, 0x40, music_slot_unbind, void(GuestAddr))                              \
    X(8001A534, 0x34, music_bindings_clear, void())                                    \
    X(8001A568, 0x3C, music_slot_partner, GuestAddr(GuestAddr))                        \
    X(8001A5A4, 0x20, music_binding_get, GuestAddr(s32))                               \
    X(8001A5C4, 0x3C, music_other_player, s32(s32))                                    \
    X(8001A600, 0x4C, music_request_alloc, GuestAddr())                                \
    X(8001A64C, 0x40, music_request_unlink, void(GuestAddr))                           \
    X(8001A68C, 0x60, music_request_push, void(GuestAddr))                             \
    X(8001A6EC, 0x50, music_request_remove, void(GuestAddr))                           \
    X(8001A73C, 0x24, music_request_top, GuestAddr())                                  \
    X(8001A760, 0x40, music_requests_clear, void())                                    \
    X(8001A7A0, 0x50, music_slot_play_now, GuestAddr(s16, s16, s32))                   \
    X(8001A7F0, 0x60, music_slot_restart, void(GuestAddr, s16, s32))                   \
    X(8001A850, 0x50, music_slot_request, GuestAddr(s16, s16, s32))                    \
    X(8001A8A0, 0x60, music_slot_yield, void(GuestAddr, s16, s32))                     \
    X(8001A900, 0x7C, music_slot_stop, void(GuestAddr, s16))                           \
    X(8001A97C, 0x34, music_slot_stop_held, void(GuestAddr, s16))                      \
    X(8001A9B0, 0x58, music_slot_free, void(GuestAddr))                                \
    X(8001AA08, 0x44, music_slot_is_active, s32(GuestAddr))                            \
    X(8001AA4C, 0x38, music_slot_enqueue, void(GuestAddr, s16, s32))                   \
    X(8001AA84, 0xEC, music_slot_begin, void(GuestAddr, s16, s32))                     \
    X(8001AB70, 0x2C, music_abs, f32(f32))                                             \
    X(8001ABE0, 0x1E4, music_slot_push_params, void(GuestAddr))                        \
    X(8001ADC4, 0x24, music_slot_set_volume, void(GuestAddr, f32, s16))                \
    X(8001ADE8, 0x34, music_slot_set_tempo, void(GuestAddr, s16, s16))                 \
    X(8001AE1C, 0x48, music_slot_set_mute_channel, void(GuestAddr, s16, u8))           \
    X(8001AE64, 0x18, music_slot_set_mute_mask, void(GuestAddr, u16))                  \
    X(8001AE7C, 0x48, music_slot_set_pitch_channel, void(GuestAddr, s16, u8))          \
    X(8001AEC4, 0x18, music_slot_set_pitch_mask, void(GuestAddr, u16))                 \
    X(8001AEDC, 0x24, music_slot_set_pitch, void(GuestAddr, f32, s16))                 \
    X(8001AF00, 0x14, sound_noop_a, void(u32, u32, u32, u32))                          \
    X(8001AF14, 0x14, sound_noop_b, void(u32, u32, u32, u32))                          \
    X(8001AF28, 0x58, channel_mask_with_bit, u16(u16, s16, u8))                        \
    X(8001BDB4, 0x7C, sound_ramp_step_pitch_group, void(GuestAddr))
GAME_SOUND_MUSIC_SLOTS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::sound
