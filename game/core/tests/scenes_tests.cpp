// Scene switching frame by frame, the scene states and their checks, the
// play-mode hooks, and the screen image with the real heap.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/core/audio_manager.h"
#include "game/core/boot.h"
#include "game/core/controller.h"
#include "game/core/display.h"
#include "game/core/events.h"
#include "game/core/functions.h"
#include "game/core/heap.h"
#include "game/core/input.h"
#include "game/core/main_loop.h"
#include "game/core/play_modes.h"
#include "game/core/save.h"
#include "game/core/scenes.h"
#include "game/core/stages.h"
#include "game/core/view.h"
#include "game/engine/engine_block.h"
#include "game/engine/hook_record.h"
#include "game/engine/object_kinds.h"
#include "game/engine/object_types.h"
#include "game/engine/view.h"
#include "game/gameplay/camera.h"
#include "game/gameplay/requests.h"
#include "game/gfx/buffers.h"
#include "game/gfx/frame.h"
#include "game/objects/collision.h"
#include "game/objects/cues.h"
#include "game/objects/draw_list.h"
#include "game/objects/manager.h"
#include "game/objects/pools.h"
#include "game/objects/slot_list.h"
#include "game/objects/walks.h"
#include "game/os_bridges.h"
#include "game/sound/lifecycle.h"
#include "game/sound/music_commands.h"
#include "game/sound/requests.h"
#include "game/testing/fixture.h"

namespace game::core {
namespace {

using testing::AssertCall;
using testing::GuestFixture;
using testing::hex;
using Log = std::vector<std::string>;

constexpr GuestAddr kState = 0x800F7EA0u;
constexpr GuestAddr kStage = 0x80300000u;
constexpr GuestAddr kPad = 0x80310000u;
constexpr GuestAddr kPlayer = 0x80320000u;
// Hooks and functions of the scene a test plays, entered as stand-ins.
constexpr GuestAddr kRelease = 0x80380000u, kPrepare = 0x80380010u, kStart = 0x80380020u;
constexpr GuestAddr kRelease2 = 0x80380030u, kPrepare2 = 0x80380040u, kStart2 = 0x80380050u;
constexpr GuestAddr kFrameFunction = 0x80380060u, kPollFunction = 0x80380070u, kSceneHook = 0x80380080u;

struct ScenesTest : ::testing::Test {
    GuestFixture fx;
    Guest& g = fx.guest();
    GameState state = g.get(var::game_state);
    objects::ObjectManager manager = g.get(objects::var::object_manager);
    Log log;

    ScenesTest() {
        fx.enter(section0_functions());
        fx.call(fn::heap_init);
        // The ROM's step table and first step.
        g.write_u32(kSwitchSteps, fn::switch_wait_objects.vram);
        g.write_u32(kSwitchSteps + 4, fn::switch_prepare.vram);
        g.set(var::switch_next_step, fn::switch_begin.vram);
        state.set_player1_pad(kPad);
        for (const GuestAddr hook : {kRelease, kPrepare, kStart, kRelease2, kPrepare2, kStart2})
            fx.fake_raw(hook, [this, hook](Guest& c) {
                log.push_back("hook " + hex(hook) + " " + hex(static_cast<u32>(c.ctx->r[kestro::kA0])));
            });
        fx.fake_raw(kFrameFunction, [this](Guest&) { log.push_back("scene frame"); });
        state.set_scene_frame_function(kFrameFunction);
        state.set_poll_function(kPollFunction);
        fx.fake_raw(kPollFunction, [this](Guest&) { log.push_back("poll"); });
        fx.fake_raw(kSceneHook, [this](Guest&) { log.push_back("scene 36 hook"); });
    }

    // A stand-in that logs its name and its arguments and answers `result`.
    template <u32 V, class R, class... A>
    void logs(Callee<V, R(A...)>& callee, const char* name, R result = R{}) {
        fx.fake(callee).will([this, name, result](Guest&, A... args) {
            std::string line = name;
            ((line += " " + hex(static_cast<u32>(args))), ...);
            log.push_back(line);
            return result;
        });
    }
    template <u32 V, class... A>
    void logs(Callee<V, void(A...)>& callee, const char* name) {
        fx.fake(callee).will([this, name](Guest&, A... args) {
            std::string line = name;
            ((line += " " + hex(static_cast<u32>(args))), ...);
            log.push_back(line);
        });
    }

