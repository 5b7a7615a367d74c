#include "kestro/guest_memory.h"

#include <cstdio>

#include "platform/virtual_memory.h"

namespace kestro {

namespace {
std::uint8_t* g_rdram = nullptr;

bool refuse(const char* what, std::uint32_t addr, std::size_t size) {
    std::fprintf(stderr, "[WARN] %s refused: guest range 0x%08X + 0x%zX leaves guest memory\n", what, addr, size);
    return false;
}
} // namespace

std::uint8_t* reserve_guest_memory() {
    if (g_rdram) return g_rdram;
    void* base = platform::reserve_address_space(kGuestReservation);
    if (!base) return nullptr;
    if (!platform::commit_read_write(base, kGuestWindow)) {
        platform::release_address_space(base, kGuestReservation);
        return nullptr;
    }
    g_rdram = static_cast<std::uint8_t*>(base);
    return g_rdram;
}

bool release_guest_memory() {
    const bool released = platform::release_address_space(g_rdram, kGuestReservation);
    g_rdram = nullptr;
    return released;
}

std::uint8_t* guest_memory() { return g_rdram; }

bool copy_to_guest(std::uint8_t* rdram, std::uint32_t addr, const void* src, std::size_t size) {
    if (!guest_range_ok(addr, size)) return refuse("Copy to guest memory", addr, size);
    const auto* in = static_cast<const std::uint8_t*>(src);
    std::size_t i = 0;
    // Unaligned head, whole words (byte-swapped), tail.
    for (; i < size && ((addr + i) & 3u) != 0; ++i) write_u8(rdram, addr + static_cast<std::uint32_t>(i), in[i]);
    for (; i + 4 <= size; i += 4) {
        std::uint32_t w = (std::uint32_t{in[i]} << 24) | (std::uint32_t{in[i + 1]} << 16) |
                          (std::uint32_t{in[i + 2]} << 8) | std::uint32_t{in[i + 3]};
        write_u32(rdram, addr + static_cast<std::uint32_t>(i), w);
    }
    for (; i < size; ++i) write_u8(rdram, addr + static_cast<std::uint32_t>(i), in[i]);
    return true;
}

bool copy_from_guest(std::uint8_t* rdram, std::uint32_t addr, void* dst, std::size_t size) {
    if (!guest_range_ok(addr, size)) return refuse("Copy from guest memory", addr, size);
    auto* out = static_cast<std::uint8_t*>(dst);
    for (std::size_t i = 0; i < size; ++i) out[i] = read_u8(rdram, addr + static_cast<std::uint32_t>(i));
    return true;
}

bool fill_guest(std::uint8_t* rdram, std::uint32_t addr, std::uint8_t value, std::size_t size) {
    if (!guest_range_ok(addr, size)) return refuse("Fill of guest memory", addr, size);
    for (std::size_t i = 0; i < size; ++i) write_u8(rdram, addr + static_cast<std::uint32_t>(i), value);
    return true;
}

} // namespace kestro
