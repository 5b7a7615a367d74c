#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace platform {

void* load_library(const std::filesystem::path& absolute_path) {
    // Every symbol bound at once, so a missing one fails the load, not a
    // call later; the library's symbols stay its own.
    return dlopen(absolute_path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* library_export(void* library, const char* name) { return library ? dlsym(library, name) : nullptr; }

void free_library(void* library) {
    if (library) dlclose(library);
}

}  // namespace platform
