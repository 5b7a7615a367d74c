#include "kestro/mod_file_handle.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include <zip.h>

namespace kestro::mods {

struct ZipModFileHandle::Archive {
    zip_t* zip = nullptr;
    ~Archive() {
        if (zip != nullptr) zip_discard(zip);
    }
};

namespace {

// Opens an archive over a source; the source is freed on failure.
zip_t* open_source(zip_source_t* source) {
    if (source == nullptr) return nullptr;
    zip_error_t error;
    zip_error_init(&error);
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (zip == nullptr) zip_source_free(source);
    return zip;
}

}  // namespace

ZipModFileHandle::ZipModFileHandle(const std::filesystem::path& path, ModOpenError& error)
    : archive_(std::make_unique<Archive>()) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = ModOpenError::ErrorReadingModFiles;
        return;
    }
    zip_error_t source_error;
    zip_error_init(&source_error);
    // The source owns the file from here on and closes it when freed.
    zip_source_t* source = zip_source_filep_create(file, 0, -1, &source_error);
    zip_error_fini(&source_error);
    if (source == nullptr) std::fclose(file);
    archive_->zip = open_source(source);
    error = archive_->zip != nullptr ? ModOpenError::Good : ModOpenError::InvalidZipFile;
}

ZipModFileHandle::ZipModFileHandle(std::span<const std::uint8_t> bytes, ModOpenError& error)
    : archive_(std::make_unique<Archive>()) {
    zip_error_t source_error;
    zip_error_init(&source_error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &source_error);
    zip_error_fini(&source_error);
    archive_->zip = open_source(source);
    error = archive_->zip != nullptr ? ModOpenError::Good : ModOpenError::InvalidZipFile;
}

ZipModFileHandle::~ZipModFileHandle() = default;

std::size_t ZipModFileHandle::entry_count() const {
    if (archive_->zip == nullptr) return 0;
    const zip_int64_t count = zip_get_num_entries(archive_->zip, 0);
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

std::string ZipModFileHandle::entry_name(std::size_t index) const {
    if (archive_->zip == nullptr) return {};
    const char* name = zip_get_name(archive_->zip, index, ZIP_FL_ENC_RAW);
    return name != nullptr ? std::string(name) : std::string();
}

std::optional<std::size_t> ZipModFileHandle::locate(const std::string& file_name) const {
    // A walk of the central directory in order, so that the first of
    // duplicate names wins and names compare byte for byte as stored.
    const std::size_t count = entry_count();
    for (std::size_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive_->zip, i, ZIP_FL_ENC_RAW);
        if (name != nullptr && file_name == name) return i;
    }
    return std::nullopt;
}

bool ZipModFileHandle::extract_entry(std::size_t index,
                                     const std::function<bool(std::span<const std::uint8_t>)>& write) const {
    if (archive_->zip == nullptr) return false;
    zip_file_t* file = zip_fopen_index(archive_->zip, index, 0);
    if (file == nullptr) return false;
    std::uint8_t buffer[64 * 1024];
    bool good = true;
    for (;;) {
        // The CRC is checked when the end of the data is read.
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            good = false;
            break;
        }
        if (n == 0) break;
        if (!write({buffer, static_cast<std::size_t>(n)})) {
            good = false;
            break;
        }
    }
    zip_fclose(file);
    return good;
}

std::vector<std::uint8_t> ZipModFileHandle::read_file(const std::string& file_name, bool& exists) const {
    exists = false;
    const std::optional<std::size_t> index = locate(file_name);
    if (!index) return {};
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_->zip, *index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) return {};
    std::vector<std::uint8_t> contents;
    contents.reserve(static_cast<std::size_t>(stat.size));
    const bool read = extract_entry(*index, [&](std::span<const std::uint8_t> piece) {
        if (contents.size() + piece.size() > stat.size) return false;
        contents.insert(contents.end(), piece.begin(), piece.end());
        return true;
    });
    if (!read || contents.size() != stat.size) return {};
    exists = true;
    return contents;
}

bool ZipModFileHandle::file_exists(const std::string& file_name) const { return locate(file_name).has_value(); }

LooseModFileHandle::LooseModFileHandle(const std::filesystem::path& root, ModOpenError& error) : root_(root) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(root_, ec);
    if (ec && status.type() != std::filesystem::file_type::not_found) {
        error = ModOpenError::ErrorReadingModFiles;
    } else if (!std::filesystem::is_directory(status)) {
        error = ModOpenError::NotFileOrFolder;
    } else {
        error = ModOpenError::Good;
    }
}

bool LooseModFileHandle::file_exists(const std::string& file_name) const {
    std::error_code ec;
    return std::filesystem::is_regular_file(root_ / file_name, ec);
}

std::vector<std::uint8_t> LooseModFileHandle::read_file(const std::string& file_name, bool& exists) const {
    exists = false;
    if (!file_exists(file_name)) return {};
    std::ifstream stream(root_ / file_name, std::ios::binary);
    if (!stream) return {};
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    if (size < 0) return {};
    stream.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> contents(static_cast<std::size_t>(size));
    if (size > 0 && !stream.read(reinterpret_cast<char*>(contents.data()), size)) return {};
    exists = true;
    return contents;
}

}  // namespace kestro::mods
