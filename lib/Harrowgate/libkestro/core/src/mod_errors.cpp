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

} // namespace

std::string describe_mod_open_error(ModOpenError error) {
    const auto code = static_cast<std::uint32_t>(error);
    if (code < kOpenErrorTexts.size()) return std::string(kOpenErrorTexts[code]);
    return "Unknown mod opening error: " + std::to_string(code);
}

} // namespace kestro::mods
