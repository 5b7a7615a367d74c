// The console's thread services as called by translated code: the typed
// operations of threads.h entered through the guest calling convention.
#include "kestro/abi.h"
#include "tidewright/threads.h"

namespace tidewright {

using kestro::GuestCpuContext;
using kestro::abi::bridge;

void os_create_thread_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) { bridge<&create_thread>(rdram, ctx); }
void os_start_thread_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) { bridge<&start_thread>(rdram, ctx); }
void os_destroy_thread_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) { bridge<&destroy_thread>(rdram, ctx); }
void os_set_thread_priority_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) { bridge<&set_thread_priority>(rdram, ctx); }
void os_get_thread_priority_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) { bridge<&get_thread_priority>(rdram, ctx); }
void os_get_thread_id_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) { bridge<&get_thread_id>(rdram, ctx); }

}  // namespace tidewright
