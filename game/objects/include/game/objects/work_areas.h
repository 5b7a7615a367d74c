#pragma once
// Work areas: the per-object state of an object's type code, inline in the
// object block up to 48 bytes, else a block from the high end of the heap.
#include "game/entry.h"

namespace game::objects {

inline constexpr u32 kInlineWorkOffset = 0x24C;
inline constexpr u32 kInlineWorkSize = 48;

inline constexpr s32 kFreeWorkAddressLine = 529;
inline constexpr s32 kFreeWorkReleaseLine = 540;
inline constexpr s32 kAllocWorkAddressLine = 582;
inline constexpr s32 kAllocWorkTwiceLine = 591;

#define GAME_OBJECTS_WORK_AREAS_FUNCTIONS(X)                  \
    X(8004597C, 0xB8, object_free_work_area, void(GuestAddr)) \
    X(80045A34, 0xB4, object_alloc_work_area, GuestAddr(GuestAddr, u32))
GAME_OBJECTS_WORK_AREAS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::objects
