#pragma once
// Play modes and stage progress: a change of play mode records the mode and
// the area and requests a scene change; when the new scene starts, the area
// to enter is chosen, its stage record loaded, the player's start position
// worked out and the run's progress updated.
#include "game/entry.h"
#include "game/record.h"

namespace game::core {

// Where a scene change puts the player: an entry of a stage, or (id -1) an
// explicit position.
#define GAME_CORE_DESTINATION_RECORD_FIELDS(FIELD, ARRAY) \
    FIELD(entry_id, u32, 0x00)                            \
    FIELD(area, u8, 0x04)                                 \
    FIELD(x, f32, 0x08)                                   \
    FIELD(y, f32, 0x0C)
KESTRO_RECORD(DestinationRecord, 24, GAME_CORE_DESTINATION_RECORD_FIELDS);
inline constexpr u32 kExplicitPosition = 0xFFFFFFFFu;
inline constexpr u32 kDefaultDestinationCount = 4;

// The fields of the object system's holding-queue record that hand a
// destination over to the next stage.
#define GAME_CORE_HOLDING_QUEUE_HANDOVER_FIELDS(FIELD, ARRAY) \
    FIELD(destination_pending, s16, 0x7C)                     \
    FIELD(destination, GuestAddr, 0x80)
KESTRO_RECORD(HoldingQueueHandover, 132, GAME_CORE_HOLDING_QUEUE_HANDOVER_FIELDS);

// Game data: the four default destinations, their area bytes per stage
// number (four each) and the view record's word per stage number.
inline constexpr GuestAddr kDefaultDestinations = 0x800A7770u;
inline constexpr GuestAddr kDefaultDestinationAreas = 0x800A77D0u;
inline constexpr GuestAddr kStageViewWords = 0x800A7838u;

// The highest play mode; the area bytes of higher ones would fall on the
// stage block's later fields.
inline constexpr u32 kLastPlayMode = 22;
// The stage that always counts a repeat, and the area that keeps the progress.
inline constexpr s32 kRepeatStage = 25;
inline constexpr u8 kProgressKeepingArea = 79;
inline constexpr s32 kRepeatLimit = 255;
inline constexpr u32 kHealthLimit = 8;

// The assertion on a destination naming an entry its stage does not have.
inline constexpr GuestAddr kDestinationEntryFile = 0x800B10F4u;
inline constexpr s32 kDestinationEntryLine = 574;

#define GAME_CORE_PLAY_MODES_FUNCTIONS(X)                                       \
    X(8006CFC0, 0x134, reset_game_progress, void())                             \
    X(8006D0F4, 0xCC, stage_progress_setup, void(s32))                          \
    X(8006D1C0, 0x0C, clear_selected_destination, void())                       \
    X(8006D1CC, 0x114, stage_progress_enter, void())                            \
    X(8006D2E0, 0x60, highest_set_flag, s32())                                  \
    X(8006D7E8, 0x74, stage_choose_area, u8(GuestAddr))                         \
    X(8006DC38, 0xFC, stage_start_from_destination, void(GuestAddr, GuestAddr)) \
    X(8006DD34, 0x98, stage_set_start_position, void(GuestAddr))                \
    X(8006DDCC, 0x58, stage_enter, void(GuestAddr))                             \
    X(8006DFC4, 0xA8, game_mode_record, void(u32, u32))                         \
    X(8006E06C, 0x90, game_mode_request, u32(u32, u32))                         \
    X(8006E0FC, 0x28, change_game_mode, u32(u32, u32, u32))
GAME_CORE_PLAY_MODES_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
