#pragma once
// ROMs kept inside .zip and .7z archives. The runtime's ROM check hands over
// any file that does not start like a ROM; this finds the first entry that
// does and gives its bytes back unchanged (byte order, hash and storing stay
// with the runtime).
#include <cstdint>
#include <span>
#include <vector>

namespace velmoran {

// The first entry of a zip or 7z archive held in `data` that is a file of
// 64 bytes to 64 MiB starting with a ROM signature in any byte order. Empty
// when `data` is no such archive, cannot be read, or holds no such entry.
// Its shape is the runtime's ROM loader callback (kestro::RomLoaderCallback).
std::vector<std::uint8_t> load_rom_from_archive(std::span<const std::uint8_t> data);

}  // namespace velmoran
