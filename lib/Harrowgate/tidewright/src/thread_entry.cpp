#include "tidewright/thread_entry.h"

#include <atomic>

#include "kestro/sections.h"

namespace tidewright {

namespace {
std::atomic<kestro::TranslatedFunc*> g_thread_start_callback{nullptr};
}

void set_thread_start_callback(kestro::TranslatedFunc* callback) {
    g_thread_start_callback.store(callback, std::memory_order_release);
}

void run_thread_entry(std::uint8_t* rdram, std::uint32_t entry, std::uint64_t stack_pointer, std::uint64_t argument) {
    kestro::GuestCpuContext ctx;
    kestro::init_context(ctx);  // zeroed, FR = 0
    ctx.r[kestro::kSp] = stack_pointer;
    ctx.r[kestro::kA0] = argument;
    if (kestro::TranslatedFunc* callback = g_thread_start_callback.load(std::memory_order_acquire)) {
        callback(rdram, &ctx);
    }
    kestro::get_function(entry)(rdram, &ctx);
}

} // namespace tidewright
