#pragma once
// The music commands: numbered requests that start, stop and steer songs over
// three song handles (main, second, third), the scene songs, the channel
// modes that follow the hero's health, the scene variants that mute channel
// sets, and the sync value game code follows the music by.
#include "game/entry.h"

namespace game::sound {

// Songs the commands and the scene switch name.
inline constexpr s16 kTempSong = 20;
inline constexpr s16 kNoSong = -1;
// The scenes with variants of their own.
inline constexpr s16 kVariantScene15 = 15;
inline constexpr s16 kVariantScene50 = 50;

namespace var {
// Set while song 20 stands in for the saved main song.
inline constexpr Global<u8> music_temp_song_active{0x80099264u};
// Set: sound effects play with a raised effect level.
inline constexpr Global<u8> sound_effect_level_flag{0x80099280u};
// Set: the music plays dimmed (0.6).
inline constexpr Global<u8> music_dim_flag{0x80099284u};
// Set: the scene's music is locked, and several events stay silent.
inline constexpr Global<u8> music_lock_flag{0x80099288u};
// The songs the music commands hold (music slots, or 0).
inline constexpr Global<GuestAddr> music_main_slot{0x80099290u};
inline constexpr Global<GuestAddr> music_second_slot{0x80099294u};
inline constexpr Global<GuestAddr> music_third_slot{0x80099298u};
// The main song's channel mode, 0 to 3, which follows the hero's health.
inline constexpr Global<s32> music_channel_mode{0x800992D0u};
// Scene 15's variant, 1 to 6: which channel set of its song is muted.
inline constexpr Global<s32> music_scene15_variant{0x800992D4u};
// Two values stored for nobody to read.
inline constexpr Global<s16> sound_stored_pair_first{0x800992E0u};
inline constexpr Global<s16> sound_stored_pair_second{0x800992E4u};
// An 8-bit set: each clear bit mutes one channel of scene 36's song.
inline constexpr Global<u32> music_member_bits{0x800992E8u};
// Scene 50's variant (1: nothing muted).
inline constexpr Global<s16> music_scene50_variant{0x800992F0u};
// Counts 1 to 4 round; nothing reads it.
inline constexpr Global<s32> sound_cycle_counter{0x800A6E94u};
// The main song the temporary song stands in for.
inline constexpr Global<s16> music_temp_saved_song{0x800BA520u};
}  // namespace var

#define GAME_SOUND_MUSIC_COMMANDS_FUNCTIONS(X)                    \
    X(800109DC, 0x54, music_main_song_has_modes, s32())           \
    X(80010A30, 0x44, sound_event_215_ten_times, void())          \
    X(80010A74, 0x8EC, func_80010A74, void(u32))                  \
    X(80011360, 0x1C, music_handles_clear, void())                \
    X(8001137C, 0x34, music_stop_main, void(s16))                 \
    X(800113B0, 0x50, music_play_second, void(s16, s16))          \
    X(80011400, 0x34, music_stop_second, void(s16))               \
    X(80011434, 0x50, music_play_third, void(s16, s16))           \
    X(80011484, 0x64, music_temp_song_start, void())              \
    X(800114E8, 0x58, music_temp_song_end, void())                \
    X(80011540, 0xC0, music_apply_volume, void())                 \
    X(80011600, 0x8C, music_play_main, void(s16, s16))            \
    X(8001168C, 0x38, music_stop_all, void())                     \
    X(800116C4, 0x25C, music_scene_song, s32())                   \
    X(800186E0, 0x46C, music_set_channel_mode_impl, void(s32))    \
    X(80018B4C, 0x2C, music_main_pitch_normal, void())            \
    X(80018B78, 0x108, music_set_scene15_variant, void(s16))      \
    X(80018C80, 0x18, sound_set_scene50_variant_impl, void(s16))  \
    X(80018E68, 0x54, music_read_sync_value_impl, s32())          \
    X(80018EBC, 0x2C, sound_store_pair_impl, void(s16, s16))      \
    X(80018EE8, 0xC, music_set_member_bits_impl, void(u32))       \
    X(80018EF4, 0x9C, music_member_channel_mask, u16())           \
    X(800677F8, 0x20, music_command, void(u32))                   \
    X(800679F0, 0x20, music_set_channel_mode, void(u32))          \
    X(80067A10, 0x20, music_read_sync_value, s32())               \
    X(80067A30, 0x20, music_set_member_bits, void(u32))           \
    X(80067A78, 0x34, sound_store_pair, void(u32, u32))           \
    X(80067AF4, 0x28, sound_set_scene50_variant, void(u32))       \
    X(80067B3C, 0x38, sound_cycle_counter_step, s32())
GAME_SOUND_MUSIC_COMMANDS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::sound
