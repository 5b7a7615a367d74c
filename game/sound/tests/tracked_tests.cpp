// Tracked sounds: kinds started and updated with a record, the table of
// handles, stops, special kinds and the level loops, through stand-ins at the
// handle layer and the event dispatcher.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "game/audio/driver.h"
#include "game/sound/events.h"
#include "game/sound/functions.h"
#include "game/sound/lifecycle.h"
#include "game/sound/music_commands.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::sound;
namespace fn = game::sound::fn;

constexpr GuestAddr kRecord = 0x80200000u;
constexpr GuestAddr kMainSlot = 0x80210000u;

struct Started {
    s16 sound, group, priority, pan;
    f32 volume;
    bool operator==(const Started&) const = default;
};
void PrintTo(const Started& s, std::ostream* os) {
    *os << "{" << s.sound << ", g" << s.group << ", p" << s.priority << ", pan " << s.pan << ", vol " << s.volume << "}";
}

struct TrackedWorld {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    std::vector<Started> started;
    std::vector<GuestAddr> stopped;
    // Setter calls and other calls out, in order.
    std::vector<std::string> log;
    // Each start's handle: the pool's next one.
    GuestAddr next_handle = kSoundHandlePool;

    TrackedWorld() {
        fx.enter(section0_functions());
        fx.fake(fn::sound_handle_play_tracked)
            .will([this](Guest&, s16 s, s16 gr, s16 pr, s16 pan, f32 v) -> GuestAddr {
                started.push_back({s, gr, pr, pan, v});
                const GuestAddr h = next_handle;
                next_handle += SoundHandle::kSize;
                return h;
            });
        fx.fake(fn::sound_handle_stop).will([this](Guest&, GuestAddr h) { stopped.push_back(h); });
        fx.fake(fn::sound_handle_set_pan).will([this](Guest&, GuestAddr h, u8 pan, s16 frames) {
            log.push_back("pan " + std::to_string(h - kSoundHandlePool) + " " + std::to_string(pan) + " " +
                          std::to_string(frames));
        });
        fx.fake(fn::sound_handle_set_volume).will([this](Guest&, GuestAddr h, f32 v, s16 frames) {
            log.push_back("volume " + std::to_string(h - kSoundHandlePool) + " " + std::to_string(v) + " " +
                          std::to_string(frames));
        });
        fx.fake(fn::sound_handle_set_pitch).will([this](Guest&, GuestAddr h, f32 v, s16 frames) {
            log.push_back("pitch " + std::to_string(h - kSoundHandlePool) + " " + std::to_string(v) + " " +
                          std::to_string(frames));
        });
        fx.fake(fn::sound_handle_set_effect).will([this](Guest&, GuestAddr h, u8 level, s16 frames) {
            log.push_back("effect " + std::to_string(h - kSoundHandlePool) + " " + std::to_string(level) + " " +
                          std::to_string(frames));
        });
        fx.fake(fn::sound_event_dispatch).will([this](Guest& gg, s32 id, GuestAddr r) {
            log.push_back("event " + std::to_string(id) +
                          (r != 0 ? " D " + std::to_string(gg.view<SoundParams>(r).select_d()) : ""));
        });
        fx.fake(fn::func_80010A74).will([this](Guest&, u32 c) { log.push_back("music " + std::to_string(c)); });
        fx.fake(fn::sound_handles_stop_all).will([this](Guest&) { log.push_back("handles_stop_all"); });
        g.set(var::sound_kind118_request, kNoKind118Request);
        record().set_x(60);
        record().set_y(50);
        record().set_pitch_class(7);
    }
    SoundParams record() const { return g.view<SoundParams>(kRecord); }
    GuestAddr word(s32 kind, s32 slot) const {
        return g.get(var::tracked_sound_table).handle(static_cast<u32>(kind * kTrackedSlots + slot));
    }
    void set_word(s32 kind, s32 slot, GuestAddr h) const {
        g.get(var::tracked_sound_table).set_handle(static_cast<u32>(kind * kTrackedSlots + slot), h);
    }
    void start(s32 kind, s16 slot = 0, GuestAddr params = kRecord) {
        fx.call(fn::tracked_sound_start_impl, kind, slot, params);
    }
    void update(s32 kind, s16 slot = 0, GuestAddr params = kRecord) {
        fx.call(fn::tracked_sound_update_impl, kind, slot, params);
    }
};

