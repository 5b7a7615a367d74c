#pragma once
// The hero's ordinary per-frame update, as the rest of the hero's code calls it.
#include "game/entry.h"

namespace game::gameplay2 {

// Runs the hero's (a0, work area a1) pending action handler, if any: the
// movement pass, the handler, then control is released after a one-shot
// (priority 1) action. Returns 0 when a handler ran, 1 otherwise.
GAME_CALLEE(80042148, player_run_pending_action, s32(GuestAddr, GuestAddr))

}  // namespace game::gameplay2
