#pragma once
// The named native functions that mods may import. Filled while the runtime
// starts, before any game thread runs, and read afterwards without a lock.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kestro/cpu_context.h"

namespace kestro {

// An export that receives the index of the calling mod as well.
using ModExportWithCaller = void(std::uint8_t* rdram, GuestCpuContext* ctx, std::uint64_t mod_index);

// Add a function under a name; a name already present keeps its first function.
void register_mod_export(const std::string& name, TranslatedFunc* func);
void register_mod_export_with_caller(const std::string& name, ModExportWithCaller* func);

// The function registered under the name, or null.
TranslatedFunc* find_mod_export(const std::string& name);
ModExportWithCaller* find_mod_export_with_caller(const std::string& name);

// Events that the program itself offers to mods, by name. The mod loader
// numbers mod-defined events from get_base_event_count. This program offers none.
std::int64_t find_base_event(const std::string& name);  // -1 when absent
std::size_t get_base_event_count();

}  // namespace kestro
