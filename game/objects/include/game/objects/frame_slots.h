#pragma once
// Frame slots and draw pools of the render kinds: each drawn object owns a
// slot of its kind, the index of its draw record in the pool of the current
// frame; the pools alternate with the draw bank every frame.
#include "game/entry.h"
#include "game/record.h"

namespace game::objects {

// One render kind's pools (ROM data, one entry per kind 0..6).
#define GAME_OBJECTS_RENDER_KIND_POOL_FIELDS(FIELD, ARRAY)                   \
    FIELD(slot_count, s32, 0x00)                                             \
    FIELD(slot_used, GuestAddr, 0x04) /* slot_count bytes: 0 free, 1 used */ \
    FIELD(bank0_pool, GuestAddr, 0x0C)                                       \
    FIELD(bank1_pool, GuestAddr, 0x10)
KESTRO_RECORD(RenderKindPool, 20, GAME_OBJECTS_RENDER_KIND_POOL_FIELDS);

inline constexpr GuestAddr kRenderKindPools = 0x800A6344u;
inline constexpr u32 kDrawnKinds = 7;

// 64-byte matrices handed out in order and never returned.
inline constexpr GuestAddr kMatrixPool = 0x800F5858u;
inline constexpr u32 kMatrixSize = 64;
inline constexpr u32 kMatrixPoolCount = 152;
namespace var {
inline constexpr Global<u32> matrices_used{0x800A6340u};
}  // namespace var

// Records of the pools the set-up fills: polygon records of kind 0, matrix
// records of kind 1 and the one matrix record of kind 3; the map record's word.
inline constexpr u32 kPolygonRecordSize = 56;
inline constexpr u32 kPolygonRecords = 300;
inline constexpr u32 kMatrixRecordSize = 36;
inline constexpr u32 kMatrixRecords = 75;
inline constexpr u32 kMatrixRecordMatrixOffset = 0x10;
inline constexpr u32 kMatrix8RecordMatrixOffset = 0x18;
inline constexpr u32 kMapPoolWordOffset = 0x19C;

inline constexpr s32 kMatrixPoolLine = 46;
inline constexpr s32 kFrameSlotLine = 220;

#define GAME_OBJECTS_FRAME_SLOTS_FUNCTIONS(X)                         \
    X(8005C9A8, 0x4C, object_drop_render_record, void(GuestAddr))     \
    X(8005D8C0, 0x5C, matrix_pool_alloc, GuestAddr())                 \
    X(8005D91C, 0x50, render_kind_frames_reset, void())               \
    X(8005D96C, 0x10C, render_kind_frame_acquire, s32(u8))            \
    X(8005DA78, 0x2C, render_kind_frame_release_index, void(u8, s32)) \
    X(8005DAA4, 0x40, render_kind_frame_release, void(GuestAddr))     \
    X(8005DAE4, 0x50, draw_banks_select, void(GuestAddr))             \
    X(8005DB34, 0x44, draw_banks_flip, void())                        \
    X(8005DB78, 0x54, draw_pool_init_polygons, void(GuestAddr))       \
    X(8005E278, 0x70, draw_pool_init_matrix_records, void(GuestAddr)) \
    X(8005E820, 0x64, draw_pool_init_matrix8_record, void(GuestAddr)) \
    X(8005EFE0, 0x8, draw_pool_init_map, void(GuestAddr))
GAME_OBJECTS_FRAME_SLOTS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::objects
