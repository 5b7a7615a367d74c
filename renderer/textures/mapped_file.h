#pragma once
// A whole file mapped read-only, for reading zip packs without file I/O calls.
#include <cstdint>
#include <filesystem>

namespace Vexa {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps the file; prints the failed step and the system's error code to the
    // standard error stream and gives false on failure.
    bool open(const std::filesystem::path& path);
    void close();
    const uint8_t* data() const { return view; }
    uint64_t size() const { return byteCount; }

private:
    int fileHandle = -1;
    const uint8_t* view = nullptr;
    uint64_t byteCount = 0;
};

}  // namespace Vexa
