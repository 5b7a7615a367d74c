#include "tidewright/inert_bridges.h"

#include <atomic>

#include "kestro/guest_memory.h"

namespace tidewright {

using namespace kestro;

namespace {

std::atomic<std::uint32_t> g_rdp_status{0x80};

void answer_no_pak(GuestCpuContext* ctx) { set_reg_s32(*ctx, kV0, kNoControllerPak); }

}  // namespace

void os_noop_boot_init(std::uint8_t*, GuestCpuContext*) {}
void os_noop_create_vi_manager(std::uint8_t*, GuestCpuContext*) {}
void os_noop_cache_range_a(std::uint8_t*, GuestCpuContext*) {}
void os_noop_cache_range_b(std::uint8_t*, GuestCpuContext*) {}
void os_noop_cache_range_c(std::uint8_t*, GuestCpuContext*) {}
void os_noop_stub_d(std::uint8_t*, GuestCpuContext*) {}
void os_noop_stub_e(std::uint8_t*, GuestCpuContext*) {}
void os_noop_stub_f(std::uint8_t*, GuestCpuContext*) {}
void os_noop_interrupt_mask(std::uint8_t*, GuestCpuContext*) {}
void os_noop_disable_interrupts(std::uint8_t*, GuestCpuContext*) {}
void os_noop_restore_interrupts(std::uint8_t*, GuestCpuContext*) {}
void os_zero_result_stub_a(std::uint8_t*, GuestCpuContext* ctx) { set_reg_s32(*ctx, kV0, 0); }
void os_zero_result_stub_b(std::uint8_t*, GuestCpuContext* ctx) { set_reg_s32(*ctx, kV0, 0); }
void os_noop_stub_g(std::uint8_t*, GuestCpuContext*) {}
void os_pak_stub_a(std::uint8_t*, GuestCpuContext* ctx) { answer_no_pak(ctx); }
void os_pak_stub_b(std::uint8_t*, GuestCpuContext* ctx) { answer_no_pak(ctx); }
void os_pak_stub_c(std::uint8_t*, GuestCpuContext* ctx) { answer_no_pak(ctx); }
void os_pak_stub_d(std::uint8_t*, GuestCpuContext* ctx) { answer_no_pak(ctx); }
void os_pak_stub_e(std::uint8_t*, GuestCpuContext* ctx) { answer_no_pak(ctx); }
void os_pak_stub_f(std::uint8_t*, GuestCpuContext* ctx) { answer_no_pak(ctx); }
void os_pak_stub_g(std::uint8_t*, GuestCpuContext* ctx) { answer_no_pak(ctx); }

void os_pak_file_count_stub(std::uint8_t* rdram, GuestCpuContext* ctx) {
    for (unsigned reg : {kA1, kA2}) {
        const std::uint32_t address = reg_u32(*ctx, reg);
        if (guest_range_ok(address, sizeof(std::uint32_t))) write_u32(rdram, address, 0);
    }
    answer_no_pak(ctx);
}

void hook_feature_flag_pairs(std::uint8_t*, GuestCpuContext* ctx) {
    const std::uint32_t flags = reg_u32(*ctx, kA0);
    std::uint32_t status = g_rdp_status.load(std::memory_order_relaxed);
    for (unsigned pair = 0; pair < 3; ++pair) {
        const bool low = (flags >> (2 * pair)) & 1u;
        const bool high = (flags >> (2 * pair + 1)) & 1u;
        if (low == high) continue;
        if (high) status |= 1u << pair;
        else status &= ~(1u << pair);
    }
    g_rdp_status.store(status, std::memory_order_relaxed);
}

std::uint32_t rdp_status_word() { return g_rdp_status.load(std::memory_order_relaxed); }

}  // namespace tidewright
