#pragma once
// Frame stepping: an object runs through a table of frames forward, backward,
// back and forth, or locked to the game's frame counter. A starter installs
// the stepper; the game core's stepper tick calls it once per update.
#include "game/entry.h"
#include "game/record.h"

namespace game::objects {

// A frame table (ROM or overlay data).
#define GAME_OBJECTS_FRAME_TABLE_FIELDS(FIELD, ARRAY) \
    FIELD(frame_count, u32, 0x00)                     \
    FIELD(ticks_per_frame, u32, 0x04)                 \
    FIELD(values, GuestAddr, 0x0C) /* frame_count s16 values */
KESTRO_RECORD(FrameTable, 16, GAME_OBJECTS_FRAME_TABLE_FIELDS);

// anim_dir of the ping-pong stepper.
inline constexpr u8 kAnimForward = 1;
inline constexpr u8 kAnimBackward = 2;

#define GAME_OBJECTS_FRAME_STEPS_FUNCTIONS(X)                        \
    X(80048680, 0x10, frame_stepper_stop, u32(GuestAddr))            \
    X(80048690, 0x64, frame_step_forward, u32(GuestAddr))            \
    X(800486F4, 0x18, frame_stepper_start_forward, u32(GuestAddr))   \
    X(8004870C, 0x14, frame_stepper_resume_forward, u32(GuestAddr))  \
    X(80048720, 0x60, frame_step_backward, u32(GuestAddr))           \
    X(80048780, 0x24, frame_stepper_start_backward, u32(GuestAddr))  \
    X(800487A4, 0xA8, frame_step_ping_pong, u32(GuestAddr))          \
    X(8004884C, 0x28, frame_stepper_start_ping_pong, u32(GuestAddr)) \
    X(80048874, 0x84, frame_step_clock, u32(GuestAddr))              \
    X(800488F8, 0x54, frame_stepper_start_clock, u32(GuestAddr))     \
    X(8004894C, 0x1C, frame_table_get_halfword, s16(GuestAddr))
GAME_OBJECTS_FRAME_STEPS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::objects
