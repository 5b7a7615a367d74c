#pragma once
// The register file that every translated function receives, and the
// coprocessor-0 Status accessors. The layout is shared with native mod
// libraries, so it is fixed to the byte.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kestro {

struct GuestCpuContext {
    std::uint64_t r[32];            // general registers; 32-bit results sign-extended
    std::uint64_t f[32];            // floating-point slots; singles in the low 4 bytes
    std::uint8_t reserved[16];      // HI/LO live in the translated functions' locals
    std::uint8_t* f_odd;            // odd register 2k+1 lives at f_odd + 16*k
    std::uint32_t status_reg;       // cop0 Status (register 12)
    std::uint8_t mips3_float_mode;  // FR: 0 = 32-bit register pairs, 1 = 64-bit registers
    std::uint8_t pad[3];
};
static_assert(sizeof(GuestCpuContext) == 544);
static_assert(offsetof(GuestCpuContext, f) == 256);
static_assert(offsetof(GuestCpuContext, f_odd) == 528);
static_assert(offsetof(GuestCpuContext, status_reg) == 536);
static_assert(offsetof(GuestCpuContext, mips3_float_mode) == 540);

// A translated game function: guest memory base (guest 0x80000000) and registers.
using TranslatedFunc = void(std::uint8_t* rdram, GuestCpuContext* ctx);

inline constexpr std::uint32_t kStatusFR = 0x04000000u;

// Named general registers.
enum Reg : unsigned {
    kZero = 0,
    kAt = 1,
    kV0 = 2,
    kV1 = 3,
    kA0 = 4,
    kA1 = 5,
    kA2 = 6,
    kA3 = 7,
    kT0 = 8,
    kS0 = 16,
    kT8 = 24,
    kT9 = 25,
    kGp = 28,
    kSp = 29,
    kFp = 30,
    kRa = 31,
};

// A fresh context: everything zero, FR = 0 (odd singles in the high halves of
// the even slots), Status 0.
inline void init_context(GuestCpuContext& ctx) {
    std::memset(&ctx, 0, sizeof ctx);
    ctx.f_odd = reinterpret_cast<std::uint8_t*>(&ctx) + 260;
}

// 32-bit register read and sign-extended write.
inline std::uint32_t reg_u32(const GuestCpuContext& ctx, unsigned n) { return static_cast<std::uint32_t>(ctx.r[n]); }
inline void set_reg_s32(GuestCpuContext& ctx, unsigned n, std::int32_t v) {
    ctx.r[n] = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
}
inline void set_reg_u32(GuestCpuContext& ctx, unsigned n, std::uint32_t v) {
    set_reg_s32(ctx, n, static_cast<std::int32_t>(v));
}

// Single-precision register n, honouring FR for odd registers.
inline float* fpr_single_ptr(GuestCpuContext& ctx, unsigned n) {
    if ((n & 1u) == 0) return reinterpret_cast<float*>(&ctx.f[n]);
    return reinterpret_cast<float*>(ctx.f_odd + 16u * (n >> 1));
}
inline float fpr_single(GuestCpuContext& ctx, unsigned n) {
    float f;
    std::memcpy(&f, fpr_single_ptr(ctx, n), sizeof f);
    return f;
}
inline void set_fpr_single(GuestCpuContext& ctx, unsigned n, float v) { std::memcpy(fpr_single_ptr(ctx, n), &v, sizeof v); }

// Double-precision register n (even n, or any n with FR = 1).
inline double fpr_double(GuestCpuContext& ctx, unsigned n) {
    const void* p = (n & 1u) ? static_cast<const void*>(ctx.f_odd + 16u * (n >> 1)) : &ctx.f[n];
    double d;
    std::memcpy(&d, p, sizeof d);
    return d;
}
inline void set_fpr_double(GuestCpuContext& ctx, unsigned n, double v) {
    void* p = (n & 1u) ? static_cast<void*>(ctx.f_odd + 16u * (n >> 1)) : &ctx.f[n];
    std::memcpy(p, &v, sizeof v);
}

// Writes cop0 Status. Only the FR bit may change; any other change ends the
// process because translated code cannot honour it.
void cop0_status_write(GuestCpuContext* ctx, std::uint32_t value);
// Reads cop0 Status, sign-extended to 64 bits.
std::uint64_t cop0_status_read(GuestCpuContext* ctx);

}  // namespace kestro
