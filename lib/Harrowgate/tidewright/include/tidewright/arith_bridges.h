#pragma once
// The compiler's 64-bit integer routines, which the 32-bit MIPS ABI implements
// in software, answered with host arithmetic; and the console's
// virtual-to-physical address folding.
//
// A 64-bit operand arrives in a register pair, high word first: the first in
// a0:a1, the second in a2:a3, using the low 32 bits of each register. A 64-bit
// result goes to v0 (high word) and v1 (low word), each sign-extended.
#include <cstdint>

#include "kestro/cpu_context.h"

namespace tidewright {

inline constexpr std::uint32_t kOsDivU64Vram = 0x80082C88;
inline constexpr std::uint32_t kOsDivS64Vram = 0x80082D2C;
inline constexpr std::uint32_t kOsRemU64Vram = 0x80082C4C;
inline constexpr std::uint32_t kOsMul64Vram = 0x80082D88;
inline constexpr std::uint32_t kOsU64ToDoubleVram = 0x80090C54;
inline constexpr std::uint32_t kOsU64ToFloatVram = 0x80090C88;
inline constexpr std::uint32_t kOsVirtualToPhysicalVram = 0x80085F60;

// The console never traps on these, so neither do they: a zero divisor gives
// a quotient of all ones and a remainder equal to the dividend, and the most
// negative value divided by -1 gives itself.
std::uint64_t div_u64(std::uint64_t a, std::uint64_t b);
std::int64_t div_s64(std::int64_t a, std::int64_t b);
std::uint64_t rem_u64(std::uint64_t a, std::uint64_t b);

// Addresses in the two direct-mapped segments (0x80000000 to 0xBFFFFFFF) lose
// their segment bits; any other address is returned as it is.
std::uint32_t virtual_to_physical(std::uint32_t address);

// Unsigned quotient (a0:a1) / (a2:a3).
void os_div_u64_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// Signed quotient, truncated toward zero.
void os_div_s64_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// Unsigned remainder.
void os_rem_u64_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// Product, low 64 bits.
void os_mul_64_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// Unsigned (a0:a1) to a double in f0 (all 8 bytes of its slot).
void os_u64_to_double_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// Unsigned (a0:a1) to a float in f0 (the low 4 bytes of its slot).
void os_u64_to_float_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// v0 = virtual_to_physical(a0), zero-extended.
void os_virtual_to_physical_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);

}  // namespace tidewright
