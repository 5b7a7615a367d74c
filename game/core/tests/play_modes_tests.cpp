// Play modes, stage entry and the run's progress, on a plain fixture; and a
// play-mode change through the real scene switch into a stage of a test ROM.
#include <gtest/gtest.h>

#include <vector>

#include "game/core/controller.h"
#include "game/core/fault.h"
#include "game/core/functions.h"
#include "game/core/heap.h"
#include "game/core/loader.h"
#include "game/core/main_loop.h"
#include "game/core/play_modes.h"
#include "game/core/scenes.h"
#include "game/core/stages.h"
#include "game/engine/engine_block.h"
#include "game/engine/hook_record.h"
#include "game/engine/object_kinds.h"
#include "game/engine/object_types.h"
#include "game/engine/view.h"
#include "game/gfx/frame.h"
#include "game/objects/collision.h"
#include "game/objects/cues.h"
#include "game/objects/draw_list.h"
#include "game/objects/functions.h"
#include "game/objects/manager.h"
#include "game/objects/pools.h"
#include "game/sound/lifecycle.h"
#include "game/sound/music_commands.h"
#include "game/sound/requests.h"
#include "game/testing/fixture.h"
#include "game/testing/test_rom.h"
#include "stage_rom.h"

namespace game::core {
namespace {

using testing::AssertCall;
using testing::GuestFixture;
using testing::hex;

constexpr GuestAddr kState = 0x800F7EA0u;
constexpr GuestAddr kStage = 0x80300000u;
constexpr GuestAddr kView = 0x80310000u;
constexpr GuestAddr kHolding = 0x80320000u;
constexpr GuestAddr kHanded = 0x80330000u;  // a destination handed over by a scene change

u32 view_word_of(s32 stage) { return 0xC0DE0000u + static_cast<u32>(stage); }

struct PlayModesTest : ::testing::Test {
    GuestFixture fx;
    Guest& g = fx.guest();
    GameState state = g.get(var::game_state);
    StageBlock block = g.get(var::stage_block);
    StageRecord stage = g.view<StageRecord>(kStage);
    engine::ViewRecord view = g.view<engine::ViewRecord>(kView);
    HoldingQueueHandover holding = g.view<HoldingQueueHandover>(kHolding);

