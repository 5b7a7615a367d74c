// The music commands, the song handles, the channel modes, the scene variants,
// the sync value and the scene songs, on the real music slots and command
// queue with recording stand-ins at the engine's ring.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/audio/command_ring.h"
#include "game/sound/functions.h"
#include "sound_world.h"

namespace {

using namespace game;
using namespace game::sound;
using namespace game::sound::testing;
namespace fn = game::sound::fn;

struct MusicWorld : SoundWorld {
    std::vector<std::string> log;

    MusicWorld() {
        fx.fake(fn::sound_event_dispatch).will([this](Guest&, s32 id, GuestAddr params) {
            EXPECT_EQ(params, 0u);
            log.push_back("event " + std::to_string(id));
        });
        fx.fake(fn::sound_stop_everything_impl).will([this](Guest&) { log.push_back("stop everything"); });
        fx.fake(fn::tracked_sounds_stop_all_impl).will([this](Guest&) { log.push_back("stop tracked"); });
        fx.fake(fn::sound_level_loops_impl).will([this](Guest&, s32 side, s16 level) {
            log.push_back("level loops " + std::to_string(side) + " " + std::to_string(level));
        });
        // Kind 109 starts on handle 0.
        fx.fake(fn::tracked_sound_start_impl).will([this](Guest& gg, s32 kind, s16 slot, GuestAddr params) {
            log.push_back("start tracked " + std::to_string(kind) + " " + std::to_string(slot));
            EXPECT_EQ(params, 0u);
            gg.get(var::tracked_sound_table).set_handle(static_cast<u32>(kind * kTrackedSlots + slot), handle(0).addr());
        });
    }

