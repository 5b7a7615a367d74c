#pragma once
// Why a mod could not be opened, with the texts shown to the player.
#include <cstdint>
#include <filesystem>
#include <string>

namespace kestro::mods {

enum class ModOpenError : std::uint32_t {
    Good = 0,
    ModDoesNotExist = 1,
    NotFileOrFolder = 2,
    ErrorReadingModFiles = 3,
    InvalidZipFile = 4,
    MissingManifest = 5,
    ManifestParseFailed = 6,
    ManifestSchemaInvalid = 7,
    ManifestFieldTypeIncorrect = 8,
    ConfigSchemaFieldMissing = 9,
    ConfigSchemaFieldTypeIncorrect = 10,
    ConfigSchemaDefaultInvalid = 11,
    VersionStringInvalid = 12,
    MinimumVersionStringInvalid = 13,
    DependencyStringInvalid = 14,
    ManifestFieldMissing = 15,
    DuplicateModFound = 16,
    DifferentGame = 17,
    DisableOptionDependencyInvalid = 18,
    HiddenOptionDependencyInvalid = 19,
    DuplicateEnumStrings = 20,
};

// One mod that failed to open.
struct ModOpenResult {
    std::filesystem::path mod_path;
    ModOpenError error = ModOpenError::Good;
    std::string detail;
};

// The text of an opening code; unknown codes are named by their number.
std::string describe_mod_open_error(ModOpenError error);

} // namespace kestro::mods
