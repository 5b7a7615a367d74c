#pragma once
// Tracking records, kill and off-screen checks.
#include "game/entry.h"

namespace game::objects {

// Writes the tracking id of the object (a0) and of each descendant back into its tracking record.
GAME_CALLEE(80048CC0, object_write_tracking_ids, void(GuestAddr))

}  // namespace game::objects
