#include "kestro/mod_errors.h"

#include <array>
#include <string_view>

namespace kestro::mods {

namespace {

constexpr std::array<std::string_view, 21> kOpenErrorTexts = {
    "Good",
    "Mod does not exist",
    "Mod is not a file or folder",
    "Error reading mod file(s)",
    "Mod is an invalid zip file",
    "Mod is missing a mod.json",
    "Failed to parse mod's mod.json",
    "Mod's mod.json has an invalid schema",
    "Incorrect type for field in mod.json",
    "Missing required field in config schema in mod.json",
    "Incorrect type for field in config schema in mod.json",
    "Invalid default for option in config schema in mod.json",
    "Invalid version string in mod.json",
    "Invalid minimum kestro version string in mod.json",
    "Invalid dependency string in mod.json",
    "Missing required field in mod.json",
    "Duplicate mod found",
    "Mod is for a different game",
    "Invalid disable option dependency in mod.json",
    "Invalid hidden option dependency in mod.json",
    "Duplicate enum strings found in mod.json (enum strings are case insensitive)",
};

constexpr std::array<std::string_view, 8> kLoadErrorTexts = {
    "Good",
    "Invalid game",
    "Mod requires a newer version of this project",
    "Missing dependency",
    "Wrong dependency version",
    "Failed to load mod code",
    "ROM patch mod conflict",
    "Invalid ROM patch",
};

constexpr std::array<std::string_view, 24> kCodeLoadErrorTexts = {
    "Good",
    "Code mod loading internal error",
    "Mod has a symbol file but no binary file",
    "Mod has a binary file but no symbol file",
    "Failed to parse mod symbol file",
    "Dependency is present in mod symbols but not in the manifest",
    "Failed to load offline mod library",
    "Failed to load mod library",
    "Failed to find native export",
    "Failed to kestroile mod",
    "Reference symbol does not exist",
    "Imported function not found",
    "Event for callback not found",
    "Function to be replaced does not exist",
    "Function hooks are currently unavailable in this project",
    "Function to be hooked does not exist",
    "Function is not hookable",
    "Failed to find replacement function",
    "Attempted to replace a function that's been patched by the base kestro",
    "Conflicts with other mod",
    "Duplicate exports in mod",
    "Offline kestroiled mod has a function hooked by another mod",
    "Mod DLL does not specify an API version",
    "Mod DLL has an unsupported API version",
};

}  // namespace

std::string describe_mod_load_error(ModLoadError error) {
    const auto code = static_cast<std::int32_t>(error);
    if (code >= 0 && static_cast<std::size_t>(code) < kLoadErrorTexts.size()) {
        return std::string(kLoadErrorTexts[static_cast<std::size_t>(code)]);
    }
    return "Unknown mod loading error " + std::to_string(code);
}

std::string describe_code_mod_load_error(CodeModLoadError error) {
    const auto code = static_cast<std::int32_t>(error);
    if (code >= 0 && static_cast<std::size_t>(code) < kCodeLoadErrorTexts.size()) {
        return std::string(kCodeLoadErrorTexts[static_cast<std::size_t>(code)]);
    }
    return std::string(kCodeLoadErrorTexts[0]);
}

std::string describe_mod_open_error(ModOpenError error) {
    const auto code = static_cast<std::uint32_t>(error);
    if (code < kOpenErrorTexts.size()) return std::string(kOpenErrorTexts[code]);
    return "Unknown mod opening error: " + std::to_string(code);
}

}  // namespace kestro::mods
