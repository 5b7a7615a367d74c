#pragma once
// The vram-to-function lookup as translated code sees it: a light header, since
// every game source includes it.
#include <cstdint>

#include "kestro/cpu_context.h"
#include "kestro/function_map.h"

namespace kestro {

// The map itself; exposed so get_function stays a single inline probe.
extern FunctionMap g_function_map;

[[noreturn]] void report_missing_function(std::uint32_t vram);

// The function at a vram; a missing one ends the process ("Failed to find function at 0x…").
inline TranslatedFunc* get_function(std::uint32_t vram) {
    if (TranslatedFunc* f = g_function_map.find(vram)) return f;
    report_missing_function(vram);
}

// Like get_function, but answers nullptr instead of failing.
inline TranslatedFunc* find_function(std::uint32_t vram) { return g_function_map.find(vram); }

// Changes whenever any vram gains, loses or changes its function (overlay loads
// and unloads, mod replacements, boots). Callers that cache a looked-up function
// compare it with the value they saw at lookup time.
inline std::uint64_t function_map_generation() { return g_function_map.generation(); }

void set_function_at_vram(std::uint32_t vram, TranslatedFunc* func);

}  // namespace kestro
