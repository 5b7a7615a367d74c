#pragma once
// The object manager: one record holding every list of objects, the frame
// steps that drive it and the per-frame pass over the active objects.
#include "game/entry.h"
#include "game/objects/slot_list.h"
#include "game/record.h"

namespace game::objects {

#define GAME_OBJECTS_OBJECT_MANAGER_FIELDS(FIELD, ARRAY) \
    FIELD(frame_function, GuestAddr, 0x000)              \
    FIELD(blocks, SlotList, 0x004)                       \
    FIELD(active, GuestAddr, 0x018)                      \
    FIELD(active_list, SlotList, 0x01C)                  \
    FIELD(player, GuestAddr, 0x030)                      \
    FIELD(pending, SlotList, 0x034)                      \
    FIELD(detached, SlotList, 0x048)                     \
    FIELD(doomed, SlotList, 0x05C)                       \
    FIELD(draw_order, SlotList, 0x070)                   \
    FIELD(pools, GuestAddr, 0x084)                       \
    FIELD(pool_list, SlotList, 0x088)                    \
    ARRAY(collision, GuestAddr, 0x09C, 4)                \
    ARRAY(collision_lists, SlotList, 0x0AC, 4)           \
    FIELD(suspended, SlotList, 0x0FC)
KESTRO_RECORD(ObjectManager, 0x110, GAME_OBJECTS_OBJECT_MANAGER_FIELDS);

namespace var {
inline constexpr Global<ObjectManager> object_manager{0x800F87F8u};
}  // namespace var

// Pause level (game state byte +5): non-zero selects the paused per-object steps.
inline constexpr Global<u8> kPauseLevel{0x800F7EA5u};
// Per-object update and closing steps, running and paused (ROM data).
inline constexpr GuestAddr kUpdateSteps = 0x800A0540u;
inline constexpr GuestAddr kClosingSteps = 0x800A0548u;
namespace var {
// The phased step: the current phase, its two routines (ROM data) and the last result.
inline constexpr Global<u32> phase{0x800A0550u};
}  // namespace var
inline constexpr GuestAddr kPhaseRoutines = 0x800A0554u;
namespace var {
inline constexpr Global<u32> phase_result{0x800D8154u};
// The current hook record (engine::HookRecord).
inline constexpr Global<GuestAddr> hook_record{0x800F9258u};
}  // namespace var
// Functions that the flush of the pending ring calls first, when set.
inline constexpr Global<GuestAddr> kFlushHookFirst{0x800F89C4u};
inline constexpr Global<GuestAddr> kFlushHookSecond{0x800F8D74u};

inline constexpr s32 kPromotePendingLine = 1009;
inline constexpr s32 kPendingLeftLine = 1020;
inline constexpr s32 kPromoteDetachedLine = 1151;
inline constexpr s32 kCountdownAddressLine = 1421;
inline constexpr s32 kCountdownPopLine = 1433;
inline constexpr s32 kFrameUpdateLine = 1565;
inline constexpr s32 kStepPhasedLine = 1623;

#define GAME_OBJECTS_MANAGER_FUNCTIONS(X)                                \
    X(80044250, 0x90, manager_promote_pending, void(GuestAddr))          \
    X(800442E0, 0x10, pending_ring_rewind, void(GuestAddr))              \
    X(800442F0, 0x5C, object_promote_pending, void(GuestAddr))           \
    X(8004434C, 0xA0, manager_promote_first_fixed, GuestAddr(GuestAddr)) \
    X(8004445C, 0x74, manager_promote_detached, void(GuestAddr))         \
    X(80044800, 0x8C, delete_countdown_step, void(GuestAddr))            \
    X(8004488C, 0x30, delete_countdown_pass, void(GuestAddr))            \
    X(800448BC, 0x198, objects_per_frame_pass, void(GuestAddr))          \
    X(80044A54, 0x74, manager_frame_update, void(GuestAddr))             \
    X(80044AC8, 0x24, manager_phase_fixed_objects, u32(GuestAddr))       \
    X(80044AEC, 0x94, manager_flush_pending, u32(GuestAddr))             \
    X(80044B80, 0xD8, manager_step_phased, u32(GuestAddr))
GAME_OBJECTS_MANAGER_FUNCTIONS(GAME_DECLARE_FUNCTION)

// Releases the entries of the pending, detached, current active and later
// lists (a0 = the manager, a1 = a word, 0 at a scene change).
GAME_CALLEE(8004404C, manager_process_lists, void(GuestAddr, u32))
// Puts every one of the 100 static object blocks back on the free list (a0 = the manager).
GAME_CALLEE(80044C58, manager_reset_free_objects, void(GuestAddr))
// Initialises the manager's slot lists (a0 = the manager).
GAME_CALLEE(80044E38, object_manager_init, void(GuestAddr))
// Releases the entries of the holding queues of the record at a0 except the one it names.
GAME_CALLEE(8005D160, object_queue_release_others, void(GuestAddr))
// Points the holding-queue word at the current player slot's record and
// clears it (a0 = the holding-queue word).
GAME_CALLEE(8005D420, object_queue_init, void(GuestAddr))

}  // namespace game::objects
