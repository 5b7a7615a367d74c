#include "game_hooks.h"

#include "kestro/guest_memory.h"

namespace velmoran {

namespace {
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;

std::uint64_t to_u64(double v) {
    if (!(v > 0.0)) return 0;  // NaN, zero and below
    if (v >= kTwo64) return ~std::uint64_t{0};
    if (v >= kTwo63) return static_cast<std::uint64_t>(v - kTwo63) | (std::uint64_t{1} << 63);
    return static_cast<std::uint64_t>(v);
}

void answer_no_pak(kestro::GuestCpuContext* ctx) { kestro::set_reg_u32(*ctx, kestro::kV0, 1); }
}  // namespace

void hook_double_to_u64(std::uint8_t*, kestro::GuestCpuContext* ctx) {
    const std::uint64_t v = to_u64(kestro::fpr_double(*ctx, 12));
    kestro::set_reg_u32(*ctx, kestro::kV0, static_cast<std::uint32_t>(v >> 32));
    kestro::set_reg_u32(*ctx, kestro::kV1, static_cast<std::uint32_t>(v));
}

void hook_zero_16_bytes(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) {
    const auto at = static_cast<std::uint32_t>(ctx->r[kestro::kA0]);
    if (!kestro::guest_range_ok(at, 16)) return;
    for (std::uint32_t i = 0; i < 16; ++i) kestro::mem_u8_ref(rdram, at + i) = 0;
}

void pak_access_stub_a(std::uint8_t*, kestro::GuestCpuContext* ctx) { answer_no_pak(ctx); }
void pak_access_stub_b(std::uint8_t*, kestro::GuestCpuContext* ctx) { answer_no_pak(ctx); }
void pak_access_stub_c(std::uint8_t*, kestro::GuestCpuContext* ctx) { answer_no_pak(ctx); }

}  // namespace velmoran
