#include "tidewright/thread_entry.h"

#include <mutex>
#include <optional>
#include <string>

#include "kestro/runtime_state.h"
#include "kestro/sections.h"

namespace tidewright {

namespace {

kestro::TranslatedFunc* current_thread_start_callback() {
    kestro::RuntimeState& s = kestro::runtime_state();
    std::optional<std::string> game_id;
    {
        std::lock_guard lock(s.current_game_mutex);
        game_id = s.current_game_id;
    }
    if (!game_id) return nullptr;
    // The games map is written only before the runtime starts its threads.
    const auto it = s.games.find(*game_id);
    return it != s.games.end() ? it->second.thread_start_callback : nullptr;
}

}  // namespace

void run_thread_entry(std::uint8_t* rdram, std::uint32_t entry, std::uint64_t stack_pointer, std::uint64_t argument) {
    kestro::GuestCpuContext ctx;
    kestro::init_context(ctx);  // zeroed, FR = 0
    ctx.r[kestro::kSp] = stack_pointer;
    ctx.r[kestro::kA0] = argument;
    if (kestro::TranslatedFunc* callback = current_thread_start_callback()) callback(rdram, &ctx);
    kestro::get_function(entry)(rdram, &ctx);
}

}  // namespace tidewright
