#pragma once
// The scrolling view of the current player slot, as other subsystems call it.
#include "game/entry.h"

namespace game::engine {

// Points the view pointer at the current slot's view record (a0 = the view
// block) and resets it.
GAME_CALLEE(8005AA68, view_init, void(GuestAddr))

} // namespace game::engine
