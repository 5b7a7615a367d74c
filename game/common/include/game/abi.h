#pragma once
// Game code names the guest calling convention (kestro/abi.h) as game::abi,
// where its typed entries and calls by vram (game/guest.h) join it.
#include "kestro/abi.h"

namespace game::abi {
using namespace ::kestro::abi;
}  // namespace game::abi
