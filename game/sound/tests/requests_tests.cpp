// The request interface: the fillers of the shared parameter record, the
// position and pan conversions, the public calls' slot checks and forwards.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

#include "game/sound/events.h"
#include "game/sound/functions.h"
#include "game/sound/lifecycle.h"
#include "game/sound/tracked.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::sound;
namespace fn = game::sound::fn;

constexpr GuestAddr kRecord = 0x800F95B0u;

struct RequestsTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    RequestsTest() { fx.enter(section0_functions()); }
    SoundParams params() { return g.view<SoundParams>(kRecord); }
};

// The record's eight fields, as a filler leaves them.
struct Fields {
    s16 x, y;
    s32 pitch_class, a, b, c, d, e;
    bool operator==(const Fields&) const = default;
};
void PrintTo(const Fields& f, std::ostream* os) {
    *os << "{" << f.x << ", " << f.y << ", " << f.pitch_class << ", " << f.a << ", " << f.b << ", " << f.c << ", "
        << f.d << ", " << f.e << "}";
}

TEST_F(RequestsTest, EachFillerWritesItsOwnFieldsAndLeavesTheOthers) {
    // Sentinels in every field; screen x 100 and y 50 are positions 40 and 20,
    // the fixed height 60 is 24.
    const Fields before{-7777, -6666, 1111, 2222, 3333, 4444, 5555, 6666};
    struct Case {
        const char* name;
        std::function<GuestAddr(game::testing::GuestFixture&)> fill;
        Fields after;
    };
    const Case cases[] = {
        {"at_screen_pos", [](auto& f) { return f.call(fn::sound_params_at_screen_pos, 100, 50); },
         {40, 20, 1111, 2222, 3333, 4444, 5555, 6666}},
        {"at_x", [](auto& f) { return f.call(fn::sound_params_at_x, 8); }, {3, 24, 1111, 2222, 3333, 4444, 5555, 6666}},
        {"pitch_at", [](auto& f) { return f.call(fn::sound_params_pitch_at, 32, 100, 50); },
         {40, 20, 32, 2222, 3333, 4444, 5555, 6666}},
        {"select8_at", [](auto& f) { return f.call(fn::sound_params_select8_at, 7, 100, 50); },
         {40, 20, 1111, 7, 3333, 4444, 5555, 6666}},
        {"pitch_select8_at", [](auto& f) { return f.call(fn::sound_params_pitch_select8_at, 2, 7, 100, 50); },
         {40, 20, 2, 7, 3333, 4444, 5555, 6666}},
        {"selectc_at", [](auto& f) { return f.call(fn::sound_params_selectc_at, 1, 100, 50); },
         {40, 20, 1111, 2222, 1, 4444, 5555, 6666}},
        {"pitch_selectc_at", [](auto& f) { return f.call(fn::sound_params_pitch_selectc_at, 4, 1, 100, 50); },
         {40, 20, 4, 2222, 1, 4444, 5555, 6666}},
        {"select14", [](auto& f) { return f.call(fn::sound_params_select14, 7); },
         {-7777, -6666, 1111, 2222, 3333, 4444, 7, 6666}},
        {"select18", [](auto& f) { return f.call(fn::sound_params_select18, 9); },
         {-7777, -6666, 1111, 2222, 3333, 4444, 5555, 9}},
        {"select14_18", [](auto& f) { return f.call(fn::sound_params_select14_18, 7, 9); },
         {-7777, -6666, 1111, 2222, 3333, 4444, 7, 9}},
        {"select14_at", [](auto& f) { return f.call(fn::sound_params_select14_at, 7, 100, 50); },
         {40, 20, 1111, 2222, 3333, 4444, 7, 6666}},
        {"pitch_select14_at", [](auto& f) { return f.call(fn::sound_params_pitch_select14_at, 64, 7, 100, 50); },
         {40, 20, 64, 2222, 3333, 4444, 7, 6666}},
        {"pitch_select14_18_at",
         [](auto& f) { return f.call(fn::sound_params_pitch_select14_18_at, 64, 7, 9, 100, 50); },
         {40, 20, 64, 2222, 3333, 4444, 7, 9}},
        {"select8_14_at", [](auto& f) { return f.call(fn::sound_params_select8_14_at, 3, 7, 100, 50); },
         {40, 20, 1111, 3, 3333, 4444, 7, 6666}},
        {"select10", [](auto& f) { return f.call(fn::sound_params_select10, 16); },
         {-7777, -6666, 1111, 2222, 3333, 16, 5555, 6666}},
        {"pos60_param4", [](auto& f) { return f.call(fn::sound_pos60_param4, 128, 100); },
         {40, 24, 128, 2222, 3333, 4444, 5555, 6666}},
        {"pos60_param8", [](auto& f) { return f.call(fn::sound_pos60_param8, 5, 100); },
         {40, 24, 1111, 5, 3333, 4444, 5555, 6666}},
        {"pos60_param4_8", [](auto& f) { return f.call(fn::sound_pos60_param4_8, 16, 5, 100); },
         {40, 24, 16, 5, 3333, 4444, 5555, 6666}},
        {"pos60_paramc", [](auto& f) { return f.call(fn::sound_pos60_paramc, 2, 100); },
         {40, 24, 1111, 2222, 2, 4444, 5555, 6666}},
        {"pos60_param4_c", [](auto& f) { return f.call(fn::sound_pos60_param4_c, 16, 2, 100); },
         {40, 24, 16, 2222, 2, 4444, 5555, 6666}},
        {"pos60_param14", [](auto& f) { return f.call(fn::sound_pos60_param14, 200, 100); },
         {40, 24, 1111, 2222, 3333, 4444, 200, 6666}},
        {"pos60_param8_14", [](auto& f) { return f.call(fn::sound_pos60_param8_14, 5, 200, 100); },
         {40, 24, 1111, 5, 3333, 4444, 200, 6666}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SoundParams p = params();
        p.set_x(before.x);
        p.set_y(before.y);
        p.set_pitch_class(before.pitch_class);
        p.set_select_a(before.a);
        p.set_select_b(before.b);
        p.set_select_c(before.c);
        p.set_select_d(before.d);
        p.set_select_e(before.e);
        EXPECT_EQ(c.fill(fx), kRecord);
        EXPECT_EQ((Fields{p.x(), p.y(), p.pitch_class(), p.select_a(), p.select_b(), p.select_c(), p.select_d(),
                          p.select_e()}),
                  c.after);
    }
}

TEST_F(RequestsTest, ScreenCoordinatesBecomeSoundPositions) {
    const std::pair<s32, s16> cases[] = {{-1000, -128}, {-321, -128}, {-320, -128}, {-1, 0},   {159, 63},
                                         {160, 64},     {319, 127},   {320, 128},   {639, 255}, {640, 256},
                                         {641, 255},    {1000, 255}};
    for (const auto& [screen, position] : cases) {
        SCOPED_TRACE(screen);
        EXPECT_EQ(fx.call(fn::screen_to_sound_position, screen), position);
    }
}

TEST_F(RequestsTest, APositionOffTheScreenPansToTheSideAndAttenuates) {
    constexpr GuestAddr kOwnRecord = 0x80200000u, kPan = 0x80200100u, kVolume = 0x80200104u;
    struct Case {
        s16 x, y;
        s16 pan;
        f32 volume;
    };
    for (const Case c : {Case{-40, 50, 0, 0.5f}, Case{167, 50, 127, 0.5f}, Case{60, 147, 60, 0.5f},
                         Case{-40, 147, 0, 0.25f}, Case{60, 50, 60, 1.0f}, Case{0, -20, 0, 0.5f},
                         Case{127, 127, 127, 1.0f}}) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        g.view<SoundParams>(kOwnRecord).set_x(c.x);
        g.view<SoundParams>(kOwnRecord).set_y(c.y);
        g.write_u16(kPan, 63);
        g.write_f32(kVolume, 1.0f);
        fx.call(fn::sound_position_to_pan, kOwnRecord, kPan, kVolume);
        EXPECT_EQ(g.read_s16(kPan), c.pan);
        EXPECT_FLOAT_EQ(g.read_f32(kVolume), c.volume);
    }
    // Without a record nothing changes.
    fx.call(fn::sound_position_to_pan, GuestAddr{0}, kPan, kVolume);
    EXPECT_EQ(g.read_s16(kPan), 127);
    EXPECT_EQ(g.read_f32(kVolume), 1.0f);
}

