#pragma once
// The port's native functions that the game code calls directly in place of a
// compiler support routine, a memory fill and the controller-pak accessory
// calls. The shell hands them to the game code's hook registry at start-up.
#include <cstdint>

#include "kestro/cpu_context.h"

namespace velmoran {

// The double in f12 (with f13) as an unsigned 64-bit integer, truncated toward
// zero: high word in v0, low word in v1, each sign-extended into its register.
// Below zero and NaN give 0, 2^64 and above all ones.
void hook_double_to_u64(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// Sixteen zero bytes at the guest address in a0 (nothing outside guest memory).
void hook_zero_16_bytes(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// The accessory's bank selection, block read and block write: no controller
// pak is ever present, so each answers 1 in v0.
void pak_access_stub_a(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void pak_access_stub_b(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void pak_access_stub_c(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);

}  // namespace velmoran
