#include "tidewright/arith_bridges.h"

#include <limits>

namespace tidewright {

using namespace kestro;

namespace {

std::uint64_t pair_u64(const GuestCpuContext& ctx, unsigned high) {
    return (static_cast<std::uint64_t>(reg_u32(ctx, high)) << 32) | reg_u32(ctx, high + 1);
}
std::uint64_t first_operand(const GuestCpuContext& ctx) { return pair_u64(ctx, kA0); }
std::uint64_t second_operand(const GuestCpuContext& ctx) { return pair_u64(ctx, kA2); }

void set_result(GuestCpuContext& ctx, std::uint64_t value) {
    set_reg_u32(ctx, kV0, static_cast<std::uint32_t>(value >> 32));
    set_reg_u32(ctx, kV1, static_cast<std::uint32_t>(value));
}

}  // namespace

std::uint64_t div_u64(std::uint64_t a, std::uint64_t b) {
    return b == 0 ? std::numeric_limits<std::uint64_t>::max() : a / b;
}

std::int64_t div_s64(std::int64_t a, std::int64_t b) {
    if (b == 0) return -1;
    if (b == -1) return a == std::numeric_limits<std::int64_t>::min() ? a : -a;
    return a / b;
}

std::uint64_t rem_u64(std::uint64_t a, std::uint64_t b) { return b == 0 ? a : a % b; }

std::uint32_t virtual_to_physical(std::uint32_t address) {
    return address >= 0x80000000u && address <= 0xBFFFFFFFu ? address & 0x1FFFFFFFu : address;
}

void os_div_u64_bridge(std::uint8_t*, GuestCpuContext* ctx) {
    set_result(*ctx, div_u64(first_operand(*ctx), second_operand(*ctx)));
}

void os_div_s64_bridge(std::uint8_t*, GuestCpuContext* ctx) {
    const auto a = static_cast<std::int64_t>(first_operand(*ctx));
    const auto b = static_cast<std::int64_t>(second_operand(*ctx));
    set_result(*ctx, static_cast<std::uint64_t>(div_s64(a, b)));
}

void os_rem_u64_bridge(std::uint8_t*, GuestCpuContext* ctx) {
    set_result(*ctx, rem_u64(first_operand(*ctx), second_operand(*ctx)));
}

void os_mul_64_bridge(std::uint8_t*, GuestCpuContext* ctx) {
    // Unsigned multiplication wraps, which gives the low 64 bits for signed operands too.
    set_result(*ctx, first_operand(*ctx) * second_operand(*ctx));
}

void os_u64_to_double_bridge(std::uint8_t*, GuestCpuContext* ctx) {
    set_fpr_double(*ctx, 0, static_cast<double>(first_operand(*ctx)));
}

void os_u64_to_float_bridge(std::uint8_t*, GuestCpuContext* ctx) {
    set_fpr_single(*ctx, 0, static_cast<float>(first_operand(*ctx)));
}

void os_virtual_to_physical_bridge(std::uint8_t*, GuestCpuContext* ctx) {
    ctx->r[kV0] = virtual_to_physical(reg_u32(*ctx, kA0));
}

}  // namespace tidewright
