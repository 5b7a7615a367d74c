#pragma once
// Guest memory: the console's RDRAM as the translated code sees it.
//
// The runtime reserves 4 GiB of address space and makes the first 512 MiB
// readable and writable. Host offset 0 is guest address 0x80000000, and every
// guest address is turned into an offset modulo 2^32, so whatever a game or mod
// computes lands inside the reservation: inside the window it is memory, above
// it the access faults instead of touching unrelated host memory.
//
// Words are kept in host order. Bytes live at (offset XOR 3) and halfwords at
// (offset XOR 2) inside their word, which gives the same values as the
// console's big-endian memory for every aligned access.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kestro {

using gpr = std::uint64_t;

inline constexpr std::uint32_t kGuestBase = 0x80000000u;
inline constexpr std::size_t kGuestReservation = 4ull << 30;  // 4 GiB
inline constexpr std::size_t kGuestWindow = 512ull << 20;     // 512 MiB read-write

// Reserves guest memory (idempotent) and returns the host pointer for
// guest address 0x80000000, or nullptr when the operating system refuses.
std::uint8_t* reserve_guest_memory();

// Releases the reservation made by reserve_guest_memory; false when the
// system refused to release it.
bool release_guest_memory();

// The current guest memory base, or nullptr before reservation.
std::uint8_t* guest_memory();

// Host offset of a guest address (modulo 2^32).
constexpr std::uint32_t guest_offset(std::uint32_t addr) { return addr - kGuestBase; }

// True when [addr, addr + size) lies inside the read-write window.
constexpr bool guest_range_ok(std::uint32_t addr, std::size_t size) {
    const std::uint64_t off = guest_offset(addr);
    return size <= kGuestWindow && off <= kGuestWindow - size;
}

// --- single accesses -------------------------------------------------------

inline std::uint8_t& mem_u8_ref(std::uint8_t* rdram, std::uint32_t addr) { return rdram[guest_offset(addr) ^ 3u]; }
inline std::uint16_t& mem_u16_ref(std::uint8_t* rdram, std::uint32_t addr) {
    return *reinterpret_cast<std::uint16_t*>(rdram + (guest_offset(addr) ^ 2u));
}
inline std::uint32_t& mem_u32_ref(std::uint8_t* rdram, std::uint32_t addr) {
    return *reinterpret_cast<std::uint32_t*>(rdram + guest_offset(addr));
}

inline std::uint8_t read_u8(std::uint8_t* rdram, std::uint32_t addr) { return mem_u8_ref(rdram, addr); }
inline std::int8_t read_s8(std::uint8_t* rdram, std::uint32_t addr) {
    return static_cast<std::int8_t>(read_u8(rdram, addr));
}
inline std::uint16_t read_u16(std::uint8_t* rdram, std::uint32_t addr) { return mem_u16_ref(rdram, addr); }
inline std::int16_t read_s16(std::uint8_t* rdram, std::uint32_t addr) {
    return static_cast<std::int16_t>(read_u16(rdram, addr));
}
inline std::uint32_t read_u32(std::uint8_t* rdram, std::uint32_t addr) { return mem_u32_ref(rdram, addr); }
inline std::int32_t read_s32(std::uint8_t* rdram, std::uint32_t addr) {
    return static_cast<std::int32_t>(read_u32(rdram, addr));
}
// Doublewords: the high word comes first, as on the console.
inline std::uint64_t read_u64(std::uint8_t* rdram, std::uint32_t addr) {
    return (static_cast<std::uint64_t>(read_u32(rdram, addr)) << 32) | read_u32(rdram, addr + 4);
}
inline float read_f32(std::uint8_t* rdram, std::uint32_t addr) {
    std::uint32_t bits = read_u32(rdram, addr);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
inline double read_f64(std::uint8_t* rdram, std::uint32_t addr) {
    std::uint64_t bits = read_u64(rdram, addr);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

inline void write_u8(std::uint8_t* rdram, std::uint32_t addr, std::uint8_t v) { mem_u8_ref(rdram, addr) = v; }
inline void write_u16(std::uint8_t* rdram, std::uint32_t addr, std::uint16_t v) { mem_u16_ref(rdram, addr) = v; }
inline void write_u32(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t v) { mem_u32_ref(rdram, addr) = v; }
inline void write_u64(std::uint8_t* rdram, std::uint32_t addr, std::uint64_t v) {
    write_u32(rdram, addr, static_cast<std::uint32_t>(v >> 32));
    write_u32(rdram, addr + 4, static_cast<std::uint32_t>(v));
}
inline void write_f32(std::uint8_t* rdram, std::uint32_t addr, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    write_u32(rdram, addr, bits);
}
inline void write_f64(std::uint8_t* rdram, std::uint32_t addr, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    write_u64(rdram, addr, bits);
}

// --- bulk copies -----------------------------------------------------------
// `src`/`dst` hold bytes in the console's (ROM) byte order. The copies refuse,
// with a "[WARN] " line on stderr, any range that leaves the guest window and
// then return false without touching memory.

bool copy_to_guest(std::uint8_t* rdram, std::uint32_t addr, const void* src, std::size_t size);
bool copy_from_guest(std::uint8_t* rdram, std::uint32_t addr, void* dst, std::size_t size);
// Fills guest bytes with one value (same range rules).
bool fill_guest(std::uint8_t* rdram, std::uint32_t addr, std::uint8_t value, std::size_t size);

// Reverses the four bytes of every whole 32-bit word of `in` into `out`, which
// may be `in` itself: big-endian console words become host words and back. The
// last size % 4 bytes are left alone.
void reverse_word_bytes(std::uint8_t* out, const std::uint8_t* in, std::size_t size);

}  // namespace kestro
