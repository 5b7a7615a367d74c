#pragma once
// Read-only mappings of whole files: a file is opened for reading, its size
// read, and its bytes mapped into memory, each step reporting the system's
// error code so that callers can say which step failed and why.
#include <cstdint>
#include <filesystem>

namespace platform {

// An open file handle, or -1.
using FileHandle = int;
constexpr FileHandle no_file_handle = -1;

// Opens an existing file for reading. On failure gives no_file_handle and sets
// `error` to the system's error code.
FileHandle open_file_for_reading(const std::filesystem::path& path, unsigned long& error);

// Reads the size in bytes of an open file. False (with `error`) on failure.
bool read_file_size(FileHandle file, uint64_t& size, unsigned long& error);

// Maps the first `size` bytes of an open file read-only. Nothing (with `error`)
// on failure; a size of 0 cannot be mapped and fails with EINVAL.
const void* map_file_read_only(FileHandle file, uint64_t size, unsigned long& error);

// Releases a view made by map_file_read_only.
void unmap_file(const void* view, uint64_t size);

// Closes a handle made by open_file_for_reading.
void close_file(FileHandle file);

}  // namespace platform
