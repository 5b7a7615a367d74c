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

GAME_CALLEE(80019F90, music_slots_reset, void())

#define GAME_SOUND_MUSIC_SLOTS_FUNCTIONS(X) X(8001AA08, 0x44, music_slot_is_active, s32(GuestAddr))
GAME_SOUND_MUSIC_SLOTS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::sound
