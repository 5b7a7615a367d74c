#pragma once
// A texture pack that is a folder on disk.
#include <filesystem>
#include <optional>

#include "file_system.h"

namespace Vexa {

class FileSystemDirectoryIterator : public FileSystemIteratorImplementation {
public:
    // The end iterator.
    FileSystemDirectoryIterator() = default;
    // Starts a walk of `basePath` and stands on its first regular file.
    explicit FileSystemDirectoryIterator(const std::filesystem::path& basePath);

    const std::string& dereference() override;
    void increment() override;
    bool equals(const FileSystemIteratorImplementation& other) const override;

private:
    void skipToRegularFile();

    std::filesystem::recursive_directory_iterator walk;
    std::filesystem::path basePath;
    std::string currentPath;
    bool currentPathValid = false;
};

class FileSystemDirectory : public FileSystem {
public:
    // Does not touch the disk; a missing folder shows up at the first use.
    explicit FileSystemDirectory(const std::filesystem::path& basePath);

    std::shared_ptr<FileSystemIteratorImplementation> begin() override;
    std::shared_ptr<FileSystemIteratorImplementation> end() override;
    bool load(const std::string& path, uint8_t* destination, uint64_t destinationLength) const override;
    uint64_t getSize(const std::string& path) const override;
    bool exists(const std::string& path) const override;
    std::string makeCanonical(const std::string& path) const override;

private:
    // The file that `path` names beneath the root, or nothing for a path that
    // is absolute or climbs above it.
    std::optional<std::filesystem::path> resolve(const std::string& path) const;

    std::filesystem::path basePath;
    std::shared_ptr<FileSystemDirectoryIterator> endIterator;
};

}  // namespace Vexa
