// The sound layer's life cycle: the frame update's countdown and kind-118
// request, pause and resume, the output mode and the scene switch, on the real
// queue and music slots with recording stand-ins at the engine's ring, and
// sixty frames from start-up with the whole layer real.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/audio/command_ring.h"
#include "game/audio/driver.h"
#include "game/core/audio_manager.h"
#include "game/sound/functions.h"
#include "sound_world.h"

namespace {

using namespace game;
using namespace game::sound;
using namespace game::sound::testing;
namespace fn = game::sound::fn;

struct LifeWorld : SoundWorld {
    std::vector<std::string> log;

    explicit LifeWorld(bool record_ring = true) : SoundWorld(record_ring) {
        fx.fake(fn::tracked_sounds_stop_all_impl).will([this](Guest&) { log.push_back("stop tracked"); });
        fx.fake(fn::sound_stop_everything_impl).will([this](Guest&) { log.push_back("stop everything"); });
        fx.fake(fn::sound_handle_play).will([this](Guest&, s16 sound, s16 group, s16 priority, s16 pan, f32 volume) {
            EXPECT_EQ(group, 0);
            EXPECT_EQ(priority, 2);
            EXPECT_EQ(pan, 63);
            EXPECT_EQ(volume, 1.0f);
            log.push_back("play " + std::to_string(sound));
        });
        fx.fake(fn::sound_handles_pause).will([this](Guest&, s32 on) { log.push_back("pause " + std::to_string(on)); });
        g.set(var::sound_tracked_stop_countdown, s16{-1});
        g.set(var::sound_kind118_request, kNoKind118Request);
    }
    void frame_update() { fx.call(fn::sound_frame_update); }
    void scene(s16 s) { fx.call(fn::sound_set_scene, static_cast<u32>(s)); }
    GuestAddr main() const { return g.get(var::music_main_slot); }
};

TEST(SoundFrame, TheTrackedCountdownStopsOnTheSixthUpdate) {
    LifeWorld w;
    w.g.set(var::sound_tracked_stop_countdown, s16{5});
    for (s32 i = 0; i < 5; ++i) w.frame_update();
    EXPECT_TRUE(w.log.empty());
    EXPECT_EQ(w.g.get(var::sound_tracked_stop_countdown), 0);
    w.frame_update();
    EXPECT_EQ(w.log, std::vector<std::string>{"stop tracked"});
    EXPECT_EQ(w.g.get(var::sound_tracked_stop_countdown), -1);
    w.frame_update();
    EXPECT_EQ(w.log.size(), 1u);
}

TEST(SoundFrame, Kind118FadesWithoutARequestAndFollowsANewOne) {
    LifeWorld w;
    std::vector<std::string> calls;
    auto note = [&](const char* what) {
        return [&, what](Guest& gg, s32 kind, s16 slot, GuestAddr params) {
            EXPECT_EQ(kind, 118);
            EXPECT_EQ(slot, 0);
            // The record lies on the guest stack, below the caller's frame.
            EXPECT_LT(params, game::testing::GuestFixture::kStackPointer);
            EXPECT_GE(params, game::testing::GuestFixture::kStackPointer - 0x100);
            const SoundParams p = gg.view<SoundParams>(params);
            EXPECT_EQ(p.pitch_class(), 0);
            calls.push_back(std::string(what) + " " + std::to_string(p.x()));
            gg.get(var::tracked_sound_table).set_handle(118 * kTrackedSlots, w.handle(3).addr());
        };
    };
    w.fx.fake(fn::tracked_sound_start_impl).will(note("start"));
    w.fx.fake(fn::tracked_sound_update_impl).will(note("update"));

    w.frame_update();  // nothing running, nothing asked
    EXPECT_TRUE(calls.empty());
    w.g.set(var::sound_kind118_request, s16{40});
    w.frame_update();
    EXPECT_EQ(calls, std::vector<std::string>{"start 40"});
    EXPECT_EQ(w.g.get(var::sound_kind118_request), kNoKind118Request);

    w.handle(3).volume().set_target(1.0f);
    w.frame_update();
    EXPECT_EQ(w.handle(3).volume().target(), 0.0f);
    EXPECT_EQ(w.handle(3).volume().frames(), 60);
    EXPECT_EQ(calls.size(), 1u);

    w.g.set(var::sound_kind118_request, s16{90});
    w.frame_update();
    EXPECT_EQ(calls, (std::vector<std::string>{"start 40", "update 90"}));
}

TEST(SoundPause, TwiceAndResumeTwice) {
    LifeWorld w;
    const MusicSlot s = w.music_slot(w.playing_main(5));
    w.fx.call(fn::sound_pause);
    w.fx.call(fn::sound_pause);
    EXPECT_EQ(w.g.get(var::sound_paused), 1);
    EXPECT_EQ(s.volume().target(), 0.5f);
    w.fx.call(fn::sound_resume);
    w.fx.call(fn::sound_resume);
    EXPECT_EQ(w.g.get(var::sound_paused), 0);
    EXPECT_EQ(s.volume().target(), 1.0f);
    EXPECT_EQ(w.log, (std::vector<std::string>{"pause 1", "play 84", "pause 0", "play 96"}));
}

TEST(SoundOutputMode, OptionsMapToTheEngineModes) {
    const std::pair<u32, s32> cases[] = {{0, 0}, {1, 3}, {2, 1}, {3, -1}};
    for (const auto& [option, engine_mode] : cases) {
        SCOPED_TRACE(option);
        LifeWorld w;
        w.fx.call(fn::sound_set_output_mode, option);
        if (engine_mode < 0) {
            EXPECT_EQ(w.queued(), 0u);
            continue;
        }
        ASSERT_EQ(w.queued_types(), std::vector<s32>{kCmdOutputMode});
        EXPECT_EQ(w.cmd(w.g.get(var::sound_cmd_head)).arg(), engine_mode);
    }
}

TEST(SoundScenes, SceneZeroStopsTrackedSoundsOnly) {
    LifeWorld w;
    w.playing_main(5);
    w.g.set(var::sound_scene, s16{4});
    w.g.set(var::music_lock_flag, u8{1});
    w.scene(0);
    EXPECT_EQ(w.log, std::vector<std::string>{"stop tracked"});
    EXPECT_EQ(w.music_slot(w.main()).song(), 5);
    EXPECT_EQ(w.g.get(var::sound_scene), 4);
    EXPECT_EQ(w.g.get(var::music_lock_flag), 0);
}

TEST(SoundScenes, Scene69ResetsTheWholeLayer) {
    LifeWorld w;
    w.playing_main(5);
    w.fx.call(fn::music_play_third, s16{31}, s16{0});
    w.g.get(var::tracked_sound_table).set_handle(7, w.handle(1).addr());
    w.scene(kSceneSoundReset);
    EXPECT_EQ(w.main(), 0u);
    EXPECT_EQ(w.g.get(var::music_third_slot), 0u);
    EXPECT_EQ(w.g.get(var::tracked_sound_table).handle(7), 0u);
    for (u32 i = 0; i < kMusicSlotCount; ++i) EXPECT_EQ(w.g.view<MusicSlot>(kMusicSlots, i).state(), kSlotFree);
    // Unmute all, players 0 to 2 stopped, the effects sequence started.
    EXPECT_EQ(w.queued_types(), (std::vector<s32>{kCmdUnmuteAll, kCmdSeqStop, kCmdSeqStop, kCmdSeqStop, kCmdSeqStart,
                                                  kCmdPlayerPort}));
    EXPECT_TRUE(w.log.empty());
}

TEST(SoundScenes, Scene36OverSong22GivesCommand11) {
    LifeWorld w;
    const GuestAddr m = w.playing_main(22);
    w.scene(36);
    EXPECT_EQ(w.main(), m);
    EXPECT_EQ(w.music_slot(m).song(), 22);
    EXPECT_EQ(w.music_slot(m).kind(), kSongForeground);
    EXPECT_EQ(w.music_slot(w.g.get(var::music_second_slot)).song(), 12);
    EXPECT_EQ(w.g.get(var::sound_scene), 36);
    EXPECT_EQ(w.log, std::vector<std::string>{"stop everything"});
}

TEST(SoundScenes, Scene36OtherwisePlaysSong12WithTheMemberMask) {
    LifeWorld w;
    w.playing_main(5);
    w.fx.call(fn::music_set_member_bits, 0xFDu);  // bit 1 clear: channel 0
    w.scene(36);
    EXPECT_EQ(w.music_slot(w.main()).song(), 12);
    EXPECT_EQ(w.music_slot(w.main()).mute_mask(), 0x01);
    EXPECT_EQ(w.music_slot(w.main()).start_delay(), 20);
}

TEST(SoundScenes, Scene15StartsSong36WithVariant2) {
    LifeWorld w;
    const GuestAddr old = w.playing_main(5);
    w.g.set(var::music_scene15_variant, s32{5});
    w.scene(15);
    const MusicSlot s = w.music_slot(w.main());
    EXPECT_EQ(s.song(), 36);
    EXPECT_EQ(s.start_delay(), 20);
    EXPECT_EQ(w.g.get(var::music_scene15_variant), 2);
    EXPECT_EQ(s.mute_mask(), 0x7808);
    EXPECT_EQ(w.music_slot(old).state(), kSlotFadingOut);
    EXPECT_EQ(w.cmd(w.g.get(var::sound_cmd_head)).count(), 120);  // the old song's fade
}

TEST(SoundScenes, Scene50MutesByItsVariant) {
    const std::pair<s16, u16> cases[] = {{1, 0}, {2, 8}, {3, 12}, {7, 14}};
    for (const auto& [variant, mask] : cases) {
        SCOPED_TRACE(variant);
        LifeWorld w;
        w.fx.call(fn::sound_set_scene50_variant, static_cast<u32>(variant));
        w.scene(50);
        EXPECT_EQ(w.music_slot(w.main()).song(), 41);
        EXPECT_EQ(w.music_slot(w.main()).mute_mask(), mask);
    }
}

TEST(SoundScenes, ASceneWithoutASongKeepsTheMusic) {
    LifeWorld w;
    const GuestAddr m = w.playing_main(5);
    w.scene(70);
    EXPECT_EQ(w.main(), m);
    EXPECT_EQ(w.g.get(var::sound_scene), 70);
    EXPECT_EQ(w.log, std::vector<std::string>{"stop everything"});
}

TEST(SoundScenes, TheSwitchUndoesFlagsDimTemporarySongAndMode3) {
    LifeWorld w;
    w.fx.fake(fn::sound_level_loops_impl);
    w.playing_main(5);
    w.fx.call(fn::music_command, 9u);  // song 20 stands in
    w.fx.call(fn::music_command, 20u);
    w.fx.call(fn::music_set_channel_mode, 3u);
    w.g.set(var::sound_effect_level_flag, u8{1});
    w.g.set(var::sound_pitch_shift_flag, u8{1});
    w.g.set(var::sound_event_counter, s16{2});
    w.scene(3);
    EXPECT_EQ(w.g.get(var::sound_effect_level_flag), 0);
    EXPECT_EQ(w.g.get(var::sound_pitch_shift_flag), 0);
    EXPECT_EQ(w.g.get(var::sound_event_counter), 0);
    EXPECT_EQ(w.g.get(var::music_temp_song_active), 0);
    EXPECT_EQ(w.g.get(var::music_dim_flag), 0);
    EXPECT_EQ(w.g.get(var::music_channel_mode), 1);
    EXPECT_EQ(w.music_slot(w.main()).song(), 3);
    EXPECT_EQ(w.music_slot(w.main()).mute_mask(), 0x7800);  // mode 1 on the new song
}

TEST(SoundScenes, SwitchingWhilePausedResumesFirst) {
    LifeWorld w;
    w.fx.call(fn::sound_pause);
    w.log.clear();
    w.scene(4);
    EXPECT_EQ(w.log, (std::vector<std::string>{"pause 0", "play 96", "stop everything"}));
    EXPECT_EQ(w.g.get(var::sound_paused), 0);
}

TEST(SoundScenes, Scene49HoldsEveryCommandUntilTheResetReply) {
    LifeWorld w;
    w.fx.call(fn::sound_layer_init);
    w.fx.call(fn::sound_frame_update);
    w.take_ring();
    w.scene(49);
    EXPECT_EQ(w.g.get(var::sound_scene_preset), 4);
    // The players stop past the queue; the reset goes out with the next walk.
    EXPECT_EQ(w.take_ring(), (std::vector<RingCommand>{{0x83000000u, 0}, {0x83010000u, 0}, {0x83020000u, 0}}));
    w.frame_update();
    EXPECT_EQ(w.take_ring(), (std::vector<RingCommand>{{audio::kOpResetRequest, 4}, {kFlush, 0}}));
    for (s32 i = 0; i < 30; ++i) w.frame_update();
    EXPECT_TRUE(w.take_ring().empty());
    EXPECT_GT(w.polls, 0u);
    // Song 40 waits in the queue behind the reset with the effects sequence.
    EXPECT_EQ(w.music_slot(w.main()).song(), 40);
    // The engine's reset stopped the music players.
    w.player(0).set_flags(0);
    w.player(1).set_flags(0);
    w.reply = 1;
    std::vector<RingCommand> after;
    for (s32 i = 0; i < 25; ++i) {
        w.frame_update();
        for (const RingCommand& c : w.take_ring()) after.push_back(c);
    }
    EXPECT_NE(std::find(after.begin(), after.end(), RingCommand{word(0x82, 2, 0), 0}), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), RingCommand{word(0x82, 0, 40), 0}), after.end());
}

