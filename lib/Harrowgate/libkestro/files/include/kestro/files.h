#pragma once
// Backup-safe file I/O. A file the program rewrites (save file, settings,
// controller profiles, mod lists) is never written in place: the new contents
// go to P + ".temp", the previous file is kept as P + ".bak", and the ".temp"
// file is then renamed over P in one step. A crash or a full disk at any point
// leaves either the old P or the new P, never a torn one, and readers fall
// back to P + ".bak" when P itself is unusable.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestro {

// The path with a UTF-8 suffix appended to its full file name, extension
// included: "controls.json" + ".bak" gives "controls.json.bak".
std::filesystem::path append_path_suffix(const std::filesystem::path& path, std::string_view utf8_suffix);

// Opens P for reading; when P cannot be opened, or is empty while P + ".bak"
// is not, opens P + ".bak" instead. The returned stream is not good when
// neither is usable. Contents that open but are damaged in another way are
// returned as they are: a caller that can tell (a JSON parse, a checksum)
// then reads open_backup_input itself.
std::ifstream open_input_with_backup(const std::filesystem::path& path,
                                     std::ios::openmode mode = std::ios::in | std::ios::binary);

// Opens P + ".bak" for reading; the stream is not good when there is none.
std::ifstream open_backup_input(const std::filesystem::path& path,
                                std::ios::openmode mode = std::ios::in | std::ios::binary);
void open_backup_input(std::ifstream& stream, const std::filesystem::path& path,
                       std::ios::openmode mode = std::ios::in | std::ios::binary);

// Opens P + ".temp" for writing, created or truncated. The caller writes the
// whole contents, closes the stream and then calls commit_temp_output.
void open_temp_output(std::ofstream& stream, const std::filesystem::path& path,
                      std::ios::openmode mode = std::ios::out | std::ios::binary);

// Makes the ".temp" file the new P: flushes it to disk, copies an existing P
// over P + ".bak", then renames the ".temp" file over P. Returns false when
// there is no ".temp" file, when P or P + ".bak" is there but not a regular
// file (a folder, a pipe, a device: never opened, said on stderr), when the
// backup cannot be made or when the rename fails; P is then unchanged and the
// ".temp" file stays where it was.
bool commit_temp_output(const std::filesystem::path& path);

// Whole-file helpers for byte images.

// The file's whole contents; empty when it cannot be read (or is empty), when
// it is not a regular file (a folder, a device, a pipe: never opened, so never
// waited on) or when it holds more than `max_size` bytes (never read past).
std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path, std::uintmax_t max_size = UINTMAX_MAX);

// The largest file of the app folder that is read as text (settings,
// controls, mod lists and mod settings): real ones hold a few kilobytes.
inline constexpr std::uintmax_t kMaxAppFileSize = std::uintmax_t{4} << 20;

// A small text file of the app folder, whole. Nothing, without a word, when
// it does not exist. Nothing, with one line on stderr naming the file, when it
// is not a regular file (a folder, a pipe, a device: never opened, so never
// waited on), holds more than `max_size` bytes (never read) or cannot be read.
std::optional<std::string> read_app_file_text(const std::filesystem::path& path, std::uintmax_t max_size = kMaxAppFileSize);

// Replaces P with the given bytes through P + ".temp" and a rename, keeping no
// backup. Creates P's folder when missing. On failure P is unchanged, the
// ".temp" file is removed and the reason is printed to stderr.
bool write_file_replacing(const std::filesystem::path& path, std::span<const std::uint8_t> data);

}  // namespace kestro
