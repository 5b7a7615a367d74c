#pragma once
// The overlay manager, as other subsystems call it.
#include "game/entry.h"

namespace game::engine {

// Clears the loaded-overlay records and their slot list.
GAME_CALLEE(800505F0, overlay_manager_init, void())

} // namespace game::engine
