#pragma once
// A console task record copied for the signal processor, its address words
// translated to physical addresses.
#include "game/entry.h"

namespace game::gfx {

// The one static copy, overwritten by every call.
inline constexpr GuestAddr kTaskCopy = 0x8010F0C0u;

#define GAME_GFX_TASK_COPY_FUNCTIONS(X) X(80082960, 0x10C, task_copy_to_physical, GuestAddr(GuestAddr))
GAME_GFX_TASK_COPY_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
