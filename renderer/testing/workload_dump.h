#pragma once
// A text dump of the workload being filled, one line per record, for tests to
// compare with what a display list should produce.
#include <string>

#include "workload.h"

namespace Vexa::testing {

// Pairs with their projections and draw calls, then tiles, loads and messages.
std::string dumpWorkload(const Workload& workload);
// Only the lines that start with `prefix` (after indentation), joined.
std::string dumpLines(const Workload& workload, const std::string& prefix);

}  // namespace Vexa::testing