    // Every routine of other parts of the game that a scene change reaches.
    void log_neighbours() {
        logs(gfx::fn::sync_frame_message, "sync");
        logs(fn::save_init, "save_init");
        logs(fn::rumble_stop_request, "rumble_stop");
        logs(sound::fn::tracked_sound_is_active, "is_active", 0);
        logs(sound::fn::tracked_sound_stop, "tracked_stop");
        logs(sound::fn::tracked_sound_start, "tracked_start");
        logs(sound::fn::sound_set_scene, "sound_scene");
        logs(sound::fn::music_command, "music");
        logs(sound::fn::sound_level_loops, "level_loops");
        logs(sound::fn::sound_stop_everything, "stop_everything");
        logs(objects::fn::counter_cues_stop, "cues_stop");
        logs(objects::fn::collision_lists_select_slot, "collision_select");
        logs(fn::pview_update, "pview_update");
        logs(engine::fn::objects_offscreen_pass, "offscreen");
        logs(engine::fn::view_frame_update, "view_frame");
        logs(objects::fn::manager_step_phased, "step_phased", 0u);
        logs(objects::fn::manager_frame_update, "frame_update");
        logs(objects::fn::objects_build_draw_list, "draw_list");
    }

    void set_list_counts(s16 pending, s16 detached) {
        manager.pending().set_count(pending);
        manager.detached().set_count(detached);
    }
    void run_frame() { g.call_address<void(GuestAddr)>(state.state_function(), kState); }
    Log take_log() { return std::exchange(log, {}); }
};

// --- the switch ---------------------------------------------------------------------------

TEST_F(ScenesTest, AChangeReleasesWaitsForTheObjectsPreparesAndThenRunsTheScene) {
    log_neighbours();
    const StageRecord stage = g.view<StageRecord>(kStage);
    g.get(var::stage_block).set_current_record(kStage);
    stage.set_sound_scene(12);
    state.set_player_slot(1);
    state.set_play_mode(7);
    set_list_counts(2, 0);

    fx.call(fn::request_scene_change, kRelease, kPrepare, kStart);
    EXPECT_EQ(state.state_function(), fn::scene_switch_state.vram);
    EXPECT_EQ(state.release_hook(), kRelease);

    run_frame();  // release, then the first step finds objects still pending
    EXPECT_EQ(take_log(), (Log{"sync", "rumble_stop 8010DF40", "is_active 0 0", "hook 80380000 800F7EA0"}));
    EXPECT_EQ(state.frame_callback(), fn::frame_callback_first.vram);
    EXPECT_EQ(g.get(var::screen_blank), 1u);
    EXPECT_EQ(g.get(gfx::var::min_retraces), 1u);
    EXPECT_EQ(g.get(var::switch_next_step), fn::switch_continue.vram);
    EXPECT_EQ(state.state_function(), fn::scene_switch_state.vram);

    set_list_counts(0, 3);
    run_frame();  // still waiting: nothing happens
    EXPECT_EQ(take_log(), Log{});
    EXPECT_EQ(g.get(var::switch_step_index), 0u);

    set_list_counts(0, 0);
    run_frame();  // the objects are through
    EXPECT_EQ(take_log(), Log{});
    EXPECT_EQ(g.get(var::switch_step_index), 1u);
    EXPECT_EQ(state.player_slot(), 0u) << "the wait resets the slot to select";
    EXPECT_EQ(g.get(var::screen_blank), 1u);

    run_frame();  // prepare, then the start hook; the scene runs from the next frame
    EXPECT_EQ(take_log(), (Log{"collision_select", "hook 80380010 800F7EA0", "cues_stop", "sound_scene C", "poll",
                               "scene frame", "pview_update 800F8298", "offscreen 800F831C", "step_phased 800F87F8",
                               "draw_list 800F8868", "hook 80380020 800F7EA0"}));
    EXPECT_EQ(state.state_function(), fn::scene_run_state.vram);
    EXPECT_EQ(g.get(var::switch_next_step), fn::switch_begin.vram);
    EXPECT_EQ(g.get(var::switch_step_index), 0u);
    EXPECT_EQ(g.get(var::screen_blank), 0u);
    EXPECT_EQ(state.scene_switching(), 0u);
    EXPECT_EQ(state.view_update_off_a(), 1u) << "play mode 7";
    EXPECT_EQ(state.selected_player_slot(), 0u);
}

TEST_F(ScenesTest, ARequestDuringAChangeReplacesTheHooksAndCarriesOnFromTheCurrentStep) {
    log_neighbours();
    g.get(var::stage_block).set_current_record(kStage);
    fx.call(fn::request_scene_change, kRelease, kPrepare, kStart);
    run_frame();  // released, and no objects to wait for: the next frame prepares
    ASSERT_EQ(g.get(var::switch_step_index), 1u);
    take_log();

    fx.call(fn::request_scene_change, kRelease2, kPrepare2, kStart2);
    run_frame();
    const Log frame = take_log();
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "sync"), 0) << "no second release";
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "hook 80380040 800F7EA0"), 1);
    EXPECT_EQ(frame.back(), "hook 80380050 800F7EA0");
    EXPECT_EQ(state.state_function(), fn::scene_run_state.vram);
}

