// The game's music vocabulary: the numbered music commands, the three song
// handles over the music slots, the temporary song, the channel modes that
// mute or slow parts of a song as the hero's health changes, the two scene
// variants, the member mask, the sync value and the song of every scene.
#include "game/sound/music_commands.h"

#include "game/audio/command_ring.h"
#include "game/sound/events.h"
#include "game/sound/handles.h"
#include "game/sound/lifecycle.h"
#include "game/sound/music_slots.h"
#include "game/sound/tracked.h"

namespace game::sound {

namespace {

constexpr s32 kCommandCount = 50;
constexpr s16 kCountdownFrames = 5;
constexpr s32 kQuietEvent = 215;

// Volumes of the main and second songs.
constexpr f32 kVolumePaused = 0.5f;
constexpr f32 kVolumeDimmed = 0.6f;  // 0x3F19999A
constexpr f32 kVolumeLowered = 0.7f;  // 0x3F333333
// Mode 2 slows the song and lowers the pitch of its pitch group.
constexpr f32 kLowPitch = 0.67f;  // 0x3F2B851F
constexpr s16 kLowTempo = -60;
constexpr s16 kModeRampFrames = 60;

// Channel masks of the modes.
constexpr u16 kMuteChannels11To14 = 0x7800;
constexpr u16 kMuteChannel14 = 0x4000;
constexpr u16 kMuteChannels0To10And14 = 0x47FF;
constexpr u16 kSecondSongChannel8 = 0x100;

// The tracked sound commands 39 and 40 fade in and out.
constexpr s32 kFadeKind = 109;
constexpr s16 kFadeFrames = 120;

GuestAddr main_slot(const Guest& g) { return g.get(var::music_main_slot); }
s16 song_of(const Guest& g, GuestAddr slot) { return g.view<MusicSlot>(slot).song(); }

// The main slot's kind, when there is one: a kind-1 main song keeps playing
// beside a second or third song, a kind-0 one gives way.
void set_main_kind(const Guest& g, s32 kind) {
    const GuestAddr m = main_slot(g);
    if (m != 0) g.view<MusicSlot>(m).set_kind(kind);
}

// A song handle's slot stopped over `fade` frames; the handle becomes 0.
void stop_song(const Guest& g, Global<GuestAddr> song_handle, s16 fade) {
    g.call(fn::music_slot_stop, g.get(song_handle), fade);
    g.set(song_handle, GuestAddr{0});
}

// A song started at once (kind 1) into a handle, with nothing muted.
void play_song_now(const Guest& g, Global<GuestAddr> song_handle, s16 song, s16 fade_in) {
    const GuestAddr s = g.call(fn::music_slot_play_now, song, fade_in, kSongForeground);
    g.set(song_handle, s);
    g.call(fn::music_slot_set_mute_mask, s, u16{0});
}

void play_main(const Guest& g, s16 song, s16 fade_out = 0) { g.call(fn::music_play_main, song, fade_out); }
void event(const Guest& g, s32 id) { g.call(fn::sound_event_dispatch, id, GuestAddr{0}); }
void stop_everything(const Guest& g) { g.call(fn::sound_stop_everything_impl); }
void stop_tracked(const Guest& g) { g.call(fn::tracked_sounds_stop_all_impl); }

// Lock, countdown 5, a new main song and everything else stopped.
void lock_and_clear(const Guest& g, s16 song) {
    g.set(var::music_lock_flag, u8{1});
    g.set(var::sound_tracked_stop_countdown, kCountdownFrames);
    play_main(g, song);
    stop_everything(g);
}

// The main kind set, the main song stopped over 180 frames and a third song.
void third_over_main(const Guest& g, s32 kind, s16 song, bool stop_main) {
    set_main_kind(g, kind);
    if (stop_main) g.call(fn::music_stop_main, s16{180});
    g.call(fn::music_play_third, song, s16{0});
}

// Songs 1..53 with channel modes.
bool song_has_modes(s32 song) {
    switch (song) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10:
    case 14: case 17: case 20: case 35: case 36: case 37: case 45: case 50: case 53: return true;
    default: return false;
    }
}
// The songs whose modes touch only channel 14.
bool channel14_song(s32 song) { return song == 14 || song == 37 || song == 53; }

// Mode 2's pitch group of a song; 0 keeps the mask the slot has.
u16 low_pitch_group(s32 song) {
    switch (song) {
    case 1: case 45: return 0x0002;
    case 2: case 3: return 0x0007;
    case 4: return 0x0102;
    case 6: return 0x001F;
    case 7: return 0x000E;
    case 8: case 9: return 0x001A;
    case 10: return 0x0391;
    case 14: return 0x0036;
    case 17: return 0x0405;
    case 20: return 0x0037;
    case 35: return 0x0016;
    case 36: return 0x004F;
    case 37: return 0x017B;
    case 50: return 0x003A;
    case 53: return 0x003F;
    default: return 0;
    }
}

// Scene 15's base mask of each variant.
u16 scene15_base_mask(s32 variant) {
    switch (variant) {
    case 1: return 0x4B;
    case 2: return 0x08;
    case 3: return 0x28;
    case 4: return 0x63;
    case 5: return 0x48;
    case 6: return 0x3C;
    default: return 0;
    }
}

// Songs of scenes 1..68.
constexpr s16 kSceneSongs[68] = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10,  // 1..10
    17, 2,  8,  35, 36, 45, 20, 31, 32, 33,  // 11..20
    34, 11, 16, 18, 22, 25, 23, 19, 24, 26,  // 21..30
    27, 28, 29, 15, 42, 12, 21, 13, 46, 38,  // 31..40
    30, 39, 43, 14, 44, 52, 37, 53, 40, 41,  // 41..50
    47, 48, 49, 50, 51, 56, 54, 55, 57, 58,  // 51..60
    59, 60, 61, 62, 63, 64, 65, 66,          // 61..68
};

}  // namespace

