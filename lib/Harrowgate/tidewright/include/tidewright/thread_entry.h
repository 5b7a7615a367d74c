#pragma once
// How a console thread's entry function is entered when the thread first runs.
#include <cstdint>

#include "kestro/cpu_context.h"

namespace tidewright {

// The current game's optional per-thread set-up, run with the thread's fresh
// register context just before every console thread's entry; null when the
// game has none (the boot sets it from the game's entry).
void set_thread_start_callback(kestro::TranslatedFunc* callback);

// Makes a fresh zeroed register context with sp = stack_pointer, a0 = argument
// and FR = 0, runs the thread-start callback when there is one, then calls the
// translated function at `entry`.
void run_thread_entry(std::uint8_t* rdram, std::uint32_t entry, std::uint64_t stack_pointer, std::uint64_t argument);

} // namespace tidewright
