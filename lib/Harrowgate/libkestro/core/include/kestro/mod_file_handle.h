#pragma once
// Read-only access to the contents of one mod: a zip archive (a mod file, or
// an archive held in memory) or a plain folder. Names inside a mod are narrow
// paths relative to its root, matched exactly (letter case and folder part
// included).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kestro/mod_errors.h"

namespace kestro::mods {

class ModFileHandle {
public:
    virtual ~ModFileHandle() = default;
    // The whole file. `exists` is true only when it was found and read
    // completely; otherwise the result is empty (a damaged file reads as absent).
    virtual std::vector<std::uint8_t> read_file(const std::string& file_name, bool& exists) const = 0;
    // The file is present (its contents are not examined).
    virtual bool file_exists(const std::string& file_name) const = 0;
};

class ZipModFileHandle : public ModFileHandle {
public:
    // An archive file: `error` is ErrorReadingModFiles when the file cannot be
    // opened, InvalidZipFile when it holds no zip archive, else Good.
    ZipModFileHandle(const std::filesystem::path& path, ModOpenError& error);
    // An archive held in memory; the bytes must outlive the handle.
    // InvalidZipFile when they hold no zip archive.
    ZipModFileHandle(std::span<const std::uint8_t> bytes, ModOpenError& error);
    ~ZipModFileHandle() override;
    ZipModFileHandle(const ZipModFileHandle&) = delete;
    ZipModFileHandle& operator=(const ZipModFileHandle&) = delete;

    // Whole entries are checked against their CRC.
    std::vector<std::uint8_t> read_file(const std::string& file_name, bool& exists) const override;
    bool file_exists(const std::string& file_name) const override;

    // The archive's entries, for the installer. Of entries that share a
    // name, locate finds the first.
    std::size_t entry_count() const;
    std::string entry_name(std::size_t index) const;
    std::optional<std::size_t> locate(const std::string& file_name) const;
    // Streams the entry's contents to `write` in pieces; false when the entry
    // cannot be read, fails its CRC check, or `write` returns false.
    bool extract_entry(std::size_t index, const std::function<bool(std::span<const std::uint8_t> piece)>& write) const;

private:
    struct Archive;
    std::unique_ptr<Archive> archive_;
};

class LooseModFileHandle : public ModFileHandle {
public:
    // `error` is ErrorReadingModFiles when the path's status cannot be read,
    // NotFileOrFolder when it is no folder, else Good.
    LooseModFileHandle(const std::filesystem::path& root, ModOpenError& error);

    // Only regular files (links followed) count as present.
    std::vector<std::uint8_t> read_file(const std::string& file_name, bool& exists) const override;
    bool file_exists(const std::string& file_name) const override;

private:
    std::filesystem::path root_;
};

}  // namespace kestro::mods
