#pragma once
// The player object's requests, as the rest of the game calls them.
#include "game/entry.h"

namespace game::gameplay {

// Claims control of the player (a0) at priority 3 and installs its action handler.
GAME_CALLEE(8002FC3C, player_request_action_prio3_c, void(GuestAddr))

// Claims control of the player (a0) at priority 3 and installs its action handler.
GAME_CALLEE(8002FC7C, player_request_action_prio3_d, void(GuestAddr))

}  // namespace game::gameplay
