// The console's thread services as called by translated code: arguments in
// a0..a3 (32-bit values) and the caller's stack slots from sp + 0x10.
#include "kestro/guest_memory.h"
#include "tidewright/threads.h"

namespace tidewright {

using kestro::GuestCpuContext;
using kestro::reg_u32;

namespace {
std::uint32_t stack_arg(std::uint8_t* rdram, const GuestCpuContext* ctx, std::uint32_t offset) {
    return kestro::read_u32(rdram, reg_u32(*ctx, kestro::kSp) + offset);
}
std::int32_t s32(std::uint32_t v) { return static_cast<std::int32_t>(v); }
} // namespace

void os_create_thread_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) {
    create_thread(rdram, reg_u32(*ctx, kestro::kA0), s32(reg_u32(*ctx, kestro::kA1)), reg_u32(*ctx, kestro::kA2),
                  reg_u32(*ctx, kestro::kA3), stack_arg(rdram, ctx, 0x10), s32(stack_arg(rdram, ctx, 0x14)));
}

void os_start_thread_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) {
    start_thread(rdram, reg_u32(*ctx, kestro::kA0));
}

void os_destroy_thread_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) {
    destroy_thread(rdram, reg_u32(*ctx, kestro::kA0));
}

void os_set_thread_priority_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) {
    set_thread_priority(rdram, reg_u32(*ctx, kestro::kA0), s32(reg_u32(*ctx, kestro::kA1)));
}

void os_get_thread_priority_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) {
    kestro::set_reg_s32(*ctx, kestro::kV0, get_thread_priority(rdram, reg_u32(*ctx, kestro::kA0)));
}

void os_get_thread_id_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) {
    kestro::set_reg_s32(*ctx, kestro::kV0, get_thread_id(rdram, reg_u32(*ctx, kestro::kA0)));
}

} // namespace tidewright
