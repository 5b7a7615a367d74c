#pragma once
// Frame texture strips and object-sprite records.
#include "game/entry.h"

namespace game::objects {

// Frees the header buffer of a frame texture (a0) and detaches its strip buffers.
GAME_CALLEE(8005B508, frame_texture_release_buffers, void(GuestAddr))

} // namespace game::objects
