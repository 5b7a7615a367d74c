// The sound layer's life cycle: the start-up order, the work done once per
// game frame, pause and resume, the output mode, and the scene switch that
// stops the old scene's sounds, picks the new scene's song and, for three
// scenes, an audio preset.
#include "game/sound/lifecycle.h"

#include "game/audio/command_ring.h"
#include "game/audio/driver.h"
#include "game/core/audio_manager.h"
#include "game/sound/command_queue.h"
#include "game/sound/events.h"
#include "game/sound/handles.h"
#include "game/sound/music_commands.h"
#include "game/sound/music_slots.h"
#include "game/sound/requests.h"
#include "game/sound/tracked.h"

namespace game::sound {

namespace {

constexpr s32 kFollowingKind = 118;
constexpr s16 kFollowingFadeFrames = 60;
constexpr s16 kSceneFadeOut = 120;
constexpr s16 kSceneStartDelay = 20;
constexpr s16 kTrackedIdle = -1;

// The frame update's stack frame and the kind-118 record on it.
constexpr u32 kFrameUpdateFrame = 0x38;
constexpr u32 kFrameUpdateParams = 0x18;

// Scene 36's own song, and the main songs it plays beside through command 11.
constexpr s16 kScene36 = 36;
constexpr s16 kScene36Song = 12;
constexpr u32 kScene36Command = 11;
bool scene36_keeps(s32 song) {
    switch (song) {
    case 16: case 18: case 19: case 22: case 23: case 25: case 46: return true;
    default: return false;
    }
}

s16 preset_of(s16 scene) {
    if (scene == 37 || scene == 39) return 2;
    if (scene == 49) return 4;
    return 0;
}

// Scene 50's mute mask by its variant; variant 1 mutes nothing.
u16 scene50_mask(s16 variant) {
    if (variant == 2) return 8;
    if (variant == 3) return 12;
    return 14;
}

GuestAddr following_handle(const Guest& g) {
    return g.get(var::tracked_sound_table).handle(static_cast<u32>(kFollowingKind * kTrackedSlots));
}

}  // namespace

static void sound_system_init(Guest& g) {
    g.call(audio::fn::audio_engine_init);
    g.call(fn::sound_layer_init);
    g.call(fn::music_handles_clear);
    g.call(fn::tracked_sound_table_clear);
}
GAME_ENTRY(80010520, sound_system_init)

// The engine's part, the tracked-stop countdown, then kind 118: without a
// request this frame it fades out (and keeps running); with one it follows
// the requested screen x.
static void sound_frame_update_impl(Guest& g) {
    g.call(fn::sound_engine_frame);
    const s16 countdown = g.get(var::sound_tracked_stop_countdown);
    if (countdown > 0) {
        g.set(var::sound_tracked_stop_countdown, static_cast<s16>(countdown - 1));
    } else if (countdown == 0) {
        g.call(fn::tracked_sounds_stop_all_impl);
        g.set(var::sound_tracked_stop_countdown, kTrackedIdle);
    }
    const s16 request = g.get(var::sound_kind118_request);
    if (request == kNoKind118Request) {
        if (g.call(fn::tracked_sound_state_impl, kFollowingKind, s16{0}) == 1)
            g.call(fn::sound_handle_set_volume, following_handle(g), 0.0f, kFollowingFadeFrames);
        return;
    }
    GuestFrame frame(g, kFrameUpdateFrame);
    const SoundParams params = g.view<SoundParams>(frame.at(kFrameUpdateParams));
    // The game filled only the position; the rest is cleared so that what an
    // earlier call left on the stack never picks a pitch class.
    for (u32 i = 0; i < SoundParams::kSize; i += 4) g.write_u32(params.addr() + i, 0);
    params.set_x(request);
    if (g.call(fn::tracked_sound_state_impl, kFollowingKind, s16{0}) == 1)
        g.call(fn::tracked_sound_update_impl, kFollowingKind, s16{0}, params.addr());
    else
        g.call(fn::tracked_sound_start_impl, kFollowingKind, s16{0}, params.addr());
    g.set(var::sound_kind118_request, kNoKind118Request);
}
GAME_ENTRY(80010558, sound_frame_update_impl)

static void sound_pause_impl(Guest& g) {
    if (g.get(var::sound_paused) != 0) return;
    g.set(var::sound_paused, u8{1});
    g.call(fn::sound_handles_pause, 1);
    g.call(fn::sound_play_pause_cue);
    g.call(fn::music_apply_volume);
}
GAME_ENTRY(80010640, sound_pause_impl)

static void sound_resume_impl(Guest& g) {
    if (g.get(var::sound_paused) == 0) return;
    g.set(var::sound_paused, u8{0});
    g.call(fn::sound_handles_pause, 0);
    g.call(fn::sound_play_resume_cue);
    g.call(fn::music_apply_volume);
}
GAME_ENTRY(80010688, sound_resume_impl)

// Options 0, 1 and 2 are the engine's output modes 0, 3 and 1.
static void sound_set_output_mode_impl(Guest& g, s32 option) {
    constexpr s16 kModes[] = {0, 3, 1};
    if (option < 0 || option > 2) return;
    g.call(fn::sound_cmd_queue_output_mode, kModes[option]);
}
GAME_ENTRY(800106CC, sound_set_output_mode_impl)

static void sound_set_scene_impl(Guest& g, s16 scene) {
    g.set(var::sound_effect_level_flag, u8{0});
    g.set(var::sound_pitch_shift_flag, u8{0});
    g.set(var::music_lock_flag, u8{0});
    g.set(var::sound_event_counter, s16{0});
    if (g.get(var::sound_paused) != 0) g.call(fn::sound_resume_impl);
    if (g.get(var::music_temp_song_active) != 0) g.call(fn::music_temp_song_end);
    if (g.get(var::music_dim_flag) != 0) g.call(fn::func_80010A74, 21u);
    if (g.get(var::music_channel_mode) == 3) g.call(fn::music_set_channel_mode_impl, 1);
    if (scene == kSceneTrackedOff) {
        g.call(fn::tracked_sounds_stop_all_impl);
        return;
    }
    if (scene == kSceneSoundReset) {
        g.call(fn::sound_layer_init);
        g.call(fn::music_handles_clear);
        g.call(fn::tracked_sound_table_clear);
        return;
    }
    g.set(var::sound_scene_preset, preset_of(scene));
    g.call(fn::sound_stop_everything_impl);
    g.set(var::sound_scene, scene);

    s16 song = kScene36Song;
    if (scene == kScene36) {
        const GuestAddr m = g.get(var::music_main_slot);
        if (m != 0 && scene36_keeps(g.view<MusicSlot>(m).song())) {
            g.call(fn::func_80010A74, kScene36Command);
            return;
        }
    } else {
        song = static_cast<s16>(g.call(fn::music_scene_song));
        if (song == kNoSong) return;
    }
    const s16 preset = g.get(var::sound_scene_preset);
    if (preset != 0) {
        g.call(fn::audio_preset_change, preset);
        g.call(fn::tracked_sound_table_clear);
        g.call(fn::music_handles_clear);
    }
    g.call(fn::music_stop_second, s16{0});
    g.call(fn::music_play_main, song, kSceneFadeOut);
    const GuestAddr m = g.get(var::music_main_slot);
    if (m != 0) g.view<MusicSlot>(m).set_start_delay(kSceneStartDelay);
    if (scene == kScene36) g.call(fn::music_slot_set_mute_mask, m, g.call(fn::music_member_channel_mask));
    if (scene == kVariantScene50) {
        const s16 variant = g.get(var::music_scene50_variant);
        if (variant != 1) g.call(fn::music_slot_set_mute_mask, m, scene50_mask(variant));
    }
}
GAME_ENTRY(80010730, sound_set_scene_impl)

// An empty queue, every channel unmuted, players 0 to 2 stopped, the music
// slots free and every handle stopped (which starts the effects sequence).
static void sound_layer_init(Guest& g) {
    g.call(fn::sound_cmd_system_clear);
    g.call(fn::sound_cmd_queue_unmute_all);
    for (s16 p = 0; p < 3; ++p) g.call(fn::sound_cmd_queue_seq_stop, p, s16{0});
    g.call(fn::music_slots_reset);
    g.call(fn::sound_handles_stop_all);
}
GAME_ENTRY(80018F90, sound_layer_init)

// What the frame's updates and the game queued goes to the engine in one
// flush, unless an engine reset still waits for its answer.
static void sound_engine_frame(Guest& g) {
    g.call(fn::music_slots_update);
    g.call(fn::sound_handles_update);
    g.call(fn::sound_cmd_process);
    if (g.get(var::sound_reset_pending) == 0) g.call(audio::fn::audio_cmd_flush);
}
GAME_ENTRY(80018FF8, sound_engine_frame)

static void sound_set_scene(Guest& g, u32 scene) { g.call(fn::sound_set_scene_impl, static_cast<s16>(scene)); }
GAME_ENTRY(800679B0, sound_set_scene)

static void sound_set_output_mode(Guest& g, u32 option) {
    g.call(fn::sound_set_output_mode_impl, static_cast<s32>(option));
}
GAME_ENTRY(800679D0, sound_set_output_mode)

static void sound_frame_update(Guest& g) { g.call(fn::sound_frame_update_impl); }
GAME_ENTRY(80067AAC, sound_frame_update)

static void sound_start_audio_thread(Guest& g) { g.call(core::fn::audio_run_flag_set); }
GAME_ENTRY(80067B1C, sound_start_audio_thread)

}  // namespace game::sound