// No main slot has no modes either.
static s32 music_main_song_has_modes(Guest& g) {
    const GuestAddr m = main_slot(g);
    return m != 0 && song_has_modes(song_of(g, m)) ? 1 : 0;
}
GAME_ENTRY(800109DC, music_main_song_has_modes)

static void sound_event_215_ten_times(Guest& g) {
    for (s32 i = 0; i < 10; ++i) event(g, kQuietEvent);
}
GAME_ENTRY(80010A30, sound_event_215_ten_times)

namespace {
// Command 21, which several commands give first when the music is dimmed: the
// dim ends and the level loops of side 0 stop. The game's command branches to
// its own start for it.
void undim(Guest& g) {
    g.set(var::music_dim_flag, u8{0});
    g.call(fn::music_apply_volume);
    g.call(fn::sound_level_loops_impl, 0, s16{0});
}

// Commands 17, 26 and the others that end a stage: everything stopped, a
// closing song, ten quiet events and a last event.
void closing(Guest& g, bool lock_first, bool reset_counter, s16 song, s32 last_event) {
    if (lock_first) g.set(var::music_lock_flag, u8{1});
    if (g.get(var::music_dim_flag) != 0) undim(g);
    if (!lock_first) g.set(var::music_lock_flag, u8{1});
    if (reset_counter) g.set(var::sound_event_counter, s16{0});
    g.call(fn::music_stop_all);
    play_main(g, song);
    stop_tracked(g);
    g.call(fn::sound_event_215_ten_times);
    event(g, last_event);
}
}  // namespace

