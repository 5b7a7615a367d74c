#pragma once
// Plain records that describe mods to the rest of the program.
#include <filesystem>
#include <string>
#include <vector>

#include "kestro/version.h"

namespace kestro::mods {

// Orders two versions the way the mod system does everywhere: major, then
// minor, then patch, as signed numbers; the suffix takes no part. Negative
// when a < b, 0 when they count as equal, positive when a > b.
int compare_versions(const Version& a, const Version& b);

// One entry of a manifest's "dependencies" or "optional_dependencies".
struct ModDependency {
    std::string mod_id;
    // The lowest version needed; -1.-1.-1 when the manifest names none, which
    // every version meets.
    Version version{-1, -1, -1, {}};
    // An entry of "optional_dependencies": it never enables anything.
    bool optional = false;
};

// One mod as the launcher and the mod menu show it, built from its manifest.
struct ModDetails {
    std::string mod_id;
    std::string display_name;
    std::string description;
    std::string short_description;
    Version version;
    std::vector<std::string> authors;
    // Required and optional ones, in manifest order.
    std::vector<ModDependency> dependencies;
    bool runtime_toggleable = false;
    bool enabled_by_default = false;
    bool custom_gamemode = false;
};

// One mod found among files that are being installed.
struct ModInstallation {
    // Empty when the files carry no manifest.
    std::string mod_id;
    std::string display_name;
    // -1.-1.-1 when there is no manifest.
    Version version{-1, -1, -1, {}};
    // Where the mod's file or folder will lie in the mods folder.
    std::filesystem::path mod_path;
    // Further paths in the mods folder that the installation writes.
    std::vector<std::filesystem::path> additional_paths;
    // mod_path or one of additional_paths exists already.
    bool needs_overwrite = false;
};

// An import of a mod from an optional dependency that is not there.
struct UnmetImport {
    std::string function_name;
    std::string dependency_id;
};

// A mod's record in the mod loader's per-mod entry table.
struct ModEntryRecord {};

}  // namespace kestro::mods
