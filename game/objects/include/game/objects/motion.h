#pragma once
// The routines of the motion block every object carries (GameObject's
// `motion`): velocity, the velocity at the start of the frame, a target
// velocity with per-axis steps, the factors and offsets of the next move, and
// the move callback; the default move.
#include "game/entry.h"
#include "game/objects/object.h"
#include "game/record.h"

namespace game::objects {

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