TEST_F(ScenesTest, TheWaitForObjectsHoldsWhileEitherListHasEntries) {
    struct Case {
        s16 pending, detached;
        u32 done;
    };
    for (const Case c : {Case{0, 0, 1}, Case{1, 0, 0}, Case{0, 1, 0}, Case{-1, 0, 0}, Case{4, 4, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.pending << " " << c.detached);
        set_list_counts(c.pending, c.detached);
        state.set_player_slot(1);
        EXPECT_EQ(fx.call(fn::switch_wait_objects, kState), c.done);
        EXPECT_EQ(state.player_slot(), c.done ? 0u : 1u);
    }
}

TEST_F(ScenesTest, ResettingTheObjectsBeforeAChangeSetsTheManagersFrameFunction) {
    fx.call(fn::scene_change_reset_objects, kRelease, kPrepare, kStart);
    EXPECT_EQ(manager.frame_function(), objects::fn::objects_per_frame_pass.vram);
    EXPECT_EQ(state.prepare_hook(), kPrepare);
    EXPECT_EQ(state.start_hook(), kStart);
    EXPECT_EQ(state.state_function(), fn::scene_switch_state.vram);
}

// --- the release ----------------------------------------------------------------------------

TEST_F(ScenesTest, TheFirstReleaseLoadsTheSaveOnceAndBlanksUnlessThePictureIsKept) {
    log_neighbours();
    state.set_release_hook(kRelease);
    state.set_save_pending(1);
    state.set_view_update_off_a(1);
    fx.call(fn::scene_release, kState);
    EXPECT_EQ(take_log(), (Log{"rumble_stop 8010DF40", "save_init", "hook 80380000 800F7EA0"}))
        << "no stage yet: no ambient sound to stop";
    EXPECT_EQ(state.save_pending(), 0u);
    EXPECT_EQ(g.get(var::screen_blank), 1u);
    EXPECT_EQ(state.view_update_off_a(), 0u);

    // A later release, with a stage whose ambient sound plays and the picture kept.
    g.set(var::screen_blank, 0u);
    state.set_keep_picture(1);
    g.get(var::stage_block).set_current_record(kStage);
    g.view<StageRecord>(kStage).set_ambient_sound(17);
    fx.fake(sound::fn::tracked_sound_is_active).returns(1);
    logs(sound::fn::tracked_sound_stop, "tracked_stop");
    fx.call(fn::alloc_screen_image);
    fx.call(fn::scene_release, kState);
    EXPECT_EQ(take_log(), (Log{"rumble_stop 8010DF40", "tracked_stop 11 0", "hook 80380000 800F7EA0"}));
    EXPECT_EQ(g.get(var::screen_blank), 0u);
    EXPECT_EQ(state.keep_picture(), 0u) << "kept for one change only";
    EXPECT_EQ(g.get(var::screen_image_block), 0u) << "the release frees the screen image";
}

// --- the scene's sound ----------------------------------------------------------------------

TEST_F(ScenesTest, TheSceneSoundKeepsTheMusicForScene70AndARepeatAndLetsScene36sHookPlayIt) {
    struct Case {
        const char* what;
        u32 scene, last, music, ambient;
        GuestAddr hook;
        Log calls;
        u32 last_after;
    };
    const Case cases[] = {
        {"scene 70 keeps what plays", 70, 5, 0, 0, 0, {"cues_stop", "sound_scene 0"}, 5},
        {"a repeat keeps what plays", 5, 5, 0, 0, 0, {"cues_stop", "sound_scene 0"}, 5},
        {"a repeat still sends the stage's music", 5, 5, 9, 0, 0, {"cues_stop", "sound_scene 0", "music 9"}, 5},
        {"a new scene with music and ambient sound",
         12,
         5,
         7,
         3,
         0,
         {"cues_stop", "sound_scene C", "music 7", "tracked_start 3 0 0"},
         12},
        {"scene 36's hook plays instead of the music",
         36,
         5,
         7,
         0,
         kSceneHook,
         {"cues_stop", "scene 36 hook", "sound_scene 24"},
         36},
        {"scene 36 without a hook sends the music", 36, 5, 7, 0, 0, {"cues_stop", "sound_scene 24", "music 7"}, 36},
    };
    log_neighbours();
    g.get(var::stage_block).set_current_record(kStage);
    const StageRecord stage = g.view<StageRecord>(kStage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stage.set_sound_scene(c.scene);
        stage.set_music(c.music);
        stage.set_ambient_sound(c.ambient);
        g.set(var::sound_scene, c.last);
        g.set(var::sound_scene_36_hook, c.hook);
        fx.call(fn::scene_sound_start);
        EXPECT_EQ(take_log(), c.calls);
        EXPECT_EQ(g.get(var::sound_scene), c.last_after);
    }
}

// --- the running scene ----------------------------------------------------------------------

TEST_F(ScenesTest, ARunningSceneUpdatesTheViewUnlessBothSuppressionBytesAreSet) {
    log_neighbours();
    logs(fn::scene_check_reset, "check_reset", 0u);
    logs(fn::scene_check_give_up, "check_give_up", 0u);
    g.set(engine::var::view_record, 0x800F831Cu);
    state.set_pview(0x800F8298u);
    struct Case {
        u8 a, b;
        bool view_moves;
    };
    for (const Case c : {Case{0, 0, true}, Case{1, 0, true}, Case{0, 1, true}, Case{1, 1, false}}) {
        SCOPED_TRACE(::testing::Message() << int{c.a} << int{c.b});
        state.set_view_update_off_a(c.a);
        state.set_view_update_off_b(c.b);
        state.set_engine_frame_flag(1);
        fx.call(fn::scene_run_state, kState);
        Log expected{"poll", "scene frame"};
        if (c.view_moves) expected.insert(expected.end(), {"pview_update 800F8298", "view_frame 800F831C"});
        expected.insert(expected.end(), {"offscreen 800F831C", "frame_update 800F87F8", "draw_list 800F8868",
                                         "check_reset 800F7EA0", "check_give_up 800F7EA0"});
        EXPECT_EQ(take_log(), expected);
        EXPECT_EQ(state.engine_frame_flag(), 0u);
    }
}

TEST_F(ScenesTest, TheInputLockLeavesPlayerOneZStartAndACentredStick) {
    const PadState pad = g.view<PadState>(kPad);
    std::vector<std::tuple<u16, s8, s8>> seen;
    fx.fake_raw(kPollFunction, [&](Guest& c) {
        ASSERT_EQ(static_cast<GuestAddr>(c.ctx->r[kestro::kA0]), state.player1_pad_addr());
        pad.set_buttons(0xFFFF);
        pad.set_stick_x(50);
        pad.set_stick_y(-40);
    });
    fx.fake_raw(kFrameFunction, [&](Guest&) { seen.emplace_back(pad.buttons(), pad.stick_x(), pad.stick_y()); });
    for (const u8 lock : {u8{0}, u8{1}, u8{2}}) {
        state.set_input_lock(lock);
        fx.call(fn::scene_input_and_frame, kState);
    }
    EXPECT_EQ(seen, (std::vector<std::tuple<u16, s8, s8>>{{0xFFFF, 50, -40}, {0x30C0, 0, 0}, {0x30C0, 0, 0}}));
}

TEST_F(ScenesTest, ZWithStartNewlyPressedResetsOnlyInTheDestinationModesAndOnlyOnce) {
    log_neighbours();
    logs(fn::reset_stage_progress, "reset_stage_progress");
    logs(fn::change_game_mode, "change_game_mode", 1u);
    const PadState pad = g.view<PadState>(kPad);
    struct Case {
        u8 mode;
        u16 held, pressed;
        bool acts;
    };
    const Case cases[] = {
        {5, pad_button::kZ, pad_button::kStart, true},
        {7, pad_button::kZ, pad_button::kStart, true},
        {8, 0xFFFF, pad_button::kStart, true},
        {0, pad_button::kZ, pad_button::kStart, false},
        {6, pad_button::kZ, pad_button::kStart, false},
        {9, pad_button::kZ, pad_button::kStart, false},
        {5, 0, pad_button::kStart, false},
        {5, pad_button::kZ, pad_button::kZ, false},
        {5, pad_button::kStart, pad_button::kStart, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int{c.mode} << " " << hex(c.held) << " " << hex(c.pressed));
        state.set_play_mode(c.mode);
        state.set_reset_latch(0);
        state.set_player_slot(1);
        pad.set_buttons(c.held);
        pad.set_pressed(c.pressed);
        g.get(var::rumble_level).set_port(0, 60);
        EXPECT_EQ(fx.call(fn::scene_check_reset, kState), c.acts ? 1u : 0u);
        if (c.acts) {
            EXPECT_EQ(take_log(),
                      (Log{"stop_everything", "sound_scene 45", "reset_stage_progress", "change_game_mode 0 0 29"}));
            EXPECT_EQ(state.reset_latch(), 1u);
            EXPECT_EQ(state.player_slot(), 0u);
            EXPECT_EQ(g.get(var::rumble_level).port(0), 0u);
            EXPECT_EQ(g.get(var::rumble_decay).port(0), 1u);
            EXPECT_EQ(fx.call(fn::scene_check_reset, kState), 0u) << "latched";
        }
        EXPECT_EQ(take_log(), Log{});
    }

    // Save bits 27..26 of 01 choose mode parameter 9.
    struct Choice {
        u32 save_word, parameter;
    };
    for (const Choice c : {Choice{0x04000000, 9}, Choice{0x0C000000, 41}, Choice{0x08000000, 41}, Choice{0xF7FFFFFF, 9}}) {
        SCOPED_TRACE(hex(c.save_word));
        g.set(var::save_options, c.save_word);
        state.set_play_mode(5);
        state.set_reset_latch(0);
        pad.set_buttons(pad_button::kZ);
        pad.set_pressed(pad_button::kStart);
        fx.call(fn::scene_check_reset, kState);
        EXPECT_EQ(take_log().back(), "change_game_mode 0 0 " + hex(c.parameter));
    }
}

TEST_F(ScenesTest, TheResetButtonLeadsToTheResetStateWhichStaysAndSilencesEverything) {
    log_neighbours();
    logs(fn::set_vi_mode_for_tv, "set_vi_mode_for_tv");
    logs(os::fn::vi_blank, "vi_blank");
    logs(fn::audio_run_flag_clear, "audio_run_flag_clear");
    state.set_state_function(fn::scene_run_state.vram);
    g.set(var::reset_state, 1u);
    EXPECT_EQ(fx.call(fn::scene_check_reset, kState), 1u);
    EXPECT_EQ(state.state_function(), fn::reset_state.vram);
    EXPECT_EQ(take_log(), Log{});

    const Log quiet{"set_vi_mode_for_tv", "vi_blank 1", "stop_everything", "sound_scene 0"};
    g.get(var::rumble_level).set_port(0, 90);
    run_frame();
    EXPECT_EQ(take_log(), quiet);
    EXPECT_EQ(g.get(var::rumble_level).port(0), 0u);
    g.set(var::reset_state, 2u);
    run_frame();
    Log imminent = quiet;
    imminent.insert(imminent.end(), {"audio_run_flag_clear", "audio_run_flag_clear"});
    EXPECT_EQ(take_log(), imminent);
    EXPECT_EQ(state.state_function(), fn::reset_state.vram) << "the console's reset ends it";
}

TEST_F(ScenesTest, GivingUpTakesZLAAndBAndAPlayer) {
    logs(gameplay::fn::player_request_action_prio3_c, "give_up");
    const PadState pad = g.view<PadState>(kPad);
    constexpr u16 kAll = pad_button::kZ | pad_button::kL | pad_button::kA | pad_button::kB;
    struct Case {
        u16 held;
        GuestAddr player;
        u32 acts;
    };
    for (const Case c : {Case{kAll, kPlayer, 1}, Case{0xFFFF, kPlayer, 1}, Case{kAll, 0, 0},
                         Case{kAll & ~pad_button::kL, kPlayer, 0}, Case{kAll & ~pad_button::kB, kPlayer, 0}}) {
        SCOPED_TRACE(hex(c.held));
        pad.set_buttons(c.held);
        manager.set_player(c.player);
        EXPECT_EQ(fx.call(fn::scene_check_give_up, kState), c.acts);
        EXPECT_EQ(take_log(), c.acts ? Log{"give_up " + hex(kPlayer)} : Log{});
    }
    // The check runs only when no reset acted.
    pad.set_buttons(kAll);
    manager.set_player(kPlayer);
    logs(fn::scene_check_reset, "check_reset", 1u);
    fx.call(fn::scene_check_buttons, kState);
    EXPECT_EQ(take_log(), Log{"check_reset 800F7EA0"});
}

// --- the countdown --------------------------------------------------------------------------

TEST_F(ScenesTest, TheCountdownSendsItsStartAndEndMusicOnceEach) {
    log_neighbours();
    state.set_countdown(3);
    for (int frame = 0; frame < 6; ++frame) fx.call(fn::sub_80068320);
    EXPECT_EQ(take_log(), (Log{"level_loops 0 2", "music 14", "level_loops 0 1", "level_loops 0 0", "music 15"}));
    EXPECT_EQ(state.countdown_flag(), 0u);

    // Held while the input is fully locked; the level is the low half, signed.
    state.set_countdown(0x18001);
    state.set_input_lock(kInputLockFull);
    fx.call(fn::scene_countdown_sound);
    EXPECT_EQ(state.countdown(), 0x18001u);
    state.set_input_lock(0);
    fx.call(fn::scene_countdown_sound);
    EXPECT_EQ(take_log(), (Log{"level_loops 0 FFFF8000", "music 14"}));

    fx.call(fn::scene_countdown_stop);
    EXPECT_EQ(take_log(), (Log{"music 15", "level_loops 0 0"}));
    EXPECT_EQ(state.countdown(), 0u);
    EXPECT_EQ(state.countdown_flag(), 0u);
    fx.call(fn::scene_countdown_stop);
    EXPECT_EQ(take_log(), Log{}) << "nothing to stop";
}

// --- player slots and the stage reset --------------------------------------------------------

TEST_F(ScenesTest, SelectingSlotOnePointsEveryPerSlotBlockAtItsSecondRecord) {
    GuestAddr active_at_collision = 0, pools_at_collision = 0;
    fx.fake(objects::fn::collision_lists_select_slot).will([&](Guest&) {
        active_at_collision = manager.active();
        pools_at_collision = manager.pools();
    });
    fx.call(fn::select_player_slot, 1u);
    EXPECT_EQ(state.selected_player_slot(), 1u);
    EXPECT_EQ(g.read_u32(kState + 0x3F4), 0x800F8318u);
    EXPECT_EQ(g.read_u32(kState + 0x478), kState + 0x47C + 256);
    EXPECT_EQ(g.read_u32(kState + 0x634), kState + 0x638 + 664);
    EXPECT_EQ(g.read_u32(kState + 0x970), kState + 0x974 + 20);
    EXPECT_EQ(g.read_u32(0x800F887Cu), 0x800F8894u);
    EXPECT_EQ(g.read_u32(kState + 0x8D0), 0x800F87F8u);
    EXPECT_EQ(g.read_u32(kState + 0xA68), 0x800F8920u);
    EXPECT_EQ(g.read_u32(kState + 0x13B8), 0x800F9388u);
    EXPECT_EQ(active_at_collision, kState + 0x974 + 20) << "the first four come before the collision lists";
    EXPECT_EQ(pools_at_collision, 0u) << "the last four after";
}

TEST_F(ScenesTest, TheStageResetClearsTheProgressAndTheResidentStages) {
    logs(fn::clear_selected_destination, "clear_selected_destination");
    logs(fn::stage_pool_set_resident_all, "set_resident_all");
    for (u32 offset = 0xAAC; offset <= 0xAD8; offset += 4) g.write_u32(kState + offset, 0x11111111);
    g.write_u32(kState + 0xB30, 5);
    g.write_u32(kState + 0xBAC, 6);
    fx.call(fn::reset_stage_progress);
    EXPECT_EQ(take_log(), (Log{"clear_selected_destination", "set_resident_all 0"}));
    EXPECT_EQ(state.last_stage_number(), 27);
    for (u32 offset = 0xAB0; offset <= 0xAD4; offset += 4) EXPECT_EQ(g.read_u32(kState + offset), 0u) << hex(offset);
    EXPECT_EQ(g.read_u32(kState + 0xAAC), 0x11111111u) << "the words around stay";
    EXPECT_EQ(g.read_u32(kState + 0xAD8), 0x11111111u);
    EXPECT_EQ(g.read_u32(kState + 0xB30), 0u);
    EXPECT_EQ(g.read_u32(kState + 0xBAC), 0u);
}

// --- the play-mode hooks --------------------------------------------------------------------

TEST_F(ScenesTest, TheModeReleaseStopsTheCountdownAndReleasesTheOldScenesObjectsAndStages) {
    logs(engine::fn::view_set_behaviour, "follow");
    logs(objects::fn::collision_lists_clear, "collision_clear");
    logs(objects::fn::slot_list_zero_entries, "kinds_zero");
    logs(objects::fn::manager_process_lists, "process_lists");
    logs(objects::fn::object_queue_release_others, "queue_release");
    logs(objects::fn::instance_pools_release_unused, "pools_release");
    logs(engine::fn::object_types_release_unfrozen, "types_release");
    logs(fn::stage_records_release, "stage_records_release");
    logs(sound::fn::music_command, "music");
    logs(sound::fn::sound_level_loops, "level_loops");
    for (u32 i = 0; i < 264; i += 4) g.write_u32(kState + 0x478 + i, 0xABCDABCD);
    g.set(engine::var::view_record, 0x800F831Cu);
    g.set(engine::var::type_registry, 0x800F84D8u);
    state.set_holding_queue(0x800F8774u);
    state.set_countdown(9);
    state.set_countdown_flag(1);
    fx.call(fn::mode_scene_release, kState);
    EXPECT_EQ(take_log(), (Log{"music 15", "level_loops 0 0", "follow 800F831C 0 0", "collision_clear",
                               "kinds_zero 800F8908", "process_lists 800F87F8 0", "queue_release 800F8774", "pools_release",
                               "types_release 800F84D8", "stage_records_release 800F841C"}));
    for (u32 i = 0; i < 260; i += 4) EXPECT_EQ(g.read_u32(kState + 0x478 + i), 0u) << hex(i);
    EXPECT_EQ(g.read_u32(kState + 0x478 + 260), 0xABCDABCDu);
}

TEST_F(ScenesTest, TheModePreparationMakesTheRequestedModeCurrentAndEntersItsStage) {
    logs(engine::fn::hook_words_clear, "hook_words_clear");
    logs(fn::stage_enter, "stage_enter");
    logs(fn::stage_progress_enter, "stage_progress_enter");
    logs(engine::fn::object_types_register, "types_register", 1u);
    logs(fn::stage_resolve_entry_types, "resolve_types");
    logs(fn::pview_apply_stage_header, "pview_apply");
    logs(engine::fn::view_configure, "view_configure");
    logs(engine::fn::hook_record_init, "engine_step");
    logs(objects::fn::manager_reset_free_objects, "reset_free");
    g.set(engine::var::view_record, 0x800F831Cu);
    g.set(engine::var::stage_record, kStage);
    state.set_holding_queue(0x800F8774u);
    state.set_requested_play_mode(8);
    state.set_play_mode(2);
    fx.call(fn::mode_scene_prepare, kState);
    EXPECT_EQ(take_log(), (Log{"hook_words_clear", "stage_enter 800F841C", "stage_progress_enter",
                               "types_register 800F84D4 80300000 800F8774", "resolve_types 800F841C", "pview_apply 800F8294",
                               "view_configure 800F8318 80300000", "engine_step", "reset_free 800F87F8"}));
    EXPECT_EQ(state.play_mode(), 8u);
    EXPECT_EQ(state.scene_frame_function(), fn::return_zero.vram);
}

TEST_F(ScenesTest, TheModeStartFollowsThePlayerUnlessThereIsNoneOrTheInputIsLocked) {
    logs(gameplay::fn::camera_follow_player_start, "follow_player");
    struct Case {
        GuestAddr player;
        u8 lock;
        bool follows;
    };
    for (const Case c : {Case{kPlayer, 0, true}, Case{0, 0, false}, Case{kPlayer, 1, false}}) {
        fx.fake(objects::fn::object_get_player).returns(c.player);
        state.set_input_lock(c.lock);
        fx.call(fn::mode_scene_start, kState);
        EXPECT_EQ(take_log(), c.follows ? Log{"follow_player 800F7EA0"} : Log{});
    }
}

// --- the screen image -----------------------------------------------------------------------

TEST_F(ScenesTest, TheScreenImageIsAllocatedOnceAlignedTo64AndFreedAgain) {
    const u32 free_before = fx.call(fn::heap_free_bytes);
    fx.call(fn::alloc_screen_image);
    const GuestAddr block = g.get(var::screen_image_block);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(state.screen_image() % 64, 0u);
    EXPECT_GE(state.screen_image(), block);
    EXPECT_LT(state.screen_image(), block + 64);
    const u32 free_after_one = fx.call(fn::heap_free_bytes);
    fx.call(fn::alloc_screen_image);
    EXPECT_EQ(g.get(var::screen_image_block), block);
    EXPECT_EQ(fx.call(fn::heap_free_bytes), free_after_one) << "a second call allocates nothing";
    state.set_frame_image(0x80123456);
    fx.call(fn::free_screen_image);
    EXPECT_EQ(g.get(var::screen_image_block), 0u);
    EXPECT_EQ(state.screen_image(), 0u);
    EXPECT_EQ(state.frame_image(), 0u);
    EXPECT_EQ(fx.call(fn::heap_free_bytes), free_before);
    fx.call(fn::free_screen_image);  // nothing left to free
    EXPECT_EQ(fx.call(fn::heap_free_bytes), free_before);
}

TEST_F(ScenesTest, AFailedAllocationStopsTheGame) {
    fx.fake(fn::heap_alloc_low).returns(0u);
    fx.call(fn::alloc_screen_image);
    EXPECT_EQ(fx.take_asserts(), (std::vector<AssertCall>{{kScreenImageFile, kScreenImageLine}}));
    EXPECT_EQ(state.screen_image(), 0u);
}

TEST_F(ScenesTest, StoppingPortOnesRumbleEndsItsRequestAndAsksForEveryMotorToStop) {
    g.get(var::rumble_level).set_port(0, 80);
    g.get(var::rumble_hold).set_port(0, 9);
    g.get(var::rumble_decay).set_port(0, 5);
    g.get(var::rumble_level).set_port(1, 70);
    auto& stop = fx.fake(fn::rumble_stop_request);
    fx.call(fn::rumble_stop_port0);
    EXPECT_EQ(g.get(var::rumble_level).port(0), 0u);
    EXPECT_EQ(g.get(var::rumble_hold).port(0), 0u);
    EXPECT_EQ(g.get(var::rumble_decay).port(0), 1u);
    EXPECT_EQ(g.get(var::rumble_level).port(1), 70u) << "other ports keep theirs";
    EXPECT_EQ(stop.calls(), (std::vector<std::tuple<GuestAddr>>{{kControllerManager}}));
}

}  // namespace
}  // namespace game::core
