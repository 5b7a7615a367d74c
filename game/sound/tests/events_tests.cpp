// The sound event dispatcher: regular rows spot-checked against the table,
// every special row with and without a record, and the common tail's pan,
// volume, pitch and effect level, through stand-ins at the handle layer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "game/audio/driver.h"
#include "game/sound/functions.h"
#include "game/sound/lifecycle.h"
#include "game/sound/music_commands.h"
#include "game/sound/tracked.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::sound;
namespace fn = game::sound::fn;

constexpr GuestAddr kRecord = 0x80200000u;
constexpr GuestAddr kHandle = 0x800C0660u;
constexpr GuestAddr kMainSlot = 0x80210000u, kSecondSlot = 0x80210100u;
constexpr f32 kNoPitch = -99.0f;

// Game data the tests plant.
constexpr f64 kShift = 1.5, kClass2 = 2.0, kClass4 = 0.5, kClass32 = 0.75, kClass64 = 1.25;
constexpr f64 kEventDoubles[][2] = {
    {0x800AD9C0, 0.3},  {0x800ADA08, 0.35}, {0x800ADA50, 0.4},  {0x800ADB48, 1.1},  {0x800ADB80, 0.05},
    {0x800ADBA0, 0.45}, {0x800ADBD8, 0.8},  {0x800ADBE8, 0.85}, {0x800ADEB8, 0.55}, {0x800ADEC8, 0.6},
    {0x800ADF20, 0.9},  {0x800AE000, 1.2},  {0x800AE040, 0.65}, {0x800AE100, 0.7},  {0x800AE150, 0.72},
    {0x800AE330, 1.3},  {0x800AE448, 0.25}, {0x800AE4C8, 0.95}, {0x800AE4E0, 0.74}, {0x800AE660, 0.76},
    {0x800AE6F8, 0.78}, {0x800AE750, 0.82},
};
f32 planted(u32 addr) {
    for (const auto& d : kEventDoubles)
        if (static_cast<u32>(d[0]) == addr) return static_cast<f32>(d[1]);
    return 0.0f;
}

struct Played {
    s16 sound, group, priority, pan;
    f32 volume;
    f32 pitch = 1.0f;
    bool operator==(const Played&) const = default;
};
void PrintTo(const Played& p, std::ostream* os) {
    *os << "{" << p.sound << ", g" << p.group << ", p" << p.priority << ", pan " << p.pan << ", vol " << p.volume
        << ", pitch " << p.pitch << "}";
}

struct EventWorld {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    std::vector<Played> played;
    std::vector<std::tuple<GuestAddr, u8, s16>> effects;
    std::vector<std::string> log;
    bool kind29 = false;

