#pragma once
// The matrix library, as the rest of the game calls it.
#include "game/entry.h"

namespace game::gfx {

// Writes the identity into the 64-byte fixed-point matrix at a0.
GAME_CALLEE(8007FCF0, mtx_identity, void(GuestAddr))

} // namespace game::gfx