std::string num(f32 v) { return std::to_string(v); }

// --- regular kinds --------------------------------------------------------------

struct Regular {
    s32 kind;
    s16 sound, group, priority;
    bool positioned, height, shift_class;
};
constexpr Regular kRegular[] = {
    {109, 605, -1, 2, false, false, false}, {54, 360, 4, 3, true, false, true},
    {9, 100, 3, 7, false, false, false},    {10, 101, 3, 7, false, false, false},
    {113, 573, 26, 2, false, false, false}, {114, 574, 26, 2, false, false, false},
    {21, 310, 0, 2, false, false, false},   {8, 95, 3, 7, false, false, false},
    {98, 310, -1, 6, true, true, false},    {6, 72, -1, 6, true, true, false},
    {29, 147, 3, 2, true, false, false},
};

TEST(TrackedSounds, RegularKindsStartAndUpdateTheirRowsSound) {
    for (const Regular& r : kRegular) {
        SCOPED_TRACE(r.kind);
        TrackedWorld w;
        w.record().set_x(-40);  // off screen: pan 0, half volume
        w.record().set_y(64);   // no height pitch
        w.start(r.kind, 4);
        const Started s = r.positioned ? Started{r.sound, r.group, r.priority, 0, 0.5f}
                                       : Started{r.sound, r.group, r.priority, 63, 1.0f};
        EXPECT_EQ(w.started, std::vector<Started>{s});
        EXPECT_EQ(w.word(r.kind, 4), kSoundHandlePool);
        EXPECT_EQ(w.log, std::vector<std::string>{"pitch 0 " + num(1.0f) + " 0"});
        w.log.clear();
        w.update(r.kind, 4);
        EXPECT_EQ(w.log, (std::vector<std::string>{"pan 0 " + std::to_string(s.pan) + " 0",
                                                   "volume 0 " + num(s.volume) + " 0", "pitch 0 " + num(1.0f) + " 0"}));
        EXPECT_EQ(w.started.size(), 1u);
    }
}

TEST(TrackedSounds, HeightPitchRaisesSoundsHighOnTheScreen) {
    for (const Regular& r : kRegular) {
        for (const auto& [y, pitch] : {std::pair<s16, f32>{0, 1.08f}, {64, 1.0f}, {144, 0.9f}}) {
            SCOPED_TRACE(::testing::Message() << r.kind << " y " << y);
            TrackedWorld w;
            w.record().set_y(y);
            w.start(r.kind);
            const std::string expected = "pitch 0 " + num(r.height ? pitch : 1.0f) + " 0";
            EXPECT_EQ(w.log.back(), expected);
            w.update(r.kind);
            EXPECT_EQ(w.log.back(), expected);
        }
    }
}

TEST(TrackedSounds, ShiftAndClassUseTheStartsAndTheUpdatesOwnFactors) {
    for (const Regular& r : kRegular) {
        SCOPED_TRACE(r.kind);
        TrackedWorld w;
        w.g.set(kTrackedStartShiftFactor, 1.5);
        w.g.set(kTrackedStartClass32, 2.0);
        w.g.set(kTrackedUpdateShiftFactor, 0.5);
        w.g.set(kTrackedUpdateClass32, 3.0);
        w.g.set(var::sound_pitch_shift_flag, 1);
        w.record().set_y(64);
        w.record().set_pitch_class(32);
        w.start(r.kind);
        EXPECT_EQ(w.log.back(), "pitch 0 " + num(r.shift_class ? 3.0f : 1.0f) + " 0");
        w.update(r.kind);
        EXPECT_EQ(w.log.back(), "pitch 0 " + num(r.shift_class ? 1.5f : 1.0f) + " 0");
    }
}

