#pragma once
#include <cstdint>

namespace tidewright {

// Where the game's idle thread ends up (at priority 0, so it runs exactly when
// every other game thread waits), and where game code parks a thread for good:
// for ever, waits for messages from native threads, delivers them, and hands
// the turn to a woken thread that outranks the caller. It does not spin while
// a kept message waits for room in a full queue: such a message is held until
// the turn goes to another thread (only a game thread can make room) and then
// posted again.
[[noreturn]] void run_idle_thread_loop(std::uint8_t* rdram);

}  // namespace tidewright