// The game's name for this function is its entry's, so the typed function
// carries another and the entry is written out with the checks GAME_ENTRY
// makes.
static void music_command_run(Guest& g, u32 command) {
    const s32 c = static_cast<s32>(command);
    if (c < 0 || c >= kCommandCount) return;
    switch (c) {
    case 1:
        lock_and_clear(g, 26);
        event(g, 660);
        event(g, 134);
        break;
    case 2: lock_and_clear(g, 27); break;
    case 3: case 4: case 5: case 6: case 7: case 8: {
        constexpr s16 kSongs[] = {16, 18, 22, 25, 23, 19};
        g.call(fn::music_slot_stop, main_slot(g), s16{0});
        g.call(fn::music_stop_second, s16{60});
        g.set(var::music_main_slot, g.call(fn::music_slot_request, kSongs[c - 3], s16{0}, kSongBackground));
        break;
    }
    case 9: g.call(fn::music_temp_song_start); break;
    case 10:
        g.call(fn::music_temp_song_end);
        third_over_main(g, kSongBackground, 31, false);
        break;
    case 11: {
        set_main_kind(g, kSongForeground);
        g.call(fn::music_play_second, s16{12}, s16{0});
        const u16 mask = static_cast<u16>(g.call(fn::music_member_channel_mask) | kSecondSongChannel8);
        g.call(fn::music_slot_set_mute_mask, g.get(var::music_second_slot), mask);
        break;
    }
    case 12:
        set_main_kind(g, kSongForeground);
        g.call(fn::music_play_second, s16{57}, s16{0});
        break;
    case 13:
        lock_and_clear(g, 27);
        event(g, 134);
        break;
    case 14:
        lock_and_clear(g, 27);
        event(g, 83);
        break;
    case 15: g.set(var::sound_effect_level_flag, u8{1}); break;
    case 16: g.set(var::sound_effect_level_flag, u8{0}); break;
    case 17: closing(g, true, false, 48, 203); break;
    case 18:
        g.call(fn::music_temp_song_end);
        event(g, 135);
        break;
    case 19:
        g.call(fn::music_temp_song_end);
        third_over_main(g, kSongBackground, 32, false);
        break;
    case 20:
        g.set(var::music_dim_flag, u8{1});
        g.call(fn::music_apply_volume);
        break;
    case 21: undim(g); break;
    case 22: third_over_main(g, kSongForeground, 33, false); break;
    case 23: third_over_main(g, kSongForeground, 34, false); break;
    case 24: event(g, 143); break;
    case 25: lock_and_clear(g, 26); break;
    case 26: closing(g, false, true, 58, 203); break;
    case 27: play_main(g, 43); break;
    case 28: play_main(g, 14, 120); break;
    case 29:
        play_main(g, 60);
        stop_tracked(g);
        break;
    case 30: play_main(g, 44); break;
    case 31: play_main(g, 37, 120); break;
    case 32:
        g.call(fn::music_slot_set_volume, main_slot(g), kVolumeLowered, s16{0});
        stop_tracked(g);
        break;
    case 33: play_main(g, 53, 120); break;
    case 34:
        play_main(g, 54);
        stop_tracked(g);
        break;
    case 36:
        play_main(g, 55, 120);
        stop_tracked(g);
        break;
    case 37: third_over_main(g, kSongForeground, 49, true); break;
    case 39: {
        const TrackedSoundTable t = g.get(var::tracked_sound_table);
        const u32 index = static_cast<u32>(kFadeKind * kTrackedSlots);
        if (t.handle(index) == 0) g.call(fn::tracked_sound_start_impl, kFadeKind, s16{0}, GuestAddr{0});
        g.call(fn::sound_handle_set_volume, t.handle(index), 1.0f, kFadeFrames);
        break;
    }
    case 40: {
        const GuestAddr h = g.get(var::tracked_sound_table).handle(static_cast<u32>(kFadeKind * kTrackedSlots));
        if (h != 0) g.call(fn::sound_handle_set_volume, h, 0.0f, kFadeFrames);
        break;
    }
    case 41:
        set_main_kind(g, kSongForeground);
        g.call(fn::music_play_second, s16{15}, s16{0});
        break;
    case 42: third_over_main(g, kSongForeground, 59, true); break;
    case 43: third_over_main(g, kSongForeground, 61, true); break;
    case 44: closing(g, true, false, 48, 216); break;
    case 45: closing(g, false, true, 58, 216); break;
    case 46:
        g.call(fn::music_temp_song_end);
        third_over_main(g, kSongBackground, 62, false);
        break;
    case 47:
        g.call(fn::music_temp_song_end);
        third_over_main(g, kSongBackground, 63, false);
        break;
    case 48: closing(g, true, false, 48, 218); break;
    case 49: closing(g, false, true, 58, 218); break;
    default: break;  // 0, 35 and 38 do nothing
    }
}
static_assert(decltype(fn::func_80010A74)::vram == 0x80010A74u);
static_assert(std::is_same_v<decltype(music_command_run), decltype(fn::func_80010A74)::Typed>);
extern "C" GAME_ENTRY_ATTRIBUTES void func_80010A74(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) {
    abi::invoke<&music_command_run>(rdram, ctx);
}

static void music_handles_clear(Guest& g) {
    g.set(var::music_main_slot, GuestAddr{0});
    g.set(var::music_third_slot, GuestAddr{0});
}
GAME_ENTRY(80011360, music_handles_clear)

static void music_stop_main(Guest& g, s16 fade) { stop_song(g, var::music_main_slot, fade); }
GAME_ENTRY(8001137C, music_stop_main)

static void music_play_second(Guest& g, s16 song, s16 fade_in) { play_song_now(g, var::music_second_slot, song, fade_in); }
GAME_ENTRY(800113B0, music_play_second)

static void music_stop_second(Guest& g, s16 fade) { stop_song(g, var::music_second_slot, fade); }
GAME_ENTRY(80011400, music_stop_second)