TEST(TrackedSounds, PositionedKindsGetTheRaisedEffectLevelExceptInScene54) {
    TrackedWorld w;
    w.g.set(var::sound_effect_level_flag, 1);
    w.start(54);
    EXPECT_EQ(w.log.back(), "effect 0 80 0");
    w.start(109, 1);  // fixed: no effect level
    EXPECT_EQ(w.log.back().rfind("pitch", 0), 0u);
    w.g.set(var::sound_scene, s16{54});
    w.update(54);
    EXPECT_EQ(w.g.get(var::sound_effect_level_flag), 0);
    EXPECT_EQ(w.log.back().rfind("pitch", 0), 0u);
}

// --- the table, stops and special kinds -------------------------------------------

TEST(TrackedSounds, AStartReplacesTheSlotsSound) {
    TrackedWorld w;
    w.start(12, 2);
    w.start(12, 2);
    EXPECT_EQ(w.stopped, (std::vector<GuestAddr>{0, kSoundHandlePool}));
    EXPECT_EQ(w.word(12, 2), kSoundHandlePool + SoundHandle::kSize);
    EXPECT_EQ(w.fx.call(fn::tracked_sound_state_impl, 12, s16{2}), 1);
    EXPECT_EQ(w.fx.call(fn::tracked_sound_state_impl, 12, s16{3}), 0);
    EXPECT_EQ(w.fx.call(fn::tracked_sound_state_impl, 119, s16{0}), -1);
    EXPECT_EQ(w.fx.call(fn::tracked_sound_state_impl, 12, s16{10}), -1);
    // Out of range: nothing is stopped, started or written.
    w.start(119, 0);
    w.start(12, -1);
    w.fx.call(fn::tracked_sound_stop_impl, -1, s16{0});
    EXPECT_EQ(w.started.size(), 2u);
    EXPECT_EQ(w.stopped.size(), 2u);
}

TEST(TrackedSounds, StoppingKind50AlsoStopsKind28AndStopAllSparesKind21) {
    TrackedWorld w;
    w.set_word(50, 3, 0x800C0700u);
    w.set_word(28, 0, 0x800C0800u);
    w.fx.call(fn::tracked_sound_stop_impl, 50, s16{3});
    EXPECT_EQ(w.stopped, (std::vector<GuestAddr>{0x800C0700u, 0x800C0800u}));
    EXPECT_EQ(w.word(50, 3), 0u);
    EXPECT_EQ(w.word(28, 0), 0u);

    for (s32 slot = 0; slot < kTrackedSlots; ++slot) {
        w.set_word(21, slot, 0x800C0900u);
        w.set_word(118, slot, 0x800C0A00u);
    }
    w.stopped.clear();
    w.fx.call(fn::tracked_sounds_stop_all_impl);
    for (s32 slot = 0; slot < kTrackedSlots; ++slot) {
        EXPECT_EQ(w.word(21, slot), 0x800C0900u);
        EXPECT_EQ(w.word(118, slot), 0u);
    }
    // Every slot of every other kind, and kind 28's slot 0 again with each of kind 50's.
    EXPECT_EQ(w.stopped.size(), static_cast<std::size_t>(kTrackedKindCount * kTrackedSlots));

    w.fx.call(fn::sound_stop_everything_impl);
    EXPECT_EQ(w.word(21, 0), 0u);
    EXPECT_EQ(w.log, std::vector<std::string>{"handles_stop_all"});
}

TEST(TrackedSounds, Kind50StartsAndStopsItsLoudCompanionByLevel) {
    TrackedWorld w;
    w.g.set(var::tracked_start_level_50, s16{59});
    auto& companion_starts = w.fx.fake(fn::tracked_sound_start_impl);
    // The fake records, then runs the real start for kind 50 itself.
    companion_starts.will([](Guest& gg, s32 kind, s16 slot, GuestAddr r) {
        if (kind == 50) func_80015E74(gg.rdram, gg.ctx);
        (void)slot;
        (void)r;
    });
    auto& stops = w.fx.fake(fn::tracked_sound_stop_impl);
    for (const s32 level : {60, 70, 10}) {
        w.record().set_select_d(level);
        w.fx.call(fn::tracked_sound_start_impl, 50, s16{1}, kRecord);
    }
    // Calls with kind 28: a start at 60, none at 70, a stop at 10.
    std::vector<std::tuple<s32, s16, GuestAddr>> starts28;
    for (const auto& c : companion_starts.calls())
        if (std::get<0>(c) == 28) starts28.push_back(c);
    EXPECT_EQ(starts28, (std::vector<std::tuple<s32, s16, GuestAddr>>{{28, 0, kRecord}}));
    EXPECT_EQ(stops.calls(), (std::vector<std::tuple<s32, s16>>{{28, 0}}));
    EXPECT_EQ(w.g.get(var::tracked_start_level_50), 10);
    EXPECT_EQ(w.g.get(var::tracked_update_level_50), 0);  // the update keeps its own
    EXPECT_EQ(w.started.back(), (Started{592, -1, 1, 63, 1.0f}));
}

