#include "kestro/files.h"
#include "kestro/file_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include "platform/files.h"

namespace kestro {

namespace fs = std::filesystem;

namespace {

// Size of a regular file, or nothing when the path is missing, not a regular
// file, or cannot be inspected.
std::optional<std::uintmax_t> regular_file_size(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || ec) return std::nullopt;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return size;
}

bool is_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

}  // namespace

fs::path append_path_suffix(const fs::path& path, std::string_view utf8_suffix) {
    fs::path result = path;
    result += platform::utf8_to_path(utf8_suffix);
    return result;
}

std::ifstream open_input_with_backup(const fs::path& path, std::ios::openmode mode) {
    std::ifstream stream(path, mode | std::ios::in);
    // A folder opens as a stream on some systems but can never be read.
    if (stream.good() && !is_folder(path)) {
        // An empty file is never what a completed write leaves behind when the
        // previous version had contents: prefer that previous version.
        const auto size = regular_file_size(path);
        if (!size || *size > 0) return stream;
        const auto backup_size = regular_file_size(append_path_suffix(path, ".bak"));
        if (!backup_size || *backup_size == 0) return stream;
    }
    stream.close();
    open_backup_input(stream, path, mode);
    return stream;
}

std::ifstream open_backup_input(const fs::path& path, std::ios::openmode mode) {
    std::ifstream stream;
    open_backup_input(stream, path, mode);
    return stream;
}

void open_backup_input(std::ifstream& stream, const fs::path& path, std::ios::openmode mode) {
    if (stream.is_open()) stream.close();
    stream.clear();
    const fs::path backup = append_path_suffix(path, ".bak");
    if (is_folder(backup)) {
        stream.setstate(std::ios::failbit);
        return;
    }
    stream.open(backup, mode | std::ios::in);
}

void open_temp_output(std::ofstream& stream, const fs::path& path, std::ios::openmode mode) {
    if (stream.is_open()) stream.close();
    stream.clear();
    const fs::path temp = append_path_suffix(path, ".temp");
    stream.open(temp, mode | std::ios::out | std::ios::trunc);
    if (stream.is_open()) return;
    // A leftover of an interrupted write that cannot be written over (made
    // read-only, or by another user) must not block every later write.
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(temp, ec)) && fs::remove(temp, ec)) {
        stream.clear();
        stream.open(temp, mode | std::ios::out | std::ios::trunc);
    }
}

bool commit_temp_output(const fs::path& path) {
    const fs::path temp = append_path_suffix(path, ".temp");
    const fs::path backup = append_path_suffix(path, ".bak");
    std::error_code ec;

    // The new contents must be on the disk before any name points at them.
    if (!regular_file_size(temp) || !platform::flush_file_to_disk(temp)) return false;

    const fs::file_status target = fs::status(path, ec);
    if (ec && target.type() != fs::file_type::not_found) return false;
    // A folder, a pipe or a device where the file or its backup belongs is
    // never replaced nor copied to (a pipe would wait for a reader): the
    // player put it there, and the write fails with a word.
    const fs::file_status backup_status = fs::status(backup, ec);
    for (const auto& [name, status] : {std::pair{&path, target}, std::pair{&backup, backup_status}}) {
        if (fs::exists(status) && !fs::is_regular_file(status)) {
            std::fprintf(stderr, "[Error] Could not write \"%s\": \"%s\" is not a regular file.\n",
                         platform::path_to_utf8(path).c_str(), platform::path_to_utf8(*name).c_str());
            return false;
        }
    }
    if (fs::exists(target)) {
        fs::copy_file(path, backup, fs::copy_options::overwrite_existing, ec);
        if (ec) return false;
        platform::flush_file_to_disk(backup);
    }

    // One atomic step: a reader sees the whole old file or the whole new one.
    fs::rename(temp, path, ec);
    if (ec) return false;
    platform::flush_folder_to_disk(path.parent_path());
    return true;
}

std::vector<std::uint8_t> read_file_bytes(const fs::path& path, std::uintmax_t max_size) {
    // Only regular files: opening a pipe waits for a writer, and a device may never end.
    const auto expected = regular_file_size(path);
    if (!expected || *expected > max_size) return {};
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in) return {};

    // Ask for one byte more than the expected size, so a file of exactly that
    // size ends in a single read; files that grow or report no size still
    // work, up to the limit.
    const std::size_t limit = max_size < SIZE_MAX ? static_cast<std::size_t>(max_size) : SIZE_MAX - 1;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(*expected) + 1);
    if (*expected == 0) data.resize(std::min<std::size_t>(std::size_t{1} << 16, limit + 1));
    std::size_t filled = 0;
    for (;;) {
        in.read(reinterpret_cast<char*>(data.data() + filled), static_cast<std::streamsize>(data.size() - filled));
        filled += static_cast<std::size_t>(in.gcount());
        if (!in) break;
        if (filled > limit) return {};
        data.resize(std::min(data.size() * 2, limit + 1));
    }
    if (in.bad() || !in.eof() || filled > limit) return {};
    data.resize(filled);
    return data;
}

std::optional<std::string> read_app_file_text(const fs::path& path, std::uintmax_t max_size) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) return std::nullopt;
    const std::string name = platform::path_to_utf8(path);
    const char* problem = nullptr;
    if (ec) problem = "its status cannot be read";
    else if (fs::is_directory(status)) problem = "it is a folder, not a file";
    else if (!fs::is_regular_file(status)) problem = "it is not a regular file";
    std::uintmax_t size = 0;
    if (problem == nullptr) {
        size = fs::file_size(path, ec);
        if (ec) problem = "its size cannot be read";
        else if (size > max_size) problem = "it is far larger than such a file can be";
    }
    if (problem == nullptr) {
        const std::vector<std::uint8_t> bytes = read_file_bytes(path, max_size);
        if (!bytes.empty() || size == 0) return std::string(bytes.begin(), bytes.end());
        problem = "it cannot be read";
    }
    std::fprintf(stderr, "[Warning] \"%s\" is not read: %s.\n", name.c_str(), problem);
    return std::nullopt;
}

bool write_file_replacing(const fs::path& path, std::span<const std::uint8_t> data) {
    const fs::path temp = append_path_suffix(path, ".temp");
    std::error_code ec;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), ec);
        if (ec) {
            std::fprintf(stderr, "[Error] Could not create the folder %s: %s\n",
                         platform::path_to_utf8(path.parent_path()).c_str(), ec.message().c_str());
            return false;
        }
    }

    bool written;
    {
        std::ofstream out(temp, std::ios::out | std::ios::binary | std::ios::trunc);
        if (out) out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (out.is_open()) out.close();
        written = static_cast<bool>(out);
    }
    if (!written || !platform::flush_file_to_disk(temp)) {
        std::fprintf(stderr, "[Error] Could not write %s: %s\n", platform::path_to_utf8(temp).c_str(), std::strerror(errno));
        fs::remove(temp, ec);
        return false;
    }

    fs::rename(temp, path, ec);
    if (ec) {
        std::fprintf(stderr, "[Error] Could not replace %s: %s\n", platform::path_to_utf8(path).c_str(),
                     ec.message().c_str());
        fs::remove(temp, ec);
        return false;
    }
    platform::flush_folder_to_disk(path.parent_path());
    return true;
}

bool is_plain_file_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Both separators: a name from a manifest must not climb out on any system.
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

}  // namespace kestro
