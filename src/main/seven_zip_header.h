#pragma once
// A look at a 7z archive's header before the archive library reads it. The
// library sizes its tables by the counts the header declares (folders, pack
// streams, files ...) before it reads a single item of them, so a header of a
// few bytes could make it ask for gigabytes. No real header declares more
// items than it has bytes: each item takes at least one byte to describe.
#include <cstdint>
#include <span>

namespace velmoran {

// The largest header, once unpacked, that is looked at; a ROM archive's
// header lists a handful of files in well under a kilobyte.
inline constexpr std::uint64_t kMaxSevenZipHeaderSize = std::uint64_t{1} << 20;

// Whether the 7z archive in `data` has a header whose counts are all within
// its own size and whose packed header (copied, LZMA or LZMA2) unpacks to at
// most kMaxSevenZipHeaderSize bytes. False as well for a header that cannot
// be read: the archive library could not read it either.
bool seven_zip_header_is_bounded(std::span<const std::uint8_t> data);

}  // namespace velmoran
