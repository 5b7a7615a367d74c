#pragma once
// Running live-translated code in tests and benchmarks: a mod's sections
// placed in guest memory at their vrams, translated into one block, and its
// functions called with a fresh register file.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "N64Kestro/live_generator.h"

namespace N64Kestro::harness {

inline constexpr std::uint32_t kStackTop = 0x80700000u;

struct LoadedMod {
    SymbolContext ctx;
    // Where the sections go, by section index; empty: at their vrams. Away
    // from their vrams, the link-time ranges are filled with 0xA5 so that a
    // read of a link-time location shows.
    std::vector<std::uint32_t> load_addresses;
    std::vector<std::uint32_t> section_addresses;           // the mod's sections, where they were placed
    std::vector<std::uint32_t> game_sections{0x80100000u};  // the game section table the mod refers to
    LiveGeneratorOutput out;
    std::unordered_map<std::uint32_t, kestro::TranslatedFunc*> by_vram;  // what get_function finds
};

// Guest memory, reserved on first use.
std::uint8_t* guest_rdram();

// Copies the sections out of `image` to their load addresses, relocates the
// words that hold addresses of the mod's own sections (as the mod loader
// does), then translates every function, registered at its loaded vram for
// get_function; false when the translation failed.
bool load_and_translate(LoadedMod& mod, const std::vector<std::uint8_t>& image);

// Load addresses that keep the sections apart but move each one by a
// different distance from its vram.
std::vector<std::uint32_t> moved_load_addresses(const SymbolContext& ctx);

// A register file with everything zero but the stack pointer.
kestro::GuestCpuContext fresh_context();

// Calls function `index` of the mod.
void call_function(const LoadedMod& mod, std::size_t index, kestro::GuestCpuContext& ctx);

}  // namespace N64Kestro::harness
