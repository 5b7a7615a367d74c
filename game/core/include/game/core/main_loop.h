#pragma once
// The main thread: game init against the one game-wide state record, and the
// per-frame main loop (state function, rumble, frame counter, sound, frame
// callback), with its deferred calls and frame slots.
#include "game/entry.h"
#include "game/os_bridges.h"
#include "game/record.h"

namespace game::core {

// A call queued for the start of the next frame.
#define GAME_CORE_DEFERRED_CALL_FIELDS(FIELD, ARRAY) \
    FIELD(argument, u32, 0x00)                       \
    FIELD(function, GuestAddr, 0x04)
KESTRO_RECORD(DeferredCall, 8, GAME_CORE_DEFERRED_CALL_FIELDS);

// The game-wide state record, with the fields of the main thread and the
// scene switch. The blocks inside it that other parts of the game own are
// named by their offsets below.
#define GAME_CORE_GAME_STATE_FIELDS(FIELD, ARRAY)                                               \
    FIELD(save_pending, u8, 0x00)                                                               \
    FIELD(requested_play_mode, u8, 0x01)                                                        \
    FIELD(play_mode, u8, 0x02)                                                                  \
    FIELD(scene_switching, u8, 0x03)                                                            \
    FIELD(reset_latch, u8, 0x04)                                                                \
    FIELD(input_lock, u8, 0x05) /* 2 also keeps the rumble motors off */                        \
    FIELD(view_update_off_a, u8, 0x06)                                                          \
    FIELD(view_update_off_b, u8, 0x07)                                                          \
    FIELD(player1_pad, GuestAddr, 0x08)                                                         \
    FIELD(player2_pad, GuestAddr, 0x0C)                                                         \
    FIELD(poll_function, GuestAddr, 0x10)                                                       \
    FIELD(scene_frame_function, GuestAddr, 0x18)                                                \
    FIELD(state_function, GuestAddr, 0x1C)                                                      \
    FIELD(keep_picture, u8, 0x20)                                                               \
    FIELD(frame_callback, GuestAddr, 0x24)                                                      \
    FIELD(deferred_count, s16, 0x28)                                                            \
    ARRAY(deferred_call, DeferredCall, 0x2C, 20)                                                \
    FIELD(release_hook, GuestAddr, 0xCC)                                                        \
    FIELD(prepare_hook, GuestAddr, 0xD0)                                                        \
    FIELD(start_hook, GuestAddr, 0xD4)                                                          \
    FIELD(frame_counter, u32, 0xD8)                                                             \
    FIELD(frame_image, GuestAddr, 0xF0)                                                         \
    FIELD(screen_image, GuestAddr, 0x158)                                                       \
    FIELD(frame_slot, u8, 0x15C)                                                                \
    ARRAY(slot_pending, u8, 0x15D, 10)                                                          \
    ARRAY(slot_queue, os::GuestMessageQueue, 0x168, 10)                                         \
    ARRAY(slot_messages, u32, 0x258, 100) /* 10 per slot */                                     \
    FIELD(engine_frame_flag, u8, 0x3EA)   /* the engine services' per-frame byte */             \
    FIELD(selected_player_slot, u32, 0x3EC)                                                     \
    FIELD(player_slot, u32, 0x3F0) /* the one the next scene switch selects */                  \
    FIELD(pview, GuestAddr, 0x3F4)                                                              \
    FIELD(last_stage_number, s32, 0x5B4) /* of the stage last entered */                        \
    ARRAY(stage_flags, u32, 0x5B8, 5)                                                           \
    FIELD(selected_destination, GuestAddr, 0x62C) /* one of the four defaults, or 0 */          \
    FIELD(repeat_count, s32, 0x630)               /* entries in a row into the same stage */    \
    FIELD(holding_queue, GuestAddr, 0x8D0)        /* the current slot's holding-queue record */ \
    FIELD(kind_table, GuestAddr, 0xA68)           /* the current slot's kind list */            \
    FIELD(frame_parity, u8, 0xA80)                /* the draw bank of this frame */             \
    ARRAY(kind_draw_pools, GuestAddr, 0xA84, 7)   /* this bank's draw pool per render kind */   \
    FIELD(stage_entry_word, u32, 0xAA4)           /* cleared at every stage entry */            \
    FIELD(progress_word_aa8, u32, 0xAA8)                                                        \
    FIELD(progress_word_aac, u32, 0xAAC)                                                        \
    ARRAY(progress_counters, u32, 0xAB0, 10) /* counted into by object code */                  \
    ARRAY(stage_entry_bytes, u8, 0xAD8, 60)  /* cleared at every stage entry, with the next 4 */ \
    FIELD(size_class, u8, 0xB14)              /* the hero's size class */                       \
    ARRAY(stage_entry_tail, u8, 0xB15, 3)                                                       \
    FIELD(progress_word_b1c, u32, 0xB1C)                                                        \
    FIELD(progress_word_b20, u32, 0xB20)                                                        \
    FIELD(progress_word_b30, u32, 0xB30)                                                        \
    ARRAY(progress_bytes_b34, u8, 0xB34, 120)                                                   \
    FIELD(progress_word_bac, u32, 0xBAC)                                                        \
    ARRAY(progress_bytes_bb0, u8, 0xBB0, 120)                                                   \
    FIELD(progress_word_c28, u32, 0xC28)                                                        \
    ARRAY(progress_marks_c78, s32, 0xC78, 11) /* the first 0, the rest -1 after a reset */      \
    FIELD(progress_blocked, s32, 0xCE8)       /* 1: the progress limit test fails */            \
    FIELD(progress_word_e74, u32, 0xE74)                                                        \
    FIELD(progress_word_e8c, u32, 0xE8C)                                                        \
    FIELD(progress_word_ea4, u32, 0xEA4)                                                        \
    FIELD(progress_word_eb4, u32, 0xEB4)                                                        \
    FIELD(hero_colour, u32, 0xF10)                                                              \
    ARRAY(health, u32, 0xF14, 16) /* by hero colour */                                          \
    FIELD(progress_marks, u32, 0xF54)                                                           \
    ARRAY(save_area, u8, 0xFB8, 1024)                                                           \
    FIELD(countdown, u32, 0x14E8)                                                               \
    FIELD(countdown_flag, u32, 0x14EC)
KESTRO_RECORD(GameState, 5360, GAME_CORE_GAME_STATE_FIELDS);

namespace var {
inline constexpr Global<GameState> game_state{0x800F7EA0u};
}  // namespace var

// Offsets of the blocks of the game state that other parts of the game own.
namespace game_state_block {
inline constexpr u32 kFrameDescriptor = 0xE0;  // the graphics library's frame descriptor
inline constexpr u32 kView = 0x478;            // the engine's view record
inline constexpr u32 kStage = 0x57C;           // the stage block
inline constexpr u32 kDestinations = 0x5CC;    // the stage's four default destination records
inline constexpr u32 kTypeRegistry = 0x634;    // the engine's object-type registry
inline constexpr u32 kObjectManager = 0x958;
inline constexpr u32 kDrawList = 0x9C8;  // the slot list the frame's draw list is built from
inline constexpr u32 kEngineBlock = 0xAA0;
// The bytes every stage entry clears: the input block, the hero's size class and more.
inline constexpr u32 kStageEntryBytesSize = 64;
}  // namespace game_state_block
inline constexpr u32 kDeferredCallCapacity = 20;
inline constexpr u32 kFrameSlotCount = 10;
inline constexpr s32 kFrameSlotCapacity = 10;

// File-name string (ROM data) and line of the assertion on a deferred call to 0.
inline constexpr GuestAddr kDeferredCallFile = 0x800B0E18u;
inline constexpr s32 kDeferredCallLine = 424;

// Four bytes, one per controller port.
#define GAME_CORE_PORT_BYTES_FIELDS(FIELD, ARRAY) ARRAY(port, u8, 0x00, 4)
KESTRO_RECORD(PortBytes, 4, GAME_CORE_PORT_BYTES_FIELDS);

namespace var {
// Rumble requests, set by other code: strength in percent (above 100 counts
// as 100), frames to hold it, and the fall per frame once the hold is over.
inline constexpr Global<PortBytes> rumble_level{0x800FAAF8u};
inline constexpr Global<PortBytes> rumble_hold{0x800FAB1Cu};
inline constexpr Global<PortBytes> rumble_decay{0x800FAB20u};
// The pulse-width accumulator (0 to 99) and this frame's motor bits.
inline constexpr Global<PortBytes> rumble_phase{0x800F95A4u};
inline constexpr Global<PortBytes> rumble_motor{0x800F95A8u};
}  // namespace var
inline constexpr u8 kRumbleFull = 100;

// Seed of both random generators after game init.
inline constexpr u32 kRandomSeed = 1;

#define GAME_CORE_MAIN_LOOP_FUNCTIONS(X)                           \
    X(800675F0, 0x8C, frame_slots_wait, void(GuestAddr))           \
    X(8006767C, 0x7C, frame_slots_init, void(GuestAddr))           \
    X(80068470, 0x78, game_add_deferred_call, u32(GuestAddr, u32)) \
    X(800684E8, 0x78, run_deferred_calls, void(GuestAddr))         \
    X(80068560, 0x4C, frame_callback, void(GuestAddr))             \
    X(800685AC, 0x44, frame_callback_first, void(GuestAddr))       \
    X(80068E24, 0xB0, main_loop, void())                           \
    X(80068ED4, 0x3C, game_state_reset, GuestAddr())               \
    X(80068F10, 0xF0, game_init, void())                           \
    X(80069000, 0x30, main_thread, void(u32))                      \
    X(80069030, 0x12C, rumble_update, void(u32))
GAME_CORE_MAIN_LOOP_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
