#pragma once
// Shared libraries loaded at run time (the native libraries of mods): loaded
// by absolute path, their exports found by name, freed when done. A library's
// own dependencies come from its own folder through its run path ($ORIGIN),
// which is the contract for the libraries mod authors build.
#include <filesystem>

namespace platform {

// Null when the library cannot be loaded.
void* load_library(const std::filesystem::path& absolute_path);
// The address of an exported function or variable; null when there is none.
void* library_export(void* library, const char* name);
void free_library(void* library);

}  // namespace platform
