#include "mapped_file.h"

#include <cstdio>

#include "platform/file_mapping.h"
#include "platform/files.h"

namespace Vexa {

bool MappedFile::open(const std::filesystem::path& path) {
    close();
    unsigned long error = 0;
    fileHandle = platform::open_file_for_reading(path, error);
    if (fileHandle == platform::no_file_handle) {
        std::fprintf(stderr, "open for %s failed with error %lu.\n", platform::path_to_utf8(path).c_str(), error);
        return false;
    }
    if (!platform::read_file_size(fileHandle, byteCount, error)) {
        std::fprintf(stderr, "fstat failed with error %lu.\n", error);
        close();
        return false;
    }
    const void* mapped = platform::map_file_read_only(fileHandle, byteCount, error);
    if (mapped == nullptr) {
        std::fprintf(stderr, "mmap failed with error %lu.\n", error);
        close();
        return false;
    }
    view = static_cast<const uint8_t*>(mapped);
    return true;
}

void MappedFile::close() {
    if (view != nullptr) platform::unmap_file(view, byteCount);
    view = nullptr;
    byteCount = 0;
    platform::close_file(fileHandle);
    fileHandle = platform::no_file_handle;
}

}  // namespace Vexa
