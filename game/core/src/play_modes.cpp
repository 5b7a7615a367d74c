// Play modes, stage entry and stage progress. Entering a new stage resets the
// per-stage progress words; entering the same stage again (or stage 25)
// counts a repeat. In play modes 5, 7 and 8 the area and the start come from
// a destination record: one handed over by the scene change, or the selected
// default.
#include "game/core/play_modes.h"

#include <algorithm>

#include "game/arith.h"
#include "game/core/fault.h"
#include "game/core/main_loop.h"
#include "game/core/memory.h"
#include "game/core/scenes.h"
#include "game/core/stages.h"
#include "game/engine/view.h"

namespace game::core {

namespace {

// The stage block's byte of the last area requested with a mode (an index
// from +0x01); modes 6 and 19 to 22 have bytes of their own behind the rest.
u32 mode_area_index(u32 mode) {
    switch (mode) {
    case 6: return 0x16;
    case 19: return 0x12;
    case 20: return 0x13;
    case 21: return 0x15;
    case 22: return 0x14;
    default: return mode;
    }
}

// The destination of a stage entry in the destination modes: the one the
// scene change handed over, else the selected default, else none.
GuestAddr entry_destination(const Guest& g) {
    const GameState state = g.get(var::game_state);
    const auto holding = g.view<HoldingQueueHandover>(state.holding_queue());
    if (holding.destination_pending() == 1) return holding.destination();
    return state.selected_destination();
}

// An entry's coordinate cut toward zero to a whole 256 block, moved by
// `adjust` unless that is block 0.
f32 block_start(f32 coordinate, s32 adjust) {
    const s32 block = div_s32(trunc_to_s32(coordinate), 256) * 256;
    return static_cast<f32>(block == 0 ? 0 : block + adjust);
}

void set_view_stage_word(Guest& g, s32 stage) {
    g.view<engine::ViewRecord>(g.get(engine::var::view_record))
        .set_stage_word(g.read_u32(kStageViewWords + 4 * static_cast<u32>(stage)));
}

}  // namespace

// --- progress ----------------------------------------------------------------------------

static void reset_game_progress(Guest& g) {
    const GameState state = g.get(var::game_state);
    state.set_progress_word_e74(0);
    state.set_progress_word_e8c(0);
    state.set_progress_word_ea4(0);
    state.set_progress_word_eb4(0);
    state.set_progress_marks_c78(0, 0);
    for (u32 i = 1; i < GameState::progress_marks_c78_count; ++i) state.set_progress_marks_c78(i, -1);
    state.set_progress_word_b1c(0);
    state.set_progress_word_b20(0);
    for (u32 i = 0; i < GameState::progress_counters_count; ++i) state.set_progress_counters(i, 0);
    state.set_progress_word_aa8(5);
    state.set_progress_word_aac(0);
    state.set_progress_word_b30(0);
    state.set_progress_word_bac(0);
    state.set_progress_word_c28(0);
    g.call(fn::fill_u16, state.progress_bytes_b34_addr(0), GameState::progress_bytes_b34_count, 0u);
    g.call(fn::fill_u16, state.progress_bytes_bb0_addr(0), GameState::progress_bytes_bb0_count, 0u);
    state.set_progress_marks(state.progress_marks() & ~0x0E00u);
}
GAME_ENTRY(8006CFC0, reset_game_progress)

// A new stage: its default destinations, no flags, no repeats.
static void stage_progress_setup(Guest& g, s32 stage) {
    const GameState state = g.get(var::game_state);
    const GuestAddr destinations = state.addr() + game_state_block::kDestinations;
    g.call(fn::copy_bytes, destinations, kDefaultDestinations, kDefaultDestinationCount * DestinationRecord::kSize);
    for (u32 k = 0; k < kDefaultDestinationCount; ++k)
        g.view<DestinationRecord>(destinations, k)
            .set_area(g.read_u8(kDefaultDestinationAreas + 4 * static_cast<u32>(stage) + k));
    for (u32 i = 0; i < GameState::stage_flags_count; ++i) state.set_stage_flags(i, 0);
    state.set_selected_destination(0);
    state.set_repeat_count(0);
    set_view_stage_word(g, stage);
}
GAME_ENTRY(8006D0F4, stage_progress_setup)

static void clear_selected_destination(Guest& g) { g.get(var::game_state).set_selected_destination(0); }
GAME_ENTRY(8006D1C0, clear_selected_destination)

// Area 79 enters a new stage without resetting the progress (and without
// counting a repeat). The view's stage word of a repeat is that of the stage
// recorded before this one.
static void stage_progress_enter(Guest& g) {
    const GameState state = g.get(var::game_state);
    const s32 stage = g.view<StageRecord>(g.get(engine::var::stage_record)).stage_number();
    if (stage == 0) return;
    const u8 area = g.get(var::stage_block).slot_area(state.selected_player_slot());
    const s32 last = state.last_stage_number();
    if (stage != kRepeatStage && stage != last && area != kProgressKeepingArea) {
        g.call(fn::reset_game_progress);
        g.call(fn::stage_progress_setup, stage);
    }
    if (stage == kRepeatStage || stage == last) {
        state.set_repeat_count(std::clamp(state.repeat_count() + 1, 0, kRepeatLimit));
        set_view_stage_word(g, last);
    }
    state.set_stage_entry_word(0);
    const GuestAddr health = state.health_addr(0) + 4 * state.hero_colour();
    if (g.read_u32(health) > kHealthLimit) g.write_u32(health, kHealthLimit);
    g.call(fn::fill_u16, state.stage_entry_bytes_addr(0), game_state_block::kStageEntryBytesSize, 0u);
    state.set_last_stage_number(stage);
}
GAME_ENTRY(8006D1CC, stage_progress_enter)

static s32 highest_set_flag(Guest& g) {
    const GameState state = g.get(var::game_state);
    for (s32 i = 3; i >= 0; --i)
        if (state.stage_flags(static_cast<u32>(i) + 1) != 0) return i;
    return -1;
}
GAME_ENTRY(8006D2E0, highest_set_flag)

// --- stage entry -------------------------------------------------------------------------

static u8 stage_choose_area(Guest& g, GuestAddr block) {
    const GameState state = g.get(var::game_state);
    const u8 area = g.view<StageBlock>(block).slot_area(state.selected_player_slot());
    if (!is_destination_mode(state.play_mode())) return area;
    const GuestAddr destination = entry_destination(g);
    return destination != 0 ? g.view<DestinationRecord>(destination).area() : area;
}
GAME_ENTRY(8006D7E8, stage_choose_area)

// A destination naming an entry starts on the 256 block of that entry,
// 64 to the left of it and 16 lower; a block-0 coordinate stays 0.
static void stage_start_from_destination(Guest& g, GuestAddr stage_addr, GuestAddr destination_addr) {
    const StageRecord stage = g.view<StageRecord>(stage_addr);
    const DestinationRecord destination = g.view<DestinationRecord>(destination_addr);
    if (destination.entry_id() == kExplicitPosition) {
        stage.set_start(0, destination.x());
        stage.set_start(1, destination.y());
        return;
    }
    const GuestAddr entry_addr = g.call(fn::stage_find_entry, stage.cell_addr(), destination.entry_id());
    if (entry_addr == 0) {
        g.call(fn::game_assert_fail, kDestinationEntryFile, kDestinationEntryLine);
        return;  // the assertion never returns on the console
    }
    const StageEntry entry = g.view<StageEntry>(entry_addr);
    stage.set_start(0, block_start(entry.x(), -64));
    stage.set_start(1, block_start(entry.y(), 16));
}
GAME_ENTRY(8006DC38, stage_start_from_destination)

static void stage_set_start_position(Guest& g, GuestAddr stage_addr) {
    const StageRecord stage = g.view<StageRecord>(stage_addr);
    stage.set_start(2, stage.default_start(2));
    if (is_destination_mode(g.get(var::game_state).play_mode())) {
        if (const GuestAddr destination = entry_destination(g); destination != 0) {
            g.call(fn::stage_start_from_destination, stage_addr, destination);
            return;
        }
    }
    stage.set_start(0, stage.default_start(0));
    stage.set_start(1, stage.default_start(1));
}
GAME_ENTRY(8006DD34, stage_set_start_position)

static void stage_enter(Guest& g, GuestAddr block_addr) {
    const GameState state = g.get(var::game_state);
    const StageBlock block = g.view<StageBlock>(block_addr);
    const u8 area = g.call(fn::stage_choose_area, block_addr);
    g.write_u8(block.slot_area_addr(0) + state.player_slot(), area);
    g.call(fn::stage_load, block_addr, area);
    g.call(fn::stage_set_start_position, block.current_record());
    g.view<HoldingQueueHandover>(state.holding_queue()).set_destination_pending(0);
}
GAME_ENTRY(8006DDCC, stage_enter)

// --- play-mode requests ------------------------------------------------------------------

// The game wrote the area byte of any mode number; those above 22 would land
// on the stage block's table pointer and current record, so they record no
// area of their own.
static void game_mode_record(Guest& g, u32 mode_word, u32 area_word) {
    const GameState state = g.get(var::game_state);
    const StageBlock block = g.get(var::stage_block);
    const u8 mode = static_cast<u8>(mode_word);
    const u8 area = static_cast<u8>(area_word);
    if (mode <= kLastPlayMode) block.set_mode_area(mode_area_index(mode), area);
    state.set_requested_play_mode(mode);
    g.write_u8(block.slot_area_addr(0) + state.player_slot(), area);
}
GAME_ENTRY(8006DFC4, game_mode_record)

static u32 game_mode_request(Guest& g, u32 mode, u32 area) {
    g.call(fn::game_mode_record, mode & 0xFF, area & 0xFF);
    const GuestAddr start =
        is_destination_mode(g.get(var::game_state).requested_play_mode()) ? fn::mode_scene_start.vram : fn::return_zero.vram;
    g.call(fn::scene_change_reset_objects, fn::mode_scene_release.vram, fn::mode_scene_prepare.vram, start);
    return 1;
}
GAME_ENTRY(8006E06C, game_mode_request)

static u32 change_game_mode(Guest& g, u32 /*ignored*/, u32 mode, u32 area) {
    return g.call(fn::game_mode_request, mode & 0xFF, area & 0xFF);
}
GAME_ENTRY(8006E0FC, change_game_mode)

}  // namespace game::core
