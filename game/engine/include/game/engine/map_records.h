#pragma once
// Map records and background layers, as other code calls them.
#include "game/entry.h"

namespace game::engine {

// Frees a map record (a0, the render record of kind 5) and what it holds.
GAME_CALLEE(8004F38C, map_record_free, void(GuestAddr))

} // namespace game::engine
