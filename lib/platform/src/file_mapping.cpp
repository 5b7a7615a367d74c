#include "platform/file_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

FileHandle open_file_for_reading(const std::filesystem::path& path, unsigned long& error) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = static_cast<unsigned long>(errno);
        return no_file_handle;
    }
    return fd;
}

bool read_file_size(FileHandle file, uint64_t& size, unsigned long& error) {
    struct stat st {};
    if (::fstat(file, &st) != 0) {
        error = static_cast<unsigned long>(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        // A folder or device has no byte count to map.
        error = static_cast<unsigned long>(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        return false;
    }
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

const void* map_file_read_only(FileHandle file, uint64_t size, unsigned long& error) {
    if (size == 0 || size > SIZE_MAX) {
        error = EINVAL;
        return nullptr;
    }
    void* view = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, file, 0);
    if (view == MAP_FAILED) {
        error = static_cast<unsigned long>(errno);
        return nullptr;
    }
    return view;
}

void unmap_file(const void* view, uint64_t size) {
    if (view != nullptr) ::munmap(const_cast<void*>(view), static_cast<size_t>(size));
}

void close_file(FileHandle file) {
    if (file != no_file_handle) ::close(file);
}

}  // namespace platform