    void command(s32 c) { fx.call(fn::music_command, static_cast<u32>(c)); }
    GuestAddr main() const { return g.get(var::music_main_slot); }
    GuestAddr second() const { return g.get(var::music_second_slot); }
    GuestAddr third() const { return g.get(var::music_third_slot); }
    s16 main_song() const { return main() == 0 ? s16{-1} : music_slot(main()).song(); }
    // The queued stop of a player: its fade, or -1 without one.
    s32 queued_stop_fade(s16 player) const {
        for (GuestAddr e = g.get(var::sound_cmd_head); e != 0; e = cmd(e).next())
            if (cmd(e).type() == kCmdSeqStop && cmd(e).player() == player) return cmd(e).count();
        return -1;
    }
};

std::vector<std::string> tail(std::vector<std::string> v, const std::string& last, u32 quiet = 10) {
    v.insert(v.end(), quiet, "event 215");
    v.push_back(last);
    return v;
}

struct CommandCase {
    const char* name;
    std::function<void(MusicWorld&)> setup;
    std::vector<s32> commands;
    std::function<void(MusicWorld&)> check;
};

const CommandCase kCommandCases[] = {
    {"1 locks, counts down and plays 26 over silence", nullptr, {1},
     [](MusicWorld& w) {
         EXPECT_EQ(w.g.get(var::music_lock_flag), 1);
         EXPECT_EQ(w.g.get(var::sound_tracked_stop_countdown), 5);
         EXPECT_EQ(w.main_song(), 26);
         EXPECT_EQ(w.music_slot(w.main()).kind(), kSongBackground);
         EXPECT_EQ(w.log, (std::vector<std::string>{"stop everything", "event 660", "event 134"}));
     }},
    {"3 to 8 replace the main song at once and fade the second out",
     [](MusicWorld& w) {
         w.playing_main(5);
         w.fx.call(fn::music_play_second, s16{12}, s16{0});
         w.music_slot(w.second()).set_state(kSlotPlaying);
         w.music_slot(w.second()).set_player(1);
     },
     {4},
     [](MusicWorld& w) {
         EXPECT_EQ(w.main_song(), 18);
         EXPECT_EQ(w.music_slot(w.main()).state(), kSlotRequested);
         EXPECT_EQ(w.second(), 0u);
         EXPECT_EQ(w.queued_stop_fade(0), 0);
         EXPECT_EQ(w.queued_stop_fade(1), 60);
     }},
    {"9 twice then 18 brings the first saved song back", [](MusicWorld& w) { w.playing_main(5); }, {9, 9, 18},
     [](MusicWorld& w) {
         EXPECT_EQ(w.g.get(var::music_temp_saved_song), 5);
         EXPECT_EQ(w.g.get(var::music_temp_song_active), 0);
         EXPECT_EQ(w.main_song(), 5);
         EXPECT_EQ(w.log, std::vector<std::string>{"event 135"});
     }},
    {"10 ends the temporary song and plays 31 beside a yielding main",
     [](MusicWorld& w) {
         w.playing_main(7);
         w.command(9);
     },
     {10},
     [](MusicWorld& w) {
         EXPECT_EQ(w.main_song(), 7);
         EXPECT_EQ(w.music_slot(w.main()).kind(), kSongBackground);
         EXPECT_EQ(w.music_slot(w.third()).song(), 31);
         EXPECT_EQ(w.music_slot(w.third()).kind(), kSongForeground);
     }},
    {"11 with every member bit mutes channel 8 of song 12",
     [](MusicWorld& w) {
         w.playing_main(22);
         w.fx.call(fn::music_set_member_bits, 0xFFu);
     },
     {11},
     [](MusicWorld& w) {
         EXPECT_EQ(w.music_slot(w.main()).kind(), kSongForeground);
         EXPECT_EQ(w.music_slot(w.second()).song(), 12);
         EXPECT_EQ(w.music_slot(w.second()).mute_mask(), 0x100);
     }},
    {"11 with no member bit mutes channels 0 to 8",
     [](MusicWorld& w) {
         w.playing_main(22);
         w.fx.call(fn::music_set_member_bits, 0u);
     },
     {11}, [](MusicWorld& w) { EXPECT_EQ(w.music_slot(w.second()).mute_mask(), 0x1FF); }},
    {"17 while dimmed undims first and closes with 48",
     [](MusicWorld& w) {
         w.playing_main(5);
         w.command(20);
     },
     {17},
     [](MusicWorld& w) {
         EXPECT_EQ(w.g.get(var::music_dim_flag), 0);
         EXPECT_EQ(w.g.get(var::music_lock_flag), 1);
         EXPECT_EQ(w.main_song(), 48);
         EXPECT_EQ(w.music_slot(w.main()).volume().target(), 1.0f);
         EXPECT_EQ(w.log, tail({"level loops 0 0", "stop tracked"}, "event 203"));
     }},
    {"20 dims the music to 0.6", [](MusicWorld& w) { w.playing_main(5); }, {20},
     [](MusicWorld& w) {
         EXPECT_EQ(w.g.get(var::music_dim_flag), 1);
         EXPECT_EQ(bits(w.music_slot(w.main()).volume().target()), 0x3F19999Au);
         EXPECT_EQ(w.music_slot(w.main()).volume().frames(), 0);
         EXPECT_TRUE(w.log.empty());
     }},
    {"21 undims and stops the side-0 loops", [](MusicWorld& w) { w.playing_main(5); }, {20, 21},
     [](MusicWorld& w) {
         EXPECT_EQ(w.g.get(var::music_dim_flag), 0);
         EXPECT_EQ(w.music_slot(w.main()).volume().target(), 1.0f);
         EXPECT_EQ(w.log, std::vector<std::string>{"level loops 0 0"});
     }},
    {"26 clears the event counter and closes with 58",
     [](MusicWorld& w) {
         w.playing_main(5);
         w.g.set(var::sound_event_counter, s16{3});
     },
     {26},
     [](MusicWorld& w) {
         EXPECT_EQ(w.g.get(var::sound_event_counter), 0);
         EXPECT_EQ(w.g.get(var::music_lock_flag), 1);
         EXPECT_EQ(w.main_song(), 58);
         EXPECT_EQ(w.queued_stop_fade(0), 0);
         EXPECT_EQ(w.log, tail({"stop tracked"}, "event 203"));
     }},
    {"28 fades the old main song out over 120 frames", [](MusicWorld& w) { w.playing_main(5); }, {28},
     [](MusicWorld& w) {
         EXPECT_EQ(w.main_song(), 14);
         EXPECT_EQ(w.queued_stop_fade(0), 120);
     }},
    {"32 lowers the main song to 0.7 at once", [](MusicWorld& w) { w.playing_main(5); }, {32},
     [](MusicWorld& w) {
         EXPECT_EQ(bits(w.music_slot(w.main()).volume().target()), 0x3F333333u);
         EXPECT_EQ(w.music_slot(w.main()).volume().frames(), 0);
         EXPECT_EQ(w.log, std::vector<std::string>{"stop tracked"});
     }},
    {"37 stops the main song over 180 frames and plays 49", [](MusicWorld& w) { w.playing_main(5); }, {37},
     [](MusicWorld& w) {
         EXPECT_EQ(w.main(), 0u);
         EXPECT_EQ(w.queued_stop_fade(0), 180);
         EXPECT_EQ(w.music_slot(w.third()).song(), 49);
     }},
    {"39 starts kind 109 and fades it in", nullptr, {39},
     [](MusicWorld& w) {
         EXPECT_EQ(w.log, std::vector<std::string>{"start tracked 109 0"});
         EXPECT_EQ(w.handle(0).volume().target(), 1.0f);
         EXPECT_EQ(w.handle(0).volume().frames(), 120);
     }},
    {"40 fades kind 109 out", [](MusicWorld& w) { w.command(39); }, {40},
     [](MusicWorld& w) {
         EXPECT_EQ(w.handle(0).volume().target(), 0.0f);
         EXPECT_EQ(w.handle(0).volume().frames(), 120);
     }},
    {"40 without kind 109 does nothing", nullptr, {40},
     [](MusicWorld& w) {
         EXPECT_EQ(w.handle(0).volume().frames(), 0);
         EXPECT_TRUE(w.log.empty());
     }},
    {"50 and -1 are ignored", [](MusicWorld& w) { w.playing_main(5); }, {50, -1},
     [](MusicWorld& w) {
         EXPECT_EQ(w.main_song(), 5);
         EXPECT_EQ(w.music_slot(w.main()).state(), kSlotPlaying);
         EXPECT_EQ(w.queued(), 0u);
         EXPECT_TRUE(w.log.empty());
     }},
};

TEST(MusicCommands, EachKindOfStep) {
    for (const CommandCase& c : kCommandCases) {
        SCOPED_TRACE(c.name);
        MusicWorld w;
        if (c.setup) c.setup(w);
        w.log.clear();
        for (s32 command : c.commands) w.command(command);
        c.check(w);
    }
}

TEST(MusicCommands, ThreeToEightRequestTheirSongs) {
    const std::pair<s32, s16> cases[] = {{3, 16}, {4, 18}, {5, 22}, {6, 25}, {7, 23}, {8, 19}};
    for (const auto& [command, song] : cases) {
        MusicWorld w;
        w.command(command);
        EXPECT_EQ(w.main_song(), song) << command;
        EXPECT_EQ(w.music_slot(w.main()).kind(), kSongBackground);
    }
}

TEST(MusicCommands, EighteenLeavesAMainSongThatReplacedTheTemporaryOne) {
    MusicWorld w;
    w.playing_main(5);
    w.command(9);
    w.command(27);
    w.command(18);
    EXPECT_EQ(w.main_song(), 43);
    EXPECT_EQ(w.g.get(var::music_temp_song_active), 0);
}

TEST(MusicCommands, ARequestWithoutAFreeSlotLeavesTheHandleEmpty) {
    MusicWorld w;
    for (u32 i = 0; i < kMusicSlotCount; ++i)
        w.g.view<MusicSlot>(kMusicSlots, i).set_state(kSlotPlaying);
    w.command(27);
    EXPECT_EQ(w.main(), 0u);
    w.command(32);  // nothing to lower
    EXPECT_EQ(w.log, std::vector<std::string>{"stop tracked"});
}

// ---- Channel modes ----

void mode(MusicWorld& w, s32 m) { w.fx.call(fn::music_set_channel_mode, static_cast<u32>(m)); }

TEST(MusicChannelModes, NothingIsAppliedWithoutAMainSlot) {
    MusicWorld w;
    mode(w, 2);
    EXPECT_EQ(w.g.get(var::music_channel_mode), 0);
    EXPECT_EQ(w.fx.call(fn::music_read_sync_value), -1);
}

struct ModeTwoCase {
    s16 song;
    u16 mute;
    u16 pitch_group;  // 0x1234: kept
};

TEST(MusicChannelModes, ModeTwoMutesAndLowersThePitchGroupBySong) {
    const ModeTwoCase cases[] = {
        {1, 0x7800, 0x0002}, {5, 0x7800, 0x1234}, {10, 0x7800, 0x0391}, {14, 0x4000, 0x0036}, {53, 0x4000, 0x003F},
    };
    for (const ModeTwoCase& c : cases) {
        SCOPED_TRACE(c.song);
        MusicWorld w;
        const MusicSlot s = w.music_slot(w.playing_main(c.song));
        s.set_pitch_mask(0x1234);
        mode(w, 2);
        EXPECT_EQ(w.g.get(var::music_channel_mode), 2);
        EXPECT_EQ(s.mute_mask(), c.mute);
        EXPECT_EQ(s.pitch_mask(), c.pitch_group);
        EXPECT_EQ(bits(s.pitch().target()), 0x3F2B851Fu);
        EXPECT_EQ(s.pitch().frames(), 60);
        EXPECT_EQ(s.tempo().target(), -60.0f);
        EXPECT_EQ(s.tempo().frames(), 60);
    }
}

TEST(MusicChannelModes, Song36GoesThroughTheScene15Variant) {
    MusicWorld w;
    w.g.set(var::sound_scene, kVariantScene15);
    const MusicSlot s = w.music_slot(w.playing_main(36));  // starts with variant 2
    EXPECT_EQ(s.mute_mask(), 0x7808);
    w.fx.call(fn::music_set_scene15_variant, s16{4});
    mode(w, 2);
    EXPECT_EQ(s.mute_mask(), 0x7863);
    EXPECT_EQ(s.pitch_mask(), 0x004F);
    mode(w, 3);
    EXPECT_EQ(s.mute_mask(), 0x47FF);
    mode(w, 1);
    EXPECT_EQ(s.mute_mask(), 0x7863);
    EXPECT_EQ(w.g.get(var::music_scene15_variant), 4);

    // Outside scene 15 song 36's mask stays as it was.
    w.g.set(var::sound_scene, s16{16});
    s.set_mute_mask(0x0101);
    mode(w, 2);
    EXPECT_EQ(s.mute_mask(), 0x0101);
}

TEST(MusicChannelModes, ThePitchGroupStaysWhenTheModeReturnsToZero) {
    MusicWorld w;
    const MusicSlot s = w.music_slot(w.playing_main(10));
    mode(w, 2);
    mode(w, 0);
    EXPECT_EQ(s.pitch_mask(), 0x0391);
    EXPECT_EQ(s.pitch().target(), 1.0f);
    EXPECT_EQ(s.tempo().target(), 0.0f);
    EXPECT_EQ(s.mute_mask(), 0x7800);
    mode(w, 3);
    EXPECT_EQ(s.mute_mask(), 0x47FF);
}

TEST(MusicChannelModes, SongsWithoutModesOnlyStoreTheMode) {
    MusicWorld w;
    const MusicSlot s = w.music_slot(w.playing_main(12));
    mode(w, 3);
    EXPECT_EQ(w.g.get(var::music_channel_mode), 3);
    EXPECT_EQ(s.mute_mask(), 0);
    EXPECT_EQ(s.tempo().frames(), 0);
}

TEST(MusicSyncValue, ReadsChannel15OfTheMainPlayerAndReportsUnavailableAsOne) {
    MusicWorld w;
    s32 answer = 7;
    auto& read = w.fx.fake(audio::fn::audio_read_channel_var).will([&](Guest&, u32, u32, u32) { return answer; });
    w.music_slot(w.playing_main(5)).set_player(1);
    EXPECT_EQ(w.fx.call(fn::music_read_sync_value), 7);
    answer = -1;
    EXPECT_EQ(w.fx.call(fn::music_read_sync_value), 1);
    EXPECT_EQ(read.calls(), (std::vector<std::tuple<u32, u32, u32>>{{1, 15, 0}, {1, 15, 0}}));
}

TEST(MusicSceneSongs, SpotChecksOfTheTable) {
    const std::pair<s16, s32> cases[] = {{-1, -1}, {0, -1}, {69, -1}, {70, -1}, {1, 1},   {10, 10},
                                         {2, 2},   {12, 2}, {11, 17}, {15, 36}, {29, 24}, {36, 12},
                                         {50, 41}, {58, 55}, {59, 57}, {68, 66}};
    MusicWorld w;
    for (const auto& [scene, song] : cases) {
        w.g.set(var::sound_scene, scene);
        EXPECT_EQ(w.fx.call(fn::music_scene_song), song) << "scene " << scene;
    }
}

TEST(MusicSmallCalls, PairCounterAndScene50Variant) {
    MusicWorld w;
    w.fx.call(fn::sound_store_pair, 0x10005u, 0xFFFFFFFEu);
    EXPECT_EQ(w.g.get(var::sound_stored_pair_first), 5);
    EXPECT_EQ(w.g.get(var::sound_stored_pair_second), -2);
    w.fx.call(fn::sound_set_scene50_variant, 3u);
    EXPECT_EQ(w.g.get(var::music_scene50_variant), 3);
    std::vector<s32> counts;
    for (s32 i = 0; i < 5; ++i) {
        EXPECT_EQ(w.fx.call(fn::sound_cycle_counter_step), 1);
        counts.push_back(w.g.get(var::sound_cycle_counter));
    }
    EXPECT_EQ(counts, (std::vector<s32>{1, 2, 3, 4, 1}));
}

}  // namespace
