#pragma once
// One way of reading a texture pack, whether it is a folder or a zip archive:
// list its files, size and read one, and match a path to the file's own name.
// Paths are UTF-8, relative to the pack's root.
#include <cstdint>
#include <memory>
#include <string>

namespace Vexa {

// One position of a walk over a file system's files.
class FileSystemIteratorImplementation {
public:
    virtual ~FileSystemIteratorImplementation() = default;
    // The current file's relative path; valid until the next increment.
    virtual const std::string& dereference() = 0;
    virtual void increment() = 0;
    // Both stand at the same position. `other` is of the same kind.
    virtual bool equals(const FileSystemIteratorImplementation& other) const = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // A new iterator on the first file, equal to end() when there is none.
    virtual std::shared_ptr<FileSystemIteratorImplementation> begin() = 0;
    // The file system's one end iterator.
    virtual std::shared_ptr<FileSystemIteratorImplementation> end() = 0;
    // Writes the file's bytes to `destination` (at most `destinationLength`).
    virtual bool load(const std::string& path, uint8_t* destination, uint64_t destinationLength) const = 0;
    // The file's size in bytes; 0 when there is no such file.
    virtual uint64_t getSize(const std::string& path) const = 0;
    virtual bool exists(const std::string& path) const = 0;
    // The path as the file system lists it; empty when it cannot be resolved.
    virtual std::string makeCanonical(const std::string& path) const = 0;
};

}  // namespace Vexa
