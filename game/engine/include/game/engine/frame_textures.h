#pragma once
// Frame textures and sprite-sheet render data.
#include "game/entry.h"

namespace game::engine {

// Releases what a type's render data (a0) holds and leaves it empty (kind 3).
GAME_CALLEE(8005ACD4, render_data_release, void(GuestAddr))

} // namespace game::engine
