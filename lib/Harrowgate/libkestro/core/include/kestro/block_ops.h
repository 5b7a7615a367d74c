#pragma once
// Bulk operations on guest memory with the results of the console's
// element-by-element loops, done a word or a block at a time.
#include <cstdint>

namespace kestro {

// Stores `value` into `count` bytes from dst upward.
void guest_fill_bytes(std::uint8_t* rdram, std::uint32_t dst, std::uint32_t count, std::uint8_t value);

// Stores `value` into `count` halfwords from dst upward; dst must be even.
void guest_fill_halfwords(std::uint8_t* rdram, std::uint32_t dst, std::uint32_t count, std::uint16_t value);

// Copies `count` bytes from src to dst one after the other in ascending address
// order. Where the destination overlaps above the source, the bytes copied
// first are read again, so the leading dst - src bytes repeat across the
// destination; any other overlap behaves like memmove.
void guest_copy_ascending(std::uint8_t* rdram, std::uint32_t dst, std::uint32_t src, std::uint32_t count);

// Copies `count` bytes from src to dst so that the destination receives the
// source as it was before the copy, however the two overlap (memmove): upward
// when dst is below src, downward when dst lies inside the source.
void guest_move_bytes(std::uint8_t* rdram, std::uint32_t dst, std::uint32_t src, std::uint32_t count);

}  // namespace kestro
