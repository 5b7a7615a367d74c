#pragma once
#include <cstddef>

namespace platform {

// Reserves `size` bytes of address space with no access and no backing store.
// Returns nullptr when the reservation fails.
void* reserve_address_space(std::size_t size);

// Makes [addr, addr + size) readable and writable (committed on first touch).
bool commit_read_write(void* addr, std::size_t size);

// Changes the protection of [addr, addr + size); `executable` adds execute rights.
bool protect(void* addr, std::size_t size, bool writable, bool executable);

// Takes every access right from [addr, addr + size); commit_read_write gives them back.
bool protect_no_access(void* addr, std::size_t size);

// Drops the contents of committed pages in [addr, addr + size): they read as
// zero afterwards and take no memory until touched again.
bool discard_contents(void* addr, std::size_t size);

// Releases a reservation made by reserve_address_space; false when the system
// refuses (nothing to release counts as done).
bool release_address_space(void* addr, std::size_t size);

std::size_t page_size();

}  // namespace platform
