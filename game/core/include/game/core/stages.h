#pragma once
// Play modes, stage entry and the stage records, as the rest of the game calls them.
#include "game/entry.h"
#include "game/record.h"

namespace game::core {

// A stage record: the stage header read from the ROM (from +0x04) and the
// stage's entries.
#define GAME_CORE_STAGE_RECORD_FIELDS(FIELD, ARRAY)                \
    ARRAY(camera_eye, f32, 0x04, 3)                                \
    ARRAY(camera_angle, f32, 0x10, 3)                              \
    ARRAY(camera_look_at, f32, 0x1C, 3)                            \
    FIELD(view_update, GuestAddr, 0x28) /* the perspective view's */
GAME_RECORD(StageRecord, 2708, GAME_CORE_STAGE_RECORD_FIELDS);

// The stage block (game state +0x57C).
#define GAME_CORE_STAGE_BLOCK_FIELDS(FIELD, ARRAY) FIELD(current_record, GuestAddr, 0x20)
GAME_RECORD(StageBlock, 56, GAME_CORE_STAGE_BLOCK_FIELDS);
inline constexpr Global<StageBlock> kStageBlock{0x800F841Cu};

// Clears the selected destination.
GAME_CALLEE(8006D1C0, clear_selected_destination, void())
// Initialises the stage block at a0 and its record pool.
GAME_CALLEE(8006DF14, stage_block_init, void(GuestAddr))
// Requests play mode a1 in area a2 (a0 is not read); answers 1.
GAME_CALLEE(8006E0FC, change_game_mode, u32(u32, u32, u32))

} // namespace game::core