TEST_F(RequestsTest, TrackedCallsCheckTheLowSixteenBitsOfTheSlot) {
    auto& start = fx.fake(fn::tracked_sound_start_impl);
    auto& update = fx.fake(fn::tracked_sound_update_impl);
    auto& stop = fx.fake(fn::tracked_sound_stop_impl);
    auto& state = fx.fake(fn::tracked_sound_state_impl).returns(-1);
    fx.call(fn::tracked_sound_start, 44u, 0x10005u, kRecord);
    fx.call(fn::tracked_sound_update, 44u, 9u, GuestAddr{0});
    fx.call(fn::tracked_sound_stop, 44u, 0u);
    EXPECT_EQ(fx.call(fn::tracked_sound_is_active, 200u, 3u), -1);
    for (const u32 bad : {10u, 0xFFFFFFFFu, 0xFFFFu, 0x8000u}) {
        fx.call(fn::tracked_sound_start, 44u, bad, kRecord);
        fx.call(fn::tracked_sound_update, 44u, bad, kRecord);
        fx.call(fn::tracked_sound_stop, 44u, bad);
        EXPECT_EQ(fx.call(fn::tracked_sound_is_active, 44u, bad), 0);
    }
    EXPECT_EQ(start.calls(), (std::vector<std::tuple<s32, s16, GuestAddr>>{{44, 5, kRecord}}));
    EXPECT_EQ(update.calls(), (std::vector<std::tuple<s32, s16, GuestAddr>>{{44, 9, 0}}));
    EXPECT_EQ(stop.calls(), (std::vector<std::tuple<s32, s16>>{{44, 0}}));
    EXPECT_EQ(state.calls(), (std::vector<std::tuple<s32, s16>>{{200, 3}}));
}