static void music_play_third(Guest& g, s16 song, s16 fade_in) { play_song_now(g, var::music_third_slot, song, fade_in); }
GAME_ENTRY(80011434, music_play_third)

// A second start while the temporary song plays keeps the first saved song.
static void music_temp_song_start(Guest& g) {
    if (g.call(fn::music_main_song_has_modes) == 0) return;
    const GuestAddr m = main_slot(g);
    if (m != 0 && g.get(var::music_temp_song_active) == 0) g.set(var::music_temp_saved_song, song_of(g, m));
    g.set(var::music_temp_song_active, u8{1});
    play_main(g, kTempSong);
}
GAME_ENTRY(80011484, music_temp_song_start)

// The saved song comes back only while the temporary song still plays.
static void music_temp_song_end(Guest& g) {
    if (g.get(var::music_temp_song_active) == 0) return;
    g.set(var::music_temp_song_active, u8{0});
    const GuestAddr m = main_slot(g);
    if (m != 0 && song_of(g, m) == kTempSong) play_main(g, g.get(var::music_temp_saved_song));
}
GAME_ENTRY(800114E8, music_temp_song_end)

static void music_apply_volume(Guest& g) {
    f32 volume = 1.0f;
    if (g.get(var::sound_paused) != 0) volume = kVolumePaused;
    else if (g.get(var::music_dim_flag) != 0) volume = kVolumeDimmed;
    g.call(fn::music_slot_set_volume, main_slot(g), volume, s16{0});
    g.call(fn::music_slot_set_volume, g.get(var::music_second_slot), volume, s16{0});
}
GAME_ENTRY(80011540, music_apply_volume)

// The new main song waits for its player (kind 0) while the old one fades out.
static void music_play_main(Guest& g, s16 song, s16 fade_out) {
    if (song < 0) return;
    g.call(fn::music_stop_main, fade_out);
    g.set(var::music_main_slot, g.call(fn::music_slot_request, song, s16{0}, kSongBackground));
    g.call(fn::music_apply_volume);
    g.call(fn::music_slot_set_mute_mask, main_slot(g), u16{0});
    g.call(fn::music_set_channel_mode_impl, g.get(var::music_channel_mode));
    g.call(fn::music_set_scene15_variant, s16{2});
}
GAME_ENTRY(80011600, music_play_main)

// The third word keeps its slot after the stop.
static void music_stop_all(Guest& g) {
    g.call(fn::music_stop_main, s16{0});
    g.call(fn::music_stop_second, s16{0});
    g.call(fn::music_slot_stop, g.get(var::music_third_slot), s16{0});
}
GAME_ENTRY(8001168C, music_stop_all)

static s32 music_scene_song(Guest& g) {
    const s32 scene = g.get(var::sound_scene);
    if (scene < 1 || scene > 68) return kNoSong;
    return kSceneSongs[scene - 1];
}
GAME_ENTRY(800116C4, music_scene_song)

static void music_set_channel_mode_impl(Guest& g, s32 mode) {
    const GuestAddr m = main_slot(g);
    if (m == 0) return;
    g.set(var::music_channel_mode, mode);
    if (g.call(fn::music_main_song_has_modes) == 0) return;
    const s32 song = song_of(g, m);
    switch (mode) {
    case 0: case 1:
        g.call(fn::music_main_pitch_normal);
        g.call(fn::music_slot_set_tempo, m, s16{0}, kModeRampFrames);
        if (song == 36) g.call(fn::music_set_scene15_variant, s16{-1});
        else g.call(fn::music_slot_set_mute_mask, m, channel14_song(song) ? kMuteChannel14 : kMuteChannels11To14);
        break;
    case 2: {
        g.call(fn::music_slot_set_tempo, m, kLowTempo, kModeRampFrames);
        g.call(fn::music_slot_set_pitch, m, kLowPitch, kModeRampFrames);
        if (song == 36) g.call(fn::music_set_scene15_variant, s16{-1});
        else g.call(fn::music_slot_set_mute_mask, m, channel14_song(song) ? kMuteChannel14 : kMuteChannels11To14);
        const u16 group = low_pitch_group(song);
        if (group != 0) g.call(fn::music_slot_set_pitch_mask, m, group);
        break;
    }
    case 3:
        g.call(fn::music_main_pitch_normal);
        g.call(fn::music_slot_set_tempo, m, s16{0}, kModeRampFrames);
        g.call(fn::music_slot_set_mute_mask, m, channel14_song(song) ? u16{0} : kMuteChannels0To10And14);
        break;
    default: break;  // only stored
    }
}
GAME_ENTRY(800186E0, music_set_channel_mode_impl)

