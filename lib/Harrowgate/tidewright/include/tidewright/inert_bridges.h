#pragma once
// Console services that mean nothing on the host (cache maintenance, interrupt
// masks, manager threads, controller-pak files), answered by code that does
// nothing or gives a constant. Where v0 is not named it keeps what it held.
#include <cstdint>

#include "kestro/cpu_context.h"

namespace tidewright {

inline constexpr std::uint32_t kOsNoopBootInitVram = 0x80086060;
inline constexpr std::uint32_t kOsNoopCreateViManagerVram = 0x80090E20;
inline constexpr std::uint32_t kOsNoopCacheRangeAVram = 0x8008AED0;
inline constexpr std::uint32_t kOsNoopCacheRangeBVram = 0x8008AE50;
inline constexpr std::uint32_t kOsNoopCacheRangeCVram = 0x80085FE0;
inline constexpr std::uint32_t kOsNoopStubDVram = 0x80090710;
inline constexpr std::uint32_t kOsNoopStubEVram = 0x80082A6C;
inline constexpr std::uint32_t kOsNoopStubFVram = 0x80086860;
inline constexpr std::uint32_t kOsNoopInterruptMaskVram = 0x800825F0;
inline constexpr std::uint32_t kOsNoopDisableInterruptsVram = 0x8008CD40;
inline constexpr std::uint32_t kOsNoopRestoreInterruptsVram = 0x8008CD60;
inline constexpr std::uint32_t kOsZeroResultStubAVram = 0x8008DCA0;
inline constexpr std::uint32_t kOsZeroResultStubBVram = 0x8008B780;
inline constexpr std::uint32_t kOsNoopStubGVram = 0x80091530;
inline constexpr std::uint32_t kOsPakStubAVram = 0x8008DFA0;
inline constexpr std::uint32_t kOsPakStubBVram = 0x80082360;
inline constexpr std::uint32_t kOsPakStubCVram = 0x80087B50;
inline constexpr std::uint32_t kOsPakStubDVram = 0x8008C560;
inline constexpr std::uint32_t kOsPakStubEVram = 0x8008DCB0;
inline constexpr std::uint32_t kOsPakStubFVram = 0x800892E0;
inline constexpr std::uint32_t kOsPakStubGVram = 0x8008699C;

// The controller-pak answer: there is none.
inline constexpr std::int32_t kNoControllerPak = 1;

// Nothing at all.
void os_noop_boot_init(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// The game asks for the VI manager; the runtime's VI Thread stands in for it.
void os_noop_create_vi_manager(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// Cache maintenance of (address, length): host memory is coherent.
void os_noop_cache_range_a(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void os_noop_cache_range_b(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void os_noop_cache_range_c(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void os_noop_stub_d(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// Called with the task record before a task starts.
void os_noop_stub_e(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// Called when a running task is asked to yield.
void os_noop_stub_f(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// Interrupt masks: only one game thread runs at a time, so there is nothing to
// mask. v0 is left as it was (callers keep it as the old mask).
void os_noop_interrupt_mask(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void os_noop_disable_interrupts(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void os_noop_restore_interrupts(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// v0 = 0; stub b answers the question whether a task yielded: never.
void os_zero_result_stub_a(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void os_zero_result_stub_b(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void os_noop_stub_g(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// Controller-pak access: v0 = 1 (no controller pak).
void os_pak_stub_a(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void os_pak_stub_b(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void os_pak_stub_c(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void os_pak_stub_d(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void os_pak_stub_e(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void os_pak_stub_f(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void os_pak_stub_g(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);

// --- natives that translated code calls directly (they have no vram) ---

// (a0, a1, a2): writes 0 to the guest words at a1 and a2 (skipping an address
// outside guest memory) and answers v0 = 1 (no controller pak).
void os_pak_file_count_stub(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);

// (a0): for each bit pair (1, 0), (3, 2), (5, 4) of a0 whose two bits differ,
// bit 0, 1 or 2 of the runtime's RDP status word becomes the pair's higher bit.
void hook_feature_flag_pairs(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// The RDP status word; 0x80 until hook_feature_flag_pairs changes it.
std::uint32_t rdp_status_word();

}  // namespace tidewright
