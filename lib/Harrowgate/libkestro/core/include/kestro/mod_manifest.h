#pragma once
// What a mod's files and its "mod.json" say about it, as the mod opener reads
// them and hands them to the mod context.
//
// "mod.json" is one JSON object (no comments) with the keys "game_id", "id",
// "display_name", "version", "authors" and "minimum_kestro_version" required
// and "description", "short_description", "enabled_by_default" (true when
// absent), "custom_gamemode", "dependencies", "optional_dependencies" (arrays
// of "ID" or "ID:VERSION"), "native_libraries" (library name -> names of its
// exports) and "config_schema" optional.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "kestro/mod_file_handle.h"
#include "kestro/mod_records.h"
#include "kestro/version.h"

namespace kestro::config {
class Config;
}

namespace kestro::mods {

// One entry of "native_libraries": a library and the functions it exports to mods.
struct NativeLibraryManifest {
    std::string name;
    std::vector<std::string> exports;
};

struct ModManifest {
    std::filesystem::path mod_path;
    std::unique_ptr<ModFileHandle> file_handle;

    std::string mod_id;
    std::string display_name;
    std::string description;
    std::string short_description;
    std::vector<std::string> authors;
    Version version{-1, -1, -1, {}};
    Version minimum_kestro_version{-1, -1, -1, {}};
    bool enabled_by_default = false;
    bool custom_gamemode = false;
    std::vector<std::string> mod_game_ids;
    // Required and optional, in manifest order, and where each id stands.
    std::vector<ModDependency> dependencies;
    std::unordered_map<std::string, std::size_t> dependencies_by_id;
    std::vector<NativeLibraryManifest> native_libraries;
};

// Fills the manifest from the bytes of "mod.json", adding the options of its
// "config_schema" to `config` (null only checks them). The first fault ends
// the reading with its code, and `error_param` names the key (or the text
// that failed to parse); it is left alone on success.
ModOpenError parse_mod_manifest(ModManifest& manifest, std::span<const std::uint8_t> bytes, std::string& error_param,
                                config::Config* config);

// "ID" (any version, 0.0.0) or "ID:VERSION". The id is "*", "." or an
// identifier (a letter or '_', then letters, digits and '_'). False, leaving
// `out` alone, for anything else.
bool parse_mod_dependency_string(const std::string& text, ModDependency& out);

}  // namespace kestro::mods