TEST(TrackedSounds, Kind55PlaysEvent175OnALoudLevelAndCommand24OnAQuietOne) {
    TrackedWorld w;
    for (const s32 level : {-130, 59, 59}) {
        w.record().set_select_d(level);
        w.start(55);
    }
    std::vector<std::string> out;
    for (const std::string& l : w.log)
        if (l.rfind("event", 0) == 0 || l.rfind("music", 0) == 0) out.push_back(l);
    EXPECT_EQ(out, (std::vector<std::string>{"event 175 D -130", "music 24", "music 24"}));
}

TEST(TrackedSounds, Kind64SometimesCracksWithEventsOfItsOwnRecord) {
    struct Case {
        u32 random;
        std::vector<std::string> events;
    };
    for (const Case& c : {Case{98, {}}, Case{99, {"event 210 D 25"}}, Case{199, {"event 210 D 25", "event 211 D 25"}}}) {
        SCOPED_TRACE(c.random);
        TrackedWorld w;
        w.g.set(kTrackedStartKind64Level, 50.0);
        w.g.set(audio::var::random_value, c.random);
        w.record().set_select_d(30);  // level 50 x (60 - 30) / 60 = 25
        w.start(64);
        std::vector<std::string> events;
        for (const std::string& l : w.log)
            if (l.rfind("event", 0) == 0) events.push_back(l);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(w.record().select_d(), 30);  // the shared record is not touched
        EXPECT_EQ(w.started, (std::vector<Started>{{577, 3, 7, 63, f32(30.0 / 128.0)}}));
    }
}

TEST(TrackedSounds, Kind118FollowsTheRecordsXWithItsOwnPanAndVolume) {
    for (const auto& [x, pan, volume] : {std::tuple<s16, s16, f32>{-50, 30, f32(1.0 / (1.0 + 50.0 / 60.0))},
                                         {60, 63, 1.0f},
                                         {187, 100, 0.5f}}) {
        SCOPED_TRACE(x);
        TrackedWorld w;
        w.record().set_x(x);
        w.start(118);
        EXPECT_EQ(w.started, (std::vector<Started>{{665, 27, 2, pan, volume}}));
    }
}

TEST(TrackedSounds, Kind117KeepsTheRequestNearestTheScreenCentre) {
    TrackedWorld w;
    auto request = [&w](s16 x) {
        w.record().set_x(x);
        w.start(117, 0);
        return w.g.get(var::sound_kind118_request);
    };
    EXPECT_EQ(request(0), 0);
    EXPECT_EQ(request(100), 100);
    EXPECT_EQ(request(-40), 100);
    w.g.set(var::sound_kind118_request, s16{64});
    EXPECT_EQ(request(63), 64);
    w.g.set(var::sound_kind118_request, kNoKind118Request);
    EXPECT_EQ(request(500), kNoKind118Request);
    EXPECT_TRUE(w.started.empty());
    EXPECT_EQ(w.word(117, 0), 0u);
}

TEST(TrackedSounds, KindsThatPlayEventsKeepNoHandle) {
    TrackedWorld w;
    w.start(107, 1);
    w.start(108, 2);
    EXPECT_EQ(w.log, (std::vector<std::string>{"event 658 D 0", "event 659 D 0"}));
    EXPECT_EQ(w.word(107, 1), 0u);
    EXPECT_EQ(w.word(108, 2), 0u);
    w.update(107, 1);
    EXPECT_EQ(w.log.size(), 2u);
}

