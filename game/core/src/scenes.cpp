// Scene switching. A change takes several frames: the old scene is released,
// the objects are allowed to finish, the new scene is prepared, and only then
// does the running state take over. Unless the keep-picture byte is set, the
// screen stays black from the release to the end of the change.
#include "game/core/scenes.h"

#include "game/core/audio_manager.h"
#include "game/core/boot.h"
#include "game/core/controller.h"
#include "game/core/display.h"
#include "game/core/events.h"
#include "game/core/fault.h"
#include "game/core/heap.h"
#include "game/core/input.h"
#include "game/core/main_loop.h"
#include "game/core/memory.h"
#include "game/core/play_modes.h"
#include "game/core/save.h"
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
#include "game/objects/walks.h"
#include "game/os_bridges.h"
#include "game/sound/lifecycle.h"
#include "game/sound/music_commands.h"
#include "game/sound/requests.h"

namespace game::core {

namespace {

GameState state_at(const Guest& g, GuestAddr state) { return g.view<GameState>(state); }

// Port 1's rumble request ends at once.
void rumble_port0_off(Guest& g) {
    g.get(var::rumble_level).set_port(0, 0);
    g.get(var::rumble_hold).set_port(0, 0);
    g.get(var::rumble_decay).set_port(0, 1);
}

// The stage record of the scene, 0 before the first stage is entered.
StageRecord current_stage(const Guest& g) { return g.view<StageRecord>(g.get(var::stage_block).current_record()); }

// Save bits 27..26 of 01 choose the start after a reset.
bool reset_mode_choice(const Guest& g) { return ((g.get(var::save_options) << 4) >> 30) == 1; }

// Player-slot pointers: each block of the game state has one record per slot.
constexpr u32 kTypeRegistryStride = 664;
constexpr u32 kSlotListStride = 20;
constexpr GuestAddr kHoldingQueues = 0x800F8774u;
constexpr u32 kHoldingQueueStride = 132;
constexpr GuestAddr kKindLists = 0x800F890Cu;
constexpr GuestAddr kHookRecords = 0x800F925Cu;
constexpr u32 kHookRecordStride = 300;
constexpr u32 kViewBlockClearBytes = 260;

}  // namespace

// --- reset and button checks -----------------------------------------------------------

// Entered once the console's reset button is down; it keeps everything quiet
// until the reset ends the game.
static void reset_state(Guest& g, GuestAddr /*state*/) {
    g.call(fn::set_vi_mode_for_tv);
    g.call(os::fn::vi_blank, 1u);
    rumble_port0_off(g);
    g.call(sound::fn::sound_stop_everything);
    g.call(sound::fn::sound_set_scene, kSoundSceneNone);
    if (g.get(var::reset_state) == kResetStateImminent) {
        g.call(fn::audio_run_flag_clear);
        g.call(fn::audio_run_flag_clear);
    }
}
GAME_ENTRY(80067FF4, reset_state)

// Z held with Start newly pressed in the destination modes goes back to the
// start; the latch keeps it to once until other code clears it.
static u32 scene_check_reset(Guest& g, GuestAddr state_addr) {
    const GameState state = state_at(g, state_addr);
    if (g.get(var::reset_state) != 0) {
        state.set_state_function(fn::reset_state.vram);
        return 1;
    }
    if (!is_destination_mode(state.play_mode()) || state.reset_latch() != 0) return 0;
    const PadState pad = g.view<PadState>(state.player1_pad());
    if ((pad.buttons() & pad_button::kZ) == 0 || (pad.pressed() & pad_button::kStart) == 0) return 0;
    state.set_reset_latch(1);
    rumble_port0_off(g);
    g.call(sound::fn::sound_stop_everything);
    g.call(sound::fn::sound_set_scene, kSoundSceneReset);
    g.call(fn::reset_stage_progress);
    state.set_player_slot(0);
    g.call(fn::change_game_mode, 0u, 0u, reset_mode_choice(g) ? kResetToModeChoice : kResetToModeDefault);
    return 1;
}
GAME_ENTRY(8006806C, scene_check_reset)

static u32 scene_check_give_up(Guest& g, GuestAddr state_addr) {
    constexpr u16 kGiveUp = pad_button::kZ | pad_button::kL | pad_button::kA | pad_button::kB;
    const PadState pad = g.view<PadState>(state_at(g, state_addr).player1_pad());
    if ((pad.buttons() & kGiveUp) != kGiveUp) return 0;
    const GuestAddr player = g.get(objects::var::object_manager).player();
    if (player == 0) return 0;
    g.call(gameplay::fn::player_request_action_prio3_c, player);
    return 1;
}
GAME_ENTRY(80068190, scene_check_give_up)

static void scene_check_buttons(Guest& g, GuestAddr state) {
    if (g.call(fn::scene_check_reset, state) == 0) g.call(fn::scene_check_give_up, state);
}
GAME_ENTRY(8006820C, scene_check_buttons)

// --- the countdown -----------------------------------------------------------------------

// Other game code starts a countdown by writing its frames; the music marks
// its start and its end once each.
static void scene_countdown_sound(Guest& g) {
    const GameState state = g.get(var::game_state);
    if (state.input_lock() == kInputLockFull) return;
    if (state.countdown() != 0) {
        state.set_countdown(state.countdown() - 1);
        g.call(sound::fn::sound_level_loops, 0u, static_cast<s16>(state.countdown()));
        if (state.countdown_flag() == 0) {
            g.call(sound::fn::music_command, kMusicCountdownStart);
            state.set_countdown_flag(1);
        }
    } else if (state.countdown_flag() != 0) {
        g.call(sound::fn::music_command, kMusicCountdownEnd);
        state.set_countdown_flag(0);
    }
}
GAME_ENTRY(8006823C, scene_countdown_sound)

static void scene_countdown_stop(Guest& g) {
    const GameState state = g.get(var::game_state);
    if (state.countdown_flag() == 0) return;
    g.call(sound::fn::music_command, kMusicCountdownEnd);
    g.call(sound::fn::sound_level_loops, 0u, s16{0});
    state.set_countdown_flag(0);
    state.set_countdown(0);
}
GAME_ENTRY(800682D4, scene_countdown_stop)

// The running scene's way to the countdown.
static void sub_80068320(Guest& g) { g.call(fn::scene_countdown_sound); }
GAME_ENTRY(80068320, sub_80068320)

// --- one frame of a scene ------------------------------------------------------------------

// With the input lock, player 1 keeps only Z, Start and the two unassigned
// bits, and the stick is centred.
static void scene_input_and_frame(Guest& g, GuestAddr state_addr) {
    const GameState state = state_at(g, state_addr);
    g.call(fn::pad_poll, state_addr);
    if (state.input_lock() != 0) {
        const PadState pad = g.view<PadState>(state.player1_pad());
        pad.set_buttons(pad.buttons() & 0x30C0);
        pad.set_stick_x(0);
        pad.set_stick_y(0);
    }
    g.call_address<void()>(state.scene_frame_function());
}
GAME_ENTRY(80068340, scene_input_and_frame)

// A frame of objects with the camera but without the view's own movement.
static void scene_frame_objects(Guest& g, GuestAddr state_addr) {
    const GameState state = state_at(g, state_addr);
    g.call(fn::scene_input_and_frame, state_addr);
    g.call(fn::pview_update, state.pview());
    g.call(engine::fn::objects_offscreen_pass, g.get(engine::var::view_record));
    g.call(objects::fn::manager_step_phased, objects::var::object_manager.addr);
    g.call(objects::fn::objects_build_draw_list, state_addr + game_state_block::kDrawList);
}
GAME_ENTRY(8006899C, scene_frame_objects)

static void scene_objects_state(Guest& g, GuestAddr state) { g.call(fn::scene_frame_objects, state); }
GAME_ENTRY(80068B0C, scene_objects_state)

static void scene_run_state(Guest& g, GuestAddr state_addr) {
    const GameState state = state_at(g, state_addr);
    state.set_engine_frame_flag(0);
    const GuestAddr view = g.get(engine::var::view_record);
    g.call(fn::scene_input_and_frame, state_addr);
    if (state.view_update_off_b() == 0 || state.view_update_off_a() == 0) {
        g.call(fn::pview_update, state.pview());
        g.call(engine::fn::view_frame_update, view);
    }
    g.call(engine::fn::objects_offscreen_pass, view);
    g.call(objects::fn::manager_frame_update, objects::var::object_manager.addr);
    g.call(objects::fn::objects_build_draw_list, state_addr + game_state_block::kDrawList);
    g.call(fn::sub_80068320);
    g.call(fn::scene_check_buttons, state_addr);
}
GAME_ENTRY(80068D94, scene_run_state)

// --- the switch ------------------------------------------------------------------------------

static void request_scene_change(Guest& g, GuestAddr release, GuestAddr prepare, GuestAddr start) {
    const GameState state = g.get(var::game_state);
    state.set_release_hook(release);
    state.set_prepare_hook(prepare);
    state.set_start_hook(start);
    state.set_state_function(fn::scene_switch_state.vram);
}
GAME_ENTRY(80068CD4, request_scene_change)

static void scene_change_reset_objects(Guest& g, GuestAddr release, GuestAddr prepare, GuestAddr start) {
    g.get(objects::var::object_manager).set_frame_function(objects::fn::objects_per_frame_pass.vram);
    g.call(fn::request_scene_change, release, prepare, start);
}
GAME_ENTRY(80068CF8, scene_change_reset_objects)

static void scene_switch_state(Guest& g, GuestAddr state_addr) {
    if (g.call_address<u32(GuestAddr)>(g.get(var::switch_next_step), state_addr) != 0) {
        g.set(var::switch_next_step, fn::switch_begin.vram);
        state_at(g, state_addr).set_state_function(fn::scene_run_state.vram);
    } else {
        g.set(var::switch_next_step, fn::switch_continue.vram);
    }
}
GAME_ENTRY(80068C74, scene_switch_state)

// The first frame of a change: the last frame of the old scene is through
// before it is released.
static u32 switch_begin(Guest& g, GuestAddr state_addr) {
    g.call(gfx::fn::sync_frame_message);
    g.call(fn::scene_release, state_addr);
    state_at(g, state_addr).set_frame_callback(fn::frame_callback_first.vram);
    g.call(fn::switch_steps, state_addr);
    return 0;
}
GAME_ENTRY(80068BC0, switch_begin)

// Each later frame; the change is complete, and the screen shown again, once
// every step has run.
static u32 switch_continue(Guest& g, GuestAddr state_addr) {
    if (g.call(fn::switch_steps, state_addr) == 0) return 0;
    const GameState state = state_at(g, state_addr);
    const u8 mode = state.play_mode();
    state.set_view_update_off_a(mode == 7 || mode == 8 ? 1 : 0);
    g.set(var::screen_blank, 0u);
    return 1;
}
GAME_ENTRY(80068C00, switch_continue)

static u32 switch_steps(Guest& g, GuestAddr state_addr) {
    const u32 index = g.get(var::switch_step_index);
    const GuestAddr step = g.read_u32(kSwitchSteps + 4 * index);
    if (g.call_address<u32(GuestAddr)>(step, state_addr) == 0) return 0;
    g.set(var::switch_step_index, index + 1);
    if (index + 1 != kSwitchStepCount) return 0;
    const GameState state = state_at(g, state_addr);
    g.call_address<void(GuestAddr)>(state.start_hook(), state_addr);
    state.set_scene_switching(0);
    g.set(var::switch_step_index, 0u);
    return 1;
}
GAME_ENTRY(80068B2C, switch_steps)

// Waits until the pending and detached lists are empty.
static u32 switch_wait_objects(Guest& g, GuestAddr state_addr) {
    const objects::ObjectManager manager = g.get(objects::var::object_manager);
    if (manager.pending().count() != 0 || manager.detached().count() != 0) return 0;
    state_at(g, state_addr).set_player_slot(0);
    return 1;
}
GAME_ENTRY(800685F0, switch_wait_objects)

static u32 switch_prepare(Guest& g, GuestAddr state_addr) {
    const GameState state = state_at(g, state_addr);
    state.set_scene_switching(1);
    g.call(fn::select_player_slot, state.player_slot());
    g.call_address<void(GuestAddr)>(state.prepare_hook(), state_addr);
    state.set_engine_frame_flag(0);
    g.call(fn::scene_sound_start);
    g.call(fn::scene_frame_objects, state_addr);
    return 1;
}
GAME_ENTRY(80068AB0, switch_prepare)

// The first release of the game also brings the save data in. The stage
// record is 0 until the first stage is entered; the game then read the
// ambient sound kind through address 0, here that check is skipped.
static void scene_release(Guest& g, GuestAddr state_addr) {
    const GameState state = state_at(g, state_addr);
    if (state.keep_picture() != 0) {
        state.set_keep_picture(0);
    } else {
        g.set(var::screen_blank, 1u);
    }
    state.set_view_update_off_a(0);
    g.call(fn::free_screen_image);
    g.call(fn::rumble_stop_port0);
    if (const StageRecord stage = current_stage(g); stage.addr() != 0) {
        const u32 kind = stage.ambient_sound();
        if (g.call(sound::fn::tracked_sound_is_active, kind, 0u) != 0) g.call(sound::fn::tracked_sound_stop, kind, 0u);
    }
    g.set(gfx::var::min_retraces, u8{1});
    if (state.save_pending() == 1) {
        g.call(fn::save_init);
        state.set_save_pending(0);
    }
    g.call_address<void(GuestAddr)>(state.release_hook(), state_addr);
}
GAME_ENTRY(800689F0, scene_release)

// Writes the current-slot pointers of every per-slot block, with the
// collision lists chosen in between.
static void select_player_slot(Guest& g, u32 slot) {
    const GameState state = g.get(var::game_state);
    const objects::ObjectManager manager = g.get(objects::var::object_manager);
    state.set_selected_player_slot(slot);
    state.set_pview(kPerspectiveViews + kPerspectiveViewSize * slot);
    g.set(engine::var::view_record, engine::kViewRecords + engine::kViewRecordSize * slot);
    g.set(engine::var::type_registry, engine::kTypeRegistries + kTypeRegistryStride * slot);
    manager.set_active(manager.active_list_addr() + kSlotListStride * slot);
    g.call(objects::fn::collision_lists_select_slot);
    manager.set_pools(manager.pool_list_addr() + kSlotListStride * slot);
    state.set_holding_queue(kHoldingQueues + kHoldingQueueStride * slot);
    state.set_kind_table(kKindLists + kSlotListStride * slot);
    g.set(objects::var::hook_record, kHookRecords + kHookRecordStride * slot);
}
GAME_ENTRY(8006863C, select_player_slot)

// Sound scene 70 and a repeat of the last one keep what plays. Scene 36 has
// a hook that starts its own music. The game called the hook word unchecked,
// which ends the program when nothing installed it; an empty word counts as
// not called, so the stage's music command goes out.
static void scene_sound_start(Guest& g) {
    const StageRecord stage = current_stage(g);
    const u32 scene = stage.sound_scene();
    bool hook_called = false;
    g.call(objects::fn::counter_cues_stop);
    if (scene == kSoundSceneKeepMusic || scene == g.get(var::sound_scene)) {
        g.call(sound::fn::sound_set_scene, kSoundSceneNone);
    } else {
        if (scene == kSoundSceneWithHook) {
            if (const GuestAddr hook = g.get(var::sound_scene_36_hook); hook != 0) {
                g.call_address<void()>(hook);
                hook_called = true;
            }
        }
        g.call(sound::fn::sound_set_scene, scene);
        g.set(var::sound_scene, scene);
    }
    if (stage.music() != 0 && !hook_called) g.call(sound::fn::music_command, stage.music());
    if (stage.ambient_sound() != 0) g.call(sound::fn::tracked_sound_start, stage.ambient_sound(), 0u, GuestAddr{0});
}
GAME_ENTRY(800688CC, scene_sound_start)

static void reset_stage_progress(Guest& g) {
    const GameState state = g.get(var::game_state);
    state.set_last_stage_number(kStageNumberAfterReset);
    g.call(fn::clear_selected_destination);
    g.call(fn::stage_pool_set_resident_all, 0u);
    for (u32 i = 0; i < GameState::progress_counters_count; ++i) state.set_progress_counters(i, 0);
    state.set_progress_word_b30(0);
    state.set_progress_word_bac(0);
}
GAME_ENTRY(80068D24, reset_stage_progress)

// --- the hooks of a play-mode change ---------------------------------------------------------

static void mode_scene_release(Guest& g, GuestAddr state_addr) {
    const GameState state = state_at(g, state_addr);
    g.call(fn::scene_countdown_stop);
    g.call(engine::fn::view_set_behaviour, g.get(engine::var::view_record), GuestAddr{0}, GuestAddr{0});
    g.call(objects::fn::collision_lists_clear);
    g.call(objects::fn::slot_list_zero_entries, state.kind_table_addr());
    g.call(objects::fn::manager_process_lists, objects::var::object_manager.addr, 0u);
    g.call(objects::fn::object_queue_release_others, state.holding_queue());
    g.call(objects::fn::instance_pools_release_unused);
    g.call(engine::fn::object_types_release_unfrozen, g.get(engine::var::type_registry));
    g.call(fn::fill_u16, state_addr + game_state_block::kView, kViewBlockClearBytes, 0u);
    g.call(fn::stage_records_release, var::stage_block.addr);
}
GAME_ENTRY(8006872C, mode_scene_release)

// The requested play mode becomes the play mode and its stage is entered.
static void mode_scene_prepare(Guest& g, GuestAddr state_addr) {
    const GameState state = state_at(g, state_addr);
    g.call(engine::fn::hook_words_clear);
    state.set_scene_frame_function(fn::return_zero.vram);
    state.set_play_mode(state.requested_play_mode());
    g.call(fn::stage_enter, var::stage_block.addr);
    g.call(fn::stage_progress_enter);
    g.call(engine::fn::object_types_register, engine::var::type_registry.addr, g.get(engine::var::stage_record),
           state.holding_queue());
    g.call(fn::stage_resolve_entry_types, var::stage_block.addr);
    g.call(fn::pview_apply_stage_header, state.pview_addr());
    g.call(engine::fn::view_configure, engine::var::view_record.addr, g.get(engine::var::stage_record));
    g.call(engine::fn::hook_record_init);
    g.call(objects::fn::manager_reset_free_objects, objects::var::object_manager.addr);
}
GAME_ENTRY(800687B8, mode_scene_prepare)

static void mode_scene_start(Guest& g, GuestAddr state_addr) {
    if (g.call(objects::fn::object_get_player) != 0 && state_at(g, state_addr).input_lock() == 0)
        g.call(gameplay::fn::camera_follow_player_start, state_addr);
}
GAME_ENTRY(80068890, mode_scene_start)

// --- the screen image --------------------------------------------------------------------------

static void alloc_screen_image(Guest& g) {
    if (g.get(var::screen_image_block) != 0) return;
    const GuestAddr block = g.call(fn::heap_alloc_low, kScreenImageBytes);
    g.set(var::screen_image_block, block);
    if (block == 0) {
        g.call(fn::game_assert_fail, kScreenImageFile, kScreenImageLine);
        return;
    }
    g.get(var::game_state).set_screen_image((block + kScreenImageAlign - 1) & ~(kScreenImageAlign - 1));
}
GAME_ENTRY(800683A4, alloc_screen_image)

static void forget_screen_image(Guest& g) {
    g.set(var::screen_image_block, 0u);
    g.get(var::game_state).set_screen_image(0);
    g.get(var::game_state).set_frame_image(0);
}
GAME_ENTRY(80068418, forget_screen_image)

static void free_screen_image(Guest& g) {
    if (g.get(var::screen_image_block) == 0) return;
    g.call(fn::heap_free, g.get(var::screen_image_block));
    g.call(fn::forget_screen_image);
}
GAME_ENTRY(80068438, free_screen_image)

// Port 1's rumble request ends at once, and the manager stops every motor.
static void rumble_stop_port0(Guest& g) {
    rumble_port0_off(g);
    g.call(fn::rumble_stop_request, kControllerManager);
}
GAME_ENTRY(8006915C, rumble_stop_port0)

}  // namespace game::core
