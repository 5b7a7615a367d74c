#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

bool flush_path(const std::filesystem::path& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    // File systems that cannot sync at all (EINVAL, ENOTSUP, EROFS) hold nothing
    // more durable to wait for; only a real I/O failure counts.
    const int result = ::fsync(fd);
    const bool ok = result == 0 || errno == EINVAL || errno == ENOTSUP || errno == EROFS;
    ::close(fd);
    return ok;
}

}  // namespace

bool flush_file_to_disk(const std::filesystem::path& file) { return flush_path(file, O_RDONLY); }

bool flush_folder_to_disk(const std::filesystem::path& folder) {
    return flush_path(folder.empty() ? std::filesystem::path(".") : folder, O_RDONLY | O_DIRECTORY);
}

std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path utf8_to_path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace platform