    EventWorld() {
        fx.enter(section0_functions());
        fx.fake(fn::sound_handle_play).will([this](Guest& gg, s16 s, s16 gr, s16 pr, s16 pan, f32 v) {
            played.push_back({s, gr, pr, pan, v, kNoPitch});
            gg.set(var::sound_last_handle, kHandle);
        });
        fx.fake(fn::sound_handle_set_pitch).will([this](Guest&, GuestAddr h, f32 pitch, s16 frames) {
            EXPECT_EQ(h, kHandle);
            EXPECT_EQ(frames, 0);
            played.back().pitch = pitch;
        });
        fx.fake(fn::sound_handle_set_effect).will([this](Guest&, GuestAddr h, u8 level, s16 frames) {
            effects.emplace_back(h, level, frames);
        });
        fx.fake(fn::tracked_sound_state_impl).will([this](Guest&, s32 kind, s16 slot) -> s32 {
            EXPECT_EQ(kind, 29);
            EXPECT_EQ(slot, 0);
            return kind29 ? 1 : 0;
        });
        fx.fake(fn::music_play_second).will([this](Guest&, s16 song, s16 fade) {
            log.push_back("play_second " + std::to_string(song) + " " + std::to_string(fade));
        });
        fx.fake(fn::music_stop_main).will([this](Guest&, s16 fade) { log.push_back("stop_main " + std::to_string(fade)); });
        fx.fake(fn::sound_level_loops_impl).will([this](Guest&, s32 side, s16 level) {
            log.push_back("level_loops " + std::to_string(side) + " " + std::to_string(level));
        });
        g.set(kEventPitchShiftFactor, kShift);
        g.set(kEventClassFactor2And128, kClass2);
        g.set(kEventClassFactor4And16, kClass4);
        g.set(kEventClassFactor32, kClass32);
        g.set(kEventClassFactor64, kClass64);
        for (const auto& d : kEventDoubles) g.write_f64(static_cast<u32>(d[0]), d[1]);
        g.set(audio::var::random_value, 8u);  // no jitter offset
        record().set_x(60);
        record().set_y(50);
        record().set_pitch_class(7);  // no class factor
    }
    SoundParams record() const { return g.view<SoundParams>(kRecord); }
    void dispatch(s32 id, GuestAddr params = kRecord) { fx.call(fn::sound_event_dispatch, id, params); }
    // The main (or second) music slot playing a song.
    void main_song(s16 song, bool second = false) {
        const GuestAddr slot = second ? kSecondSlot : kMainSlot;
        g.view<MusicSlot>(slot).set_song(song);
        g.set(second ? var::music_second_slot : var::music_main_slot, slot);
    }
};

// --- regular events ------------------------------------------------------------

struct Regular {
    s32 event;
    s16 sound, group, priority;
    bool positioned, jitter, shift_class;
};
// Hand-written from the game's table: its ends, the ends of runs and rows
// with every combination of flags.
constexpr Regular kRegular[] = {
    {217, 643, -1, 0, false, false, false}, {166, 417, 4, 3, true, false, true},
    {500, 419, -1, 2, false, false, false}, {555, 419, -1, 2, false, false, false},
    {501, 420, -1, 2, false, false, false}, {556, 420, -1, 2, false, false, false},
    {1000, 267, 0, 2, true, false, false},  {1069, 567, 0, 2, true, false, false},
    {142, 43, 0, 2, false, true, false},    {121, 338, 4, 3, false, false, true},
    {127, 423, -1, 6, true, false, false},  {5, 432, 4, 3, true, true, true},
    {543, 178, 1, 3, true, true, false},
};

TEST(SoundEvents, RegularEventsPlayTheirRowsSoundWithPanAndVolumeOnlyWhenPositioned) {
    for (const Regular& r : kRegular) {
        SCOPED_TRACE(r.event);
        EventWorld w;
        w.record().set_x(-40);  // off screen to the left: pan 0, half volume
        w.dispatch(r.event);
        const Played expected = r.positioned ? Played{r.sound, r.group, r.priority, 0, 0.5f}
                                             : Played{r.sound, r.group, r.priority, 63, 1.0f};
        EXPECT_EQ(w.played, std::vector<Played>{expected});
    }
}

TEST(SoundEvents, JitterTakesTheLowFourBitsOfTheRandomWord) {
    for (const Regular& r : kRegular) {
        for (const auto& [word, offset] : {std::pair<u32, f64>{0x30, 0.08}, {0x1238, 0.0}, {0xF, -0.07}}) {
            SCOPED_TRACE(::testing::Message() << r.event << " " << word);
            EventWorld w;
            w.g.set(audio::var::random_value, word);
            w.dispatch(r.event);
            ASSERT_EQ(w.played.size(), 1u);
            EXPECT_EQ(w.played[0].pitch, r.jitter ? static_cast<f32>(1.0 + offset) : 1.0f);
        }
    }
}

