#pragma once
// The draw list: the draw records of the visible objects in draw order, which
// the graphics library walks; and the one-time set-up of the draw pools.
#include "game/entry.h"

namespace game::objects {

// Draw functions by render kind 0..7, and the record kind byte each kind's
// records carry (ROM data).
inline constexpr GuestAddr kDrawFunctions = 0x800A64A0u;
inline constexpr GuestAddr kRecordKinds = 0x800A64C0u;

inline constexpr s32 kBuildMagicLine = 1577;

#define GAME_OBJECTS_DRAW_LIST_FUNCTIONS(X)                            \
    X(8005F700, 0xD8, object_build_display_list, GuestAddr(GuestAddr)) \
    X(8005F7D8, 0xCC, objects_build_draw_list, void(GuestAddr))        \
    X(8005F8A4, 0x60, draw_pools_reset_banks, void())                  \
    X(8005F904, 0x2C, draw_pools_clear_and_select, void(GuestAddr))    \
    X(8005F930, 0x30, draw_pools_init, void(GuestAddr))
GAME_OBJECTS_DRAW_LIST_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::objects
