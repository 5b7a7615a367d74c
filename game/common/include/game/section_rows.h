#pragma once
// Rows of a section's function table, built from the function lists.
#include <span>

#include "game/entry.h"
#include "game/memory_map.h"
#include "kestro/sections.h"

// One `kestro::SectionFunc` of section 0 (the main segment) for a function-list row.
#define GAME_SECTION0_ROW(VRAM, SIZE, NAME, SIGNATURE) \
    ::kestro::SectionFunc{&func_##VRAM, 0x##VRAM##u - ::game::kMainSegmentVram, (SIZE)},
