#pragma once
// Durability of file writes: pushing a file's contents, or a folder's list of
// names, from the operating system's cache to the disk, so that a rename that
// follows cannot outlive the data it points at after a power cut. And paths as
// UTF-8 text, the program's one text encoding.
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Flushes the contents of an existing file to the disk. False when the file
// cannot be opened or the flush fails.
bool flush_file_to_disk(const std::filesystem::path& file);

// Flushes a folder's entries (names created, renamed or removed in it) to the
// disk. False when the folder cannot be opened or the flush fails.
bool flush_folder_to_disk(const std::filesystem::path& folder);

// The path as UTF-8 text, for messages and for names kept as text.
std::string path_to_utf8(const std::filesystem::path& path);

// The path that UTF-8 text names.
std::filesystem::path utf8_to_path(std::string_view text);

}  // namespace platform
