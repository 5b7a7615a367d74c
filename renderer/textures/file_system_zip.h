#pragma once
// A texture pack that is a zip archive (a ".vtz" file), mapped read-only and
// indexed once through its central directory. Reads decompress straight from
// the mapping into the caller's buffer, so any number of threads may read at
// once.
#include <filesystem>
#include <string>
#include <unordered_map>

#include "file_system.h"

namespace Vexa {

class FileSystemZip : public FileSystem {
public:
    enum class Compression : uint32_t { Stored = 0, Deflate = 1, Zstd = 2 };

    struct Entry {
        uint64_t localHeaderOffset = 0;
        uint64_t compressedSize = 0;
        uint64_t uncompressedSize = 0;
        uint32_t crc32 = 0;
        Compression compression = Compression::Stored;
    };

    using EntryMap = std::unordered_map<std::string, Entry>;

    // The archive at `archivePath`, rooted at `archiveFolder` inside it (empty
    // for the archive's root); nothing when it cannot be mapped and indexed.
    static std::unique_ptr<FileSystemZip> create(const std::filesystem::path& archivePath, const std::string& archiveFolder);

    ~FileSystemZip() override;
    FileSystemZip(const FileSystemZip&) = delete;
    FileSystemZip& operator=(const FileSystemZip&) = delete;

    std::shared_ptr<FileSystemIteratorImplementation> begin() override;
    std::shared_ptr<FileSystemIteratorImplementation> end() override;
    bool load(const std::string& path, uint8_t* destination, uint64_t destinationLength) const override;
    uint64_t getSize(const std::string& path) const override;
    bool exists(const std::string& path) const override;
    // Zip names are exact: the path comes back unchanged.
    std::string makeCanonical(const std::string& path) const override;

private:
    struct State;
    FileSystemZip();
    State* state;
};

class FileSystemZipIterator : public FileSystemIteratorImplementation {
public:
    explicit FileSystemZipIterator(FileSystemZip::EntryMap::const_iterator position) : position(position) {}
    const std::string& dereference() override { return position->first; }
    void increment() override { ++position; }
    bool equals(const FileSystemIteratorImplementation& other) const override {
        return position == static_cast<const FileSystemZipIterator&>(other).position;
    }

private:
    FileSystemZip::EntryMap::const_iterator position;
};

}  // namespace Vexa
