#pragma once
// The motion block every object carries at +0xC4: velocity, the velocity at
// the start of the frame, a target velocity with per-axis steps, the factors
// and offsets of the next move, and the move callback; the default move.
#include "game/entry.h"
#include "game/record.h"

namespace game::objects {

#define GAME_OBJECTS_MOTION_BLOCK_FIELDS(FIELD, ARRAY)          \
    ARRAY(vel, f32, 0x00, 3)                                    \
    ARRAY(vel_before, f32, 0x0C, 3)                             \
    ARRAY(vel_target, f32, 0x18, 3)                             \
    ARRAY(vel_step, f32, 0x24, 3)                               \
    ARRAY(motion_aux, f32, 0x30, 3)                             \
    ARRAY(move_scale, f32, 0x3C, 3) /* of the next move only */ \
    ARRAY(move_add, f32, 0x48, 3)                               \
    FIELD(ground_angle, f32, 0x5C)                              \
    FIELD(direction_bits, u32, 0x64)                            \
    FIELD(move, GuestAddr, 0x6C)
KESTRO_RECORD(MotionBlock, 112, GAME_OBJECTS_MOTION_BLOCK_FIELDS);

inline constexpr u32 kMotionBlockOffset = 0xC4;

// The 44-byte motion record of an overlay: two object words, then the
// target, step and aux vectors.
inline constexpr u32 kMotionRecordWords = 11;

// motion_direction_flags: the upper threshold, the lower bound of the rest
// test and the lower bound of the direction bits (ROM data).
inline constexpr Global<f32> kDirectionHigh{0x800B08A4u};
inline constexpr Global<f32> kDirectionRestLow{0x800B08A8u};
inline constexpr Global<f32> kDirectionLow{0x800B08ACu};

inline constexpr s32 kMotionCopyDestinationLine = 2761;
inline constexpr s32 kMotionCopySourceLine = 2768;

#define GAME_OBJECTS_MOTION_FUNCTIONS(X)                                    \
    X(80048214, 0x10C, motion_direction_flags, u32(GuestAddr))              \
    X(80048320, 0x28, motion_save_velocity, void(GuestAddr))                \
    X(80048348, 0x30, motion_block_clear, void(GuestAddr))                  \
    X(80048378, 0x40, motion_clear_untargeted_axes, void(GuestAddr))        \
    X(800483B8, 0xD8, object_apply_velocity, void(GuestAddr))               \
    X(80048490, 0x5C, object_set_motion_params, void(GuestAddr, GuestAddr)) \
    X(800484EC, 0x5C, motion_block_copy, void(GuestAddr, GuestAddr))        \
    X(80048548, 0x70, object_has_velocity, u32(GuestAddr))                  \
    X(80048EDC, 0x20, object_save_velocity, void(GuestAddr))                \
    X(80048F84, 0x94, approach_value, u32(GuestAddr, u32))
GAME_OBJECTS_MOTION_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::objects
