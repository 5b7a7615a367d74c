#pragma once
// Texture block streaming, as other code calls it.
#include "game/entry.h"

namespace game::engine {

// Frees the block set and buffers of a streaming record (a0, the render record of kind 3).
GAME_CALLEE(80051E58, texture_block_record_free, void(GuestAddr))

} // namespace game::engine
