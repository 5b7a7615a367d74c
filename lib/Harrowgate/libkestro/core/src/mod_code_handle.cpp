#include "kestro/mod_code_handle.h"

#include <cstring>

#include "kestro/file_names.h"
#include "kestro/mod_handle.h"
#include "platform/dynamic_library.h"

namespace kestro::mods {

NativeLibrary::NativeLibrary(const std::filesystem::path& path) {
    module = platform::load_library(std::filesystem::absolute(path));
    if (!module) return;
    if (const void* version = platform::library_export(module, "kestro_api_version")) {
        std::memcpy(&api_version, version, sizeof api_version);
    }
}

NativeLibrary::~NativeLibrary() { platform::free_library(module); }

void* NativeLibrary::find(const char* name) const { return platform::library_export(module, name); }

CodeModLoadError check_api_version(std::int32_t version, std::string& detail) {
    if (version == 1) return CodeModLoadError::Good;
    if (version == -1) return CodeModLoadError::ApiVersionMissing;
    detail = std::to_string(static_cast<std::uint32_t>(version));
    return CodeModLoadError::ApiVersionUnsupported;
}

}  // namespace kestro::mods

namespace kestro {

mods::CodeModLoadError ModHandle::load_native_library(const mods::NativeLibraryManifest& library, std::string& detail) {
    using mods::CodeModLoadError;
    const std::string file_name = library.name + ".so";
    // The manifest may name anything; only a plain file name beside the mod is a library of its own.
    if (!is_plain_file_name(file_name)) {
        detail = file_name;
        return CodeModLoadError::LibraryLoadFailed;
    }
    const mods::NativeLibrary& loaded = *loaded_native_libraries.emplace_back(
        std::make_unique<mods::NativeLibrary>(manifest.mod_path.parent_path() / file_name));
    if (!loaded.module) {
        detail = file_name;
        return CodeModLoadError::LibraryLoadFailed;
    }
    std::string version;
    if (const CodeModLoadError c = mods::check_api_version(loaded.api_version, version); c != CodeModLoadError::Good) {
        detail = version.empty() ? file_name : file_name + ":" + version;
        return c;
    }
    for (const std::string& name : library.exports) {
        if (native_exports.count(name)) {
            detail = name;
            return CodeModLoadError::DuplicateExports;
        }
        void* address = loaded.find(name.c_str());
        if (!address) {
            detail = library.name + ":" + name;
            return CodeModLoadError::NativeExportNotFound;
        }
        native_exports[name] = reinterpret_cast<TranslatedFunc*>(address);
    }
    return CodeModLoadError::Good;
}

bool ModHandle::find_export(const std::string& name, mods::GenericFunction& out) const {
    if (const auto it = exported_functions.find(name); it != exported_functions.end() && code_handle) {
        out = code_handle->get_function_handle(it->second);
        return true;
    }
    if (const auto it = native_exports.find(name); it != native_exports.end()) {
        out = it->second;
        return true;
    }
    return false;
}

bool ModHandle::find_event(const std::string& name, std::uint64_t& out) const {
    const auto it = event_indices.find(name);
    if (it == event_indices.end() || !code_handle) return false;
    out = it->second + code_handle->get_base_event_index();
    return true;
}

}  // namespace kestro
