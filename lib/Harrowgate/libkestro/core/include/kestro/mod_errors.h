#pragma once
// Why a mod could not be opened or loaded, with the texts shown to the player.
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

// Why an enabled mod could not be loaded into the game.
enum class ModLoadError : std::int32_t {
    Good = 0,
    InvalidGame = 1,
    NewerVersionRequired = 2,
    DependencyMissing = 3,
    DependencyVersionWrong = 4,
    ModCodeLoadFailed = 5,
    RomPatchConflict = 6,
    RomPatchInvalid = 7,
};

// Why a mod's code could not be loaded; reported as ModCodeLoadFailed with
// this code's text as the detail.
enum class CodeModLoadError : std::int32_t {
    Good = 0,
    LoadingInternalError = 1,
    SymbolFileWithoutBinary = 2,
    BinaryWithoutSymbolFile = 3,
    SymbolFileParseFailed = 4,
    DependencyNotInManifest = 5,
    OfflineLibraryLoadFailed = 6,
    LibraryLoadFailed = 7,
    NativeExportNotFound = 8,
    TranslationFailed = 9,
    ReferenceSymbolMissing = 10,
    ImportNotFound = 11,
    CallbackEventNotFound = 12,
    ReplacedFunctionMissing = 13,
    HooksUnavailable = 14,
    HookedFunctionMissing = 15,
    FunctionNotHookable = 16,
    ReplacementNotFound = 17,
    BasePatchConflict = 18,
    ModConflict = 19,
    DuplicateExports = 20,
    OfflineModFunctionHooked = 21,
    ApiVersionMissing = 22,
    ApiVersionUnsupported = 23,
};

// The texts of the three code sets. Unknown opening codes give "Unknown mod
// opening error: <code>", unknown loading codes "Unknown mod loading error
// <code>", unknown code-loading codes "Good".
std::string describe_mod_open_error(ModOpenError error);
std::string describe_mod_load_error(ModLoadError error);
std::string describe_code_mod_load_error(CodeModLoadError error);

}  // namespace kestro::mods
