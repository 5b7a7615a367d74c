#pragma once
// What a mod's files and its "mod.json" say about it, as the mod opener reads
// them and hands them to the mod context.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kestro/mod_records.h"
#include "kestro/version.h"

namespace kestro::mods {

// The open archive or folder of one mod.
class ModFileHandle {
public:
    virtual ~ModFileHandle() = default;
    // Reads one file of the mod into `out`; `exists` is false when the mod has
    // no such file. False when the file could not be read.
    virtual bool read_file(std::vector<std::uint8_t>& out, const std::string& file_name, bool& exists) const = 0;
};

// One entry of "native_libraries": a library and the functions it exports to mods.
struct NativeLibraryManifest {
    std::string name;
    std::vector<std::string> exports;
};

struct ModManifest {
    std::filesystem::path mod_root_path;
    std::unique_ptr<ModFileHandle> file_handle;

    std::string mod_id;
    std::string display_name;
    std::string description;
    std::string short_description;
    std::vector<std::string> authors;
    Version version;
    Version minimum_kestro_version;
    bool enabled_by_default = true;
    bool custom_gamemode = false;
    std::vector<std::string> mod_game_ids;
    // Required and optional, in manifest order, and where each id stands.
    std::vector<ModDependency> dependencies;
    std::unordered_map<std::string, std::size_t> dependencies_by_id;
    std::vector<NativeLibraryManifest> native_libraries;
};

} // namespace kestro::mods
