#pragma once
// Checking a subsystem's rows of section 0 against a list of vrams: every
// function of the subsystem and the function after each of its runs, one hex
// vram a line, in order.
#include <span>

#include "kestro/sections.h"

namespace game::testing {

// Fails the test unless every row's MIPS size is the gap from its vram to the
// next vram of the list.
void expect_sizes_are_gaps(std::span<const kestro::SectionFunc> rows, const char* vrams_file);

}  // namespace game::testing
