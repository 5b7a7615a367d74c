#pragma once
// The SDK's debug registry of names, as the rest of the game calls it.
#include "game/entry.h"

namespace game::gfx {

// Names a console thread id, message queue or thread record (a0) with the ROM
// string at a1; at most 100 names are kept.
GAME_CALLEE(8007E3D0, debug_register_queue, void(u32, GuestAddr))

} // namespace game::gfx