TEST_F(RequestsTest, AFreeSlotIsTheFirstThatIsNotBusy) {
    auto& start = fx.fake(fn::tracked_sound_start_impl);
    s32 busy = 2;
    fx.fake(fn::tracked_sound_state_impl).will([&busy](Guest&, s32, s16 slot) -> s32 { return slot < busy ? 1 : 0; });
    EXPECT_EQ(fx.call(fn::sound_play_on_free_slot, 12u, kRecord), 2);
    EXPECT_EQ(start.calls(), (std::vector<std::tuple<s32, s16, GuestAddr>>{{12, 2, kRecord}}));
    busy = 10;
    EXPECT_EQ(fx.call(fn::sound_play_on_free_slot, 12u, kRecord), 10);
    EXPECT_EQ(start.call_count(), 1u);
}

TEST_F(RequestsTest, ThePublicCallsForwardToTheirImplementations) {
    auto& dispatch = fx.fake(fn::sound_event_dispatch);
    auto& everything = fx.fake(fn::sound_stop_everything_impl);
    auto& all = fx.fake(fn::tracked_sounds_stop_all_impl);
    auto& pause = fx.fake(fn::sound_pause_impl);
    auto& resume = fx.fake(fn::sound_resume_impl);
    auto& loops = fx.fake(fn::sound_level_loops_impl);
    fx.call(fn::sound_event_play, 0xFFFFFFFFu, kRecord);
    fx.call(fn::sound_stop_everything);
    fx.call(fn::tracked_sounds_stop_all);
    fx.call(fn::sound_pause);
    fx.call(fn::sound_resume);
    fx.call(fn::sound_level_loops, 1u, s16{0x2345});
    EXPECT_EQ(dispatch.calls(), (std::vector<std::tuple<s32, GuestAddr>>{{-1, kRecord}}));
    EXPECT_EQ(everything.call_count() + all.call_count() + pause.call_count() + resume.call_count(), 4u);
    EXPECT_EQ(loops.calls(), (std::vector<std::tuple<s32, s16>>{{1, 0x2345}}));
}

TEST_F(RequestsTest, ThePitchShiftKeepsTheLowByte) {
    for (const auto& [value, stored] : {std::pair<u32, u8>{0x100, 0}, {0x105, 5}, {0xFFFF0001u, 1}}) {
        fx.call(fn::sound_set_pitch_shift, value);
        EXPECT_EQ(g.get(var::sound_pitch_shift_flag), stored);
    }
}

TEST_F(RequestsTest, TheCuesPlaySounds84And96AsOneShots) {
    auto& play = fx.fake(fn::sound_handle_play);
    fx.call(fn::sound_play_pause_cue);
    fx.call(fn::sound_play_resume_cue);
    EXPECT_EQ(play.calls(), (std::vector<std::tuple<s16, s16, s16, s16, f32>>{{84, 0, 2, 63, 1.0f}, {96, 0, 2, 63, 1.0f}}));
    EXPECT_EQ(fx.call(fn::tracked_sound_abs, -0.25f), 0.25f);
    EXPECT_EQ(fx.call(fn::tracked_sound_abs, 3.0f), 3.0f);
}

}  // namespace