TEST(SoundEvents, ShiftAndClassMultiplyThePitchForRowsThatAllowIt) {
    const std::pair<s32, f64> classes[] = {{2, kClass2}, {128, kClass2}, {4, kClass4},
                                           {32, kClass32}, {64, kClass64}, {7, 1.0}};
    for (const Regular& r : kRegular) {
        for (const auto& [pitch_class, factor] : classes) {
            SCOPED_TRACE(::testing::Message() << r.event << " class " << pitch_class);
            EventWorld w;
            w.g.set(var::sound_pitch_shift_flag, 1);
            w.record().set_pitch_class(pitch_class);
            w.dispatch(r.event);
            const f32 shifted = static_cast<f32>(1.0 * kShift);
            const f32 expected = r.shift_class ? static_cast<f32>(static_cast<f64>(shifted) * factor) : 1.0f;
            EXPECT_EQ(w.played.at(0).pitch, expected);
            // Without a record only the shift applies.
            w.played.clear();
            w.dispatch(r.event, 0);
            EXPECT_EQ(w.played.at(0).pitch, r.shift_class ? shifted : 1.0f);
        }
    }
}

TEST(SoundEvents, PositionedEventsGetTheRaisedEffectLevelExceptInScene54) {
    for (const Regular& r : kRegular) {
        for (const s16 scene : {s16{3}, s16{54}}) {
            SCOPED_TRACE(::testing::Message() << r.event << " scene " << scene);
            EventWorld w;
            w.g.set(var::sound_effect_level_flag, 1);
            w.g.set(var::sound_scene, scene);
            w.dispatch(r.event);
            using Effects = std::vector<std::tuple<GuestAddr, u8, s16>>;
            const Effects raised = r.positioned && scene != 54 ? Effects{{kHandle, 80, 0}} : Effects{};
            EXPECT_EQ(w.effects, raised);
            EXPECT_EQ(w.g.get(var::sound_effect_level_flag), r.positioned && scene == 54 ? 0 : 1);
        }
    }
}

TEST(SoundEvents, WhileTheResetIsPendingNoSetterIsCalled) {
    EventWorld w;
    w.g.set(var::sound_reset_pending, 1);
    w.g.set(var::sound_effect_level_flag, 1);
    w.dispatch(5);
    EXPECT_EQ(w.played, (std::vector<Played>{{432, 4, 3, 60, 1.0f, kNoPitch}}));
    EXPECT_TRUE(w.effects.empty());
}

// --- special events --------------------------------------------------------------

struct Special {
    std::string name;
    s32 event;
    std::function<void(EventWorld&)> setup;  // may be empty
    std::vector<Played> plays;
    std::function<void(EventWorld&)> check = nullptr;
    bool record = true;
    int times = 1;
};

// A positioned play at the record's pan 60, a fixed one at the centre.
Played at(s16 sound, s16 group, s16 priority, f32 volume = 1.0f, f32 pitch = 1.0f) {
    return {sound, group, priority, 60, volume, pitch};
}
Played fixed(s16 sound, s16 group, s16 priority, f32 volume = 1.0f, f32 pitch = 1.0f) {
    return {sound, group, priority, 63, volume, pitch};
}
// A positioned play without a record: centred, volume as the row has it.
Played unplaced(s16 sound, s16 group, s16 priority, f32 volume = 1.0f, f32 pitch = 1.0f) {
    return {sound, group, priority, 63, volume, pitch};
}
auto d(s32 v) {
    return [v](EventWorld& w) { w.record().set_select_d(v); };
}
auto a(s32 v) {
    return [v](EventWorld& w) { w.record().set_select_a(v); };
}
auto locked() {
    return [](EventWorld& w) { w.g.set(var::music_lock_flag, 1); };
}
auto busy() {
    return [](EventWorld& w) { w.kind29 = true; };
}
auto random(u32 word) {
    return [word](EventWorld& w) { w.g.set(audio::var::random_value, word); };
}
f32 f(f64 v) { return static_cast<f32>(v); }

