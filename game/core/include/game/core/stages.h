#pragma once
// Stage records: every stage (area) is described in the ROM by a 280-byte
// header and a list of entries, each naming an object type and a position.
// Before a stage is played its description is brought into a record: one of
// eleven pooled records, kept across stage changes while resident, or the
// scratch record that serves every stage that is not kept.
#include "game/entry.h"
#include "game/objects/slot_list.h"
#include "game/record.h"

namespace game::core {

// An entry of a stage. The ROM holds its first 12 bytes; the descriptor of
// its object type is filled in once the stage's types are registered.
#define GAME_CORE_STAGE_ENTRY_FIELDS(FIELD, ARRAY)                                 \
    FIELD(id, u32, 0x00) /* the upper half is the object type id, 0xFFFF = none */ \
    FIELD(x, f32, 0x04)                                                            \
    FIELD(y, f32, 0x08)                                                            \
    FIELD(descriptor, GuestAddr, 0x0C)
KESTRO_RECORD(StageEntry, 16, GAME_CORE_STAGE_ENTRY_FIELDS);
inline constexpr u32 kStageEntryRomSize = 12;
inline constexpr u16 kNoEntryType = 0xFFFF;

// A cell: its entries. In the ROM the entries' address is segmented.
#define GAME_CORE_STAGE_CELL_FIELDS(FIELD, ARRAY) \
    FIELD(count, s16, 0x00)                       \
    FIELD(entries, GuestAddr, 0x04)
KESTRO_RECORD(StageCell, 8, GAME_CORE_STAGE_CELL_FIELDS);

// A stage record: the stage header read from the ROM (+0x04 to +0x11B), the
// start position of the current entry into the stage and the stage's one cell.
#define GAME_CORE_STAGE_RECORD_FIELDS(FIELD, ARRAY)                                             \
    FIELD(resident, u8, 0x000) /* 1: stays loaded when records are released */                  \
    FIELD(area, u8, 0x001)     /* of the stage held, 255 = free */                              \
    ARRAY(camera_eye, f32, 0x004, 3)                                                            \
    ARRAY(camera_angle, f32, 0x010, 3)                                                          \
    ARRAY(camera_look_at, f32, 0x01C, 3)                                                        \
    FIELD(view_update, GuestAddr, 0x028) /* the perspective view's */                           \
    ARRAY(default_start, f32, 0x02C, 3)                                                         \
    FIELD(object_scale_x, f32, 0x03C) /* scales new objects x and y */                          \
    FIELD(object_scale_y, f32, 0x040)                                                           \
    FIELD(limit_x_low, f32, 0x044) /* how far the view may go */                                \
    FIELD(limit_x_high, f32, 0x048)                                                             \
    FIELD(limit_z_low, f32, 0x04C)                                                              \
    FIELD(limit_z_high, f32, 0x050)                                                             \
    FIELD(limit_y_low, f32, 0x054)                                                              \
    FIELD(limit_y_high, f32, 0x058)                                                             \
    FIELD(cell_rows, u8, 0x05C)                                                                 \
    FIELD(cell_columns, u8, 0x05D)                                                              \
    FIELD(cells, GuestAddr, 0x060) /* in the ROM, the cell table; here, cell_table's address */ \
    FIELD(sound_scene, u32, 0x104)                                                              \
    FIELD(ambient_sound, u32, 0x108)  /* tracked sound kind, 0 = none */                        \
    FIELD(light_flags, u32, 0x10C)    /* bit 29 the light effect, bits 28..27 its level */      \
    FIELD(offscreen_pass, u32, 0x110) /* the objects' off-screen pass this stage runs */        \
    FIELD(stage_number, s16, 0x114)                                                             \
    FIELD(music, u32, 0x118) /* music command, 0 = none */                                      \
    ARRAY(start, f32, 0x11C, 3)                                                                 \
    FIELD(cell_table, GuestAddr, 0x128) /* the address of cell */                               \
    FIELD(cell, StageCell, 0x12C)                                                               \
    ARRAY(entries, StageEntry, 0x134, 150)
KESTRO_RECORD(StageRecord, 2708, GAME_CORE_STAGE_RECORD_FIELDS);
inline constexpr u32 kStageHeaderOffset = 4;
inline constexpr u32 kStageHeaderSize = 280;
inline constexpr u8 kFreeArea = 255;

// The stage block (game state +0x57C). The area bytes by play mode run from
// +0x01; the player slots' areas to enter from +0x1C.
#define GAME_CORE_STAGE_BLOCK_FIELDS(FIELD, ARRAY) \
    ARRAY(mode_area, u8, 0x01, 23)                 \
    FIELD(stage_table, GuestAddr, 0x18)            \
    ARRAY(slot_area, u8, 0x1C, 4)                  \
    FIELD(current_record, GuestAddr, 0x20)         \
    FIELD(pool, objects::SlotList, 0x24)
KESTRO_RECORD(StageBlock, 56, GAME_CORE_STAGE_BLOCK_FIELDS);
namespace var {
inline constexpr Global<StageBlock> stage_block{0x800F841Cu};
}  // namespace var

// The stage table (ROM data), by area number.
#define GAME_CORE_STAGE_TABLE_ENTRY_FIELDS(FIELD, ARRAY) \
    FIELD(resident, u8, 0x00)                            \
    FIELD(header, u32, 0x04) /* segmented ROM address */
KESTRO_RECORD(StageTableEntry, 8, GAME_CORE_STAGE_TABLE_ENTRY_FIELDS);
inline constexpr GuestAddr kStageTable = 0x800A78A0u;

// The pool: its array of record addresses, its records and the scratch record.
inline constexpr GuestAddr kStagePool = 0x80101188u;
inline constexpr GuestAddr kStagePoolRecords = 0x801011B8u;
inline constexpr GuestAddr kScratchStageRecord = 0x801006F0u;
inline constexpr u32 kStagePoolSize = 11;

// A cell holds fewer than 150 entries; they are read into a heap buffer first.
inline constexpr s16 kStageEntryLimit = 150;
inline constexpr u32 kStageEntryBufferBytes = 1800;

// Assertions: file-name strings (ROM data) and lines.
inline constexpr GuestAddr kStageBufferFile = 0x800B10C4u;
inline constexpr s32 kStageBufferLine = 406;
inline constexpr GuestAddr kStageEntryCountFile = 0x800B10D4u;
inline constexpr s32 kStageEntryCountLine = 416;
inline constexpr GuestAddr kStageNotLoadedFile = 0x800B10E4u;
inline constexpr s32 kStageNotLoadedLine = 472;
inline constexpr GuestAddr kStageEntryTypeFile = 0x800B1104u;
inline constexpr s32 kStageEntryTypeLine = 693;

#define GAME_CORE_STAGES_FUNCTIONS(X)                                 \
    X(8006D360, 0xC0, stage_pool_highest_used, s32())                 \
    X(8006D420, 0x4C, stage_pool_used_count, s32())                   \
    X(8006D46C, 0x9C, stage_record_free_cells, void(GuestAddr))       \
    X(8006D508, 0x4C, stage_record_clear, void(GuestAddr))            \
    X(8006D554, 0x48, stage_pool_next_free, GuestAddr())              \
    X(8006D59C, 0x54, stage_record_take, GuestAddr(u8))               \
    X(8006D5F0, 0x40, stage_record_release, u32(GuestAddr))           \
    X(8006D630, 0x84, stage_pool_release_unused, void(GuestAddr))     \
    X(8006D6B4, 0x30, stage_records_release, void(GuestAddr))         \
    X(8006D6E4, 0x14, stage_record_has_id, u32(GuestAddr, GuestAddr)) \
    X(8006D6F8, 0x34, stage_pool_find, GuestAddr(u8))                 \
    X(8006D72C, 0x48, stage_record_set_resident, void(u8, u32))       \
    X(8006D774, 0x74, stage_pool_set_resident_all, void(u32))         \
    X(8006D85C, 0x1B0, stage_record_load, u32(GuestAddr, u32))        \
    X(8006DA0C, 0xE8, stage_load, u32(GuestAddr, u8))                 \
    X(8006DAF4, 0x144, stage_find_entry, GuestAddr(GuestAddr, u32))   \
    X(8006DE24, 0xF0, stage_resolve_entry_types, void(GuestAddr))     \
    X(8006DF14, 0xB0, stage_block_init, void(GuestAddr))
GAME_CORE_STAGES_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
