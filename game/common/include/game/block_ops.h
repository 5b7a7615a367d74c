#pragma once
// The runtime's bulk operations on guest memory (kestro/block_ops.h), under the
// names game code calls them by.
#include "kestro/block_ops.h"

namespace game {
using kestro::guest_copy_ascending;
using kestro::guest_fill_bytes;
using kestro::guest_fill_halfwords;
using kestro::guest_move_bytes;
}  // namespace game