std::vector<Special> special_cases() {
    std::vector<Special> cases;
    for (const s32 id : {0, 20, 31, 188, 524, 527, 528, 561, 566, 567, 568, 569, 570, 580, 581, 583, 589, 591, 592,
                         661, 219, 499, 662, 999, 1070, -1}) {
        cases.push_back({"silent", id, nullptr, {}});
        cases.push_back({"silent, no record", id, nullptr, {}, nullptr, false});
    }
    // Events that read a selector without a record play nothing.
    for (const s32 id : {1, 2, 3, 7, 8, 30, 29, 168, 530, 212, 645, 92, 213, 553, 554, 560, 593, 608, 617})
        cases.push_back({"no record", id, nullptr, {}, nullptr, false});
    auto add = [&cases](std::string name, s32 id, std::function<void(EventWorld&)> setup, std::vector<Played> plays,
                        std::function<void(EventWorld&)> check = nullptr, bool record = true, int times = 1) {
        cases.push_back({std::move(name), id, std::move(setup), std::move(plays), std::move(check), record, times});
    };
    add("1 by A 2", 1, a(2), {at(1, 5, 5)});
    add("1 by A 10", 1, a(10), {at(0, 5, 5, planted(0x800AD9C0))});
    add("1 by A 0", 1, a(0), {});
    add("1 by A 13", 1, a(13), {at(0, 5, 5)});
    add("2 by A 12", 2, a(12), {at(8, 5, 3)});
    add("2 by A 10", 2, a(10), {at(8, 5, 3, planted(0x800ADA08))});
    add("2 by A 9", 2, a(9), {});
    add("3 by A 11", 3, a(11), {at(4, 5, 5)});
    add("3 by A 10", 3, a(10), {at(4, 5, 5, planted(0x800ADA50))});
    add("3 by A 9", 3, a(9), {});
    add("4 by chance", 4, random(5), {at(377, 4, 3, 1.0f, f(1.0 + 0.03))});
    add("4 with the main song 12", 4, [](EventWorld& w) { w.main_song(12); }, {fixed(153, -1, 2)});
    add("4 with the second song 12", 4, [](EventWorld& w) { w.main_song(12, true); }, {fixed(153, -1, 2)});
    add("4 with the main song 11", 4, [](EventWorld& w) { w.main_song(11); }, {at(377, 4, 3)});
    add("7 by B 1", 7, [](EventWorld& w) { w.record().set_select_b(1); }, {at(37, 4, 3)});
    add("8 by B 2", 8, [](EventWorld& w) { w.record().set_select_b(2); }, {at(41, 4, 3)});
    add("8 by B 3", 8, [](EventWorld& w) { w.record().set_select_b(3); }, {});
    add("7 locked", 7, locked(), {});
    add("10", 10, nullptr, {at(42, 4, 3)});
    add("11", 11, nullptr, {unplaced(43, 4, 3)}, nullptr, false);
    add("11 locked", 11, locked(), {});
    add("15 by the variant 2", 15, [](EventWorld& w) { w.g.set(var::sound_event_variant, s16{2}); }, {at(398, 4, 3)});
    add("15 by the variant 4", 15, [](EventWorld& w) { w.g.set(var::sound_event_variant, s16{4}); }, {});
    add("18 in mode 3", 18, [](EventWorld& w) { w.g.set(var::music_channel_mode, 3); }, {at(383, 4, 3)});
    add("18 in mode 2", 18, [](EventWorld& w) { w.g.set(var::music_channel_mode, 2); }, {at(20, 4, 3)});
    add("18 in mode 5", 18, [](EventWorld& w) { w.g.set(var::music_channel_mode, 5); }, {});
    add("28 with kind 29", 28, busy(), {at(49, -1, 6)});
    add("28 plays 208", 28, nullptr, {at(508, -1, 3, planted(0x800AE150))});
    add("29 by D 3", 29, d(3), {at(586, 8, 6, 1.0f, f(std::pow(1.1, 2.0)))});
    add("29 by D 1", 29, d(1), {at(586, 8, 6)});
    add("30 by D 2", 30, d(2), {at(81, 8, 4)});
    add("30 by D 7", 30, d(7), {at(83, 8, 4)});
    add("36 by D 4", 36, d(4), {at(29, -1, 4, 1.0f, f(1.0 + 4 * 0.05))});
    add("36", 36, nullptr, {unplaced(29, -1, 4)}, nullptr, false);
    add("39", 39, nullptr, {at(61, -1, 4, planted(0x800ADBA0))});
    add("45 with kind 29", 45, busy(), {at(98, -1, 4, 1.0f, planted(0x800ADBD8))});
    add("46 with kind 29", 46, busy(), {at(99, -1, 4, 1.0f, planted(0x800ADBE8))});
    add("46", 46, nullptr, {at(99, -1, 4)});
    add("49 by D 64", 49, d(64), {at(106, -1, 3, 0.75f, 1.0f)});
    add("49 by D 128", 49, d(128), {at(106, -1, 3, 1.0f, 1.125f)});
    add("49", 49, nullptr, {unplaced(106, -1, 3, 0.5f, 0.875f)}, nullptr, false);
    add("61 with kind 29", 61, busy(), {at(145, -1, 6, 0.5f)});
    add("148", 148, nullptr, {at(421, -1, 6)});
    add("558", 558, nullptr, {at(229, -1, 4)});
    add("577 with kind 29", 577, busy(), {at(265, -1, 4, 0.5f)});
    add("586 with kind 29", 586, busy(), {at(228, 16, 4, 0.5f)});
    add("600", 600, nullptr, {at(350, 16, 4)});
    add("625", 625, nullptr, {at(415, 19, 4)});
    add("80", 80, nullptr, {at(190, -1, 6)});
    add("80 locked", 80, locked(), {});
    add("81", 81, nullptr, {at(192, -1, 4)});
    add("176", 176, nullptr, {at(507, -1, 4)});
    add("183", 183, nullptr, {at(510, -1, 4)});
    add("651", 651, nullptr, {at(523, -1, 4)});
    auto variant = [](s16 v) { return [v](EventWorld& w) { EXPECT_EQ(w.g.get(var::sound_event_variant), v); }; };
    add("86 by D -1 after 213", 86, [](EventWorld& w) { w.record().set_select_d(-1); w.record().set_select_e(5); },
        {at(618, -1, 0), at(608, -1, 2)}, variant(-1));
    add("86 by D 5 after 213", 86, [](EventWorld& w) { w.record().set_select_d(5); w.record().set_select_e(5); },
        {at(618, -1, 0), at(519, -1, 2)}, variant(5));
    add("86 by D 2", 86, d(2), {at(468, -1, 2)}, variant(2));
    add("86", 86, nullptr, {}, variant(0), false);
    add("212 by D 9", 212, d(9), {at(471, -1, 2)}, variant(9));
    add("212 by D 4", 212, d(4), {}, variant(4));
    add("213 by E 30", 213, [](EventWorld& w) { w.record().set_select_e(30); }, {at(643, -1, 0)});
    add("213 by E 31", 213, [](EventWorld& w) { w.record().set_select_e(31); }, {});
    add("92 by D 2", 92, d(2), {at(239, -1, 3)});
    add("92 by D 4", 92, d(4), {});
    add("96 with kind 29", 96, busy(), {at(243, -1, 6)});
    add("96", 96, nullptr, {});
    add("118 in mode 0, even", 118, nullptr, {at(336, 4, 3)});
    add("118 in mode 3, odd", 118,
        [](EventWorld& w) { w.g.set(var::music_channel_mode, 3); w.g.set(audio::var::random_value, 9u); },
        {at(330, 4, 3)});
    add("118 in mode 2, odd", 118,
        [](EventWorld& w) { w.g.set(var::music_channel_mode, 2); w.g.set(audio::var::random_value, 9u); },
        {at(384, 4, 3)});
    add("118 locked", 118, locked(), {});
    add("129 twice", 129, nullptr, {at(374, 4, 5), at(374, 4, 5, planted(0x800ADEB8))},
        [](EventWorld& w) { EXPECT_EQ(w.g.get(var::sound_event_toggle_129), 0); }, true, 2);
    add("129 odd", 129, random(0x19), {at(358, 4, 5, 1.0f, f(1.0 - 0.01))},
        [](EventWorld& w) { EXPECT_EQ(w.g.get(var::sound_event_toggle_129), 1); });
    add("130", 130, nullptr, {at(359, 4, 5)},
        [](EventWorld& w) { EXPECT_EQ(w.g.get(var::sound_event_toggle_130), 1); });
    add("175 after a play", 175, [](EventWorld& w) { w.g.set(var::sound_event_toggle_175, 1); },
        {at(342, 4, 3, planted(0x800AE040))},
        [](EventWorld& w) { EXPECT_EQ(w.g.get(var::sound_event_toggle_175), 0); });
    add("165 twice", 165, nullptr, {at(331, 4, 3), at(330, 4, 3)},
        [](EventWorld& w) { EXPECT_EQ(w.g.get(var::sound_event_toggle_165), 0); }, true, 2);
    add("140", 140, nullptr, {at(385, -1, 4, 1.0f, planted(0x800ADF20))});
    add("571", 571, nullptr, {at(63, -1, 6, 1.0f, planted(0x800AE4C8))});
    add("151 after 214", 151, nullptr, {at(650, -1, 4), at(647, -1, 4)});
    add("156 after 214", 156, nullptr, {at(650, -1, 4), at(649, -1, 4)});
    add("161 with a main song", 161, [](EventWorld& w) { w.main_song(9); }, {}, [](EventWorld& w) {
        EXPECT_EQ(w.g.view<MusicSlot>(kMainSlot).kind(), 1);
        EXPECT_EQ(w.log, std::vector<std::string>{"play_second 64 0"});
    });
    add("161", 161, nullptr, {}, [](EventWorld& w) { EXPECT_EQ(w.log, std::vector<std::string>{"play_second 64 0"}); },
        false);
    add("168 by D 3", 168, d(3), {fixed(144, -1, 2, 1.0f, f(std::pow(1.2, 2.0)))});
    add("530 by D 2", 530, d(2), {at(144, 1, 2, 1.0f, f(1.3))});
    add("178 on song 37, even", 178, [](EventWorld& w) { w.main_song(37); }, {at(652, 22, 4)});
    add("178 on song 37, odd", 178, [](EventWorld& w) { w.main_song(37); w.g.set(audio::var::random_value, 9u); },
        {at(593, 22, 4, 1.0f, f(1.0 - 0.01))});
    add("178 on song 2, odd", 178, [](EventWorld& w) { w.main_song(2); w.g.set(audio::var::random_value, 9u); },
        {at(653, 22, 4, 1.0f, f(1.0 - 0.01))});
    add("178", 178, nullptr, {});
    add("180 by D 3 on song 53", 180, [](EventWorld& w) { w.main_song(53); w.record().set_select_d(3); },
        {at(571, 22, 4)}, [](EventWorld& w) {
            EXPECT_EQ(w.log, std::vector<std::string>{"stop_main 0"});
            EXPECT_EQ(w.g.get(var::music_lock_flag), 1);
        });
    add("180 by D 3 on song 7", 180, [](EventWorld& w) { w.main_song(7); w.record().set_select_d(3); },
        {at(656, 22, 4)}, [](EventWorld& w) { EXPECT_TRUE(w.log.empty()); });
    add("180 by D 2", 180, [](EventWorld& w) { w.main_song(53); w.record().set_select_d(2); }, {at(571, 22, 4)});
    add("180", 180, nullptr, {unplaced(571, 22, 4)}, nullptr, false);
    add("189 by D 64", 189, d(64), {at(531, 14, 4, 0.5f)});
    add("189", 189, nullptr, {unplaced(531, 14, 4)}, nullptr, false);
    add("210 by D 32", 210, d(32), {fixed(607, -1, 6, 0.25f)});
    add("211", 211, nullptr, {fixed(606, -1, 6)}, nullptr, false);
    add("199", 199, nullptr, {at(192, -1, 4, planted(0x800AE100))});
    add("208", 208, nullptr, {at(508, -1, 3, planted(0x800AE150))});
    add("573", 573, nullptr, {at(254, -1, 4, planted(0x800AE4E0))});
    add("628", 628, nullptr, {at(440, -1, 4, planted(0x800AE6F8))});
    add("638", 638, nullptr, {at(154, -1, 6, planted(0x800AE750))});
    add("613", 613, nullptr, {fixed(589, 0, 2, planted(0x800AE660))});
    add("507", 507, nullptr, {at(426, -1, 2)},
        [](EventWorld& w) { EXPECT_EQ(w.log, std::vector<std::string>{"level_loops 1 0"}); });
    add("521 by D 12", 521, d(12), {at(129, 10, 4, 1.0f, 2.0f)});
    add("521", 521, nullptr, {unplaced(129, 10, 4)}, nullptr, false);
    add("525 after 172", 525, nullptr, {at(482, -1, 4), fixed(613, -1, 2)});
    add("529 counts", 529, nullptr, {at(143, 12, 4)},
        [](EventWorld& w) { EXPECT_EQ(w.g.get(var::sound_event_counter), 1); });
    add("529 on the third, song 14", 529, [](EventWorld& w) { w.main_song(14); w.g.set(var::sound_event_counter, s16{2}); },
        {at(143, 12, 4)}, [](EventWorld& w) {
            EXPECT_EQ(w.g.get(var::sound_event_counter), 0);
            EXPECT_EQ(w.log, std::vector<std::string>{"stop_main 0"});
        });
    add("529 on the third, song 13", 529, [](EventWorld& w) { w.main_song(13); w.g.set(var::sound_event_counter, s16{2}); },
        {at(143, 12, 4)}, [](EventWorld& w) { EXPECT_TRUE(w.log.empty()); });
    add("553 by D 6", 553, d(6), {fixed(208, 0, 2)});
    add("554 by D 1", 554, d(1), {fixed(209, 0, 2)});
    add("554 by D 7", 554, d(7), {});
    add("557 by D 2", 557, d(2), {at(568, -1, 4, 1.0f, f(1.0 + 2 * 0.25))});
    add("557", 557, nullptr, {unplaced(568, -1, 4)}, nullptr, false);
    add("560 by D 13", 560, d(13), {at(232, -1, 6)});
    add("560 by D 5", 560, d(5), {at(584, -1, 6)});
    add("560 by D 14", 560, d(14), {});
    add("593 by C 16", 593, [](EventWorld& w) { w.record().set_select_c(16); }, {fixed(149, 24, 2)});
    add("593 by C 14", 593, [](EventWorld& w) { w.record().set_select_c(14); }, {fixed(323, 24, 2)});
    add("593 by C 17", 593, [](EventWorld& w) { w.record().set_select_c(17); }, {});
    add("608 by D 8", 608, d(8), {fixed(371, -1, 2)});
    add("608 by D 0", 608, d(0), {});
    add("617 by D 5", 617, d(5), {at(661, -1, 3)});
    add("617 by D 6", 617, d(6), {});
    add("645 by D 2", 645, d(2), {at(530, 14, 4)},
        [](EventWorld& w) { EXPECT_EQ(w.g.get(var::sound_event_645_flag), 1); });
    add("645 by D 1", 645, d(1), {at(501, 14, 4)},
        [](EventWorld& w) { EXPECT_EQ(w.g.get(var::sound_event_645_flag), 0); });
    return cases;
}

TEST(SoundEvents, SpecialEventsChooseTheirSoundAndDoTheirSideEffects) {
    for (const Special& c : special_cases()) {
        SCOPED_TRACE(c.name + " (event " + std::to_string(c.event) + ")");
        EventWorld w;
        if (c.setup) c.setup(w);
        for (int i = 0; i < c.times; ++i) w.dispatch(c.event, c.record ? kRecord : 0);
        EXPECT_EQ(w.played, c.plays);
        if (c.check) c.check(w);
    }
}

}  // namespace