TEST(SoundStart, TheAudioThreadStartPostsTheRunFlag) {
    LifeWorld w;
    auto& run = w.fx.fake(core::fn::audio_run_flag_set);
    w.fx.call(fn::sound_start_audio_thread);
    EXPECT_EQ(run.calls().size(), 1u);
}

// The start-up and sixty frames with every part of the sound layer real: a
// one-shot event, a tracked sound that follows a screen position every frame,
// a scene switch that starts a song and a music command that dims it.
TEST(SoundRoad, SixtyFramesFromStartUp) {
    SoundWorld w;
    Guest& g = w.g;
    auto& engine_init = w.fx.fake(audio::fn::audio_engine_init);
    // The music players are idle until a song starts.
    w.player(0).set_flags(0);
    w.player(1).set_flags(0);
    g.set(var::sound_tracked_stop_countdown, s16{-1});
    g.set(var::sound_kind118_request, kNoKind118Request);

    w.fx.call(fn::sound_system_init);
    EXPECT_EQ(engine_init.calls().size(), 1u);
    EXPECT_TRUE(w.take_ring().empty());

    std::vector<std::vector<RingCommand>> frames;
    for (s32 f = 0; f < 60; ++f) {
        if (f == 2) w.fx.call(fn::sound_event_play, 143u, GuestAddr{0});
        if (f >= 4 && f < 10) {
            const GuestAddr params = w.fx.call(fn::sound_params_at_x, 100);
            w.fx.call(fn::tracked_sound_start, 117u, 0u, params);
        }
        if (f == 10) w.fx.call(fn::sound_set_scene, 1u);
        if (f == 32) w.player(0).set_flags(audio::kPlayerEnabled);  // the engine started song 1
        if (f == 40) w.fx.call(fn::music_command, 20u);
        w.fx.call(fn::sound_frame_update);
        frames.push_back(w.take_ring());
    }
    const RingCommand flush{kFlush, 0};
    const RingCommand effects_start{word(0x82, 2, 0), 0};
    const RingCommand effect_voices{word(0x46, 2, 0, 0), u32{kTestVoices} << 24};
    // Start-up: every channel unmuted, the three players stopped, the effects
    // sequence started with its voice count.
    EXPECT_EQ(frames[0], (std::vector<RingCommand>{{0xF2000000u, 0}, {0x83000000u, 0}, {0x83010000u, 0},
                                                   {0x83020000u, 0}, effects_start, effect_voices, flush}));
    // Event 143 is sound 386 on voice 0, in the frame it was asked for.
    EXPECT_EQ(frames[2], (std::vector<RingCommand>{port_write(0, 1, 0), port_write(0, 0, 0), port_write(0, 4, 2),
                                                   port_write(0, 5, 3), flush}));
    // The request of frame 4 starts kind 118 (sound 665) after that frame's
    // flush; it goes out with the next one and is then only steered.
    EXPECT_EQ(frames[5], (std::vector<RingCommand>{port_write(1, 1, 0), port_write(1, 0, 0), port_write(1, 4, 25),
                                                   port_write(1, 5, 5), flush}));
    for (s32 f : {1, 3, 4, 6, 7, 8, 9}) EXPECT_EQ(frames[static_cast<u32>(f)], std::vector<RingCommand>{flush}) << f;
    // The scene switch stopped every effect and restarted the sequence; song 1
    // starts on player 0 after its 20 frames of delay.
    EXPECT_EQ(frames[10], (std::vector<RingCommand>{effects_start, effect_voices, flush}));
    for (s32 f = 11; f < 31; ++f) EXPECT_EQ(frames[static_cast<u32>(f)], std::vector<RingCommand>{flush}) << f;
    EXPECT_EQ(frames[31], (std::vector<RingCommand>{{word(0x82, 0, 1), 0}, flush}));
    // Command 20 dims the playing song to 0.6 in its own frame.
    const RingCommand dimmed{0x41000000u, bits(0.6f)};
    for (u32 f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(std::count(frames[f].begin(), frames[f].end(), flush), 1);
        EXPECT_EQ(frames[f].back(), flush);
        EXPECT_EQ(std::count(frames[f].begin(), frames[f].end(), dimmed), f == 40 ? 1 : 0);
    }
}

}  // namespace
