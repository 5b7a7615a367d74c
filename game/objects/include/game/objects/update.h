#pragma once
// The object update wrappers: the small routines with which the object
// manager walks the trees and runs each object's pause check, terrain step,
// update handler, move callback and release callback.
#include "game/entry.h"

namespace game::objects {

inline constexpr s32 kFirstUpdateLine = 3006;
inline constexpr s32 kRunUpdateLine = 3066;
inline constexpr s32 kUpdateIfRunningLine = 3096;
inline constexpr s32 kCallReleaseLine = 3141;

#define GAME_OBJECTS_UPDATE_FUNCTIONS(X)                              \
    X(80048968, 0x54, object_first_update, void(GuestAddr))           \
    X(800489BC, 0x14, object_is_paused_default, u32(GuestAddr))       \
    X(800489D0, 0x60, object_is_paused_follow_parent, u32(GuestAddr)) \
    X(80048A30, 0x54, object_run_update, void(GuestAddr))             \
    X(80048A84, 0x5C, object_update_if_running, void(GuestAddr))      \
    X(80048AE0, 0x44, object_run_move, void(GuestAddr))               \
    X(80048B24, 0x38, object_move_if_running, void(GuestAddr))        \
    X(80048B5C, 0x44, object_call_release, void(GuestAddr))           \
    X(80048BA0, 0x38, object_release_tree, void(GuestAddr))
GAME_OBJECTS_UPDATE_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::objects
