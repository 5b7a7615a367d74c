#pragma once
// Every native replacement of a console OS routine, with the vram at which the
// game calls it: the console OS layer's bridges and the cartridge bridges,
// assembled here, where both are visible. The game's main-segment section
// table lists these entries with size 0, so they are entered into the function
// lookup like any other function.
#include <cstdint>
#include <span>

#include "kestro/cpu_context.h"

namespace kestro {

struct OsBridge {
    std::uint32_t vram;
    TranslatedFunc* func;
    const char* name;
};

// All bridges, in ascending vram order.
std::span<const OsBridge> os_bridges();

}  // namespace kestro
