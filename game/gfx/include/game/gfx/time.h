#pragma once
// The SDK's time routines, as the rest of the game calls them.
#include "game/entry.h"
#include "game/gfx/system.h"  // sleep_ticks

namespace game::gfx {

// The console clock's rate in ticks per second (console data).
inline constexpr Global<u64> kClockRate{0x800AAC40u};

}  // namespace game::gfx
