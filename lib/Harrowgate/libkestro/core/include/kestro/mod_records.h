#pragma once
// Plain records that describe mods to the rest of the program.
#include <string>
#include <vector>

#include "kestro/version.h"

namespace kestro::mods {

// One entry of a manifest's "dependencies" or "optional_dependencies".
struct ModDependency {
    std::string mod_id;
    // The lowest version needed; -1.-1.-1 when the manifest names none.
    Version version{-1, -1, -1, {}};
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
    std::vector<ModDependency> dependencies;
    bool runtime_toggleable = false;
    bool enabled_by_default = false;
    bool custom_gamemode = false;
};

// An import of a mod from an optional dependency that is not there.
struct UnmetImport {
    std::string function_name;
    std::string dependency_id;
};

// A mod's record in the mod loader's per-mod entry table.
struct ModEntryRecord {};

} // namespace kestro::mods
