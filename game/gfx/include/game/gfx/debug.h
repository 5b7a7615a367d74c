#pragma once
// The SDK's debug registry of names, the stack check, the formatter and the
// debug print, as the rest of the game calls them.
#include "game/entry.h"
#include "game/gfx/banded.h"  // debug_register_queue
#include "game/gfx/print.h"   // format_print, debug_print_stub
#include "game/gfx/system.h"  // stack_check

namespace game::gfx {}  // namespace game::gfx