TEST(TrackedSounds, UpdatesWhilePausedOrOfAnIdleSlotDoNothing) {
    TrackedWorld w;
    w.start(12, 0);
    w.log.clear();
    w.g.set(var::sound_paused, 1);
    w.update(12, 0);
    w.g.set(var::sound_paused, 0);
    w.update(12, 1);
    w.update(50, 0);
    EXPECT_TRUE(w.log.empty());
}

struct Special {
    std::string name;
    s32 kind;
    std::function<void(TrackedWorld&)> setup;
    std::vector<Started> starts;
    f32 pitch = 1.0f;
    bool record = true;
};

TEST(TrackedSounds, SpecialKindsChooseTheirSoundVolumeAndPitch) {
    auto d = [](s32 v) { return [v](TrackedWorld& w) { w.record().set_select_d(v); }; };
    auto busy = [](TrackedWorld& w) { w.set_word(29, 0, 0x800C0B00u); };
    auto k = [](Global<f64> c, f64 v) { return [c, v](TrackedWorld& w) { w.g.set(c, v); }; };
    auto main_song = [](s16 song, f32 volume) {
        return [song, volume](TrackedWorld& w) {
            w.g.view<MusicSlot>(kMainSlot).set_song(song);
            w.g.view<MusicSlot>(kMainSlot).volume().set_sent(volume);
            w.g.set(var::music_main_slot, kMainSlot);
            w.g.set(kTrackedStartKind106Volume, 0.5);
        };
    };
    const std::vector<Special> cases = {
        {"0", 0, nullptr, {}},
        {"91", 91, nullptr, {}, 1.0f, false},
        {"7 by D 64", 7, d(64), {{56, 3, 7, 63, 1.0f}}, 1.0f},
        {"7", 7, nullptr, {{56, 3, 7, 63, 1.0f}}, 1.0f, false},
        {"14 by D 64", 14, d(64), {{73, -1, 6, 60, 0.5f}}},
        {"74", 74, nullptr, {{477, -1, 4, 63, 1.0f}}, 1.0f, false},
        {"85 by D 128", 85, d(128), {{506, -1, 5, 60, 1.0f}}},
        {"88 by D 32", 88, d(32), {{522, -1, 4, 60, 0.25f}}},
        {"115 by D 2", 115, d(2), {{662, -1, 3, 60, 0.4f}}},
        {"18 by D 64", 18, d(64), {{74, -1, 6, 60, 0.75f}}, 1.25f},
        {"80 by D 128", 80, d(128), {{484, -1, 6, 60, 1.0f}}},
        {"69 by D 64 and E 128", 69, [](TrackedWorld& w) { w.record().set_select_d(64); w.record().set_select_e(128); },
         {{445, -1, 6, 60, 0.5f}}},
        {"28", 28, nullptr, {{339, 4, 3, 60, 0.75f}}},
        {"38 locked", 38, [](TrackedWorld& w) { w.g.set(var::music_lock_flag, 1); }, {{191, -1, 4, 60, 1.0f}}, 0.0f},
        {"38", 38, nullptr, {{191, -1, 4, 60, 1.0f}}},
        {"39 with kind 29", 39, busy, {{86, -1, 6, 60, 1.0f}}},
        {"39", 39, nullptr, {{86, -1, 6, 60, 1.0f}}, 0.0f},
        {"47 with kind 29", 47, busy, {{310, -1, 6, 60, 0.5f}}, f32(1.0 - (50.0 - 64.0) / 800.0)},
        {"56 with kind 29", 56, busy, {{414, 19, 4, 60, 0.5f}}},
        {"57", 57, k(kTrackedStartKind57Volume, 0.3), {{130, -1, 6, 60, 0.3f}}, f32(1.0 - (50.0 - 64.0) / 800.0)},
        {"70", 70, k(kTrackedStartKind70Volume, 0.4), {{139, -1, 6, 60, 0.4f}}},
        {"84", 84, k(kTrackedStartKind84Volume, 0.6), {{505, -1, 6, 60, 0.6f}}},
        {"43 by D 64", 43, [](TrackedWorld& w) { w.g.set(kTrackedStartKind43Volume, 0.25); w.record().set_select_d(64); },
         {{418, -1, 6, 60, 0.75f}}},
        {"75 by D 64", 75, [](TrackedWorld& w) { w.g.set(kTrackedStartKind75Volume, 0.5); w.record().set_select_d(64); },
         {{478, -1, 6, 60, 0.75f}}},
        {"93 by D 64", 93, [](TrackedWorld& w) { w.g.set(kTrackedStartKind93Volume, 0.5); w.record().set_select_d(64); },
         {{310, -1, 2, 60, 0.75f}}},
        {"93 on song 55", 93, main_song(55, 1.0f), {}},
        {"86 by D 64", 86,
         [](TrackedWorld& w) {
             w.g.set(kTrackedStartKind86Pitch, 0.5);
             w.g.set(kTrackedStartKind86Volume, -0.5);
             w.record().set_select_d(64);
         },
         {{72, -1, 6, 60, 0.75f}}, 1.25f},
        {"106 loud main song", 106, main_song(3, 0.75f), {{526, 22, 2, 63, 1.0f}}},
        {"106 quiet main song", 106, main_song(3, 0.25f), {{655, 22, 2, 63, 1.0f}}},
        {"106", 106, nullptr, {}},
    };
    for (const Special& c : cases) {
        SCOPED_TRACE(c.name);
        TrackedWorld w;
        if (c.setup) c.setup(w);
        w.start(c.kind, 0, c.record ? kRecord : 0);
        EXPECT_EQ(w.started, c.starts);
        if (!c.starts.empty()) {
            EXPECT_EQ(w.log.front(), "pitch 0 " + num(c.pitch) + " 0");
        }
    }
}

