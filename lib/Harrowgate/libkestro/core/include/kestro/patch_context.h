#pragma once
// The game functions that mods hook are translated again while mods load,
// with the hooks' calls inserted. The hook collection describes them (their
// sections, their places in the code image, their relocations, which native
// code to redirect and which hook slots they carry); this turns such a
// description and the code image into the translator's input record.
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "kestro/mod_symbols.h"

namespace kestro::mods {

struct HookedSectionEntry {
    std::uint32_t rom = 0;  // the section's offset in the code image
    std::uint32_t vram = 0;
    std::uint16_t section_index = 0;   // in the game's (or the patch sections') table
    std::uint64_t first_function = 0;  // index of its first entry in functions
    std::uint64_t first_reloc = 0;     // index of its first entry in relocations
    bool relocatable = false;
};

struct HookedFunctionEntry {
    std::uint32_t offset = 0;  // from the start of its section
    std::uint32_t size = 0;    // bytes
};

struct HookedRelocEntry {
    std::uint32_t offset = 0;  // from the start of its section
    std::uint32_t target_section = 0;
    std::uint32_t target_offset = 0;
    std::uint32_t type = 0;
};

// A hook on a game function that the program's own patch code replaces.
struct PatchedHookEntry {
    std::uint64_t patch_section = 0;
    std::uint64_t patch_function = 0;
    std::uint32_t section_rom = 0;
    std::uint32_t function_vram = 0;
    bool on_return = false;
    std::uint64_t hook_slot = 0;
};

// The game functions to translate again: a section's functions and
// relocations run from its first indices to the next section's.
struct HookedFunctionSet {
    std::vector<HookedSectionEntry> sections;
    std::vector<HookedFunctionEntry> functions;
    std::vector<HookedRelocEntry> relocations;
    std::vector<std::uint64_t> native_entries;                      // per function: the native code to redirect
    std::unordered_map<std::uint64_t, std::uint64_t> entry_hooks;   // function index -> hook slot
    std::unordered_map<std::uint64_t, std::uint64_t> return_hooks;  // function index -> hook slot
    std::vector<PatchedHookEntry> redirected_hooks;
};

// Fills `out` (emptied first) from the description: sections named
// "patch_section_N", functions "patch_function_N" with their words copied
// from the image. False, with `out` empty, when the description does not fit
// itself or the image: first indices that run backwards or past their lists,
// a function or relocation outside the image or its section.
bool build_patch_context(N64Kestro::SymbolContext& out, const HookedFunctionSet& description,
                         std::span<const std::uint8_t> image);

}  // namespace kestro::mods
