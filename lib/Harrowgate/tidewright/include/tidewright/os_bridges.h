#pragma once
// Every native replacement of a console OS routine, with the vram at which the
// game calls it. The game's main-segment section table lists these entries with
// size 0, so they are entered into the function lookup like any other function.
#include <cstdint>
#include <span>

#include "kestro/cpu_context.h"

namespace tidewright {

struct OsBridge {
    std::uint32_t vram;
    kestro::TranslatedFunc* func;
    const char* name;
};

// All bridges, in ascending vram order.
std::span<const OsBridge> os_bridges();

} // namespace tidewright