    PlayModesTest() {
        fx.enter(section0_functions());
        g.set(engine::var::stage_record, kStage);
        g.set(engine::var::view_record, kView);
        state.set_holding_queue(kHolding);
        // The game's data for the 26 stage numbers, each table right after the one before.
        for (u32 i = 0; i < 96; ++i) g.write_u8(kDefaultDestinations + i, static_cast<u8>(0x40 + i));
        for (u32 i = 0; i < 4 * 26; ++i) g.write_u8(kDefaultDestinationAreas + i, static_cast<u8>(i));
        for (s32 n = 0; n < 26; ++n) g.write_u32(kStageViewWords + 4 * static_cast<u32>(n), view_word_of(n));
    }
    DestinationRecord default_destination(u32 k) {
        return g.view<DestinationRecord>(kState + game_state_block::kDestinations, k);
    }
};

// --- progress -------------------------------------------------------------------------------

TEST_F(PlayModesTest, ResettingTheProgressClearsItsWordsAndMarksTheElevenWords) {
    for (u32 offset = 0xAA4; offset < 0xF54; offset += 4) g.write_u32(kState + offset, 0x77777777);
    state.set_progress_marks(0xFFFFFFFF);
    fx.call(fn::reset_game_progress);
    for (const u32 offset : {0xE74u, 0xE8Cu, 0xEA4u, 0xEB4u, 0xB1Cu, 0xB20u, 0xAACu, 0xB30u, 0xBACu, 0xC28u})
        EXPECT_EQ(g.read_u32(kState + offset), 0u) << hex(offset);
    for (u32 offset = 0xAB0; offset <= 0xAD4; offset += 4) EXPECT_EQ(g.read_u32(kState + offset), 0u) << hex(offset);
    for (u32 i = 0; i < 120; ++i) {
        EXPECT_EQ(g.read_u8(kState + 0xB34 + i), 0u);
        EXPECT_EQ(g.read_u8(kState + 0xBB0 + i), 0u);
    }
    EXPECT_EQ(state.progress_marks_c78(0), 0);
    for (u32 i = 1; i < 11; ++i) EXPECT_EQ(state.progress_marks_c78(i), -1) << i;
    EXPECT_EQ(state.progress_word_aa8(), 5u);
    EXPECT_EQ(state.progress_marks(), 0xFFFFF1FFu) << "bits 9, 10 and 11 only";
    EXPECT_EQ(g.read_u32(kState + 0xAA4), 0x77777777u) << "a stage entry's word, not the progress'";
    EXPECT_EQ(g.read_u32(kState + 0xCA4), 0x77777777u) << "the word after the eleven";
}

TEST_F(PlayModesTest, EnteringAStageResetsNewStagesAndCountsRepeats) {
    struct Case {
        const char* what;
        s16 number;
        s32 last, repeats;
        u8 area;
        bool resets;
        s32 repeats_after, last_after;
        u32 view_word;
    };
    const Case cases[] = {
        {"a new stage", 6, 3, 4, 0, true, 0, 6, view_word_of(6)},
        {"the same stage again", 3, 3, 4, 0, false, 5, 3, view_word_of(3)},
        {"stage 25 repeats with the previous stage's word", 25, 3, 4, 0, false, 5, 25, view_word_of(3)},
        {"stage 25 twice", 25, 25, 0, 0, false, 1, 25, view_word_of(25)},
        {"the repeat count holds at 255", 3, 3, 255, 0, false, 255, 3, view_word_of(3)},
        {"area 79 keeps the progress", 6, 3, 4, 79, false, 4, 6, 0x12345678u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stage.set_stage_number(c.number);
        state.set_last_stage_number(c.last);
        state.set_repeat_count(c.repeats);
        state.set_selected_player_slot(1);
        block.set_slot_area(1, c.area);
        state.set_progress_word_aa8(0x99);
        state.set_selected_destination(kHanded);
        state.set_stage_entry_word(7);
        view.set_stage_word(0x12345678u);
        for (u32 i = 0; i < 68; ++i) g.write_u8(state.stage_entry_bytes_addr(0) + i, 0xEE);
        fx.call(fn::stage_progress_enter);
        EXPECT_EQ(state.progress_word_aa8(), c.resets ? 5u : 0x99u);
        EXPECT_EQ(state.selected_destination(), c.resets ? 0u : kHanded);
        EXPECT_EQ(state.repeat_count(), c.repeats_after);
        EXPECT_EQ(state.last_stage_number(), c.last_after);
        EXPECT_EQ(view.stage_word(), c.view_word);
        EXPECT_EQ(state.stage_entry_word(), 0u);
        EXPECT_EQ(g.read_u8(state.stage_entry_bytes_addr(0)), 0u);
        EXPECT_EQ(g.read_u8(state.stage_entry_bytes_addr(63)), 0u);
        EXPECT_EQ(g.read_u8(state.stage_entry_bytes_addr(0) + 64), 0xEEu) << "64 bytes only";
    }
}

TEST_F(PlayModesTest, ANewStageTakesItsDefaultDestinationsWithTheirAreas) {
    stage.set_stage_number(6);
    state.set_last_stage_number(3);
    state.set_stage_flags(0, 1);
    state.set_stage_flags(4, 1);
    fx.call(fn::stage_progress_enter);
    for (u32 k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(default_destination(k).entry_id(), g.read_u32(kDefaultDestinations + 24 * k))
            << "copied from the game's data";
        EXPECT_EQ(default_destination(k).area(), 4 * 6 + k);
    }
    EXPECT_EQ(g.read_u8(kState + game_state_block::kDestinations + 5), 0x45u) << "the byte after the area is copied";
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(state.stage_flags(i), 0u);
    EXPECT_EQ(state.repeat_count(), 0);
}

TEST_F(PlayModesTest, StageNumberZeroChangesNothing) {
    stage.set_stage_number(0);
    state.set_last_stage_number(3);
    state.set_hero_colour(1);
    state.set_health(1, 12);
    state.set_stage_entry_word(7);
    view.set_stage_word(0x55u);
    fx.call(fn::stage_progress_enter);
    EXPECT_EQ(state.last_stage_number(), 3);
    EXPECT_EQ(state.health(1), 12u);
    EXPECT_EQ(state.stage_entry_word(), 7u);
    EXPECT_EQ(view.stage_word(), 0x55u);
}

TEST_F(PlayModesTest, TheCurrentColoursHealthIsCappedAtEight) {
    stage.set_stage_number(3);
    state.set_last_stage_number(3);
    state.set_hero_colour(2);
    struct Case {
        u32 health, after;
    };
    for (const Case c : {Case{9, 8}, Case{0xFFFFFFFF, 8}, Case{8, 8}, Case{3, 3}, Case{0, 0}}) {
        SCOPED_TRACE(hex(c.health));
        state.set_health(2, c.health);
        state.set_health(1, 50);
        fx.call(fn::stage_progress_enter);
        EXPECT_EQ(state.health(2), c.after);
        EXPECT_EQ(state.health(1), 50u) << "other colours keep theirs";
    }
}

TEST_F(PlayModesTest, TheHighestSetFlagLooksAtTheLastFourFlags) {
    struct Case {
        std::vector<u32> flags;
        s32 highest;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0}, -1}, {{1, 0, 0, 0, 0}, -1}, {{0, 1, 0, 0, 0}, 0}, {{0, 1, 0, 5, 0}, 2}, {{0, 0, 0, 0, 1}, 3}};
    for (const Case& c : cases) {
        for (u32 i = 0; i < 5; ++i) state.set_stage_flags(i, c.flags[i]);
        EXPECT_EQ(fx.call(fn::highest_set_flag), c.highest);
    }
}

// --- modes and areas --------------------------------------------------------------------------

TEST_F(PlayModesTest, AModeRecordsItsAreaInItsOwnByteAndModesAbove22InNone) {
    struct Case {
        u32 mode;
        GuestAddr byte;  // 0: none
    };
    const Case cases[] = {{0, 0x800F841D},  {5, 0x800F8422},  {7, 0x800F8424},  {18, 0x800F842F},
                          {19, 0x800F842F}, {20, 0x800F8430}, {21, 0x800F8432}, {22, 0x800F8431},
                          {6, 0x800F8433},  {23, 0},          {0x1FF, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        for (u32 i = 0; i < StageBlock::kSize; ++i) g.write_u8(var::stage_block.addr + i, 0);
        state.set_player_slot(1);
        fx.call(fn::game_mode_record, c.mode, 0x2A9u);
        EXPECT_EQ(state.requested_play_mode(), static_cast<u8>(c.mode));
        EXPECT_EQ(block.slot_area(1), 0xA9u) << "the area to enter, for the slot to select";
        u32 written = 0;
        for (u32 i = 0x01; i <= 0x17; ++i) written += g.read_u8(var::stage_block.addr + i) == 0xA9;
        EXPECT_EQ(written, c.byte ? 1u : 0u);
        if (c.byte) {
            EXPECT_EQ(g.read_u8(c.byte), 0xA9u);
        }
        EXPECT_EQ(block.stage_table(), 0u);
        EXPECT_EQ(block.current_record(), 0u);
    }
}

TEST_F(PlayModesTest, TheDestinationModesEnterTheHandedOverOrSelectedDestinationsArea) {
    const DestinationRecord handed = g.view<DestinationRecord>(kHanded);
    handed.set_area(31);
    default_destination(2).set_area(32);
    state.set_selected_player_slot(1);
    block.set_slot_area(1, 30);
    struct Case {
        u8 mode;
        bool pending, selected;
        u8 area;
    };
    const Case cases[] = {{5, true, true, 31}, {7, false, true, 32}, {8, false, false, 30},
                          {0, true, true, 30}, {6, true, true, 30},  {5, true, false, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int{c.mode} << c.pending << c.selected);
        state.set_play_mode(c.mode);
        holding.set_destination_pending(c.pending ? 1 : 0);
        holding.set_destination(kHanded);
        state.set_selected_destination(c.selected ? default_destination(2).addr() : 0);
        EXPECT_EQ(fx.call(fn::stage_choose_area, var::stage_block.addr), c.area);
    }
}

TEST_F(PlayModesTest, TheStartIsTheHeadersDefaultOutsideTheDestinationModes) {
    stage.set_default_start(0, 32.0f);
    stage.set_default_start(1, 48.0f);
    stage.set_default_start(2, 5.0f);
    const DestinationRecord handed = g.view<DestinationRecord>(kHanded);
    handed.set_entry_id(kExplicitPosition);
    handed.set_x(123.25f);
    handed.set_y(-7.5f);
    holding.set_destination_pending(1);
    holding.set_destination(kHanded);
    state.set_play_mode(3);
    fx.call(fn::stage_set_start_position, kStage);
    EXPECT_EQ(stage.start(0), 32.0f);
    EXPECT_EQ(stage.start(1), 48.0f);
    EXPECT_EQ(stage.start(2), 5.0f);
    state.set_play_mode(8);
    fx.call(fn::stage_set_start_position, kStage);
    EXPECT_EQ(stage.start(0), 123.25f) << "an explicit position is taken exactly";
    EXPECT_EQ(stage.start(1), -7.5f);
    EXPECT_EQ(stage.start(2), 5.0f);
}

TEST_F(PlayModesTest, ADestinationEntryStartsOnItsBlockOf256) {
    fx.call(fn::stage_record_clear, kStage);
    struct Case {
        f32 x, y, start_x, start_y;
    };
    const Case cases[] = {{300.0f, 300.0f, 192.0f, 272.0f},
                          {100.0f, 100.0f, 0.0f, 0.0f},
                          {-300.0f, -300.0f, -320.0f, -240.0f},
                          {511.9f, 256.0f, 192.0f, 272.0f},
                          {-255.9f, 0.0f, 0.0f, 0.0f}};
    const DestinationRecord destination = g.view<DestinationRecord>(kHanded);
    destination.set_entry_id(0x40700002u);
    stage.entries(0).set_id(0x40700001u);
    stage.cell().set_count(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << " " << c.y);
        stage.entries(1).set_id(0x40700002u);
        stage.entries(1).set_x(c.x);
        stage.entries(1).set_y(c.y);
        fx.call(fn::stage_start_from_destination, kStage, kHanded);
        EXPECT_EQ(stage.start(0), c.start_x);
        EXPECT_EQ(stage.start(1), c.start_y);
    }
    destination.set_entry_id(0x40700009u);
    fx.call(fn::stage_start_from_destination, kStage, kHanded);
    EXPECT_EQ(fx.take_asserts(), (std::vector<AssertCall>{{kDestinationEntryFile, kDestinationEntryLine}}));
}

// --- a play-mode change through the real scene switch --------------------------------------------

struct PlayModeChangeTest : PlayModesTest {
    PlayModeChangeTest() {
        fx.enter(objects::section0_functions());
        // What the scene change reaches of the rest of the game.
        fx.fake(gfx::fn::sync_frame_message);
        fx.fake(fn::rumble_stop_request);
        fx.fake(sound::fn::tracked_sound_is_active);
        fx.fake(sound::fn::tracked_sound_start);
        fx.fake(sound::fn::sound_set_scene);
        fx.fake(sound::fn::music_command);
        fx.fake(objects::fn::counter_cues_stop);
        fx.fake(objects::fn::collision_lists_select_slot);
        fx.fake(objects::fn::collision_lists_clear);
        fx.fake(objects::fn::manager_process_lists);
        fx.fake(objects::fn::object_queue_release_others);
        fx.fake(objects::fn::instance_pools_release_unused);
        fx.fake(objects::fn::manager_reset_free_objects);
        fx.fake(objects::fn::manager_step_phased);
        fx.fake(objects::fn::objects_build_draw_list);
        fx.fake(engine::fn::view_set_behaviour);
        fx.fake(engine::fn::object_types_release_unfrozen);
        fx.fake(engine::fn::hook_words_clear);
        fx.fake(engine::fn::object_types_register).returns(1u);
        fx.fake(engine::fn::object_type_get_descriptor).returns(0x80350000u);
        fx.fake(engine::fn::view_configure);
        fx.fake(engine::fn::objects_offscreen_pass);
        fx.fake(engine::fn::hook_record_init);
        fx.fake_raw(0x80380000u, [](Guest&) {});  // the pads' poll
        state.set_poll_function(0x80380000u);
        g.write_u32(kSwitchSteps, fn::switch_wait_objects.vram);
        g.write_u32(kSwitchSteps + 4, fn::switch_prepare.vram);
        g.set(var::switch_next_step, fn::switch_begin.vram);
        fx.call(fn::heap_init);
        fx.call(fn::stage_block_init, var::stage_block.addr);
        fx.call(fn::select_player_slot, 0u);
    }
};

TEST_F(PlayModeChangeTest, AChangeOfPlayModeEntersTheStageAndUpdatesTheProgress) {
    testing::TestRom test_rom(fx);
    stagetest::StageRom stages;
    const u32 header = stages.add(
        {.number = 7, .start = {64.0f, 80.0f, 3.0f}, .entries = {{0x40700001u, 300.0f, 100.0f}, {0xFFFF0002u, 0.0f, 0.0f}}});
    for (u32 i = 0; i < stages.bytes.size(); ++i)
        if (stages.bytes[i] != 0) test_rom.put_u8(testing::TestRom::base | i, stages.bytes[i]);
    const auto entry = g.view<StageTableEntry>(kStageTable, 6);
    entry.set_resident(1);
    entry.set_header(header);
    state.set_last_stage_number(3);
    state.set_repeat_count(9);

    EXPECT_EQ(fx.call(fn::change_game_mode, 0xFFu, 0x102u, 0x306u), 1u);
    EXPECT_EQ(state.requested_play_mode(), 2u);
    EXPECT_EQ(block.mode_area(2), 6u);
    EXPECT_EQ(block.slot_area(0), 6u);
    EXPECT_EQ(state.state_function(), fn::scene_switch_state.vram);
    EXPECT_EQ(state.start_hook(), fn::return_zero.vram) << "no camera follow outside the destination modes";
    EXPECT_EQ(g.get(objects::var::object_manager).frame_function(), objects::fn::objects_per_frame_pass.vram);

    int frames = 0;
    while (state.state_function() != fn::scene_run_state.vram && frames < 5) {
        g.call_address<void(GuestAddr)>(state.state_function(), kState);
        ++frames;
    }
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(state.play_mode(), 2u);
    const StageRecord entered = g.view<StageRecord>(block.current_record());
    EXPECT_EQ(entered.addr(), kStagePoolRecords) << "a resident stage takes the first pool record";
    EXPECT_EQ(entered.area(), 6u);
    EXPECT_EQ(entered.start(0), 64.0f);
    EXPECT_EQ(entered.start(1), 80.0f);
    EXPECT_EQ(entered.start(2), 3.0f);
    EXPECT_EQ(entered.entries(0).descriptor(), 0x80350000u);
    EXPECT_EQ(entered.entries(1).descriptor(), 0u);
    EXPECT_EQ(state.last_stage_number(), 7);
    EXPECT_EQ(state.repeat_count(), 0) << "a new stage";
    EXPECT_EQ(state.progress_word_aa8(), 5u);
    EXPECT_EQ(g.view<engine::ViewRecord>(g.get(engine::var::view_record)).stage_word(), view_word_of(7));
    EXPECT_EQ(state.scene_frame_function(), fn::return_zero.vram);
    EXPECT_EQ(g.view<PerspectiveView>(state.pview()).eye(2), 900.0f) << "the camera of the stage header";
}

}  // namespace
}  // namespace game::core
