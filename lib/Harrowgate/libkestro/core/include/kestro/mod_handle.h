#pragma once
// One opened mod as the mod context keeps it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kestro/mod_manifest.h"
#include "kestro/mod_records.h"
#include "kestroui/config/config.h"

namespace kestro {

struct ModHandle {
    mods::ModManifest manifest;
    // Schema from the manifest, values from the mod's file in "mod_config".
    config::Config config;
    // Indices into the context's content types of the files this mod has.
    std::vector<std::size_t> content_type_indices;
    // The thumbnail image file as read; empty when the mod has none.
    std::vector<std::uint8_t> thumbnail;
    // Where the loader placed each of the mod's code sections in guest memory.
    std::vector<std::uint32_t> section_load_addresses;
    // Game indices of the games the mod is for.
    std::vector<std::size_t> game_indices;
    // Every one of the mod's content types may be switched while a game runs
    // (also true when it has none).
    bool runtime_toggleable = true;

    bool is_for_game(std::size_t game_index) const;
    mods::ModDetails get_details() const;
};

}  // namespace kestro
