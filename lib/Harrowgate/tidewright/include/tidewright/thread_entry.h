#pragma once
// How a console thread's entry function is entered when the thread first runs.
#include <cstdint>

namespace tidewright {

// Makes a fresh zeroed register context with sp = stack_pointer, a0 = argument
// and FR = 0, runs the current game's thread-start callback with it when the
// game has one, then calls the translated function at `entry`.
void run_thread_entry(std::uint8_t* rdram, std::uint32_t entry, std::uint64_t stack_pointer, std::uint64_t argument);

}  // namespace tidewright