static void music_main_pitch_normal(Guest& g) {
    g.call(fn::music_slot_set_pitch, main_slot(g), 1.0f, kModeRampFrames);
}
GAME_ENTRY(80018B4C, music_main_pitch_normal)

// -1 re-applies the stored variant.
static void music_set_scene15_variant(Guest& g, s16 variant) {
    if (g.get(var::sound_scene) != kVariantScene15) return;
    if (variant > 0) g.set(var::music_scene15_variant, s32{variant});
    u16 mask = scene15_base_mask(g.get(var::music_scene15_variant));
    switch (g.get(var::music_channel_mode)) {
    case 0: case 1: case 2: mask = static_cast<u16>(mask | kMuteChannels11To14); break;
    case 3: mask = kMuteChannels0To10And14; break;
    default: break;
    }
    g.call(fn::music_slot_set_mute_mask, main_slot(g), mask);
}
GAME_ENTRY(80018B78, music_set_scene15_variant)

static void sound_set_scene50_variant_impl(Guest& g, s16 variant) { g.set(var::music_scene50_variant, variant); }
GAME_ENTRY(80018C80, sound_set_scene50_variant_impl)

// Variable 0 of channel 15 of the main song's player; the engine's -1 (not
// available) reads as 1.
static s32 music_read_sync_value_impl(Guest& g) {
    const GuestAddr m = main_slot(g);
    if (m == 0) return -1;
    const u32 player = static_cast<u32>(static_cast<s32>(g.view<MusicSlot>(m).player()));
    const s32 v = g.call(audio::fn::audio_read_channel_var, player, 15u, 0u);
    return v == -1 ? 1 : v;
}
GAME_ENTRY(80018E68, music_read_sync_value_impl)

static void sound_store_pair_impl(Guest& g, s16 first, s16 second) {
    g.set(var::sound_stored_pair_first, first);
    g.set(var::sound_stored_pair_second, second);
}
GAME_ENTRY(80018EBC, sound_store_pair_impl)

static void music_set_member_bits_impl(Guest& g, u32 bits) { g.set(var::music_member_bits, bits); }
GAME_ENTRY(80018EE8, music_set_member_bits_impl)

// One muted channel for each clear member bit.
static u16 music_member_channel_mask(Guest& g) {
    constexpr u32 kBitOfChannel[8] = {1, 7, 0, 3, 2, 4, 6, 5};
    const u32 bits = g.get(var::music_member_bits);
    u16 mask = 0;
    for (u32 channel = 0; channel < 8; ++channel)
        if ((bits >> kBitOfChannel[channel] & 1u) == 0) mask = static_cast<u16>(mask | 1u << channel);
    return mask;
}
GAME_ENTRY(80018EF4, music_member_channel_mask)

static void music_command(Guest& g, u32 command) { g.call(fn::func_80010A74, command); }
GAME_ENTRY(800677F8, music_command)

static void music_set_channel_mode(Guest& g, u32 mode) {
    g.call(fn::music_set_channel_mode_impl, static_cast<s32>(mode));
}
GAME_ENTRY(800679F0, music_set_channel_mode)

static s32 music_read_sync_value(Guest& g) { return g.call(fn::music_read_sync_value_impl); }
GAME_ENTRY(80067A10, music_read_sync_value)

static void music_set_member_bits(Guest& g, u32 bits) { g.call(fn::music_set_member_bits_impl, bits); }
GAME_ENTRY(80067A30, music_set_member_bits)

static void sound_store_pair(Guest& g, u32 first, u32 second) {
    g.call(fn::sound_store_pair_impl, static_cast<s16>(first), static_cast<s16>(second));
}
GAME_ENTRY(80067A78, sound_store_pair)

static void sound_set_scene50_variant(Guest& g, u32 variant) {
    g.call(fn::sound_set_scene50_variant_impl, static_cast<s16>(variant));
}
GAME_ENTRY(80067AF4, sound_set_scene50_variant)

static s32 sound_cycle_counter_step(Guest& g) {
    s32 c = g.get(var::sound_cycle_counter) + 1;
    if (c == 5) c = 1;
    g.set(var::sound_cycle_counter, c);
    return 1;
}
GAME_ENTRY(80067B3C, sound_cycle_counter_step)

}  // namespace game::sound
