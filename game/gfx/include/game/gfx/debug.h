#pragma once
// The SDK's debug registry of names and the stack check, as the rest of the
// game calls them.
#include "game/entry.h"
#include "game/gfx/banded.h"  // debug_register_queue
#include "game/gfx/system.h"  // stack_check

namespace game::gfx {

} // namespace game::gfx