// --- level loops ---------------------------------------------------------------

TEST(TrackedSounds, LevelLoopsPlayTheLoopOfTheLevelAndLeaveAPlayingOneAlone) {
    struct Case {
        s32 side;
        s16 level;
        std::vector<s16> sounds;  // loops started
        std::vector<s32> playing;  // kinds playing afterwards
    };
    for (const Case& c : {Case{0, 211, {345}, {111}}, Case{0, 210, {346}, {112}}, Case{0, 29, {}, {}},
                          Case{1, 207, {573}, {113}}, Case{1, 206, {574}, {114}}, Case{1, 29, {}, {}}}) {
        SCOPED_TRACE(::testing::Message() << c.side << " " << c.level);
        TrackedWorld w;
        // The other side's loops play, and go on.
        const s32 high = c.side == 0 ? 111 : 113, other = c.side == 0 ? 113 : 111;
        w.set_word(other, 0, 0x800C0F00u);
        w.set_word(other + 1, 0, 0x800C0F48u);
        w.fx.call(fn::sound_level_loops_impl, c.side, c.level);
        std::vector<s16> sounds;
        for (const Started& s : w.started) sounds.push_back(s.sound);
        EXPECT_EQ(sounds, c.sounds);
        std::vector<s32> playing;
        for (const s32 kind : {high, high + 1})
            if (w.word(kind, 0) != 0) playing.push_back(kind);
        EXPECT_EQ(playing, c.playing);
        EXPECT_NE(w.word(other, 0), 0u);
        EXPECT_NE(w.word(other + 1, 0), 0u);
        // The same level again leaves the playing loop alone.
        w.fx.call(fn::sound_level_loops_impl, c.side, c.level);
        EXPECT_EQ(w.started.size(), c.sounds.size());
    }
}

TEST(TrackedSounds, LevelLoopsStopAllFourWhileTheMusicIsLocked) {
    TrackedWorld w;
    for (const s32 kind : {111, 112, 113, 114}) w.set_word(kind, 0, 0x800C0F00u + static_cast<u32>(kind));
    w.g.set(var::music_lock_flag, 1);
    w.fx.call(fn::sound_level_loops_impl, 0, s16{250});
    for (const s32 kind : {111, 112, 113, 114}) EXPECT_EQ(w.word(kind, 0), 0u);
    EXPECT_EQ(w.stopped.size(), 4u);
    EXPECT_TRUE(w.started.empty());
    w.fx.call(fn::sound_level_loops_impl, 2, s16{250});
}

}  // namespace
