#pragma once
// The generated section table of the translated game: section 0 (the main
// code segment) and the overlays. The port registers it with the runtime at
// start-up.
#include <cstddef>

#include "kestro/sections.h"

namespace game {

// Sections the game has: the main segment and 305 overlays.
inline constexpr std::size_t kSectionCount = 306;

// The table, ordered by ROM offset, each entry's index its position, holding
// every section written so far; its total count is kSectionCount. Built on the
// first call; the runtime may sort it in place.
kestro::SectionTableSpan section_table();

}  // namespace game
