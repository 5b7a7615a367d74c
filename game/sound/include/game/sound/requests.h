#pragma once
// The sound requests, as the rest of the game calls them: the public calls
// that check their slot and forward to the implementations, the shared
// parameter record and its fillers, and the conversions of a screen position
// into a sound position, a pan and a distance attenuation.
#include "game/entry.h"
#include "game/record.h"

namespace game::sound {

// The record that goes with a sound request: screen-derived sound positions,
// the pitch class and five selectors whose meaning each event and tracked
// kind fixes. Fillers write only their own fields; nothing clears it.
#define GAME_SOUND_PARAMS_FIELDS(FIELD, ARRAY)                 \
    FIELD(x, s16, 0x00) /* 0 to 127 on screen */               \
    FIELD(y, s16, 0x02) /* 0 to 96 on screen */                \
    FIELD(pitch_class, s32, 0x04)                              \
    FIELD(select_a, s32, 0x08)                                 \
    FIELD(select_b, s32, 0x0C)                                 \
    FIELD(select_c, s32, 0x10)                                 \
    FIELD(select_d, s32, 0x14) /* a variant or a level 0 to 255 */ \
    FIELD(select_e, s32, 0x18)
KESTRO_RECORD(SoundParams, 28, GAME_SOUND_PARAMS_FIELDS);

// Slots 0 to 9 of a tracked kind; sound_play_on_free_slot answers this when
// every slot is busy.
inline constexpr s32 kTrackedSlotCount = 10;

namespace var {
// The one shared parameter record the fillers fill.
inline constexpr Global<SoundParams> sound_params_record{0x800F95B0u};
// Non-zero: events and tracked kinds that allow it play at a shifted pitch.
inline constexpr Global<u8> sound_pitch_shift_flag{0x800992ECu};
}  // namespace var

#define GAME_SOUND_REQUESTS_FUNCTIONS(X)                                                    \
    X(80011A74, 0x38, sound_play_pause_cue, void())                                         \
    X(80011AAC, 0x38, sound_play_resume_cue, void())                                        \
    X(80011AE4, 0x158, sound_position_to_pan, void(GuestAddr, GuestAddr, GuestAddr))        \
    X(80011CF0, 0x2C, tracked_sound_abs, f32(f32))                                          \
    X(80018C98, 0x18, sound_set_pitch_shift_impl, void(s16))                                \
    X(800677CC, 0x2C, sound_slot_index_valid, s32(u32))                                     \
    X(80067818, 0x20, sound_event_play, void(u32, GuestAddr))                               \
    X(80067838, 0x40, tracked_sound_start, void(u32, u32, GuestAddr))                       \
    X(80067878, 0x38, tracked_sound_stop, void(u32, u32))                                   \
    X(800678B0, 0x20, tracked_sounds_stop_all, void())                                      \
    X(800678D0, 0x20, sound_stop_everything, void())                                        \
    X(800678F0, 0x40, tracked_sound_update, void(u32, u32, GuestAddr))                      \
    X(80067930, 0x40, tracked_sound_is_active, s32(u32, u32))                               \
    X(80067970, 0x20, sound_pause, void())                                                  \
    X(80067990, 0x20, sound_resume, void())                                                 \
    X(80067A50, 0x28, sound_set_pitch_shift, void(u32))                                     \
    X(80067ACC, 0x28, sound_level_loops, void(u32, s16))                                    \
    X(80067B74, 0x48, screen_to_sound_position, s16(s32))                                   \
    X(80067BBC, 0x3C, sound_params_at_screen_pos, GuestAddr(s32, s32))                      \
    X(80067BF8, 0x38, sound_params_pitch_at, GuestAddr(s32, s32, s32))                      \
    X(80067C30, 0x38, sound_params_select8_at, GuestAddr(s32, s32, s32))                    \
    X(80067C68, 0x44, sound_params_pitch_select8_at, GuestAddr(s32, s32, s32, s32))         \
    X(80067CAC, 0x38, sound_params_selectc_at, GuestAddr(s32, s32, s32))                    \
    X(80067CE4, 0x44, sound_params_pitch_selectc_at, GuestAddr(s32, s32, s32, s32))         \
    X(80067D28, 0x10, sound_params_select14, GuestAddr(s32))                                \
    X(80067D38, 0x10, sound_params_select18, GuestAddr(s32))                                \
    X(80067D48, 0x14, sound_params_select14_18, GuestAddr(s32, s32))                        \
    X(80067D5C, 0x38, sound_params_select14_at, GuestAddr(s32, s32, s32))                   \
    X(80067D94, 0x44, sound_params_pitch_select14_at, GuestAddr(s32, s32, s32, s32))        \
    X(80067DD8, 0x4C, sound_params_pitch_select14_18_at, GuestAddr(s32, s32, s32, s32, s32)) \
    X(80067E24, 0x44, sound_params_select8_14_at, GuestAddr(s32, s32, s32, s32))            \
    X(80067E68, 0x10, sound_params_select10, GuestAddr(s32))                                \
    X(80067E78, 0x20, sound_params_at_x, GuestAddr(s32))                                    \
    X(80067E98, 0x20, sound_pos60_param4, GuestAddr(s32, s32))                              \
    X(80067EB8, 0x20, sound_pos60_param8, GuestAddr(s32, s32))                              \
    X(80067ED8, 0x20, sound_pos60_param4_8, GuestAddr(s32, s32, s32))                       \
    X(80067EF8, 0x20, sound_pos60_paramc, GuestAddr(s32, s32))                              \
    X(80067F18, 0x20, sound_pos60_param4_c, GuestAddr(s32, s32, s32))                       \
    X(80067F38, 0x20, sound_pos60_param14, GuestAddr(s32, s32))                             \
    X(80067F58, 0x20, sound_pos60_param8_14, GuestAddr(s32, s32, s32))                      \
    X(80067F78, 0x7C, sound_play_on_free_slot, s32(u32, GuestAddr))
GAME_SOUND_REQUESTS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::sound
